// The software rasteriser on the engine's loads, reference path against fast paths, reported as the
// time per drawn pixel at 1024 × 768:
// - sprites: 2000 quads of 64 × 64 texels from a 256 × 256 atlas drawn 1:1, bilinear, blended;
// - rotated: the same quads, each at its own angle and scaled 1.5;
// - layers: four full-screen layers tiled 1:1 from the atlas, blended over each other;
// - fractional: the sprites at fractional positions, so that every pixel weighs four texels;
// - small: 8000 quads of 32 × 32 texels drawn 1:1 on whole pixels, bilinear, blended: as many pixels
//   as sprites, in four times the quads, so what each quad costs beyond its pixels shows.
// For scale, the same scenes go through SDL2's own software renderer (SDL_RenderGeometry), with its
// straight-alpha blending and its own filtering: the same work, not the same picture.
#include "system/soft/soft_device.h"
#include "system/soft/soft_fast.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

using namespace bramble::sys;

constexpr int targetWidth = 1024, targetHeight = 768, atlasSide = 256, quadSide = 64, quadCount = 2000;
// Colour (1, 1, 1, 0.8), premultiplied.
constexpr std::uint32_t spriteColour = 0xcccccccc;

enum Scene { sprites, rotated, layers, fractional, small };

struct Drawn {
    std::vector<VertexColourTex> vertices; // four per quad, in the sprite code's strip order
    double pixels = 0;
};

Drawn makeScene(Scene scene) {
    Drawn out;
    std::mt19937 random(1234);
    const auto quadAt = [&](double cx, double cy, double half, double angle, float u0, float u1, float vTop,
                            float vBottom) {
        const double cs = std::cos(angle), sn = std::sin(angle);
        const auto corner = [&](double dx, double dy, float u, float v) {
            return VertexColourTex{static_cast<float>(cx + dx * cs - dy * sn),
                                   static_cast<float>(cy + dx * sn + dy * cs),
                                   0,
                                   spriteColour,
                                   u,
                                   v};
        };
        out.vertices.insert(out.vertices.end(),
                            {corner(-half, half, u0, vBottom), corner(half, half, u1, vBottom),
                             corner(-half, -half, u0, vTop), corner(half, -half, u1, vTop)});
    };
    if (scene == layers) {
        // Full-screen rectangles, each layer offset in the atlas.
        for (int i = 0; i < 4; ++i) {
            const float u0 = (0.5f + i * 17) / atlasSide,
                        u1 = u0 + static_cast<float>(targetWidth) / atlasSide;
            const float vTop = 1 - (0.5f + i * 29) / atlasSide,
                        vBottom = vTop - static_cast<float>(targetHeight) / atlasSide;
            const float w = targetWidth, h = targetHeight;
            out.vertices.insert(out.vertices.end(), {{0, h, 0, spriteColour, u0, vBottom},
                                                     {w, h, 0, spriteColour, u1, vBottom},
                                                     {0, 0, 0, spriteColour, u0, vTop},
                                                     {w, 0, 0, spriteColour, u1, vTop}});
        }
        out.pixels = 4.0 * targetWidth * targetHeight;
        return out;
    }
    if (scene == small) {
        // Tiles or particles: frames from an 8 × 8 grid of the atlas, on whole pixels.
        constexpr int side = 32, count = 8000;
        std::uniform_int_distribution<int> x(0, targetWidth - side), y(0, targetHeight - side);
        for (int i = 0; i < count; ++i) {
            const int frameX = (i % 8) * side, frameY = (i / 8 % 8) * side;
            const float u0 = (frameX + 0.5f) / atlasSide, u1 = (frameX + side + 0.5f) / atlasSide;
            const float vTop = 1 - (frameY + 0.5f) / atlasSide,
                        vBottom = 1 - (frameY + side + 0.5f) / atlasSide;
            quadAt(x(random) + side / 2.0, y(random) + side / 2.0, side / 2.0, 0, u0, u1, vTop, vBottom);
        }
        out.pixels = static_cast<double>(count) * side * side;
        return out;
    }
    const double scale = scene == rotated ? 1.5 : 1.0, half = quadSide * scale / 2;
    // Rotated quads stay inside the target, so every covered pixel is drawn.
    const double margin = scene == rotated ? half * std::sqrt(2.0) + 1 : half;
    std::uniform_real_distribution<double> x(margin, targetWidth - margin), y(margin, targetHeight - margin);
    for (int i = 0; i < quadCount; ++i) {
        const int frameX = (i % 4) * quadSide, frameY = (i / 4 % 4) * quadSide;
        const float u0 = (frameX + 0.5f) / atlasSide, u1 = (frameX + quadSide + 0.5f) / atlasSide;
        const float vTop = 1 - (frameY + 0.5f) / atlasSide,
                    vBottom = 1 - (frameY + quadSide + 0.5f) / atlasSide;
        // Unrotated sprites sit on whole pixels, as the engine places them, unless they move smoothly.
        const bool whole = scene == sprites;
        const double cx = whole ? std::round(x(random) - half) + half : x(random);
        const double cy = whole ? std::round(y(random) - half) + half : y(random);
        quadAt(cx, cy, half, scene == rotated ? 0.1 + i * 0.0031 : 0, u0, u1, vTop, vBottom);
    }
    out.pixels = quadCount * (2 * half) * (2 * half);
    return out;
}

// An atlas whose alpha varies across it: opaque, transparent and in-between regions, premultiplied.
void fillAtlas(Texture& atlas) {
    LockedRect texels = atlas.lock();
    for (int y = 0; y < atlasSide; ++y)
        for (int x = 0; x < atlasSide; ++x) {
            const int band = (x / 16 + y / 16) % 4;
            const int a = band == 0 ? 0 : band == 1 ? 255 : (x * 3 + y * 5) % 256;
            const std::uint8_t texel[4] = {
                static_cast<std::uint8_t>(x * a / 255), static_cast<std::uint8_t>(y * a / 255),
                static_cast<std::uint8_t>((x ^ y) * a / 255), static_cast<std::uint8_t>(a)};
            std::memcpy(texels.bits + y * texels.pitch + x * 4, texel, 4);
        }
    atlas.unlock();
}

// BRAMBLE_SIMD=sse2 or avx2 measures a lower instruction set than the processor's best.
void lowerSimdLevel() {
    const char* wanted = std::getenv("BRAMBLE_SIMD");
    if (!wanted) return;
    const std::string_view name(wanted);
    soft::setSimdLevel(name == "sse2"   ? soft::SimdLevel::Sse2
                       : name == "avx2" ? soft::SimdLevel::Avx2
                                        : soft::SimdLevel::Avx512);
}

void drawScene(benchmark::State& state) {
    lowerSimdLevel();
    const auto scene = static_cast<Scene>(state.range(0));
    const bool reference = state.range(1) != 0;
    SoftwareDevice device([] { return Rect{0, 0, targetWidth, targetHeight}; });
    device.create({});
    device.setReferenceOnly(reference);
    // Logical units are pixels, (0, 0) at the top-left, as the engine's GUI sets it up.
    device.setTransform(TransformKind::Projection, matrixOrthoLH(targetWidth, targetHeight, 0, 1));
    device.setTransform(TransformKind::World,
                        matrixMultiply(matrixScaling(1, -1, 1),
                                       matrixTranslation(-targetWidth / 2.0f, targetHeight / 2.0f, 0)));
    device.setAlphaBlend(true);
    device.setDestBlend(DestBlend::InvSrcAlpha);
    device.setLinearFilter(true);
    auto atlas = device.createTexture(atlasSide, atlasSide);
    fillAtlas(*atlas);
    device.setTexture(atlas.get());

    const Drawn drawn = makeScene(scene);
    const std::size_t quads = drawn.vertices.size() / 4;
    auto buffer = device.createVertexBuffer(4 * sizeof(VertexColourTex), VertexFormat::ColourTex);
    device.setStreamSource(buffer.get());
    for (auto _ : state) {
        device.clear({}, 0xff000000);
        for (std::size_t i = 0; i < quads; ++i) {
            std::memcpy(buffer->lock(true), &drawn.vertices[i * 4], 4 * sizeof(VertexColourTex));
            buffer->unlock();
            device.drawTriangleStrip(0, 2);
        }
        benchmark::DoNotOptimize(device.backBuffer().data());
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(static_cast<double>(state.iterations()) * drawn.pixels));
    state.counters["ns_per_pixel"] = benchmark::Counter(
        drawn.pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void drawSceneSdl(benchmark::State& state) {
    const auto scene = static_cast<Scene>(state.range(0));
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, targetWidth, targetHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_Texture* atlas = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STATIC, atlasSide, atlasSide)
                                  : nullptr;
    if (!atlas) {
        state.SkipWithError(SDL_GetError());
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    {
        // Filled through a soft texture so both renderers see the same texels.
        SoftwareDevice device([] { return Rect{0, 0, 1, 1}; });
        device.create({});
        auto texels = device.createTexture(atlasSide, atlasSide);
        fillAtlas(*texels);
        SDL_UpdateTexture(atlas, nullptr, texels->lock().bits, atlasSide * 4);
    }
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(atlas, SDL_ScaleModeLinear);

    const Drawn drawn = makeScene(scene);
    std::vector<SDL_Vertex> vertices;
    const SDL_Color colour{255, 255, 255, 204};
    if (scene == layers) {
        // SDL does not wrap texture coordinates: each layer is 4 × 3 tiles of the whole atlas.
        for (int layer = 0; layer < 4; ++layer)
            for (int ty = 0; ty < targetHeight / atlasSide; ++ty)
                for (int tx = 0; tx < targetWidth / atlasSide; ++tx) {
                    const float x0 = static_cast<float>(tx * atlasSide),
                                y0 = static_cast<float>(ty * atlasSide);
                    const float x1 = x0 + atlasSide, y1 = y0 + atlasSide;
                    vertices.insert(vertices.end(), {{{x0, y1}, colour, {0, 1}},
                                                     {{x1, y1}, colour, {1, 1}},
                                                     {{x0, y0}, colour, {0, 0}},
                                                     {{x1, y0}, colour, {1, 0}}});
                }
    } else {
        for (const VertexColourTex& v : drawn.vertices)
            vertices.push_back({{v.x, v.y}, colour, {v.u, 1 - v.v}});
    }
    const int indices[6] = {0, 1, 2, 1, 2, 3};
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (std::size_t i = 0; i < vertices.size(); i += 4)
            SDL_RenderGeometry(renderer, atlas, &vertices[i], 4, indices, 6);
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(static_cast<double>(state.iterations()) * drawn.pixels));
    state.counters["ns_per_pixel"] = benchmark::Counter(
        drawn.pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

BENCHMARK(drawSceneSdl)
    ->ArgNames({"scene"})
    ->DenseRange(sprites, small)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// Arguments: scene, reference path (1) or fast paths (0).
BENCHMARK(drawScene)
    ->ArgNames({"scene", "reference"})
    ->ArgsProduct({{sprites, rotated, layers, fractional, small}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace
