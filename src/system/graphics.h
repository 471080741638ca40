#pragma once
// The graphics device: the small part of a Direct3D 8 device the engine draws with.
//
// Everything on screen is a textured triangle strip of four vertices. The device keeps one back
// buffer the size of the window's client area, draws into it in software with the conventions of
// that device (pixel centres at integer coordinates, top-left fill rule, bilinear sampling with
// texel centres at half-integers and wrap-around addressing, that device's default), and presents it to the backend.
//
// Textures are A8R8G8B8 and stored as the image code writes them: 4 bytes per texel in the order
// blue, green, red, alpha, colour premultiplied by alpha, memory row 0 being the picture's bottom
// row, so texture coordinate v = 0 is the bottom edge and v = 1 the top edge. They live in the
// managed pool: a device reset keeps them, as it keeps vertex buffers.
//
// Shading: the texel is multiplied by the vertex colour (both channels and alpha, "modulate"),
// bilinearly filtered; blending is src × ONE + dst × (1 − src alpha) ("INVSRCALPHA") or
// src × ONE + dst ("ONE"). With no texture set, the vertex colour alone is drawn.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "system/matrix.h"
#include "system/window.h"

namespace bramble::sys {

// Vertex of the sprite quads: position, ARGB colour (premultiplied), texture coordinate (24 bytes).
struct VertexColourTex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(VertexColourTex) == 24);

// Vertex of the video quad: position and texture coordinate; its colour is opaque white (20 bytes).
struct VertexTex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(VertexTex) == 20);

enum class VertexFormat { ColourTex, Tex };

enum class TransformKind { World, View, Projection };

enum class DestBlend {
    InvSrcAlpha, // normal drawing of premultiplied colour
    One,         // additive drawing
};

enum class DeviceState {
    Ok,
    Lost,     // lost and cannot be reset yet
    NotReset, // lost and ready for reset()
};

struct LockedRect {
    std::uint8_t* bits = nullptr; // first byte of memory row 0
    int pitch = 0;                // bytes from one memory row to the next
};

class Texture {
public:
    virtual ~Texture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Gives write access to the texels until unlock(); the layout is described above.
    virtual LockedRect lock() = 0;
    virtual void unlock() = 0;
};

class VertexBuffer {
public:
    virtual ~VertexBuffer() = default;
    virtual VertexFormat format() const = 0;
    virtual std::size_t size() const = 0; // bytes
    // Gives write access to the whole buffer until unlock(). With `discard` the old contents need
    // not be kept.
    virtual void* lock(bool discard) = 0;
    virtual void unlock() = 0;
};

struct PresentParameters {
    bool vsync = false; // wait for the display's refresh when presenting
};

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    // Creates the device for the window; its back buffer takes the client area's size (updated on
    // every reset). False when no device can be made.
    virtual bool create(const PresentParameters& parameters) = 0;
    virtual bool created() const = 0;
    virtual void release() = 0;
    // Whether the device can draw now, was lost, or awaits reset().
    virtual DeviceState testCooperativeLevel() = 0;
    // Re-creates the back buffer at the current client size with `parameters`; resources in the
    // managed pool survive. False when the device is still lost.
    virtual bool reset(const PresentParameters& parameters) = 0;
    virtual int backBufferWidth() const = 0;
    virtual int backBufferHeight() const = 0;

    // Null when the texture or buffer cannot be created.
    virtual std::unique_ptr<Texture> createTexture(int width, int height) = 0;
    virtual std::unique_ptr<VertexBuffer> createVertexBuffer(std::size_t bytes, VertexFormat format) = 0;

    virtual void setTransform(TransformKind kind, const Matrix& matrix) = 0;
    virtual const Matrix& transform(TransformKind kind) const = 0;
    virtual void setAlphaBlend(bool enabled) = 0;
    virtual void setDestBlend(DestBlend blend) = 0;
    virtual DestBlend destBlend() const = 0;
    // Bilinear filtering when true, nearest texel when false.
    virtual void setLinearFilter(bool enabled) = 0;

    virtual void setTexture(Texture* texture) = 0;
    virtual void setStreamSource(VertexBuffer* buffer) = 0;
    // Draws `primitives` triangles of a strip from the stream source starting at `startVertex`,
    // through World × View × Projection onto the back buffer's clip space.
    virtual void drawTriangleStrip(int startVertex, int primitives) = 0;

    // Fills the whole back buffer, or each listed rectangle (back-buffer pixels), with `argb`.
    virtual void clear(std::span<const Rect> rects, std::uint32_t argb) = 0;
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    // Shows the back buffer in the window.
    virtual void present() = 0;

    // The back buffer as it stands: B, G, R, A bytes, top row first, backBufferWidth() × 4 per row.
    virtual std::span<const std::uint8_t> backBuffer() const = 0;
};

} // namespace bramble::sys
