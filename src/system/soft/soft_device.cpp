#include "system/soft/soft_device.h"

// The reference arithmetic is fixed: no fused multiply-adds.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include "system/soft/geometry.h"
#include "system/soft/soft_fast.h"
#include "system/soft/soft_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace bramble::sys {

namespace soft {

class SoftTexture;
class SoftVertexBuffer;

struct Bindings {
    const SoftTexture* texture = nullptr;
    const SoftVertexBuffer* stream = nullptr;
    // Draws the calls waiting for the bands; set while the device lives (textures may outlive it).
    std::function<void()> flush;
};

class SoftTexture : public Texture {
public:
    SoftTexture(int width, int height, std::shared_ptr<Bindings> bindings)
        : width_(width), height_(height), texels_(static_cast<std::size_t>(width) * height * 4),
          bindings_(std::move(bindings)) {}
    ~SoftTexture() override {
        // Calls waiting to be drawn may read these texels.
        if (bindings_->flush) bindings_->flush();
        if (bindings_->texture == this) bindings_->texture = nullptr;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    // Locking may change the texels, so the row pairs made from them are made again when next used.
    LockedRect lock() override {
        // Calls waiting to be drawn read the texels as they were when the calls were made.
        if (bindings_->flush) bindings_->flush();
        rowPairsFresh_ = false;
        return {texels_.data(), width_ * 4};
    }
    void unlock() override { rowPairsFresh_ = false; }

    const std::uint8_t* texel(int x, int memoryRow) const {
        return texels_.data() + (static_cast<std::size_t>(memoryRow) * width_ + x) * 4;
    }
    const Bindings* owner() const { return bindings_.get(); }

    // The texels for the fast paths; with `rowPairs`, their row pairs too where the texture is small
    // enough for them (FastTexture says what they are).
    soft::FastTexture fast(bool rowPairs) const {
        soft::FastTexture out{texels_.data(), width_, height_};
        if (rowPairs && static_cast<long long>(width_) * height_ <= soft::rowPairsLimit) {
            // Bands drawing at once may ask together.
            std::lock_guard lock(rowPairsMutex_);
            if (!rowPairsFresh_) {
                soft::buildRowPairs(out, rowPairs_);
                rowPairsFresh_ = true;
            }
            out.rowPairs = rowPairs_.data();
        }
        return out;
    }

private:
    int width_, height_;
    std::vector<std::uint8_t> texels_;
    std::shared_ptr<Bindings> bindings_;
    mutable std::vector<std::uint8_t> rowPairs_;
    mutable bool rowPairsFresh_ = false;
    mutable std::mutex rowPairsMutex_;
};

class SoftVertexBuffer : public VertexBuffer {
public:
    SoftVertexBuffer(std::size_t bytes, VertexFormat format, std::shared_ptr<Bindings> bindings)
        : format_(format), bytes_(bytes), bindings_(std::move(bindings)) {}
    ~SoftVertexBuffer() override {
        if (bindings_->stream == this) bindings_->stream = nullptr;
    }
    VertexFormat format() const override { return format_; }
    std::size_t size() const override { return bytes_.size(); }
    void* lock(bool) override { return bytes_.data(); }
    void unlock() override {}

    const std::uint8_t* data() const { return bytes_.data(); }
    const Bindings* owner() const { return bindings_.get(); }

private:
    VertexFormat format_;
    std::vector<std::uint8_t> bytes_;
    std::shared_ptr<Bindings> bindings_;
};

} // namespace soft

namespace {

using soft::SoftTexture;
using soft::splitCoordinate;
using soft::wrapIndex;

// One edge of a triangle as a line equation. Both triangles sharing an edge order its endpoints
// the same way, so they compute the same value at every point, only with opposite orientation.
struct Edge {
    double a = 0, b = 0, px = 0, py = 0; // value(x, y) = a (x − px) + b (y − py)
    double orientation = 1;              // makes the value positive inside
    double atOpposite = 0;               // raw value at the vertex opposite the edge
    double inverse = 0;                  // 1 / atOpposite
    double slope = 0;                    // −b / a: where the line crosses row y is px + slope (y − py)
    bool ownsBoundary = false;           // top or left edge: points on it are inside

    double value(double x, double y) const { return soft::edgeValue(a, b, px, py, x, y); }
    bool inside(double raw) const {
        const double e = orientation * raw;
        return e > 0 || (e == 0 && ownsBoundary);
    }
};

bool lexicographicallyBefore(const soft::PixelPoint& p, const soft::PixelPoint& q) {
    return p.y < q.y || (p.y == q.y && p.x < q.x);
}

// False for a degenerate triangle (the opposite vertex lies on the edge's line).
bool makeEdge(const soft::PixelPoint& p0, const soft::PixelPoint& q0, const soft::PixelPoint& opposite,
              Edge& e) {
    const bool swap = lexicographicallyBefore(q0, p0);
    const soft::PixelPoint& p = swap ? q0 : p0;
    const soft::PixelPoint& q = swap ? p0 : q0;
    e.a = p.y - q.y;
    e.b = q.x - p.x;
    e.px = p.x;
    e.py = p.y;
    e.atOpposite = e.value(opposite.x, opposite.y);
    if (!(e.atOpposite != 0) || !std::isfinite(e.atOpposite)) return false;
    e.orientation = e.atOpposite > 0 ? 1 : -1;
    e.inverse = 1 / e.atOpposite;
    e.slope = e.a != 0 ? -e.b / e.a : 0;
    // The inward normal is orientation × (a, b); y grows downward.
    const double nx = e.orientation * e.a, ny = e.orientation * e.b;
    e.ownsBoundary = nx > 0 || (nx == 0 && ny > 0);
    return true;
}

std::uint8_t saturate(int x) {
    return static_cast<std::uint8_t>(std::clamp(x, 0, 255));
}

void sampleNearest(const SoftTexture& t, double u, double v, int out[4]) {
    double bu = 0, bv = 0;
    int fu = 0, fv = 0;
    splitCoordinate(u * t.width(), bu, fu);
    splitCoordinate(v * t.height(), bv, fv);
    const std::uint8_t* p = t.texel(wrapIndex(bu, t.width()), wrapIndex(bv, t.height()));
    for (int k = 0; k < 4; ++k) out[k] = p[k];
}

void sampleBilinear(const SoftTexture& t, double u, double v, int out[4]) {
    double bu = 0, bv = 0;
    int fu = 0, fv = 0;
    splitCoordinate(u * t.width() - 0.5, bu, fu);
    splitCoordinate(v * t.height() - 0.5, bv, fv);
    const int x0 = wrapIndex(bu, t.width()), x1 = wrapIndex(bu + 1, t.width());
    const int y0 = wrapIndex(bv, t.height()), y1 = wrapIndex(bv + 1, t.height());
    const std::uint8_t* t00 = t.texel(x0, y0);
    const std::uint8_t* t10 = t.texel(x1, y0);
    const std::uint8_t* t01 = t.texel(x0, y1);
    const std::uint8_t* t11 = t.texel(x1, y1);
    const int w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
    for (int k = 0; k < 4; ++k)
        out[k] = (t00[k] * w00 + t10[k] * w10 + t01[k] * w01 + t11[k] * w11 + 32768) >> 16;
}

} // namespace

// A vertex ready for scan conversion: pixel position, colour as B, G, R, A (0..255) and uv.
struct SoftwareDevice::ScreenVertex {
    soft::PixelPoint p;
    double colour[4] = {};
    double u = 0, v = 0;
};

namespace {

// Bounds within which edge tests are exact (Triangle::run): positions and target sizes in pixels,
// and how far a guessed crossing must lie from a column for the tests to be skipped.
constexpr double exactLimit = 8192, crossingMargin = 1e-6;

// Column x (a whole number) clamped to lo..hi; one that is not a number becomes lo.
int clampColumn(double x, int lo, int hi) {
    return x >= hi ? hi : x > lo ? static_cast<int>(x) : lo;
}

} // namespace

// A triangle set up for scan conversion: its edges opposite a, b and c, and the pixels x0..x1 by
// y0..y1 of its bounding box that lie in the back buffer.
struct SoftwareDevice::Triangle {
    const ScreenVertex *a = nullptr, *b = nullptr, *c = nullptr;
    Edge ea, eb, ec;
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    double du = 0, dv = 0;    // change of u and v from one pixel to the next along a row
    bool exactEdges = false;  // see run()
    soft::ExactMapping exact; // the texture mapping as drawPixel works it out

    // False when it covers no pixel of a width × height target: a vertex is not valid, the triangle
    // is degenerate or its box misses the target.
    bool setUp(const ScreenVertex& va, const ScreenVertex& vb, const ScreenVertex& vc, int width,
               int height) {
        a = &va;
        b = &vb;
        c = &vc;
        if (!va.p.valid || !vb.p.valid || !vc.p.valid) return false;
        if (!makeEdge(vb.p, vc.p, va.p, ea) || !makeEdge(vc.p, va.p, vb.p, eb) ||
            !makeEdge(va.p, vb.p, vc.p, ec))
            return false;
        // Covered pixels lie in the bounding box; clamping it to the target bounds the work.
        const double minX = std::max(0.0, std::ceil(std::min({va.p.x, vb.p.x, vc.p.x})));
        const double maxX = std::min(width - 1.0, std::floor(std::max({va.p.x, vb.p.x, vc.p.x})));
        const double minY = std::max(0.0, std::ceil(std::min({va.p.y, vb.p.y, vc.p.y})));
        const double maxY = std::min(height - 1.0, std::floor(std::max({va.p.y, vb.p.y, vc.p.y})));
        if (!(minX <= maxX && minY <= maxY)) return false;
        x0 = static_cast<int>(minX);
        x1 = static_cast<int>(maxX);
        y0 = static_cast<int>(minY);
        y1 = static_cast<int>(maxY);
        exactEdges = width <= exactLimit && height <= exactLimit;
        for (const soft::PixelPoint* p : {&va.p, &vb.p, &vc.p})
            for (const double t : {p->x, p->y})
                exactEdges = exactEdges && std::fabs(t) <= exactLimit && t * 256 == std::floor(t * 256);
        const double dlb = eb.a / eb.atOpposite, dlc = ec.a / ec.atOpposite;
        du = dlb * (vb.u - va.u) + dlc * (vc.u - va.u);
        dv = dlb * (vb.v - va.v) + dlc * (vc.v - va.v);
        exact.lb = {eb.a, eb.b, eb.px, eb.py, eb.atOpposite};
        exact.lc = {ec.a, ec.b, ec.px, ec.py, ec.atOpposite};
        exact.u[0] = va.u, exact.u[1] = vb.u, exact.u[2] = vc.u;
        exact.v[0] = va.v, exact.v[1] = vb.v, exact.v[2] = vc.v;
        return true;
    }

    // The covered pixels of row y, first..last: exactly those the edge tests pass, none when false.
    // Along a row an edge's value is monotonic in x (rounding included), so each edge passes the
    // pixels on one side of a column and the row's pixels form one run. Where the edge crosses the
    // row is only a guess, settled by the exact tests, usually two of them.
    //
    // With exactEdges the tests need not run where the guess lies clear of a column. Positions on
    // the 1/256-pixel grid within ±exactLimit make every edge value a (x − px) + b (y − py) exact
    // in doubles (each product needs at most 44 bits), so a test passes exactly on the side of the
    // true crossing it should. The guess px + slope (y − py), when within ±exactLimit, lies within
    // 1e-10 of that crossing; one farther than crossingMargin from a column therefore has the
    // boundary at the next column inwards, as the tests would find.
    bool run(int y, int& first, int& last) const {
        int lo = x0, hi = x1;
        for (const Edge* e : {&ea, &eb, &ec}) {
            const auto in = [&](int x) { return e->inside(e->value(x, y)); };
            if (e->a == 0) { // horizontal: the whole row is on one side
                if (!in(lo)) return false;
                continue;
            }
            const double crossing = e->px + e->slope * (y - e->py);
            const double column = std::floor(crossing); // inlined, unlike std::round
            if (exactEdges && std::fabs(crossing) <= exactLimit && crossing - column > crossingMargin &&
                crossing - column < 1 - crossingMargin) {
                if (e->orientation * e->a > 0)
                    lo = std::max(lo, static_cast<int>(column) + 1);
                else
                    hi = std::min(hi, static_cast<int>(column));
                if (lo > hi) return false;
                continue;
            }
            if (e->orientation * e->a > 0) { // passes from a column rightwards
                int x = clampColumn(std::ceil(crossing), lo, hi);
                if (in(x)) {
                    while (x > lo && in(x - 1)) --x;
                } else {
                    do ++x;
                    while (x <= hi && !in(x));
                }
                lo = x;
            } else {
                int x = clampColumn(std::floor(crossing), lo, hi);
                if (in(x)) {
                    while (x < hi && in(x + 1)) ++x;
                } else {
                    do --x;
                    while (x >= lo && !in(x));
                }
                hi = x;
            }
            if (lo > hi) return false;
        }
        first = lo;
        last = hi;
        return true;
    }

    // Texture coordinates at (x, y) interpolated as the reference does, with its divisions turned
    // into multiplications: the same within float rounding.
    void texCoords(int x, int y, double& u, double& v) const {
        const double lb = eb.value(x, y) * eb.inverse, lc = ec.value(x, y) * ec.inverse;
        u = a->u + lb * (b->u - a->u) + lc * (c->u - a->u);
        v = a->v + lb * (b->v - a->v) + lc * (c->v - a->v);
    }
};

// What the fast paths need to shade a span.
struct SoftwareDevice::SpanShading {
    std::uint8_t colour[4] = {};
    soft::FastTexture texture;
    soft::FastBlend blend = soft::FastBlend::Off;
    bool linear = false;
};

// Draw calls written down for the bands (see the header), and what drawing them takes.
struct SoftwareDevice::DrawList {
    // A strip, with the state it was made in, or a clear.
    struct Call {
        const SoftTexture* texture = nullptr;
        std::size_t first = 0;   // its first vertex, or a clear's first rectangle
        int count = 0;           // its triangles, or a clear's rectangles
        int top = 0, bottom = 0; // the rows it may reach, top..bottom
        std::uint32_t argb = 0;  // a clear's colour
        DestBlend destBlend = DestBlend::InvSrcAlpha;
        bool clear = false, quad = false, alphaBlend = false, linearFilter = false, referenceOnly = false;
    };
    // A vertex of a strip written down: a ScreenVertex in half the space, since drawTriangleStrip makes
    // its colour from bytes and its texture coordinates from floats. Bands read every call's vertices
    // back long after they were written, so their size is what waiting calls cost.
    struct Vertex {
        double x = 0, y = 0, z = 0;
        float u = 0, v = 0;
        std::uint8_t colour[4] = {};
        bool valid = false;
    };
    std::vector<Call> calls;
    std::vector<Vertex> vertices;
    std::vector<Rect> rects; // clears' rectangles, inside the back buffer
    long long area = 0;      // pixels of the calls' boxes, to tell a small batch
    // Scratch: the strip being issued (a band's device: the call being replayed).
    std::vector<ScreenVertex> strip;
    std::vector<Rect> bandRects;
    // The calls each band replays, in order, while they are drawn.
    std::vector<std::vector<std::uint32_t>> bandCalls;
    std::unique_ptr<soft::BandPool> pool;
    int poolThreads = 0; // the threads the pool was asked for
    // A device per thread drawing bands, in the state of the call it replays.
    std::vector<std::unique_ptr<SoftwareDevice>> bands;
};

namespace {

// Vertices of a strip held at once: a longer strip goes in pieces of this many triangles.
constexpr int stripPiece = 1024;
// Calls or vertices waiting before they are drawn whatever happens, bounding the memory they take.
constexpr std::size_t maxWaitingCalls = 16384, maxWaitingVertices = 65536;
// Bands per thread: more than one, so that a thread whose bands were quick takes another's share.
constexpr int bandsPerThread = 4;
// Batches whose calls' boxes cover fewer pixels (or less than an eighth of a smaller frame) are drawn
// on the caller's thread alone: waking the others would cost more than it saves.
constexpr long long smallBatchPixels = 16384;
// A band draws with rows counted from its top. Positions lie on the 1/256-pixel grid; below this
// size moving one by a whole number of rows is exact, so every edge value, crossing and
// interpolation comes out as it would in the whole frame. A strip reaching farther is drawn alone.
constexpr double bandShiftLimit = 1099511627776.0; // 2^40

// Set by setDefaultDrawThreads; 0: from the environment or the processors.
std::atomic<int> chosenDrawThreads{0};

int drawThreadsFromEnvironment() {
    const char* value = std::getenv("BRAMBLE_DRAW_THREADS");
    if (!value || !*value) return 0;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    return *end == '\0' && n >= 1 && n <= SoftwareDevice::maxDrawThreads ? static_cast<int>(n) : 0;
}

} // namespace

int SoftwareDevice::defaultDrawThreads() {
    if (const int chosen = chosenDrawThreads.load(std::memory_order_relaxed); chosen > 0) return chosen;
    static const int automatic = [] {
        const int fromEnvironment = drawThreadsFromEnvironment();
        return fromEnvironment > 0 ? fromEnvironment : std::min(soft::processorCount(), 8);
    }();
    return automatic;
}

void SoftwareDevice::setDefaultDrawThreads(int threads) {
    chosenDrawThreads.store(std::clamp(threads, 0, maxDrawThreads), std::memory_order_relaxed);
}

void SoftwareDevice::setDrawThreads(int threads) {
    flushDrawing();
    drawThreads_ = std::clamp(threads, 1, maxDrawThreads);
    if (drawThreads_ == 1) drawList_->pool.reset();
}

SoftwareDevice::SoftwareDevice(ClientSize clientSize, PresentHook presentHook)
    : clientSize_(std::move(clientSize)), presentHook_(std::move(presentHook)),
      drawThreads_(defaultDrawThreads()), drawList_(std::make_unique<DrawList>()),
      bindings_(std::make_shared<soft::Bindings>()) {
    bindings_->flush = [this] { flushDrawing(); };
}

SoftwareDevice::~SoftwareDevice() {
    bindings_->flush = nullptr;
}

void SoftwareDevice::setLost(bool lost) {
    if (lost)
        state_ = DeviceState::Lost;
    else if (state_ == DeviceState::Lost)
        state_ = DeviceState::NotReset;
}

bool SoftwareDevice::create(const PresentParameters& parameters) {
    parameters_ = parameters;
    created_ = true;
    state_ = DeviceState::Ok;
    resizeBackBuffer();
    resetState();
    return true;
}

void SoftwareDevice::release() {
    dropDrawing();
    created_ = false;
    width_ = height_ = 0;
    buffer_ = {};
    pixels_ = {};
    resetState();
}

DeviceState SoftwareDevice::testCooperativeLevel() {
    return state_;
}

bool SoftwareDevice::reset(const PresentParameters& parameters) {
    if (!created_ || state_ == DeviceState::Lost) return false;
    parameters_ = parameters;
    state_ = DeviceState::Ok;
    resizeBackBuffer();
    resetState();
    return true;
}

void SoftwareDevice::resizeBackBuffer() {
    dropDrawing();
    const Rect client = clientSize_ ? clientSize_() : Rect{};
    width_ = std::clamp(client.width(), 1, maxBackBufferSide);
    height_ = std::clamp(client.height(), 1, maxBackBufferSide);
    buffer_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    pixels_ = buffer_;
}

void SoftwareDevice::resetState() {
    world_ = view_ = projection_ = Matrix{};
    worldViewProjectionFresh_ = false;
    alphaBlend_ = false;
    destBlend_ = DestBlend::InvSrcAlpha;
    linearFilter_ = false;
    inScene_ = false;
    bindings_->texture = nullptr;
    bindings_->stream = nullptr;
}

std::unique_ptr<Texture> SoftwareDevice::createTexture(int width, int height) {
    if (width <= 0 || height <= 0 || width > maxTextureSide || height > maxTextureSide) return nullptr;
    return std::make_unique<soft::SoftTexture>(width, height, bindings_);
}

std::unique_ptr<VertexBuffer> SoftwareDevice::createVertexBuffer(std::size_t bytes, VertexFormat format) {
    if (bytes == 0 || bytes > maxVertexBufferBytes) return nullptr;
    return std::make_unique<soft::SoftVertexBuffer>(bytes, format, bindings_);
}

void SoftwareDevice::setTransform(TransformKind kind, const Matrix& matrix) {
    worldViewProjectionFresh_ = false;
    switch (kind) {
    case TransformKind::World:
        world_ = matrix;
        break;
    case TransformKind::View:
        view_ = matrix;
        break;
    case TransformKind::Projection:
        projection_ = matrix;
        break;
    }
}

const Matrix& SoftwareDevice::transform(TransformKind kind) const {
    switch (kind) {
    case TransformKind::View:
        return view_;
    case TransformKind::Projection:
        return projection_;
    case TransformKind::World:
        break;
    }
    return world_;
}

void SoftwareDevice::setTexture(Texture* texture) {
    const auto* t = dynamic_cast<const soft::SoftTexture*>(texture);
    bindings_->texture = t && t->owner() == bindings_.get() ? t : nullptr;
}

void SoftwareDevice::setStreamSource(VertexBuffer* buffer) {
    const auto* b = dynamic_cast<const soft::SoftVertexBuffer*>(buffer);
    bindings_->stream = b && b->owner() == bindings_.get() ? b : nullptr;
}

void SoftwareDevice::drawTriangleStrip(int startVertex, int primitives) {
    const soft::SoftVertexBuffer* stream = bindings_->stream;
    if (!canDraw() || !stream || !soft::stripFits(stream->size(), stream->format(), startVertex, primitives))
        return;
    // Worked out again only when a transform changes: a frame of sprites keeps them.
    if (!worldViewProjectionFresh_) {
        worldViewProjection_ = soft::worldViewProjection(*this);
        worldViewProjectionFresh_ = true;
    }
    const Matrix& wvp = worldViewProjection_;
    const std::size_t stride = soft::vertexStride(stream->format());
    // Written field by field into place: a whole vertex made aside and copied in was read back while
    // its last fields were still being stored, which stalls the processor on every vertex.
    const auto load = [&](std::size_t i, ScreenVertex& out) {
        const soft::StripVertex in = soft::readVertex(
            stream->data() + (static_cast<std::size_t>(startVertex) + i) * stride, stream->format());
        const soft::PixelPoint p = soft::toPixels(wvp, in, width_, height_);
        out.p.x = p.x;
        out.p.y = p.y;
        out.p.z = p.z;
        out.p.valid = p.valid;
        for (int k = 0; k < 4; ++k) out.colour[k] = (in.colour >> (8 * k)) & 0xff; // B, G, R, A
        out.u = in.u;
        out.v = in.v;
    };
    // A long strip goes in pieces, so that only a piece's vertices are held at once.
    std::vector<ScreenVertex>& strip = drawList_->strip;
    for (int done = 0; done < primitives; done += stripPiece) {
        const int count = std::min(stripPiece, primitives - done);
        strip.resize(static_cast<std::size_t>(count) + 2);
        for (std::size_t i = 0; i < strip.size(); ++i) load(static_cast<std::size_t>(done) + i, strip[i]);
        issueStrip(strip, count, primitives == 2);
    }
}

void SoftwareDevice::issueStrip(std::span<const ScreenVertex> strip, int primitives, bool quad) {
    if (drawThreads_ <= 1) {
        drawStrip(strip.data(), primitives, quad);
        return;
    }
    // Covered pixels lie in the box of the valid vertices: a triangle with another draws nothing.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    bool bandable = true;
    for (const ScreenVertex& v : strip) {
        if (!v.p.valid) continue;
        minX = std::min(minX, v.p.x);
        maxX = std::max(maxX, v.p.x);
        minY = std::min(minY, v.p.y);
        maxY = std::max(maxY, v.p.y);
        bandable = bandable && std::fabs(v.p.y) < bandShiftLimit;
    }
    const double left = std::max(0.0, std::ceil(minX)), right = std::min(width_ - 1.0, std::floor(maxX));
    const double top = std::max(0.0, std::ceil(minY)), bottom = std::min(height_ - 1.0, std::floor(maxY));
    if (!(left <= right && top <= bottom)) return; // no pixel of the back buffer
    if (!bandable) {
        flushDrawing();
        drawStrip(strip.data(), primitives, quad);
        return;
    }
    DrawList& list = *drawList_;
    DrawList::Call call;
    call.texture = bindings_->texture;
    call.first = list.vertices.size();
    call.count = primitives;
    call.top = static_cast<int>(top);
    call.bottom = static_cast<int>(bottom);
    call.destBlend = destBlend_;
    call.quad = quad;
    call.alphaBlend = alphaBlend_;
    call.linearFilter = linearFilter_;
    call.referenceOnly = referenceOnly_;
    for (const ScreenVertex& v : strip) {
        DrawList::Vertex& w = list.vertices.emplace_back();
        w.x = v.p.x;
        w.y = v.p.y;
        w.z = v.p.z;
        w.u = static_cast<float>(v.u);
        w.v = static_cast<float>(v.v);
        for (int k = 0; k < 4; ++k) w.colour[k] = static_cast<std::uint8_t>(v.colour[k]);
        w.valid = v.p.valid;
    }
    list.calls.push_back(call);
    list.area += static_cast<long long>(right - left + 1) * static_cast<long long>(bottom - top + 1);
    if (list.calls.size() >= maxWaitingCalls || list.vertices.size() >= maxWaitingVertices) flushDrawing();
}

void SoftwareDevice::drawStrip(const ScreenVertex* v, int primitives, bool quad) {
    if (!referenceOnly_ && quad && (drawQuadFast(v) || drawAffineQuadFast(v))) return;
    // A strip's triangle i is made of vertices i, i + 1 and i + 2.
    for (int i = 0; i < primitives; ++i) drawTriangle(v[i], v[i + 1], v[i + 2]);
}

soft::FastBlend SoftwareDevice::fastBlend() const {
    if (!alphaBlend_) return soft::FastBlend::Off;
    return destBlend_ == DestBlend::One ? soft::FastBlend::One : soft::FastBlend::InvSrcAlpha;
}

bool SoftwareDevice::drawQuadFast(const ScreenVertex v[4]) {
    const SoftTexture* texture = bindings_->texture;
    if (!texture) return false;
    for (int i = 0; i < 4; ++i)
        if (!v[i].p.valid || !std::isfinite(v[i].u) || !std::isfinite(v[i].v)) return false;
    // Strip triangles (0, 1, 2) and (1, 2, 3) tile a rectangle when 0 and 3 are opposite corners
    // and 1 and 2 the other two; their shared edge is then a diagonal.
    const soft::PixelPoint &a = v[0].p, &d = v[3].p, &b = v[1].p, &c = v[2].p;
    if (a.x == d.x || a.y == d.y) return false;
    const bool across = b.x == d.x && b.y == a.y && c.x == a.x && c.y == d.y;
    const bool down = b.x == a.x && b.y == d.y && c.x == d.x && c.y == a.y;
    if (!across && !down) return false;
    // Equal corner values interpolate to themselves, so depth and colour are constant.
    if (!(a.z >= 0 && a.z <= 1)) return false;
    for (int i = 1; i < 4; ++i) {
        if (v[i].p.z != a.z) return false;
        for (int k = 0; k < 4; ++k)
            if (v[i].colour[k] != v[0].colour[k]) return false;
        // u must follow x only and v follow y only.
        if (v[i].u != (v[i].p.x == a.x ? v[0].u : v[3].u)) return false;
        if (v[i].v != (v[i].p.y == a.y ? v[0].v : v[3].v)) return false;
    }
    const bool aLeft = a.x < d.x, aTop = a.y < d.y;
    soft::FastQuad quad;
    quad.left = aLeft ? a.x : d.x;
    quad.right = aLeft ? d.x : a.x;
    quad.uLeft = aLeft ? v[0].u : v[3].u;
    quad.uRight = aLeft ? v[3].u : v[0].u;
    quad.top = aTop ? a.y : d.y;
    quad.bottom = aTop ? d.y : a.y;
    quad.vTop = aTop ? v[0].v : v[3].v;
    quad.vBottom = aTop ? v[3].v : v[0].v;
    for (int k = 0; k < 4; ++k) quad.colour[k] = static_cast<std::uint8_t>(v[0].colour[k]);
    // Samples on rounding ties are settled with the triangles' own mappings, set up only for them:
    // most quads have none, and setting up two triangles would cost more than drawing a small one.
    struct Triangles final : soft::QuadExact {
        const ScreenVertex* v = nullptr;
        int width = 0, height = 0;
        std::optional<Triangle> first, second;
        bool made = false;

        void setUp() {
            if (first) return;
            first.emplace();
            second.emplace();
            made = first->setUp(v[0], v[1], v[2], width, height) &&
                   second->setUp(v[1], v[2], v[3], width, height);
        }
        bool mappings(soft::ExactMapping& one, soft::ExactMapping& other) override {
            setUp();
            one = first->exact;
            other = second->exact;
            return made;
        }
        void at(int x, int y, double& u, double& w) override {
            setUp();
            // The first triangle draws the pixels its edge tests pass; the second the rest of the quad.
            const Triangle& f = *first;
            const bool inFirst = f.ea.inside(f.ea.value(x, y)) && f.eb.inside(f.eb.value(x, y)) &&
                                 f.ec.inside(f.ec.value(x, y));
            (inFirst ? f : *second).exact.at(x, y, u, w);
        }
    } exact;
    exact.v = v;
    exact.width = width_;
    exact.height = height_;
    if (soft::drawQuadFast({pixels_.data(), width_, height_},
                           {texture->texel(0, 0), texture->width(), texture->height()}, quad, linearFilter_,
                           fastBlend(), &exact))
        return true;
    ++declinedQuads_;
    return false;
}

// In 1/256-texel steps: how far apart the two triangles' texture mappings of a quad may lie for one
// to draw the other's pixels (see drawAffineQuadFast).
constexpr double mappingAgreement = 1e-7;

bool SoftwareDevice::drawAffineQuadFast(const ScreenVertex v[4]) {
    Triangle first, second;
    if (!first.setUp(v[0], v[1], v[2], width_, height_) || !second.setUp(v[1], v[2], v[3], width_, height_) ||
        !spansApply(first) || !spansApply(second))
        return false;
    // A rotated or scaled sprite's fourth corner continues the first three in both position and
    // texture coordinates, so both triangles map the screen to the texture with one affine function
    // and a row's runs of both can step as one span with the first triangle's coordinates. The fast
    // path leaves to the reference every sample within 1e-5 step of a 1/256-texel step boundary; a
    // second-triangle sample taken from the first's mapping lies less than mappingAgreement step
    // from its own, far inside that margin, so it falls in the same step as the reference's. The
    // mappings differ by an affine function, largest at a corner of the drawn box, so the corners
    // tell. Coverage stays each triangle's own: runs merge only when they touch, so every pixel is
    // drawn once per triangle covering it, in strip order.
    const int left = std::min(first.x0, second.x0), right = std::max(first.x1, second.x1);
    const int top = std::min(first.y0, second.y0), bottom = std::max(first.y1, second.y1);
    const SoftTexture& texture = *bindings_->texture;
    const double uSteps = texture.width() * 256.0, vSteps = texture.height() * 256.0;
    const SpanShading shading = spanShading(v[0]);
    for (const int x : {left, right})
        for (const int y : {top, bottom}) {
            double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
            first.texCoords(x, y, u1, v1);
            second.texCoords(x, y, u2, v2);
            if (!(std::fabs(u1 - u2) * uSteps < mappingAgreement &&
                  std::fabs(v1 - v2) * vSteps < mappingAgreement)) {
                // Mappings apart (corners snapped off a parallelogram): each triangle its own rows,
                // in strip order, with the triangles already set up.
                drawRows(first, shading);
                drawRows(second, shading);
                return true;
            }
        }

    for (int y = top; y <= bottom; ++y) {
        int f1 = 0, l1 = -1, f2 = 0, l2 = -1;
        const bool has1 = y >= first.y0 && y <= first.y1 && first.run(y, f1, l1);
        const bool has2 = y >= second.y0 && y <= second.y1 && second.run(y, f2, l2);
        if (has1 && has2 && l1 + 1 == f2) {
            drawRun(shading, first, y, f1, l2, first, f2, second);
        } else if (has1 && has2 && l2 + 1 == f1) {
            drawRun(shading, first, y, f2, l1, second, f1, first);
        } else {
            if (has1) drawRun(shading, first, y, f1, l1, first, f1, first);
            if (has2) drawRun(shading, second, y, f2, l2, second, f2, second);
        }
    }
    return true;
}

bool SoftwareDevice::spansApply(const Triangle& t) const {
    const ScreenVertex &a = *t.a, &b = *t.b, &c = *t.c;
    bool flat = a.p.z == b.p.z && a.p.z == c.p.z && a.p.z >= 0 && a.p.z <= 1;
    for (int k = 0; k < 4; ++k) flat = flat && a.colour[k] == b.colour[k] && a.colour[k] == c.colour[k];
    return flat && bindings_->texture;
}

SoftwareDevice::SpanShading SoftwareDevice::spanShading(const ScreenVertex& v) const {
    const SoftTexture* texture = bindings_->texture;
    SpanShading out;
    for (int k = 0; k < 4; ++k) out.colour[k] = static_cast<std::uint8_t>(v.colour[k]);
    out.texture = texture->fast(linearFilter_ && soft::spansUseRowPairs());
    out.blend = fastBlend();
    out.linear = linearFilter_;
    return out;
}

void SoftwareDevice::drawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    Triangle t;
    if (!t.setUp(a, b, c, width_, height_)) return;
    if (referenceOnly_ || !spansApply(t)) {
        for (int y = t.y0; y <= t.y1; ++y)
            for (int x = t.x0; x <= t.x1; ++x) drawPixel(t, x, y);
        return;
    }
    drawRows(t, spanShading(a));
}

void SoftwareDevice::drawRows(const Triangle& t, const SpanShading& shading) {
    // Each row's covered pixels form one run; texture coordinates step along it.
    for (int y = t.y0; y <= t.y1; ++y) {
        int first = 0, last = -1;
        if (t.run(y, first, last)) drawRun(shading, t, y, first, last, t, first, t);
    }
}

void SoftwareDevice::drawRun(const SpanShading& shading, const Triangle& stepped, int y, int first, int last,
                             const Triangle& before, int split, const Triangle& after) {
    // The next row's pixels lie about below these: fetch them while this row draws.
    if (y + 1 < height_) {
        const std::uint8_t* below = pixels_.data() + (static_cast<std::size_t>(y + 1) * width_ + first) * 4;
        for (int at = 0; at <= (last - first) * 4; at += 64) __builtin_prefetch(below + at, 1);
    }
    const double half = shading.linear ? 0.5 : 0.0;
    const int width = shading.texture.width, height = shading.texture.height;
    for (int x = first; x <= last;) {
        double u = 0, v = 0;
        stepped.texCoords(x, y, u, v);
        soft::FastSpan span;
        span.dst = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
        span.count = last - x + 1;
        span.s = u * width - half;
        span.t = v * height - half;
        span.ds = stepped.du * width;
        span.dt = stepped.dv * height;
        span.before = &before.exact;
        span.after = &after.exact;
        span.x = x;
        span.y = y;
        span.split = split;
        x += soft::drawSpanFast(shading.texture, shading.colour, shading.linear, shading.blend, span);
        if (x > last) break;
        drawPixel(x < split ? before : after, x, y); // a sample the reference must draw
        ++fallbackPixels_;
        ++x;
    }
}

void SoftwareDevice::drawPixel(const Triangle& t, int x, int y) {
    const Edge &ea = t.ea, &eb = t.eb, &ec = t.ec;
    const ScreenVertex &a = *t.a, &b = *t.b, &c = *t.c;
    const double va = ea.value(x, y), vb = eb.value(x, y), vc = ec.value(x, y);
    if (!ea.inside(va) || !eb.inside(vb) || !ec.inside(vc)) return;
    const double lb = vb / eb.atOpposite, lc = vc / ec.atOpposite;
    const auto lerp = [&](double at, double bt, double ct) { return soft::interpolate(at, bt, ct, lb, lc); };
    const double z = lerp(a.p.z, b.p.z, c.p.z);
    if (!(z >= 0 && z <= 1)) return;
    int colour[4];
    for (int k = 0; k < 4; ++k)
        colour[k] = std::clamp(
            static_cast<int>(std::floor(lerp(a.colour[k], b.colour[k], c.colour[k]) + 0.5)), 0, 255);
    std::uint8_t* dst = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    shadeAndBlend(dst, colour, lerp(a.u, b.u, c.u), lerp(a.v, b.v, c.v));
}

void SoftwareDevice::shadeAndBlend(std::uint8_t* dst, const int colour[4], double u, double v) const {
    int src[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (const SoftTexture* texture = bindings_->texture) {
        int texel[4];
        if (linearFilter_)
            sampleBilinear(*texture, u, v, texel);
        else
            sampleNearest(*texture, u, v, texel);
        for (int k = 0; k < 4; ++k) src[k] = (texel[k] * colour[k] + 127) / 255;
    }
    if (!alphaBlend_) {
        for (int k = 0; k < 4; ++k) dst[k] = saturate(src[k]);
    } else if (destBlend_ == DestBlend::One) {
        for (int k = 0; k < 4; ++k) dst[k] = saturate(src[k] + dst[k]);
    } else {
        const int keep = 255 - src[3];
        for (int k = 0; k < 4; ++k) dst[k] = saturate(src[k] + (dst[k] * keep + 127) / 255);
    }
}

void SoftwareDevice::clear(std::span<const Rect> rects, std::uint32_t argb) {
    if (!canDraw()) return;
    if (drawThreads_ > 1) {
        recordClear(rects, argb);
        return;
    }
    const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                  static_cast<std::uint8_t>(argb >> 16),
                                  static_cast<std::uint8_t>(argb >> 24)};
    const Rect whole{0, 0, width_, height_};
    for (const Rect& r : rects.empty() ? std::span<const Rect>(&whole, 1) : rects) {
        const int left = std::max(r.left, 0), right = std::min(r.right, width_);
        const int top = std::max(r.top, 0), bottom = std::min(r.bottom, height_);
        if (left >= right || top >= bottom) continue;
        // The first row is filled pixel by pixel, the others copied from it.
        const auto rowBytes = static_cast<std::size_t>(right - left) * 4;
        std::uint8_t* first = pixels_.data() + (static_cast<std::size_t>(top) * width_ + left) * 4;
        for (std::size_t i = 0; i < rowBytes; i += 4) std::memcpy(first + i, bgra, 4);
        for (int y = top + 1; y < bottom; ++y)
            std::memcpy(first + static_cast<std::size_t>(y - top) * width_ * 4, first, rowBytes);
    }
}

void SoftwareDevice::recordClear(std::span<const Rect> rects, std::uint32_t argb) {
    DrawList& list = *drawList_;
    DrawList::Call call;
    call.clear = true;
    call.first = list.rects.size();
    call.argb = argb;
    call.top = height_;
    call.bottom = -1;
    const Rect whole{0, 0, width_, height_};
    for (const Rect& r : rects.empty() ? std::span<const Rect>(&whole, 1) : rects) {
        const Rect inside{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width_),
                          std::min(r.bottom, height_)};
        if (inside.left >= inside.right || inside.top >= inside.bottom) continue;
        list.rects.push_back(inside);
        call.top = std::min(call.top, inside.top);
        call.bottom = std::max(call.bottom, inside.bottom - 1);
        list.area += static_cast<long long>(inside.width()) * inside.height();
    }
    call.count = static_cast<int>(list.rects.size() - call.first);
    if (call.count == 0) return;
    list.calls.push_back(call);
    if (list.calls.size() >= maxWaitingCalls) flushDrawing();
}

std::span<const std::uint8_t> SoftwareDevice::backBuffer() const {
    flushDrawing();
    return pixels_;
}

void SoftwareDevice::dropDrawing() const {
    DrawList& list = *drawList_;
    list.calls.clear();
    list.vertices.clear();
    list.rects.clear();
    list.area = 0;
}

void SoftwareDevice::flushDrawing() const {
    DrawList& list = *drawList_;
    if (list.calls.empty()) return;
    const long long small = std::min(smallBatchPixels, static_cast<long long>(width_) * height_ / 8);
    int threads = list.area < small ? 1 : drawThreads_;
    if (threads > 1 && (!list.pool || list.poolThreads != threads)) {
        list.pool.reset();
        list.pool = std::make_unique<soft::BandPool>(threads);
        list.poolThreads = threads;
    }
    if (threads > 1) threads = list.pool->threads();
    while (list.bands.size() < static_cast<std::size_t>(threads)) {
        auto band = std::make_unique<SoftwareDevice>(ClientSize{});
        band->created_ = true;
        band->drawThreads_ = 1;
        list.bands.push_back(std::move(band));
    }
    if (threads == 1) {
        drawBand(*list.bands[0], 0, height_, nullptr);
    } else {
        const int bands = std::min(height_, threads * bandsPerThread);
        const int rows = (height_ + bands - 1) / bands;
        const int parts = (height_ + rows - 1) / rows;
        // The calls reaching each band, found once here rather than by every band going through all.
        list.bandCalls.resize(static_cast<std::size_t>(parts));
        for (std::vector<std::uint32_t>& calls : list.bandCalls) calls.clear();
        for (std::size_t i = 0; i < list.calls.size(); ++i)
            for (int band = list.calls[i].top / rows; band <= list.calls[i].bottom / rows; ++band)
                list.bandCalls[static_cast<std::size_t>(band)].push_back(static_cast<std::uint32_t>(i));
        list.pool->run(parts, [&](int band, int thread) {
            drawBand(*list.bands[static_cast<std::size_t>(thread)], band * rows,
                     std::min(height_, (band + 1) * rows), &list.bandCalls[static_cast<std::size_t>(band)]);
        });
    }
    dropDrawing();
}

std::uint64_t SoftwareDevice::fallbackPixels() const {
    // Waiting calls are drawn first, and the bands count what they drew for this device.
    flushDrawing();
    std::uint64_t total = fallbackPixels_;
    for (const auto& band : drawList_->bands) total += band->fallbackPixels_;
    return total;
}

std::uint64_t SoftwareDevice::declinedQuads() const {
    flushDrawing();
    std::uint64_t total = declinedQuads_;
    for (const auto& band : drawList_->bands) total += band->declinedQuads_;
    return total;
}

void SoftwareDevice::drawBand(SoftwareDevice& band, int top, int bottom,
                              const std::vector<std::uint32_t>* calls) const {
    const DrawList& list = *drawList_;
    band.width_ = width_;
    band.height_ = bottom - top;
    band.pixels_ = pixels_.subspan(static_cast<std::size_t>(top) * width_ * 4,
                                   static_cast<std::size_t>(bottom - top) * width_ * 4);
    std::vector<ScreenVertex>& strip = band.drawList_->strip;
    std::vector<Rect>& rects = band.drawList_->bandRects;
    const std::size_t count = calls ? calls->size() : list.calls.size();
    // A band replays a scattered few of the calls, written down long before, where the processor
    // cannot guess what comes next: each call is fetched a few turns ahead, and its first vertices
    // (those of a sprite are all of them) a little nearer, once the call itself has come in.
    constexpr std::size_t callsAhead = 8, verticesAhead = 4, vertexBytesAhead = 256;
    for (std::size_t at = 0; at < count; ++at) {
        if (calls && at + callsAhead < count) {
            const auto* ahead = reinterpret_cast<const char*>(list.calls.data() + (*calls)[at + callsAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(DrawList::Call) - 1);
        }
        if (calls && at + verticesAhead < count) {
            if (const DrawList::Call& ahead = list.calls[(*calls)[at + verticesAhead]]; !ahead.clear) {
                const auto* from = reinterpret_cast<const char*>(list.vertices.data() + ahead.first);
                const std::size_t bytes = std::min(
                    vertexBytesAhead, (static_cast<std::size_t>(ahead.count) + 2) * sizeof(DrawList::Vertex));
                for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(from + b);
            }
        }
        const DrawList::Call& call = list.calls[calls ? (*calls)[at] : at];
        if (call.bottom < top || call.top >= bottom) continue;
        const auto first = static_cast<std::ptrdiff_t>(call.first);
        if (call.clear) {
            rects.assign(list.rects.begin() + first, list.rects.begin() + first + call.count);
            for (Rect& r : rects) {
                r.top -= top;
                r.bottom -= top;
            }
            band.clear(rects, call.argb);
            continue;
        }
        band.bindings_->texture = call.texture;
        band.alphaBlend_ = call.alphaBlend;
        band.destBlend_ = call.destBlend;
        band.linearFilter_ = call.linearFilter;
        band.referenceOnly_ = call.referenceOnly;
        strip.resize(static_cast<std::size_t>(call.count) + 2);
        for (std::size_t i = 0; i < strip.size(); ++i) {
            const DrawList::Vertex& w = list.vertices[call.first + i];
            ScreenVertex& v = strip[i];
            v.p = {w.x, w.y - top, w.z, w.valid};
            for (int k = 0; k < 4; ++k) v.colour[k] = w.colour[k];
            v.u = w.u;
            v.v = w.v;
        }
        band.drawStrip(strip.data(), call.count, call.quad);
    }
    band.bindings_->texture = nullptr;
}

void SoftwareDevice::present() {
    if (!canDraw()) return;
    flushDrawing();
    if (presentHook_) presentHook_(pixels_, width_, height_);
}

} // namespace bramble::sys
