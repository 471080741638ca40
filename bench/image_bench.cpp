// Sprites through Image::drawFrame on the headless device: the per-quad cost of the engine's
// drawing path (lock, state calls, one draw per quad) over the bare rasteriser's.
#include "app/engine.h"
#include "content/data.h"
#include "platform/image.h"
#include "system/graphics.h"
#include "system/headless/headless_backend.h"
#include "system/png_io.h"
#include "system/window.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

namespace {

using namespace bramble;

// Sixteen 64 × 64 frames fill the 256 × 256 atlas as a 4 × 4 grid; sprite centres wrap within the
// target less one sprite side.
constexpr int targetWidth = 1024, targetHeight = 768, atlasSide = 256, spriteSide = 64, spriteCount = 2000;

// Builds a headless device and a generated atlas. Each iteration clears the back buffer and draws
// spriteCount frames through Image. Items processed counts sprites, so the rate reads as sprites
// per second.
void drawSprites(benchmark::State& state) {
    sys::HeadlessConfig config;
    config.clientWidth = targetWidth;
    config.clientHeight = targetHeight;
    // Declared first so the backend outlives the window, the device and the image.
    sys::ScopedBackend backend(sys::makeHeadlessBackend(config));
    sys::windows().createWindow(u"Bench", 0, 0, targetWidth, targetHeight);
    auto& device = sys::graphics();
    device.create({});
    device.setTransform(sys::TransformKind::Projection, sys::matrixOrthoLH(targetWidth, targetHeight, 0, 1));
    device.setTransform(sys::TransformKind::World, sys::matrixScaling(1, -1, 1));
    device.setAlphaBlend(true);
    device.setLinearFilter(true);

    const auto folder = std::filesystem::temp_directory_path() / "bramble_image_bench";
    std::filesystem::create_directories(folder);
    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(atlasSide) * atlasSide * 4);
    // Every RGBA byte gets a varying pattern, so neighbouring texels differ and filtering has real
    // work.
    for (std::size_t i = 0; i < atlas.size(); ++i) atlas[i] = static_cast<std::uint8_t>(i * 37 % 251);
    sys::writePng((folder / "atlas.png").string(), atlasSide, atlasSide, atlas);
    Data data(folder.string() + "/");
    // Set before the image loads; cleared only after the inner block has destroyed the image.
    singletons().data = &data;
    {
        Image image;
        image.loadFromFile("atlas.png");
        // 16 frames of 64 × 64, as an atlas lists them.
        image.frames.assign(16, std::nullopt);
        for (int f = 0; f < 16; ++f) {
            // Frame f sits at column f % 4, row f / 4. For f = 5, left = top = 64, so u runs from
            // 64.5/256 to 127.5/256, inset half a texel; v is flipped as 1 − y/256.
            const float left = static_cast<float>(f % 4 * spriteSide),
                        top = static_cast<float>(f / 4 * spriteSide);
            image.frames[f] = UV{(left + 0.5f) / atlasSide, (left + spriteSide - 0.5f) / atlasSide,
                                 1 - (top + 0.5f) / atlasSide, 1 - (top + spriteSide - 0.5f) / atlasSide};
        }
        // Sprites alternate between the default colour and the second tint by i % 2.
        const Colour tints[2] = {Colour{}, Colour{1, 0.75f, 0.75f, 0.75f}};
        for (auto _ : state) {
            device.clear({}, 0xff000000);
            for (int i = 0; i < spriteCount; ++i) {
                // For i = 10, (970 % 960) − 512 + 32 gives −470. Centres span −480 to 479 around
                // the origin.
                const float x = static_cast<float>((i * 97) % (targetWidth - spriteSide) - targetWidth / 2 +
                                                   spriteSide / 2);
                const float y = static_cast<float>((i * 61) % (targetHeight - spriteSide) - targetHeight / 2 +
                                                   spriteSide / 2);
                image.drawFrame(i % 16, x, y, spriteSide, spriteSide, tints[i % 2], i % 4);
            }
            // Keeps the back buffer observable so the drawing cannot be optimised away.
            benchmark::DoNotOptimize(device.backBuffer().data());
        }
    }
    singletons().data = nullptr;
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * spriteCount);
}

BENCHMARK(drawSprites)->Unit(benchmark::kMillisecond);

} // namespace
