#pragma once
// A graphics device that forwards every call to another device and writes down what was drawn, one
// plain-text line per state change, resource event and draw, so tests can check drawing exactly
// without comparing pixels.
//
// Format (numbers in fixed precision; ids are small sequential numbers per kind):
//   create 64x48 vsync 0 ok             reset 64x48 vsync 0 ok|failed        release
//   texture 1 create 16x16              texture 1 unlock                     texture 1 | texture none
//   buffer 1 create colourtex 96        stream 1 | stream none
//   transform world|view|projection m00 m01 m02 m03 / m10 ... / ... / ... m33   (4 decimals)
//   alphablend on|off                   destblend invsrcalpha|one            filter linear|point
//   draw strip start 0 primitives 2 texture 1 16x16 blend invsrcalpha filter linear
//     vertex x y z colour u v           one per strip vertex: back-buffer pixels (x, y 2 decimals,
//                                       z 4), ARGB colour in hex, texture coordinate (4 decimals)
//   draw strip start 0 primitives 9 invalid                 (no stream, or the strip leaves it)
//   clear ff000000 | clear ff000000 rects 0,0,10,48 54,0,64,48
//   begin scene                         end scene            present frame 1 (a frame ends)
// State lines appear only when a value changes. The trace assumes the inner device starts, and
// resets, with blending off and point filtering, as SoftwareDevice does.

#include "system/graphics.h"

#include <memory>
#include <string>
#include <vector>

namespace bramble::sys {

namespace trace {
struct State;
}

class TraceDevice : public GraphicsDevice {
public:
    // `inner` must outlive this device and every resource created through it.
    explicit TraceDevice(GraphicsDevice& inner);
    ~TraceDevice() override;
    TraceDevice(const TraceDevice&) = delete;
    TraceDevice& operator=(const TraceDevice&) = delete;

    const std::vector<std::string>& lines() const;
    // The lines, each ended by '\n'.
    std::string text() const;
    void clearTrace();

    bool create(const PresentParameters& parameters) override;
    bool created() const override { return inner_.created(); }
    void release() override;
    DeviceState testCooperativeLevel() override { return inner_.testCooperativeLevel(); }
    bool reset(const PresentParameters& parameters) override;
    int backBufferWidth() const override { return inner_.backBufferWidth(); }
    int backBufferHeight() const override { return inner_.backBufferHeight(); }

    std::unique_ptr<Texture> createTexture(int width, int height) override;
    std::unique_ptr<VertexBuffer> createVertexBuffer(std::size_t bytes, VertexFormat format) override;

    void setTransform(TransformKind kind, const Matrix& matrix) override;
    const Matrix& transform(TransformKind kind) const override { return inner_.transform(kind); }
    void setAlphaBlend(bool enabled) override;
    void setDestBlend(DestBlend blend) override;
    DestBlend destBlend() const override { return inner_.destBlend(); }
    void setLinearFilter(bool enabled) override;

    void setTexture(Texture* texture) override;
    void setStreamSource(VertexBuffer* buffer) override;
    void drawTriangleStrip(int startVertex, int primitives) override;

    void clear(std::span<const Rect> rects, std::uint32_t argb) override;
    void beginScene() override;
    void endScene() override;
    void present() override;

    std::span<const std::uint8_t> backBuffer() const override { return inner_.backBuffer(); }

private:
    void add(std::string line);
    void defaultState();

    GraphicsDevice& inner_;
    // Shared with the resources: they log their own events and unbind themselves when destroyed.
    std::shared_ptr<trace::State> state_;
};

} // namespace bramble::sys
