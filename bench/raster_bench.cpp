// Baseline of the reference rasteriser: sprite-sized quads drawn 1:1 from an atlas, the engine's
// everyday load. Reports the time per drawn pixel.
#include "system/soft/soft_device.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

using namespace bramble::sys;

constexpr int targetWidth = 1024, targetHeight = 768, atlasSide = 256, quadSide = 64, quadCount = 2000;

void drawSpriteQuads(benchmark::State& state) {
    SoftwareDevice device([] { return Rect{0, 0, targetWidth, targetHeight}; });
    device.create({});
    // Logical units are pixels, (0, 0) at the top-left, as the engine's GUI sets it up.
    device.setTransform(TransformKind::Projection, matrixOrthoLH(targetWidth, targetHeight, 0, 1));
    device.setTransform(TransformKind::World,
                        matrixMultiply(matrixScaling(1, -1, 1),
                                       matrixTranslation(-targetWidth / 2.0f, targetHeight / 2.0f, 0)));
    device.setAlphaBlend(true);
    device.setDestBlend(DestBlend::InvSrcAlpha);
    device.setLinearFilter(true);

    auto atlas = device.createTexture(atlasSide, atlasSide);
    LockedRect texels = atlas->lock();
    for (int y = 0; y < atlasSide; ++y)
        for (int x = 0; x < atlasSide; ++x) {
            const std::uint8_t a = (x + y) % 3 ? 255 : 128;
            const std::uint8_t texel[4] = {static_cast<std::uint8_t>(x * a / 255),
                                           static_cast<std::uint8_t>(y * a / 255),
                                           static_cast<std::uint8_t>((x ^ y) * a / 255), a};
            std::memcpy(texels.bits + y * texels.pitch + x * 4, texel, 4);
        }
    atlas->unlock();
    device.setTexture(atlas.get());

    // Every quad as the sprite code writes it: its own four vertices, a 64 × 64 frame of the atlas.
    std::vector<VertexColourTex> vertices;
    for (int i = 0; i < quadCount; ++i) {
        const float x0 = static_cast<float>((i * 97) % (targetWidth - quadSide));
        const float y0 = static_cast<float>((i * 61) % (targetHeight - quadSide));
        const float x1 = x0 + quadSide, y1 = y0 + quadSide;
        const int frameX = (i % 4) * quadSide, frameY = (i / 4 % 4) * quadSide;
        const float u0 = (frameX + 0.5f) / atlasSide, u1 = (frameX + quadSide + 0.5f) / atlasSide;
        const float vTop = 1 - (frameY + 0.5f) / atlasSide,
                    vBottom = 1 - (frameY + quadSide + 0.5f) / atlasSide;
        const std::uint32_t colour = i % 2 ? 0xffffffff : 0xc0c0c0c0;
        vertices.insert(vertices.end(), {{x0, y1, 0, colour, u0, vBottom},
                                         {x1, y1, 0, colour, u1, vBottom},
                                         {x0, y0, 0, colour, u0, vTop},
                                         {x1, y0, 0, colour, u1, vTop}});
    }
    auto buffer = device.createVertexBuffer(4 * sizeof(VertexColourTex), VertexFormat::ColourTex);
    device.setStreamSource(buffer.get());

    for (auto _ : state) {
        device.clear({}, 0xff000000);
        for (int i = 0; i < quadCount; ++i) {
            std::memcpy(buffer->lock(true), &vertices[static_cast<std::size_t>(i) * 4],
                        4 * sizeof(VertexColourTex));
            buffer->unlock();
            device.drawTriangleStrip(0, 2);
        }
        benchmark::DoNotOptimize(device.backBuffer().data());
    }
    const double pixels = double{quadCount} * quadSide * quadSide;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
    state.counters["time_per_pixel"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(drawSpriteQuads)->Unit(benchmark::kMillisecond);

} // namespace
