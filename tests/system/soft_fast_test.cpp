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
#include <optional>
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

// Both devices in the case's state with the same texture; each test draws the same strips on both.
class SoftFastPath : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        if (soft::bestSimdLevel() < c.level) GTEST_SKIP() << "this build has no such level";
        level_.emplace(c.level);
        ASSERT_EQ(soft::simdLevel(), c.level);
        fillTexture();
        for (Target* t : {&fast_, &reference_}) {
            t->device.setTexture(t->texture.get());
            t->device.setAlphaBlend(c.blend);
            t->device.setDestBlend(c.destBlend);
            t->device.setLinearFilter(c.linear);
            t->device.clear({}, 0x80402010);
        }
    }

    // Premultiplied texels: opaque, fully transparent and in-between, in patches.
    void fillTexture() {
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(texW_) * texH_ * 4);
        for (std::size_t i = 0; i < texels.size(); i += 4) {
            const int kind = pick(4);
            const int a = kind == 0 ? 0 : kind == 1 ? 255 : pick(256);
            for (int k = 0; k < 3; ++k) texels[i + k] = static_cast<std::uint8_t>(pick(256) * a / 255);
            texels[i + 3] = static_cast<std::uint8_t>(a);
        }
        for (Target* t : {&fast_, &reference_}) {
            std::memcpy(t->texture->lock().bits, texels.data(), texels.size());
            t->texture->unlock();
        }
    }

    // Both devices draw from a new texture of w × h texels.
    void useTexture(int w, int h) {
        texW_ = w;
        texH_ = h;
        for (Target* t : {&fast_, &reference_}) {
            t->texture = t->device.createTexture(w, h);
            t->device.setTexture(t->texture.get());
        }
        fillTexture();
    }

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    // A vertex colour: white, grey, tinted, transparent or any.
    std::uint32_t colour() {
        const std::uint32_t colours[] = {0xffffffff, 0xcccccccc, 0x80ff8040, 0x00000000, 0xff102030};
        return pick(2) ? colours[pick(5)] : static_cast<std::uint32_t>(random_());
    }

    void draw(const VertexColourTex (&strip)[4]) {
        for (Target* t : {&fast_, &reference_}) {
            std::memcpy(t->buffer->lock(true), strip, sizeof strip);
            t->buffer->unlock();
            t->device.drawTriangleStrip(0, 2);
        }
    }

    void expectSameAsReference() const {
        const auto got = fast_.device.backBuffer(), want = reference_.device.backBuffer();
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

    // Quads at whole, half, quarter or arbitrary pixel positions, some crossing the target's edges,
    // some scaled, turned or mirrored, from frames anywhere in the texture.
    void drawRandomQuads(int count) {
        for (int q = 0; q < count; ++q) {
            const double step =
                std::array<double, 4>{1, 0.5, 0.25, 1.0 / 256}[static_cast<std::size_t>(pick(4))];
            const double x = std::round(uniform(-20, width) / step) * step;
            const double y = std::round(uniform(-20, height) / step) * step;
            const double w = 1 + pick(40), h = 1 + pick(40);
            const double scale =
                std::array<double, 5>{1, 1, 1, 1.5, uniform(0.3, 3)}[static_cast<std::size_t>(pick(5))];
            const double angle = pick(3) == 0 ? uniform(0, 6.3) : 0;
            // Texel-centred frames, frames from texel corners, or any offset.
            const auto offset = [&] {
                return std::array<double, 4>{0.5, 0.5, 0, uniform(0, 1)}[static_cast<std::size_t>(pick(4))];
            };
            const double u0 = (pick(texW_) + offset()) / texW_;
            const double v0 = (pick(texH_) + offset()) / texH_;
            const double du = (pick(5) == 0 ? -1 : 1) * w / scale / texW_, dv = -h / scale / texH_;
            const std::uint32_t c = colour();
            const double cx = x + w / 2, cy = y + h / 2, cs = std::cos(angle), sn = std::sin(angle);
            const auto corner = [&](double px, double py, double u, double v) {
                const double rx = cx + (px - cx) * cs - (py - cy) * sn,
                             ry = cy + (px - cx) * sn + (py - cy) * cs;
                return VertexColourTex{static_cast<float>(rx), static_cast<float>(ry), 0, c,
                                       static_cast<float>(u),  static_cast<float>(v)};
            };
            draw({corner(x, y + h, u0, v0 + dv), corner(x + w, y + h, u0 + du, v0 + dv), corner(x, y, u0, v0),
                  corner(x + w, y, u0 + du, v0)});
        }
    }

    // A flat-coloured tile of w × h pixels whose texels per pixel are (2k + 1) / 512 across and
    // (2k + 3) / 512 down, starting on a texel centre, so that every other sample lands on a 1/256-texel
    // rounding tie along both axes; turned by `angle` about its centre. `down` orders the strip's
    // corners down the left side first instead of across the bottom.
    void drawTieTile(double x, double y, double w, double h, int k, double angle, bool mirrored, bool down) {
        const double du = (2 * k + 1) / 512.0 * w / texW_, dv = (2 * k + 3) / 512.0 * h / texH_;
        const double u0 = (3 + 0.5) / texW_, v0 = (2 + 0.5) / texH_;
        const double uL = mirrored ? u0 + du : u0, uR = mirrored ? u0 : u0 + du;
        const double cx = x + w / 2, cy = y + h / 2, cs = std::cos(angle), sn = std::sin(angle);
        const auto corner = [&](double px, double py, double u, double v) {
            return VertexColourTex{static_cast<float>(cx + (px - cx) * cs - (py - cy) * sn),
                                   static_cast<float>(cy + (px - cx) * sn + (py - cy) * cs),
                                   0,
                                   0xccffffff,
                                   static_cast<float>(u),
                                   static_cast<float>(v)};
        };
        const VertexColourTex bottomLeft = corner(x, y + h, uL, v0 + dv),
                              bottomRight = corner(x + w, y + h, uR, v0 + dv), topLeft = corner(x, y, uL, v0),
                              topRight = corner(x + w, y, uR, v0);
        if (down)
            draw({bottomLeft, topLeft, bottomRight, topRight});
        else
            draw({bottomLeft, bottomRight, topLeft, topRight});
    }

protected:
    Target fast_{false}, reference_{true};

private:
    int texW_ = textureWidth, texH_ = textureHeight;
    std::mt19937 random_{20261213};
    std::optional<ScopedSimdLevel> level_;
};

TEST_P(SoftFastPath, MatchesTheReferenceOnRandomQuads) {
    drawRandomQuads(300);
    expectSameAsReference();
}

// Strips on the sub-pixel grid whose two triangles share one texture mapping, exact in float, so the
// device may draw a row of both as one span: parallelograms turned by 90° or 180°, with whole-pixel
// corners along a (3, 4) slope (diagonals through pixel centres) or turned any way, mirrored or not;
// some with the fourth corner moved off the parallelogram (concave or crossed quads of the same
// mapping), some with the fourth corner's texture coordinates off the mapping.
TEST_P(SoftFastPath, MatchesTheReferenceOnQuadsOfOneMapping) {
    const auto grid = [&](double lo, double hi, double step) {
        return std::round(uniform(lo, hi) / step) * step;
    };
    const auto sign = [&] { return pick(2) ? 1.0 : -1.0; };
    // Texture coordinate change per pixel, binary fractions: u and v are exact at every corner.
    const double gradients[] = {0, 1.0 / 64, -1.0 / 64, 3.0 / 128, -1.0 / 32, 5.0 / 256};
    const auto gradient = [&] { return gradients[pick(6)]; };
    for (int q = 0; q < 300; ++q) {
        const double step = std::array<double, 3>{1, 0.5, 1.0 / 256}[static_cast<std::size_t>(pick(3))];
        const double ox = grid(-20, width, step), oy = grid(-20, height, step);
        double e1x = 0, e1y = 0, e2x = 0, e2y = 0;
        switch (pick(4)) {
        case 0: // turned by 90°
            e1y = sign() * (1 + pick(40));
            e2x = sign() * (1 + pick(40));
            break;
        case 1: // turned by 180°
            e1x = -(1 + pick(40));
            e2y = -(1 + pick(40));
            break;
        case 2: { // along (3, 4)
            const double k = sign() * (1 + pick(8)), j = sign() * (1 + pick(8));
            e1x = 3 * k;
            e1y = 4 * k;
            e2x = -4 * j;
            e2y = 3 * j;
            break;
        }
        default:
            for (double* e : {&e1x, &e1y, &e2x, &e2y}) *e = grid(-40, 40, 1.0 / 256);
        }
        double px[4] = {ox, ox + e1x, ox + e2x, ox + e1x + e2x},
               py[4] = {oy, oy + e1y, oy + e2y, oy + e1y + e2y};
        switch (pick(5)) {
        case 0: // anywhere near
            px[3] = ox + grid(-40, 40, 1.0 / 256);
            py[3] = oy + grid(-40, 40, 1.0 / 256);
            break;
        case 1: // bent inwards at a shared corner: some rows meet both triangles apart
        case 2: {
            const int bend = pick(2) + 1, other = 3 - bend;
            px[3] = 3 * px[bend] - px[0] - px[other];
            py[3] = 3 * py[bend] - py[0] - py[other];
            break;
        }
        default: // a parallelogram
            break;
        }
        if (pick(2))
            for (double& x : px) x = 2 * ox - x; // mirrored, so that each triangle gets either side

        const double u0 = (pick(textureWidth) + 0.5 * pick(2)) / textureWidth, gux = gradient(),
                     guy = gradient();
        const double v0 = (pick(textureHeight) + 0.5 * pick(2)) / textureHeight, gvx = gradient(),
                     gvy = gradient();
        const std::uint32_t c = colour();
        VertexColourTex strip[4];
        for (int i = 0; i < 4; ++i) {
            const double dx = px[i] - ox, dy = py[i] - oy;
            strip[i] = {static_cast<float>(px[i]),
                        static_cast<float>(py[i]),
                        0,
                        c,
                        static_cast<float>(u0 + dx * gux + dy * guy),
                        static_cast<float>(v0 + dx * gvx + dy * gvy)};
        }
        if (pick(4) == 0) strip[3].u += 0.3f / textureWidth;
        draw(strip);
    }
    expectSameAsReference();
}

// Bilinear spans read large textures' texels where they lie rather than from row pairs.
TEST_P(SoftFastPath, MatchesTheReferenceOnATextureTooLargeForRowPairs) {
    if (!GetParam().linear || GetParam().level < soft::SimdLevel::Avx2) GTEST_SKIP() << "no row pairs here";
    useTexture(1025, 1024);
    ASSERT_GT(1025LL * 1024, soft::rowPairsLimit);
    drawRandomQuads(200);
    expectSameAsReference();
}

// The fast paths may keep texels in another form; new texels written through a lock must show in
// the next draw all the same.
TEST_P(SoftFastPath, DrawsTexelsWrittenAfterAnEarlierDraw) {
    const auto turned = [&](double angle) {
        const double cx = width / 2.0, cy = height / 2.0, cs = std::cos(angle), sn = std::sin(angle);
        const auto corner = [&](double dx, double dy, float u, float v) {
            return VertexColourTex{static_cast<float>(cx + dx * cs - dy * sn),
                                   static_cast<float>(cy + dx * sn + dy * cs),
                                   0,
                                   0xffffffff,
                                   u,
                                   v};
        };
        draw({corner(-40, 30, 0, 0), corner(40, 30, 1.5f, 0), corner(-40, -30, 0, 1.5f),
              corner(40, -30, 1.5f, 1.5f)});
    };
    turned(0.3);
    fillTexture();
    turned(1.1);
    expectSameAsReference();
}

// Flat-coloured quads whose samples land exactly on 1/256-texel rounding ties at every other pixel,
// as a background tile stretched by a texel or inset by half a texel has: axis-aligned, tilted by a
// hair (so no longer exact rectangles), mirrored and at fractional positions. The fast paths draw
// all of them, settling the ties with the reference's arithmetic, not by handing pixels back to it.
TEST_P(SoftFastPath, DrawsSamplesOnRoundingTiesWithoutTheReference) {
    struct Tile {
        double x, y, w, h; // position and size in pixels
        int k;             // texels per pixel are (2k + 1) / 512 across, (2k + 3) / 512 down
        double angle;      // radians, about the centre
        bool mirrored;
    };
    const Tile tiles[] = {
        {6, 4, 64, 40, 255, 0, false},          {-3.5, 10.25, 80, 50, 255, 1e-5, false},
        {12, 2, 70, 60, 127, -1e-5, true},      {20.5, 30, 60, 30, 300, 3e-4, false},
        {0, 0, 96, 72, 255, 1e-5, true},        {40, 8, 33, 45, 63, 0, true},
        {-10, -10, 120, 90, 200, -2e-5, false},
    };
    for (const Tile& t : tiles) drawTieTile(t.x, t.y, t.w, t.h, t.k, t.angle, t.mirrored, false);
    expectSameAsReference();
    EXPECT_EQ(fast_.device.fallbackPixels(), 0u);
}

// Unrotated tiles with rounding ties along both axes, in both strip orders, mirrored, at fractional
// positions and across the target's edges, go through the rectangle path whole: it settles a tie
// column or row once where both triangles map it alike, and pixel by pixel, with the covering
// triangle's mapping, where one triangle's mapping of that axis also depends on the other.
TEST_P(SoftFastPath, DrawsRectanglesWithRoundingTiesOnTheirOwnPath) {
    struct Tile {
        double x, y, w, h;
        int k;
        bool mirrored, down;
    };
    const Tile tiles[] = {
        {6, 4, 64, 40, 255, false, false},       {6, 4, 64, 40, 255, false, true},
        {-3.5, 10.25, 80, 50, 127, true, false}, {20.5, 30, 60, 30, 300, true, true},
        {40, -8, 70, 45, 63, false, true},       {-10, -10, 120, 90, 200, true, false},
    };
    for (const Tile& t : tiles) drawTieTile(t.x, t.y, t.w, t.h, t.k, 0, t.mirrored, t.down);
    expectSameAsReference();
    EXPECT_EQ(fast_.device.fallbackPixels(), 0u);
    EXPECT_EQ(fast_.device.declinedQuads(), 0u);
}

// Sprites and tiles stepping whole texels from pixel to pixel (1:1, 2:1, mirrored or still), on whole
// and fractional pixels, from frames at texel centres or off them, many wrapping around the texture's
// edges: the rectangle path knows their samples from the first one without stepping to each, and draws
// them as runs of texels where it can. Power-of-two sides keep such steps exact in float.
TEST_P(SoftFastPath, MatchesTheReferenceOnQuadsOfWholeTexelSteps) {
    constexpr int w = 32, h = 16;
    useTexture(w, h);
    for (int q = 0; q < 300; ++q) {
        const double x = pick(2) ? pick(width + 20) - 20 : std::round(uniform(-20, width) * 4) / 4;
        const double y = pick(2) ? pick(height + 20) - 20 : std::round(uniform(-20, height) * 4) / 4;
        const int across = 1 + pick(40), down = 1 + pick(40);
        const auto texelsPerPixel = [&] {
            return std::array<int, 5>{1, 1, 2, -1, 0}[static_cast<std::size_t>(pick(5))];
        };
        const int su = texelsPerPixel(), sv = texelsPerPixel();
        const auto offset = [&] {
            return std::array<double, 4>{0.5, 0.5, 0.25, 0}[static_cast<std::size_t>(pick(4))];
        };
        const double uL = (pick(w) + offset()) / w, uR = uL + static_cast<double>(su) * across / w;
        const double vTop = (pick(h) + offset()) / h, vBottom = vTop - static_cast<double>(sv) * down / h;
        const std::uint32_t c = colour();
        const auto corner = [&](double px, double py, double u, double v) {
            return VertexColourTex{static_cast<float>(px), static_cast<float>(py), 0, c,
                                   static_cast<float>(u),  static_cast<float>(v)};
        };
        draw({corner(x, y + down, uL, vBottom), corner(x + across, y + down, uR, vBottom),
              corner(x, y, uL, vTop), corner(x + across, y, uR, vTop)});
    }
    expectSameAsReference();
    EXPECT_EQ(fast_.device.fallbackPixels(), 0u);
    EXPECT_EQ(fast_.device.declinedQuads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Soft, SoftFastPath, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace
} // namespace bramble::sys
