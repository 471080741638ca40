/*
 * Wraps another graphics device: every call is forwarded to it, and a plain-text line describing
 * the call is appended to a trace, but only when it changes recorded state, creates or releases
 * something, draws, clears or ends a frame. TraceDevice owns a `trace::State` through a shared
 * pointer, and each TraceTexture and TraceVertexBuffer it hands out holds the same pointer. That
 * lets them log their own unlocks and clear themselves out of the bound slots when destroyed. Draw
 * lines are built from the trace's own shadow copy of vertex data and the inner device's current
 * transforms, with one line for each strip vertex in back-buffer pixels.
 */
#include "system/soft/trace_device.h"

// The reference arithmetic is fixed: no fused multiply-adds.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include "system/soft/geometry.h"

#include <algorithm>
#include <cstdio>

namespace bramble::sys {

namespace trace {

class TraceTexture;
class TraceVertexBuffer;

// Trace state shared by the device and all its resources. The ids start at 1 and rise for each
// successful create; `texture` and `stream` are the bindings last seen, and they are null when
// nothing valid is bound.
struct State {
    std::vector<std::string> lines;
    int nextTexture = 1, nextBuffer = 1, frames = 0;
    const TraceTexture* texture = nullptr;
    const TraceVertexBuffer* stream = nullptr;
    bool alphaBlend = false;
    DestBlend destBlend = DestBlend::InvSrcAlpha;
    bool linearFilter = false;
};

// Owns the inner texture and passes size and locking through; only unlocks are logged.
class TraceTexture : public Texture {
public:
    TraceTexture(std::unique_ptr<Texture> inner, int id, std::shared_ptr<State> state)
        : inner_(std::move(inner)), id_(id), state_(std::move(state)) {}
    // Unbinding here keeps drawTriangleStrip from reading a destroyed texture through
    // `state_->texture`.
    ~TraceTexture() override {
        if (state_->texture == this) state_->texture = nullptr;
    }
    int width() const override { return inner_->width(); }
    int height() const override { return inner_->height(); }
    LockedRect lock() override { return inner_->lock(); }
    void unlock() override {
        inner_->unlock();
        state_->lines.push_back("texture " + std::to_string(id_) + " unlock");
    }

    Texture* inner() const { return inner_.get(); }
    int id() const { return id_; }
    // setTexture compares this with its own state so a texture from a different TraceDevice is
    // treated as no texture.
    const State* owner() const { return state_.get(); }

private:
    std::unique_ptr<Texture> inner_;
    int id_;
    std::shared_ptr<State> state_;
};

class TraceVertexBuffer : public VertexBuffer {
public:
    TraceVertexBuffer(std::unique_ptr<VertexBuffer> inner, int id, std::shared_ptr<State> state)
        : inner_(std::move(inner)), id_(id), state_(std::move(state)), shadow_(inner_->size()) {}
    ~TraceVertexBuffer() override {
        if (state_->stream == this) state_->stream = nullptr;
    }
    VertexFormat format() const override { return inner_->format(); }
    std::size_t size() const override { return inner_->size(); }
    // The pointer is kept so unlock can copy whatever the caller wrote, with or without `discard`.
    void* lock(bool discard) override { return locked_ = static_cast<std::uint8_t*>(inner_->lock(discard)); }
    // The trace reads vertices from its own copy, taken here, so drawing never locks the inner buffer.
    void unlock() override {
        // The whole buffer is copied on every unlock, not just the bytes that changed.
        if (locked_) std::copy(locked_, locked_ + shadow_.size(), shadow_.begin());
        locked_ = nullptr;
        inner_->unlock();
    }

    VertexBuffer* inner() const { return inner_.get(); }
    int id() const { return id_; }
    const std::uint8_t* data() const { return shadow_.data(); }
    const State* owner() const { return state_.get(); }

private:
    std::unique_ptr<VertexBuffer> inner_;
    int id_;
    std::shared_ptr<State> state_;
    std::vector<std::uint8_t> shadow_;
    std::uint8_t* locked_ = nullptr;
};

} // namespace trace

namespace {

// Formats with a fixed number of decimals. For example, -0.00001 at 2 decimals first prints as
// "-0.00", and the sign is then dropped so the result is "0.00".
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // "-0.00" and "0.00" are the same value; print it one way.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string hex(std::uint32_t value) {
    char text[16];
    // Always 8 zero-padded lowercase digits, so 0xff prints as "000000ff".
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

const char* onOff(bool on) {
    return on ? "on" : "off";
}
const char* blendName(DestBlend blend) {
    // Every value other than One is written as "invsrcalpha".
    return blend == DestBlend::One ? "one" : "invsrcalpha";
}
// World, and any value outside the three cases, falls through to "world".
const char* transformName(TransformKind kind) {
    switch (kind) {
    case TransformKind::View:
        return "view";
    case TransformKind::Projection:
        return "projection";
    case TransformKind::World:
        break;
    }
    return "world";
}
std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

TraceDevice::TraceDevice(GraphicsDevice& inner) : inner_(inner), state_(std::make_shared<trace::State>()) {}

TraceDevice::~TraceDevice() = default;

const std::vector<std::string>& TraceDevice::lines() const {
    return state_->lines;
}

std::string TraceDevice::text() const {
    std::string all;
    for (const std::string& line : state_->lines) all += line + '\n';
    return all;
}

void TraceDevice::clearTrace() {
    state_->lines.clear();
}

void TraceDevice::add(std::string line) {
    state_->lines.push_back(std::move(line));
}

// Mirrors the defaults the inner device is assumed to start and reset with, so that later state
// lines appear only on real changes.
void TraceDevice::defaultState() {
    state_->texture = nullptr;
    state_->stream = nullptr;
    state_->alphaBlend = false;
    state_->destBlend = DestBlend::InvSrcAlpha;
    state_->linearFilter = false;
}

// The size is read back from the inner device after it is created. State is reset even when
// creation fails.
bool TraceDevice::create(const PresentParameters& parameters) {
    const bool ok = inner_.create(parameters);
    defaultState();
    add("create " + sizeText(inner_.backBufferWidth(), inner_.backBufferHeight()) + " vsync " +
        std::to_string(parameters.vsync) + (ok ? " ok" : " failed"));
    return ok;
}

void TraceDevice::release() {
    inner_.release();
    defaultState();
    add("release");
}

bool TraceDevice::reset(const PresentParameters& parameters) {
    const bool ok = inner_.reset(parameters);
    // A failed reset leaves the recorded state as it was.
    if (ok) defaultState();
    add("reset " + sizeText(inner_.backBufferWidth(), inner_.backBufferHeight()) + " vsync " +
        std::to_string(parameters.vsync) + (ok ? " ok" : " failed"));
    return ok;
}

std::unique_ptr<Texture> TraceDevice::createTexture(int width, int height) {
    std::unique_ptr<Texture> inner = inner_.createTexture(width, height);
    if (!inner) {
        add("texture create " + sizeText(width, height) + " failed");
        return nullptr;
    }
    // Ids are taken only after the inner create succeeds, so failures do not use up numbers.
    const int id = state_->nextTexture++;
    add("texture " + std::to_string(id) + " create " + sizeText(width, height));
    return std::make_unique<trace::TraceTexture>(std::move(inner), id, state_);
}

std::unique_ptr<VertexBuffer> TraceDevice::createVertexBuffer(std::size_t bytes, VertexFormat format) {
    // Any format other than ColourTex is written as "tex".
    const std::string what =
        std::string(format == VertexFormat::ColourTex ? "colourtex " : "tex ") + std::to_string(bytes);
    std::unique_ptr<VertexBuffer> inner = inner_.createVertexBuffer(bytes, format);
    if (!inner) {
        add("buffer create " + what + " failed");
        return nullptr;
    }
    const int id = state_->nextBuffer++;
    add("buffer " + std::to_string(id) + " create " + what);
    return std::make_unique<trace::TraceVertexBuffer>(std::move(inner), id, state_);
}

void TraceDevice::setTransform(TransformKind kind, const Matrix& matrix) {
    // The old matrix is compared before forwarding, so setting the same matrix twice reaches the
    // inner device twice but is logged once.
    const bool changed = !(inner_.transform(kind) == matrix);
    inner_.setTransform(kind, matrix);
    if (!changed) return;
    std::string line = std::string("transform ") + transformName(kind);
    for (int row = 0; row < 4; ++row) {
        if (row > 0) line += " /";
        // Rows are separated by " /", giving sixteen values at 4 decimals each.
        for (int col = 0; col < 4; ++col) line += " " + fixed(matrix.m[row][col], 4);
    }
    add(std::move(line));
}

void TraceDevice::setAlphaBlend(bool enabled) {
    inner_.setAlphaBlend(enabled);
    // Like the other setters, this always forwards the call but logs only when the value differs
    // from the recorded one.
    if (enabled == state_->alphaBlend) return;
    state_->alphaBlend = enabled;
    add(std::string("alphablend ") + onOff(enabled));
}

void TraceDevice::setDestBlend(DestBlend blend) {
    inner_.setDestBlend(blend);
    if (blend == state_->destBlend) return;
    state_->destBlend = blend;
    add(std::string("destblend ") + blendName(blend));
}

void TraceDevice::setLinearFilter(bool enabled) {
    inner_.setLinearFilter(enabled);
    if (enabled == state_->linearFilter) return;
    state_->linearFilter = enabled;
    add(std::string("filter ") + (enabled ? "linear" : "point"));
}

void TraceDevice::setTexture(Texture* texture) {
    // A texture that is not a trace texture, or that belongs to another TraceDevice, is bound as
    // null on the inner device and logged as "texture none".
    auto* t = dynamic_cast<trace::TraceTexture*>(texture);
    if (t && t->owner() != state_.get()) t = nullptr;
    inner_.setTexture(t ? t->inner() : nullptr);
    if (t == state_->texture) return;
    state_->texture = t;
    add(t ? "texture " + std::to_string(t->id()) : "texture none");
}

void TraceDevice::setStreamSource(VertexBuffer* buffer) {
    auto* b = dynamic_cast<trace::TraceVertexBuffer*>(buffer);
    if (b && b->owner() != state_.get()) b = nullptr;
    inner_.setStreamSource(b ? b->inner() : nullptr);
    if (b == state_->stream) return;
    state_->stream = b;
    add(b ? "stream " + std::to_string(b->id()) : "stream none");
}

void TraceDevice::drawTriangleStrip(int startVertex, int primitives) {
    inner_.drawTriangleStrip(startVertex, primitives);
    std::string line =
        "draw strip start " + std::to_string(startVertex) + " primitives " + std::to_string(primitives);
    const trace::TraceVertexBuffer* stream = state_->stream;
    // The inner draw has already been forwarded. The trace checks the strip against its own
    // recorded stream and logs only "invalid" when it does not fit.
    if (!stream || !soft::stripFits(stream->size(), stream->format(), startVertex, primitives)) {
        add(line + " invalid");
        return;
    }
    if (const trace::TraceTexture* t = state_->texture)
        line += " texture " + std::to_string(t->id()) + " " + sizeText(t->width(), t->height());
    else
        line += " texture none";
    // The destination blend is shown only while alpha blending is on; otherwise the line says
    // "off".
    line += std::string(" blend ") + (state_->alphaBlend ? blendName(state_->destBlend) : "off");
    line += std::string(" filter ") + (state_->linearFilter ? "linear" : "point");
    add(std::move(line));

    // Vertices are projected with the inner device's current world, view and projection matrices
    // and read from the shadow copy.
    const Matrix wvp = soft::worldViewProjection(inner_);
    const std::size_t stride = soft::vertexStride(stream->format());
    // A strip of n triangles has n + 2 vertices, so 2 primitives log 4 vertex lines.
    for (int i = 0; i < primitives + 2; ++i) {
        const soft::StripVertex v = soft::readVertex(
            stream->data() + (static_cast<std::size_t>(startVertex) + static_cast<std::size_t>(i)) * stride,
            stream->format());
        const soft::PixelPoint p =
            soft::toPixels(wvp, v, inner_.backBufferWidth(), inner_.backBufferHeight());
        // When toPixels reports the point as not valid, x, y and z are replaced by "invalid",
        // while the colour and texture coordinates are still printed.
        add("  vertex " + (p.valid ? fixed(p.x, 2) + " " + fixed(p.y, 2) + " " + fixed(p.z, 4) : "invalid") +
            " " + hex(v.colour) + " " + fixed(v.u, 4) + " " + fixed(v.v, 4));
    }
}

void TraceDevice::clear(std::span<const Rect> rects, std::uint32_t argb) {
    inner_.clear(rects, argb);
    std::string line = "clear " + hex(argb);
    // The "rects" marker appears only when rectangles are given, followed by each one as
    // left,top,right,bottom.
    if (!rects.empty()) line += " rects";
    for (const Rect& r : rects)
        line += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                "," + std::to_string(r.bottom);
    add(std::move(line));
}

void TraceDevice::beginScene() {
    inner_.beginScene();
    add("begin scene");
}

void TraceDevice::endScene() {
    inner_.endScene();
    add("end scene");
}

void TraceDevice::present() {
    inner_.present();
    // The frame counter is pre-incremented, so the first present logs 1. Neither clearTrace,
    // release nor reset sets it back.
    add("present frame " + std::to_string(++state_->frames));
}

} // namespace bramble::sys
