/*
 * Checks TraceDevice, which passes each call on to an inner SoftwareDevice and records it as a
 * line of text. The tests compare the recorded lines with expected text, then probe the inner
 * device's back buffer and state to show that the calls reached it too. Setters are recorded only
 * when they change a value, and draws list their vertices in pixel coordinates. Failures, resets
 * and textures destroyed before use also appear in the trace.
 */
#include "system/soft/soft_device.h"
#include "system/soft/trace_device.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramble::sys {
namespace {

class TraceDeviceTest : public ::testing::Test {
protected:
    // 32 × 16 pixels; with this projection and an identity world, logical (x, y) lands on pixel
    // (x + 16, 8 − y).
    void SetUp() override {
        ASSERT_TRUE(trace.create({}));
        trace.setTransform(TransformKind::Projection, matrixOrthoLH(32, 16, 0, 1));
    }

    template <typename Vertex>
    std::unique_ptr<VertexBuffer> buffer(VertexFormat format, const std::vector<Vertex>& vertices) {
        // Sizes the buffer from the vertex count, fills it through a lock and unlocks it before
        // the draw code can use it.
        auto b = trace.createVertexBuffer(vertices.size() * sizeof(Vertex), format);
        std::memcpy(b->lock(true), vertices.data(), vertices.size() * sizeof(Vertex));
        b->unlock();
        return b;
    }

    // inner is declared before trace, so it is built first and destroyed last, outliving the
    // wrapper that refers to it; the lambda fixes the device at 32 × 16.
    SoftwareDevice inner{[] { return Rect{0, 0, 32, 16}; }};
    TraceDevice trace{inner};
};

TEST_F(TraceDeviceTest, RecordsStateChangesAndTransformedVertices) {
    auto tex = trace.createTexture(4, 2);
    std::memset(tex->lock().bits, 0xff, 4 * 2 * 4);
    tex->unlock();
    // By the fixture's mapping, logical (-4, -2) lands on pixel (12, 10), as the first traced
    // vertex shows; 4 vertices × 24 bytes give the traced size of 96.
    auto quad = buffer<VertexColourTex>(VertexFormat::ColourTex, {{-4, -2, 0, 0x80ffffff, 0, 0},
                                                                  {4, -2, 0, 0x80ffffff, 1, 0},
                                                                  {-4, 2, 0, 0x80ffffff, 0, 1},
                                                                  {4, 2, 0, 0x80ffffff, 1, 1}});
    trace.setAlphaBlend(true);
    trace.setAlphaBlend(true);                  // unchanged: not recorded
    trace.setDestBlend(DestBlend::InvSrcAlpha); // the starting value: not recorded
    trace.setLinearFilter(true);
    trace.setTexture(tex.get());
    trace.setStreamSource(quad.get());
    trace.beginScene();
    trace.clear({}, 0xff000000);
    trace.drawTriangleStrip(0, 2);
    trace.setDestBlend(DestBlend::One);
    trace.drawTriangleStrip(1, 1);
    // Starting at vertex 2, five strip primitives need seven vertices, but the buffer holds four,
    // so the draw is traced as invalid.
    trace.drawTriangleStrip(2, 5);
    const Rect bars[] = {{0, 0, 4, 16}, {28, 0, 32, 16}};
    trace.clear(bars, 0xff000000);
    trace.endScene();
    trace.present();
    trace.setTexture(nullptr);

    const std::vector<std::string> expected = {
        "create 32x16 vsync 0 ok",
        "transform projection 0.0625 0.0000 0.0000 0.0000 / 0.0000 0.1250 0.0000 0.0000 / "
        "0.0000 0.0000 1.0000 0.0000 / 0.0000 0.0000 0.0000 1.0000",
        "texture 1 create 4x2",
        "texture 1 unlock",
        "buffer 1 create colourtex 96",
        "alphablend on",
        "filter linear",
        "texture 1",
        "stream 1",
        "begin scene",
        "clear ff000000",
        "draw strip start 0 primitives 2 texture 1 4x2 blend invsrcalpha filter linear",
        "  vertex 12.00 10.00 0.0000 80ffffff 0.0000 0.0000",
        "  vertex 20.00 10.00 0.0000 80ffffff 1.0000 0.0000",
        "  vertex 12.00 6.00 0.0000 80ffffff 0.0000 1.0000",
        "  vertex 20.00 6.00 0.0000 80ffffff 1.0000 1.0000",
        "destblend one",
        "draw strip start 1 primitives 1 texture 1 4x2 blend one filter linear",
        "  vertex 20.00 10.00 0.0000 80ffffff 1.0000 0.0000",
        "  vertex 12.00 6.00 0.0000 80ffffff 0.0000 1.0000",
        "  vertex 20.00 6.00 0.0000 80ffffff 1.0000 1.0000",
        "draw strip start 2 primitives 5 invalid",
        "clear ff000000 rects 0,0,4,16 28,0,32,16",
        "end scene",
        "present frame 1",
        "texture none",
    };
    EXPECT_EQ(trace.lines(), expected);

    // Every call reached the inner device: the quad was drawn, the bars cleared.
    const auto pixel = [&](int x, int y) { return inner.backBuffer()[(y * 32 + x) * 4]; };
    EXPECT_GT(pixel(16, 8), 0);
    EXPECT_EQ(pixel(2, 8), 0);
    EXPECT_EQ(inner.destBlend(), DestBlend::One);

    trace.clearTrace();
    EXPECT_EQ(trace.text(), "");
}

TEST_F(TraceDeviceTest, RecordsResetsFailuresAndVanishedResources) {
    trace.clearTrace();
    inner.simulateLoss();
    EXPECT_FALSE(trace.reset({}));
    inner.setLost(false);
    EXPECT_EQ(trace.testCooperativeLevel(), DeviceState::NotReset);
    EXPECT_TRUE(trace.reset({.vsync = true}));
    // A failed texture creation is traced without an id, so the next texture still receives id 1.
    EXPECT_EQ(trace.createTexture(0, 0), nullptr);
    trace.setAlphaBlend(true);
    trace.setTransform(TransformKind::Projection, matrixOrthoLH(32, 16, 0, 1));
    // Tex vertices carry no colour and are traced as ffffffff; 3 vertices × 20 bytes give the
    // traced size of 60.
    auto video =
        buffer<VertexTex>(VertexFormat::Tex, {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}});
    trace.setStreamSource(video.get());
    {
        auto gone = trace.createTexture(2, 2);
        trace.setTexture(gone.get());
    }
    trace.drawTriangleStrip(0, 1);
    trace.release();

    EXPECT_EQ(trace.text(),
              "reset 32x16 vsync 0 failed\n"
              "reset 32x16 vsync 1 ok\n"
              "texture create 0x0 failed\n"
              "alphablend on\n"
              "transform projection 0.0625 0.0000 0.0000 0.0000 / 0.0000 0.1250 0.0000 0.0000 / "
              "0.0000 0.0000 1.0000 0.0000 / 0.0000 0.0000 0.0000 1.0000\n"
              "buffer 1 create tex 60\n"
              "stream 1\n"
              "texture 1 create 2x2\n"
              "texture 1\n"
              "draw strip start 0 primitives 1 texture none blend invsrcalpha filter point\n"
              "  vertex 15.00 9.00 0.0000 ffffffff 0.0000 0.0000\n"
              "  vertex 17.00 9.00 0.0000 ffffffff 1.0000 0.0000\n"
              "  vertex 15.00 7.00 0.0000 ffffffff 0.0000 1.0000\n"
              "release\n");
}

} // namespace
} // namespace bramble::sys
