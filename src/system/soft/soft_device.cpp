#include "system/soft/soft_device.h"

// The reference arithmetic is fixed: no fused multiply-adds.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include "system/soft/geometry.h"

#include <algorithm>
#include <cmath>

namespace bramble::sys {

namespace soft {

class SoftTexture;
class SoftVertexBuffer;

struct Bindings {
    const SoftTexture* texture = nullptr;
    const SoftVertexBuffer* stream = nullptr;
};

class SoftTexture : public Texture {
public:
    SoftTexture(int width, int height, std::shared_ptr<Bindings> bindings)
        : width_(width), height_(height), texels_(static_cast<std::size_t>(width) * height * 4),
          bindings_(std::move(bindings)) {}
    ~SoftTexture() override {
        if (bindings_->texture == this) bindings_->texture = nullptr;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    LockedRect lock() override { return {texels_.data(), width_ * 4}; }
    void unlock() override {}

    const std::uint8_t* texel(int x, int memoryRow) const {
        return texels_.data() + (static_cast<std::size_t>(memoryRow) * width_ + x) * 4;
    }
    const Bindings* owner() const { return bindings_.get(); }

private:
    int width_, height_;
    std::vector<std::uint8_t> texels_;
    std::shared_ptr<Bindings> bindings_;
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

// One edge of a triangle as a line equation. Both triangles sharing an edge order its endpoints
// the same way, so they compute the same value at every point, only with opposite orientation.
struct Edge {
    double a = 0, b = 0, px = 0, py = 0; // value(x, y) = a (x − px) + b (y − py)
    double orientation = 1;              // makes the value positive inside
    double atOpposite = 0;               // raw value at the vertex opposite the edge
    bool ownsBoundary = false;           // top or left edge: points on it are inside

    double value(double x, double y) const { return a * (x - px) + b * (y - py); }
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
    // The inward normal is orientation × (a, b); y grows downward.
    const double nx = e.orientation * e.a, ny = e.orientation * e.b;
    e.ownsBoundary = nx > 0 || (nx == 0 && ny > 0);
    return true;
}

int wrapIndex(double t, int n) {
    double r = t - n * std::floor(t / n);
    if (!(r >= 0 && r < n)) r = 0; // not finite, or rounding at huge values
    return static_cast<int>(r);
}

std::uint8_t saturate(int x) {
    return static_cast<std::uint8_t>(std::clamp(x, 0, 255));
}

void sampleNearest(const SoftTexture& t, double u, double v, int out[4]) {
    const std::uint8_t* p = t.texel(wrapIndex(std::floor(u * t.width()), t.width()),
                                    wrapIndex(std::floor(v * t.height()), t.height()));
    for (int k = 0; k < 4; ++k) out[k] = p[k];
}

// Splits a texel-space coordinate into the lower texel and a fraction in 1/256 steps.
void splitCoordinate(double s, double& base, int& fraction) {
    if (!std::isfinite(s)) s = 0;
    base = std::floor(s);
    fraction = static_cast<int>(std::floor((s - base) * 256 + 0.5));
    if (fraction >= 256) {
        base += 1;
        fraction = 0;
    }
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

SoftwareDevice::SoftwareDevice(ClientSize clientSize, PresentHook presentHook)
    : clientSize_(std::move(clientSize)), presentHook_(std::move(presentHook)),
      bindings_(std::make_shared<soft::Bindings>()) {}

SoftwareDevice::~SoftwareDevice() = default;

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
    created_ = false;
    width_ = height_ = 0;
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
    const Rect client = clientSize_ ? clientSize_() : Rect{};
    width_ = std::clamp(client.width(), 1, maxBackBufferSide);
    height_ = std::clamp(client.height(), 1, maxBackBufferSide);
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
}

void SoftwareDevice::resetState() {
    world_ = view_ = projection_ = Matrix{};
    alphaBlend_ = false;
    destBlend_ = DestBlend::InvSrcAlpha;
    linearFilter_ = false;
    inScene_ = false;
    *bindings_ = {};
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
    const Matrix wvp = soft::worldViewProjection(*this);
    const std::size_t stride = soft::vertexStride(stream->format());
    const auto load = [&](std::size_t i) {
        const soft::StripVertex in = soft::readVertex(
            stream->data() + (static_cast<std::size_t>(startVertex) + i) * stride, stream->format());
        ScreenVertex out;
        out.p = soft::toPixels(wvp, in, width_, height_);
        for (int k = 0; k < 4; ++k) out.colour[k] = (in.colour >> (8 * k)) & 0xff; // B, G, R, A
        out.u = in.u;
        out.v = in.v;
        return out;
    };
    // A strip's triangle i is made of vertices i, i + 1 and i + 2.
    ScreenVertex window[3] = {load(0), load(1), {}};
    for (int i = 0; i < primitives; ++i) {
        window[(i + 2) % 3] = load(static_cast<std::size_t>(i) + 2);
        drawTriangle(window[i % 3], window[(i + 1) % 3], window[(i + 2) % 3]);
    }
}

void SoftwareDevice::drawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!a.p.valid || !b.p.valid || !c.p.valid) return;
    Edge ea, eb, ec; // opposite a, b and c
    if (!makeEdge(b.p, c.p, a.p, ea) || !makeEdge(c.p, a.p, b.p, eb) || !makeEdge(a.p, b.p, c.p, ec)) return;

    // Covered pixels lie in the bounding box; clamping it to the target bounds the work.
    const double minX = std::max(0.0, std::ceil(std::min({a.p.x, b.p.x, c.p.x})));
    const double maxX = std::min(width_ - 1.0, std::floor(std::max({a.p.x, b.p.x, c.p.x})));
    const double minY = std::max(0.0, std::ceil(std::min({a.p.y, b.p.y, c.p.y})));
    const double maxY = std::min(height_ - 1.0, std::floor(std::max({a.p.y, b.p.y, c.p.y})));
    if (!(minX <= maxX && minY <= maxY)) return;

    for (int y = static_cast<int>(minY); y <= static_cast<int>(maxY); ++y) {
        for (int x = static_cast<int>(minX); x <= static_cast<int>(maxX); ++x) {
            const double va = ea.value(x, y), vb = eb.value(x, y), vc = ec.value(x, y);
            if (!ea.inside(va) || !eb.inside(vb) || !ec.inside(vc)) continue;
            const double lb = vb / eb.atOpposite, lc = vc / ec.atOpposite;
            const auto lerp = [&](double at, double bt, double ct) {
                return at + lb * (bt - at) + lc * (ct - at);
            };
            const double z = lerp(a.p.z, b.p.z, c.p.z);
            if (!(z >= 0 && z <= 1)) continue;
            int colour[4];
            for (int k = 0; k < 4; ++k)
                colour[k] = std::clamp(
                    static_cast<int>(std::floor(lerp(a.colour[k], b.colour[k], c.colour[k]) + 0.5)), 0, 255);
            std::uint8_t* dst = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
            shadeAndBlend(dst, colour, lerp(a.u, b.u, c.u), lerp(a.v, b.v, c.v));
        }
    }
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
    const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                  static_cast<std::uint8_t>(argb >> 16),
                                  static_cast<std::uint8_t>(argb >> 24)};
    const Rect whole{0, 0, width_, height_};
    for (const Rect& r : rects.empty() ? std::span<const Rect>(&whole, 1) : rects) {
        const int left = std::max(r.left, 0), right = std::min(r.right, width_);
        const int top = std::max(r.top, 0), bottom = std::min(r.bottom, height_);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                std::copy(bgra, bgra + 4, pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4);
    }
}

void SoftwareDevice::present() {
    if (canDraw() && presentHook_) presentHook_(pixels_, width_, height_);
}

} // namespace bramble::sys
