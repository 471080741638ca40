// The fast paths of the software device against its reference path, on randomised quads.
#include "system/soft/soft_device.h"
#include "system/soft/soft_fast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bramble::sys {
namespace {

// Identical output: the fast paths step texture coordinates in fixed point instead of interpolating
// them per pixel, but leave any sample lying within float rounding of a 1/256-texel step boundary to
// the reference path, and filter, modulate and blend with the reference's integer arithmetic, so no
// channel may differ at all.
constexpr int tolerance = 0;

// A texture side that is not a power of two, so wrapping cannot rely on masks.
constexpr int width = 96, height = 72, textureWidth = 32, textureHeight = 20;

struct Case {
    std::string name;
    bool blend;
    DestBlend destBlend;
    bool linear;
    soft::SimdLevel level;
};

// Every blend mode and filter on SSE2 and on each higher level this processor has.
std::vector<Case> cases() {
    struct Mode {
        const char* name;
        bool blend;
        DestBlend destBlend;
        bool linear;
    };
    const Mode modes[] = {
        {"invsrcalpha_linear", true, DestBlend::InvSrcAlpha, true},
        {"invsrcalpha_nearest", true, DestBlend::InvSrcAlpha, false},
        {"one_linear", true, DestBlend::One, true},
        {"one_nearest", true, DestBlend::One, false},
        {"off_linear", false, DestBlend::InvSrcAlpha, true},
        {"off_nearest", false, DestBlend::InvSrcAlpha, false},
    };
    std::vector<std::pair<soft::SimdLevel, std::string>> levels{{soft::SimdLevel::Sse2, "sse2"}};
    if (soft::bestSimdLevel() >= soft::SimdLevel::Avx2) levels.emplace_back(soft::SimdLevel::Avx2, "avx2");
    if (soft::bestSimdLevel() >= soft::SimdLevel::Avx512)
        levels.emplace_back(soft::SimdLevel::Avx512, "avx512");
    std::vector<Case> out;
    for (const auto& [level, levelName] : levels)
        for (const Mode& m : modes)
            out.push_back({levelName + "_" + m.name, m.blend, m.destBlend, m.linear, level});
    return out;
}

// Draws with the case's instruction set, and the best one again afterwards.
struct ScopedSimdLevel {
    explicit ScopedSimdLevel(soft::SimdLevel level) { soft::setSimdLevel(level); }
    ~ScopedSimdLevel() { soft::setSimdLevel(soft::bestSimdLevel()); }
    ScopedSimdLevel(const ScopedSimdLevel&) = delete;
    ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;
};

// One device drawing the same calls as the other; only the reference switch differs.
struct Target {
    explicit Target(bool reference) {
        device.create({});
        device.setReferenceOnly(reference);
        device.setTransform(TransformKind::Projection, matrixOrthoLH(width, height, 0, 1));
        device.setTransform(
            TransformKind::World,
            matrixMultiply(matrixScaling(1, -1, 1), matrixTranslation(-width / 2.0f, height / 2.0f, 0)));
        buffer = device.createVertexBuffer(4 * sizeof(VertexColourTex), VertexFormat::ColourTex);
        device.setStreamSource(buffer.get());
        texture = device.createTexture(textureWidth, textureHeight);
    }
    SoftwareDevice device{[] { return Rect{0, 0, width, height}; }};
    std::unique_ptr<VertexBuffer> buffer;
    std::unique_ptr<Texture> texture;
};

class SoftFastPath : public ::testing::TestWithParam<Case> {};

TEST_P(SoftFastPath, MatchesTheReferenceOnRandomQuads) {
    const Case& c = GetParam();
    if (soft::bestSimdLevel() < c.level) GTEST_SKIP() << "this build has no such level";
    const ScopedSimdLevel level(c.level);
    ASSERT_EQ(soft::simdLevel(), c.level);
    std::mt19937 random(20261213);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    Target fast(false), reference(true);
    // Premultiplied texels: opaque, fully transparent and in-between, in patches.
    std::vector<std::uint8_t> texels(textureWidth * textureHeight * 4);
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        const int kind = pick(4);
        const int a = kind == 0 ? 0 : kind == 1 ? 255 : pick(256);
        for (int k = 0; k < 3; ++k) texels[i + k] = static_cast<std::uint8_t>(pick(256) * a / 255);
        texels[i + 3] = static_cast<std::uint8_t>(a);
    }
    for (Target* t : {&fast, &reference}) {
        std::memcpy(t->texture->lock().bits, texels.data(), texels.size());
        t->texture->unlock();
        t->device.setTexture(t->texture.get());
        t->device.setAlphaBlend(c.blend);
        t->device.setDestBlend(c.destBlend);
        t->device.setLinearFilter(c.linear);
        t->device.clear({}, 0x80402010);
    }

    const std::uint32_t colours[] = {0xffffffff, 0xcccccccc, 0x80ff8040, 0x00000000, 0xff102030};
    for (int q = 0; q < 300; ++q) {
        // Whole, half, quarter or arbitrary pixel positions; some quads cross the target's edges.
        const double step = std::array<double, 4>{1, 0.5, 0.25, 1.0 / 256}[static_cast<std::size_t>(pick(4))];
        const double x = std::round(uniform(-20, width) / step) * step;
        const double y = std::round(uniform(-20, height) / step) * step;
        const double w = 1 + pick(40), h = 1 + pick(40);
        const double scale =
            std::array<double, 5>{1, 1, 1, 1.5, uniform(0.3, 3)}[static_cast<std::size_t>(pick(5))];
        const double angle = pick(3) == 0 ? uniform(0, 6.3) : 0;
        // Texel-centred frames, frames from texel corners, or any offset; mirrored now and then.
        const auto offset = [&] {
            return std::array<double, 4>{0.5, 0.5, 0, uniform(0, 1)}[static_cast<std::size_t>(pick(4))];
        };
        const double u0 = (pick(textureWidth) + offset()) / textureWidth;
        const double v0 = (pick(textureHeight) + offset()) / textureHeight;
        const double du = (pick(5) == 0 ? -1 : 1) * w / scale / textureWidth, dv = -h / scale / textureHeight;
        const std::uint32_t colour = pick(2) ? colours[pick(5)] : static_cast<std::uint32_t>(random());
        const double cx = x + w / 2, cy = y + h / 2, cs = std::cos(angle), sn = std::sin(angle);
        const auto corner = [&](double px, double py, double u, double v) {
            const double rx = cx + (px - cx) * cs - (py - cy) * sn, ry = cy + (px - cx) * sn + (py - cy) * cs;
            return VertexColourTex{static_cast<float>(rx), static_cast<float>(ry), 0, colour,
                                   static_cast<float>(u),  static_cast<float>(v)};
        };
        const VertexColourTex v[4] = {corner(x, y + h, u0, v0 + dv), corner(x + w, y + h, u0 + du, v0 + dv),
                                      corner(x, y, u0, v0), corner(x + w, y, u0 + du, v0)};
        for (Target* t : {&fast, &reference}) {
            std::memcpy(t->buffer->lock(true), v, sizeof v);
            t->buffer->unlock();
            t->device.drawTriangleStrip(0, 2);
        }
    }

    const auto got = fast.device.backBuffer(), want = reference.device.backBuffer();
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(got[i] - want[i]);
        worst = std::max(worst, d);
        differing += d != 0;
    }
    EXPECT_LE(worst, tolerance) << differing << " channels differ";
}

INSTANTIATE_TEST_SUITE_P(Soft, SoftFastPath, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace
} // namespace bramble::sys
