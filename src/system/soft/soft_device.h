#pragma once
// The software graphics device: the engine's only renderer, shared by every backend. It draws into
// a B, G, R, A back buffer in memory and hands each finished frame to the backend through the
// present hook, which shows it in a window or captures it.
//
// This is the reference path: plain scalar code whose arithmetic is fixed below, so that faster
// paths can be checked against it pixel for pixel. Textured quads and triangles of one colour take
// fast paths (soft_fast.h) with the same results unless setReferenceOnly(true).
//
// Geometry
// - Each vertex goes through World × View × Projection to clip space, is divided by w, and maps to
//   back-buffer pixels as x_pixel = (x + 1) / 2 × W, y_pixel = (1 − y) / 2 × H (y up in clip
//   space, row 0 at the top), rounded to the nearest 1/256 pixel (the sub-pixel grid: the float
//   rounding of the transforms cannot move an edge lying on a pixel centre). A triangle with a
//   vertex whose w is not positive, or whose coordinates are not finite, is dropped.
// - Pixel (i, j) is covered when the point (i, j) lies inside the triangle: pixel centres are at
//   integer coordinates, with no half-pixel shift. A point exactly on an edge belongs to the
//   triangle only when that edge is a top edge (horizontal, the triangle below it) or a left edge
//   (the triangle to its right), so triangles sharing an edge cover each pixel along it once.
//   Edge tests are evaluated in double precision from the same endpoints, in the same order, for
//   both triangles sharing an edge, so their decisions are exact opposites.
// - There is no culling. Pixels whose interpolated depth lies outside 0..1 are not drawn (the
//   near and far planes); the scan is limited to the back buffer, so a huge triangle costs at
//   most one pass over it.
// - Vertex colours, texture coordinates and depth interpolate linearly in screen space (the
//   engine's projections are orthographic), as a0 + l1 × (a1 − a0) + l2 × (a2 − a0), so equal
//   values at the vertices are reproduced exactly. An interpolated colour channel (0..255) is
//   rounded to the nearest integer.
//
// Texturing
// - Texture coordinate (u, v) samples at the texel-space point (u × width − 0.5, v × height −
//   0.5), texel centres lying at half-integers; v counts memory rows, so v = 0 is memory row 0,
//   the picture's bottom. Addressing wraps (the coordinate repeats every 1.0).
// - Bilinear: the fractional parts are rounded to 1/256 steps f (0..256; 256 carries to the next
//   texel with f = 0) and the four texels combine per channel as
//   (t00 (256 − fu)(256 − fv) + t10 fu (256 − fv) + t01 (256 − fu) fv + t11 fu fv + 32768) >> 16.
//   A sample at a texel centre returns that texel unchanged.
// - Nearest: the texel-space point (u × width, v × height) rounded to the same 1/256 steps, then the
//   texel containing it, wrapped. The rounding keeps a sample that lies on a texel boundary (a sprite
//   drawn 1:1 on whole pixels with its frame's corners at texel corners) from taking the texel on
//   either side depending on the float rounding of the interpolation.
// - Modulate: out = (texel × colour + 127) / 255 per channel including alpha, integer division
//   (white leaves a texel unchanged). With no texture set, the vertex colour alone is used; the
//   Tex vertex format has opaque white colour.
//
// Blending (per channel, alpha included; the back buffer keeps alpha like a colour channel)
// - Off: the shaded pixel replaces the destination.
// - ONE / INVSRCALPHA: dst = min(255, src + (dst × (255 − src alpha) + 127) / 255).
// - ONE / ONE: dst = min(255, src + dst).
//
// State
// - Initial state and the state after reset(): identity transforms, blending off, destination
//   factor INVSRCALPHA, nearest filtering, no texture, no stream source. The engine sets its state
//   again after every reset, as it must with the original device.
// - Drawing does not require beginScene(); calls made while the device is lost or not created
//   draw nothing. A resource that was not made by a SoftwareDevice is treated as none.
// - The back buffer takes the client size from the size callback on create() and reset(); a side
//   that is not positive becomes 1, and sides are capped at maxBackBufferSide.
// - Loss: setLost(true) (or simulateLoss()) makes testCooperativeLevel() report Lost and reset()
//   fail; setLost(false) then moves it to NotReset, and reset() brings it back to Ok. Textures and
//   vertex buffers survive, with their contents.
//
// Threads
// - With more than one draw thread, draw calls and clears are written down with the state they were
//   made in (vertices already in back-buffer pixels) and drawn together when the back buffer is
//   next needed: at present(), backBuffer(), a texture lock or a texture's destruction, or when many
//   are waiting. The frame is cut into bands of rows; each band replays every call that reaches it,
//   in order, limited to its rows, so every pixel sees the same operations in the same order as with
//   one thread and the frame is the same byte for byte. With one thread every call draws at once.

#include "system/graphics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace bramble::sys {

namespace soft {
struct Bindings;
enum class FastBlend;
} // namespace soft

class SoftwareDevice : public GraphicsDevice {
public:
    // The window's client area; only its size is used.
    using ClientSize = std::function<Rect()>;
    // Receives each presented frame: B, G, R, A bytes, top row first, width × 4 bytes per row.
    using PresentHook = std::function<void(std::span<const std::uint8_t> bgra, int width, int height)>;

    static constexpr int maxBackBufferSide = 8192;
    static constexpr int maxTextureSide = 4096;
    static constexpr std::size_t maxVertexBufferBytes = std::size_t{16} << 20;

    explicit SoftwareDevice(ClientSize clientSize, PresentHook presentHook = {});
    ~SoftwareDevice() override;
    SoftwareDevice(const SoftwareDevice&) = delete;
    SoftwareDevice& operator=(const SoftwareDevice&) = delete;

    void setPresentHook(PresentHook hook) { presentHook_ = std::move(hook); }
    const PresentHook& presentHook() const { return presentHook_; }

    // Loss control for backends and tests (see above).
    void setLost(bool lost);
    void simulateLoss() { setLost(true); }

    bool create(const PresentParameters& parameters) override;
    bool created() const override { return created_; }
    void release() override;
    DeviceState testCooperativeLevel() override;
    bool reset(const PresentParameters& parameters) override;
    int backBufferWidth() const override { return width_; }
    int backBufferHeight() const override { return height_; }
    const PresentParameters& presentParameters() const { return parameters_; }

    std::unique_ptr<Texture> createTexture(int width, int height) override;
    std::unique_ptr<VertexBuffer> createVertexBuffer(std::size_t bytes, VertexFormat format) override;

    void setTransform(TransformKind kind, const Matrix& matrix) override;
    const Matrix& transform(TransformKind kind) const override;
    void setAlphaBlend(bool enabled) override { alphaBlend_ = enabled; }
    bool alphaBlend() const { return alphaBlend_; }
    void setDestBlend(DestBlend blend) override { destBlend_ = blend; }
    DestBlend destBlend() const override { return destBlend_; }
    void setLinearFilter(bool enabled) override { linearFilter_ = enabled; }
    bool linearFilter() const { return linearFilter_; }

    void setTexture(Texture* texture) override;
    void setStreamSource(VertexBuffer* buffer) override;
    void drawTriangleStrip(int startVertex, int primitives) override;

    void clear(std::span<const Rect> rects, std::uint32_t argb) override;
    void beginScene() override { inScene_ = true; }
    void endScene() override { inScene_ = false; }
    bool inScene() const { return inScene_; }
    void present() override;

    std::span<const std::uint8_t> backBuffer() const override;

    // Draws everything through the reference path, bypassing the fast paths (for checking them).
    void setReferenceOnly(bool on) { referenceOnly_ = on; }
    bool referenceOnly() const { return referenceOnly_; }
    // Pixels of triangles the fast paths apply to that the reference path drew instead, since
    // creation: none unless coordinates are too large or the build has no fast path.
    std::uint64_t fallbackPixels() const;
    // Unrotated rectangles the rectangle fast path checked and handed on to the triangle paths, since
    // creation: none unless a sample is one it cannot settle or the build has no fast path.
    std::uint64_t declinedQuads() const;

    // Threads drawing each frame (1 draws every call at once on the caller's thread); at most
    // maxDrawThreads. Devices start with defaultDrawThreads().
    static constexpr int maxDrawThreads = 64;
    void setDrawThreads(int threads);
    int drawThreads() const { return drawThreads_; }
    // The BRAMBLE_DRAW_THREADS environment variable (1..maxDrawThreads) if set, else the processors
    // this process may use, at most 8; setDefaultDrawThreads overrides both (0 goes back to them).
    static int defaultDrawThreads();
    static void setDefaultDrawThreads(int threads);

private:
    struct ScreenVertex;
    struct Triangle;
    struct SpanShading;
    struct DrawList;

    bool canDraw() const { return created_ && state_ == DeviceState::Ok; }
    // The strip's triangles, vertices v[0..primitives+1], through the fast paths where they apply;
    // `quad` when they are a whole strip of two triangles.
    void drawStrip(const ScreenVertex* v, int primitives, bool quad);
    // Draws the strip now or writes it down for the bands; `strip` holds its vertices.
    void issueStrip(std::span<const ScreenVertex> strip, int primitives, bool quad);
    // Writes down a clear for the bands.
    void recordClear(std::span<const Rect> rects, std::uint32_t argb);
    // Draws every call written down, in order, and forgets them.
    void flushDrawing() const;
    // Forgets the calls written down: the back buffer they were for is gone.
    void dropDrawing() const;
    // Replays the written-down calls that reach rows top..bottom−1 on `band`, whose back buffer
    // becomes those rows of this one: those of `calls` (indices, in order), or of all when null.
    void drawBand(SoftwareDevice& band, int top, int bottom, const std::vector<std::uint32_t>* calls) const;
    void resizeBackBuffer();
    void resetState();
    // The strip's four vertices as one unrotated textured quad; false when they are not one.
    bool drawQuadFast(const ScreenVertex v[4]);
    // The strip's two triangles on the fast paths: as one quad of one texture mapping, a row of both
    // at a time, or else one after the other; false, having drawn nothing, when the fast paths do not
    // apply to both.
    bool drawAffineQuadFast(const ScreenVertex v[4]);
    // Whether the fast paths may draw the triangle: a texture, and one colour and depth inside 0..1.
    bool spansApply(const Triangle& t) const;
    soft::FastBlend fastBlend() const;
    SpanShading spanShading(const ScreenVertex& v) const;
    void drawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    // Every row's covered pixels of `t` on the fast paths.
    void drawRows(const Triangle& t, const SpanShading& shading);
    // Pixels first..last of row y with `stepped`'s texture coordinates. A sample the fast path declines
    // is drawn by the reference path of the triangle covering it: `before` left of column `split`,
    // `after` from it on.
    void drawRun(const SpanShading& shading, const Triangle& stepped, int y, int first, int last,
                 const Triangle& before, int split, const Triangle& after);
    void drawPixel(const Triangle& t, int x, int y);
    void shadeAndBlend(std::uint8_t* dst, const int colour[4], double u, double v) const;

    ClientSize clientSize_;
    PresentHook presentHook_;
    PresentParameters parameters_;
    bool created_ = false;
    DeviceState state_ = DeviceState::Ok;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> buffer_;
    // The back buffer being drawn: buffer_, or for a band's device its rows of the frame's buffer.
    std::span<std::uint8_t> pixels_;

    Matrix world_, view_, projection_;
    // Their product, while worldViewProjectionFresh_.
    Matrix worldViewProjection_;
    bool worldViewProjectionFresh_ = false;
    bool alphaBlend_ = false;
    DestBlend destBlend_ = DestBlend::InvSrcAlpha;
    bool linearFilter_ = false;
    bool inScene_ = false;
    bool referenceOnly_ = false;
    int drawThreads_ = 1;
    // Calls waiting for the bands, their threads and scratch space.
    std::unique_ptr<DrawList> drawList_;
    std::uint64_t fallbackPixels_ = 0;
    std::uint64_t declinedQuads_ = 0;
    // Shared with the resources so one destroyed while bound unbinds itself.
    std::shared_ptr<soft::Bindings> bindings_;
};

} // namespace bramble::sys
