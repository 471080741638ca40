// The software device drawing a frame in bands on several threads against drawing it on one.
#include "system/soft/soft_device.h"
#include "system/soft/soft_fast.h"
#include "system/soft/soft_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace bramble::sys {
namespace {

// Odd sizes, so that bands come out uneven.
constexpr int width = 61, height = 47;

using Frame = std::vector<std::uint8_t>;

// Draws a varied scene and keeps every state of the back buffer anyone could see: reads in the
// middle of it, and presented frames.
class Scene {
public:
    explicit Scene(int threads, bool reference) {
        device.setPresentHook([this](std::span<const std::uint8_t> bgra, int, int) {
            frames.emplace_back(bgra.begin(), bgra.end());
        });
        device.setDrawThreads(threads);
        device.create({});
        device.setReferenceOnly(reference);
        setUp();
        buffer = device.createVertexBuffer(2048 * sizeof(VertexColourTex), VertexFormat::ColourTex);
        device.setStreamSource(buffer.get());
        atlas = device.createTexture(32, 24);
        fill(*atlas, 1);
    }

    void draw() {
        device.clear({}, 0xff203040);
        device.setTexture(atlas.get());
        // Overlapping blended sprites at fractional places, bilinear.
        for (int i = 0; i < 12; ++i)
            quad(-6 + i * 5.25f, -4 + i * 4.5f, 22, 17, 0, i % 3 == 0 ? 0xffffffff : 0xb0b0b0b0);
        // Rotated and scaled, crossing many bands.
        for (int i = 0; i < 6; ++i) quad(8 + i * 8.f, 6 + i * 5.f, 30, 12, 0.3f + i * 0.7f, 0xe0e0e0e0);
        snapshot();

        // The texture changes between draws: what was drawn before keeps the old texels.
        quad(-2, 20, 50, 20, 0, 0xffffffff);
        fill(*atlas, 2);
        quad(3, 3, 40, 30, 0.1f, 0x80808080);
        device.setLinearFilter(false);
        device.setDestBlend(DestBlend::One);
        quad(20.5f, 10.25f, 25, 25, 0, 0x60606060);
        device.setDestBlend(DestBlend::InvSrcAlpha);

        // Edges and vertices on every row: a band starts on each of them for some thread count.
        std::vector<VertexColourTex> ladder;
        for (int row = 0; row <= height; ++row) {
            const float x = 5 + static_cast<float>(row % 5);
            ladder.push_back({x, static_cast<float>(row), 0, 0xc0ff8040, 0.1f, 0.2f});
            ladder.push_back(
                {x + 9 + static_cast<float>(row % 3), static_cast<float>(row), 0, 0xc0ff8040, 0.9f, 0.8f});
        }
        strip(ladder, static_cast<int>(ladder.size()) - 2);
        // Triangles of varying colour and depth (the reference path), one reaching past the far plane.
        strip({{30, 0, 0, 0xff0000ff, 0, 0},
               {60, 23, 0.5f, 0x8000ff00, 1, 0},
               {35, 46, 1.5f, 0x40ff0000, 0, 1},
               {55, 40, 0, 0xffffffff, 1, 1},
               {41, 12, 0.2f, 0x00000000, 0.5f, 0.5f}},
              3);

        // Partial clears, one reaching outside the back buffer.
        const Rect rects[] = {{-5, 10, 12, 20}, {40, 30, 70, 60}, {20, 20, 20, 30}};
        device.clear(rects, 0xff00ff00);
        snapshot();

        // No texture: the vertex colour alone; blending off.
        device.setTexture(nullptr);
        device.setAlphaBlend(false);
        quad(10, 30, 15, 15, 0.5f, 0xff336699);
        device.setAlphaBlend(true);

        // Another view: the world moves and scales, the projection doubles the scale.
        device.setTransform(TransformKind::World,
                            matrixMultiply(matrixScaling(0.5f, -0.5f, 1), matrixTranslation(-10, 8, 0)));
        device.setTransform(TransformKind::Projection, matrixOrthoLH(width / 2.0f, height / 2.0f, 0, 1));
        device.setTexture(atlas.get());
        device.setLinearFilter(true);
        quad(4, 6, 20, 14, 0.2f, 0xffffffff);
        setUp();

        // A texture drawn with and then destroyed: its calls are drawn first.
        {
            auto brief = device.createTexture(8, 8);
            fill(*brief, 3);
            device.setTexture(brief.get());
            quad(12, 2, 30, 40, 1.1f, 0xd0d0d0d0);
        }
        device.setTexture(atlas.get());

        // Far off the grid where rows can be counted exactly, and a vertex behind the viewer.
        strip({{0, -3e17f, 0, 0xffffffff, 0, 0}, {60, 20, 0, 0xffffffff, 1, 0}, {2, 46, 0, 0x80ffffff, 0, 1}},
              1);
        device.setTransform(TransformKind::Projection, perspectiveBehind());
        strip({{0, 0, 0, 0xffffffff, 0, 0}, {60, 0, 0, 0xffffffff, 1, 0}, {0, 46, 0, 0xffffffff, 0, 1}}, 1);
        setUp();

        // A strip longer than the device holds at once.
        std::vector<VertexColourTex> zigzag;
        for (int i = 0; i < 1100 + 2; ++i)
            zigzag.push_back({static_cast<float>(i % 2 ? 50 : 58), 1 + static_cast<float>(i) * 0.04f, 0,
                              0x90909090, static_cast<float>(i % 2), static_cast<float>(i) / 1100});
        strip(zigzag, 1100);
        device.present();

        // The next frame, after a reset that drops the back buffer.
        quad(0, 0, 20, 20, 0, 0xffffffff);
        device.reset({});
        setUp();
        device.setStreamSource(buffer.get());
        device.setTexture(atlas.get());
        device.clear({}, 0xff000000);
        quad(-3, -2, 70, 55, 0.05f, 0xa0a0a0a0);
        device.present();
    }

    SoftwareDevice device{[] { return Rect{0, 0, width, height}; }};
    std::unique_ptr<VertexBuffer> buffer;
    std::unique_ptr<Texture> atlas;
    std::vector<Frame> frames;

private:
    // Logical units are pixels with (0, 0) at the top-left, blending on, bilinear.
    void setUp() {
        device.setTransform(TransformKind::Projection, matrixOrthoLH(width, height, 0, 1));
        device.setTransform(
            TransformKind::World,
            matrixMultiply(matrixScaling(1, -1, 1), matrixTranslation(-width / 2.0f, height / 2.0f, 0)));
        device.setAlphaBlend(true);
        device.setDestBlend(DestBlend::InvSrcAlpha);
        device.setLinearFilter(true);
    }

    // A projection whose w is negative for part of the screen.
    static Matrix perspectiveBehind() {
        Matrix m = matrixOrthoLH(width, height, 0, 1);
        m.m[0][3] = 0.02f;
        m.m[3][3] = -0.2f;
        return m;
    }

    // Premultiplied texels with opaque, clear and in-between patches, different for each `seed`.
    static void fill(Texture& texture, unsigned seed) {
        std::mt19937 random(seed);
        const LockedRect r = texture.lock();
        for (int y = 0; y < texture.height(); ++y)
            for (int x = 0; x < texture.width(); ++x) {
                const int kind = static_cast<int>(random() % 4);
                const int a = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<int>(random() % 256);
                std::uint8_t* t = r.bits + y * r.pitch + x * 4;
                for (int k = 0; k < 3; ++k) t[k] = static_cast<std::uint8_t>(random() % 256 * a / 255);
                t[3] = static_cast<std::uint8_t>(a);
            }
        texture.unlock();
    }

    // A w × h sprite showing the whole texture, centred on (cx, cy) and turned by `angle`.
    void quad(float x, float y, float w, float h, float angle, std::uint32_t colour) {
        const float cx = x + w / 2, cy = y + h / 2, c = std::cos(angle), s = std::sin(angle);
        const auto corner = [&](float dx, float dy, float u, float v) {
            return VertexColourTex{cx + dx * c - dy * s, cy + dx * s + dy * c, 0, colour, u, v};
        };
        strip({corner(-w / 2, h / 2, 0.01f, 0.02f), corner(w / 2, h / 2, 0.98f, 0.02f),
               corner(-w / 2, -h / 2, 0.01f, 0.97f), corner(w / 2, -h / 2, 0.98f, 0.97f)},
              2);
    }

    void strip(const std::vector<VertexColourTex>& vertices, int primitives) {
        std::memcpy(buffer->lock(true), vertices.data(), vertices.size() * sizeof(VertexColourTex));
        buffer->unlock();
        device.drawTriangleStrip(0, primitives);
    }

    void snapshot() {
        const auto pixels = device.backBuffer();
        frames.emplace_back(pixels.begin(), pixels.end());
    }
};

struct BandCase {
    std::string name;
    soft::SimdLevel level;
    bool reference;
};

std::vector<BandCase> bandCases() {
    std::vector<BandCase> out{{"reference", soft::SimdLevel::Sse2, true},
                              {"sse2", soft::SimdLevel::Sse2, false}};
    if (soft::bestSimdLevel() >= soft::SimdLevel::Avx2) out.push_back({"avx2", soft::SimdLevel::Avx2, false});
    if (soft::bestSimdLevel() >= soft::SimdLevel::Avx512)
        out.push_back({"avx512", soft::SimdLevel::Avx512, false});
    return out;
}

class SoftBands : public ::testing::TestWithParam<BandCase> {
protected:
    void SetUp() override { soft::setSimdLevel(GetParam().level); }
    void TearDown() override { soft::setSimdLevel(soft::bestSimdLevel()); }
};

TEST_P(SoftBands, EveryThreadCountDrawsWhatOneThreadDraws) {
    Scene one(1, GetParam().reference);
    one.draw();
    ASSERT_EQ(one.frames.size(), 4u);
    for (const int threads : {2, 3, 7, height + 6}) {
        Scene many(threads, GetParam().reference);
        ASSERT_EQ(many.device.drawThreads(), threads);
        many.draw();
        ASSERT_EQ(many.frames.size(), one.frames.size());
        for (std::size_t f = 0; f < one.frames.size(); ++f) {
            const Frame &want = one.frames[f], &got = many.frames[f];
            ASSERT_EQ(got.size(), want.size());
            const auto differ = std::mismatch(want.begin(), want.end(), got.begin());
            EXPECT_TRUE(differ.first == want.end())
                << threads << " threads, picture " << f << ": first difference at pixel "
                << (differ.first - want.begin()) / 4 % width << ", "
                << (differ.first - want.begin()) / 4 / width;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SoftBands, ::testing::ValuesIn(bandCases()),
                         [](const auto& param) { return param.param.name; });

TEST(SoftDrawThreads, DefaultIsSettableAndBounded) {
    SoftwareDevice::setDefaultDrawThreads(3);
    EXPECT_EQ(SoftwareDevice([] { return Rect{}; }).drawThreads(), 3);
    SoftwareDevice::setDefaultDrawThreads(1000);
    EXPECT_EQ(SoftwareDevice::defaultDrawThreads(), SoftwareDevice::maxDrawThreads);
    SoftwareDevice::setDefaultDrawThreads(0); // automatic again
    EXPECT_GE(SoftwareDevice::defaultDrawThreads(), 1);
    EXPECT_LE(SoftwareDevice::defaultDrawThreads(), SoftwareDevice::maxDrawThreads);
    SoftwareDevice device([] { return Rect{}; });
    device.setDrawThreads(0);
    EXPECT_EQ(device.drawThreads(), 1);
    EXPECT_GE(soft::processorCount(), 1);
}

// Many jobs in a row, of more and fewer parts than threads: each part runs once, no two calls
// share a thread's scratch at once, and the pool stops cleanly whether it ran or not.
TEST(SoftBandPool, RunsEveryPartOnceAndStops) {
    for (const int threads : {1, 2, 5}) {
        soft::BandPool pool(threads);
        ASSERT_EQ(pool.threads(), threads);
        std::vector<std::atomic<int>> busy(static_cast<std::size_t>(threads));
        for (int job = 0; job < 300; ++job) {
            const int parts = job % 9;
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
            std::atomic<bool> shared{false};
            pool.run(parts, [&](int part, int thread) {
                ASSERT_GE(thread, 0);
                ASSERT_LT(thread, threads);
                if (busy[static_cast<std::size_t>(thread)].fetch_add(1) != 0) shared = true;
                runs[static_cast<std::size_t>(part)].fetch_add(1);
                busy[static_cast<std::size_t>(thread)].fetch_sub(1);
            });
            EXPECT_FALSE(shared);
            for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << threads << " threads, job " << job;
        }
    }
    soft::BandPool idle(4); // started, never used
}

} // namespace
} // namespace bramble::sys
