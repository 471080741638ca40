/*
 * Checks the software device's drawing against stored golden pictures and against pixel values
 * worked out by hand. The SoftDevice fixture creates a 64 × 48 device, sets up an orthographic
 * projection and a pixel world transform, and binds one four-vertex buffer. draw() writes a Quad's
 * corners into that buffer and draws a two-triangle strip, and pixel() reads one BGRA pixel back
 * from the back buffer. The tests build on these helpers to cover texel reproduction, the fill
 * rule, modulation and blending rounding, clears, loss and reset, transforms set between draws,
 * subpixel snapping and bad input.
 */
#include "support/golden.h"
#include "system/soft/geometry.h"
#include "system/soft/soft_device.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace bramble::sys {
namespace {

using Bgra = std::array<std::uint8_t, 4>;

// A quad as the sprite code describes it: x0..x1 left to right, y0 the top row's y, y1 the bottom
// row's y, in logical units where (0, 0) is the back buffer's top-left pixel centre.
struct Quad {
    // x0 may be greater than x1; the mirrored golden case swaps them to flip the picture.
    float x0, x1, y0, y1;
    // With the defaults, v = 1 falls on the picture's top row, because makeTexture stores picture
    // row 0 in the last memory row; the whole texture shows upright.
    float u0 = 0, u1 = 1, vTop = 1, vBottom = 0;
    // ARGB that modulates the texels; opaque white leaves them unchanged, as the "transparent
    // colour" and 1:1 tests rely on.
    std::uint32_t colour = 0xffffffff;
};

// Alpha goes in the top byte and blue in the bottom byte, so the back buffer reads back in
// reversed order: a clear with argb(255, 1, 2, 3) reads as Bgra{3, 2, 1, 255}.
std::uint32_t argb(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

class SoftDevice : public ::testing::Test {
public:
    // These match the rectangle that the device's window callback returns, so the back buffer is
    // 64 × 48 and pixel() can use width as its row length.
    static constexpr int width = 64, height = 48;

    // GoldenPictures calls this again before each case to undo the state the previous case
    // changed. Each call also creates a new four-vertex buffer, which replaces the old one.
    void SetUp() override {
        ASSERT_TRUE(device.create({}));
        // The engine's own setup: an orthographic view of the back buffer's size, and a world transform
        // that puts (0, 0) at the top-left pixel with y growing downward.
        device.setTransform(TransformKind::Projection, matrixOrthoLH(width, height, 0, 1));
        // pixelWorld() maps the Quad convention onto the projection set on the line above.
        device.setTransform(TransformKind::World, pixelWorld());
        device.setAlphaBlend(true);
        device.setDestBlend(DestBlend::InvSrcAlpha);
        device.setLinearFilter(true);
        // There is room for exactly four ColourTex vertices, which is one quad. Strips that would
        // read past them are tested in BadInputDrawsSafely.
        quad = device.createVertexBuffer(4 * sizeof(VertexColourTex), VertexFormat::ColourTex);
        ASSERT_NE(quad, nullptr);
        device.setStreamSource(quad.get());
    }

    // The scaling is applied first and then the translation. A logical (0, 0) lands at (−32, 24)
    // and (64, 48) lands at (32, −24), the opposite corners of the 64 × 48 orthographic view.
    static Matrix pixelWorld() {
        return matrixMultiply(matrixScaling(1, -1, 1), matrixTranslation(-width / 2.0f, height / 2.0f, 0));
    }

    // Fills a texture from a function of the picture position (x, y from the top-left).
    std::unique_ptr<Texture> makeTexture(int w, int h, const std::function<Bgra(int x, int y)>& texel) {
        std::unique_ptr<Texture> t = device.createTexture(w, h);
        // Rows are addressed through r.pitch rather than w × 4, and the writes must finish before
        // unlock().
        LockedRect r = t->lock();
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const Bgra c = texel(x, h - 1 - row); // memory row 0 is the picture's bottom row
                std::memcpy(r.bits + row * r.pitch + x * 4, c.data(), 4);
            }
        t->unlock();
        return t;
    }

    // A picture with distinct texels: colour ramps, a darker checker and a half-transparent corner.
    std::unique_ptr<Texture> patternTexture(int w = 16, int h = 16) {
        // Texels are premultiplied: each colour channel is scaled by a. The divisions by w − 1 and
        // h − 1 need both sizes to be at least 2.
        return makeTexture(w, h, [w, h](int x, int y) {
            const int a = (x >= w / 2 && y >= h / 2) ? 128 : 255;
            const int shade = ((x / 2 + y / 2) % 2) ? 255 : 160;
            // Worked example for 16 × 16 at texel (15, 15): a = 128 and shade = 160. Blue is 255 ×
            // 160 / 255 = 160, then 160 × 128 / 255 = 80 in integer steps.
            return Bgra{static_cast<std::uint8_t>((x * 255 / (w - 1)) * shade / 255 * a / 255),
                        static_cast<std::uint8_t>((y * 255 / (h - 1)) * shade / 255 * a / 255),
                        static_cast<std::uint8_t>(shade * a / 255), static_cast<std::uint8_t>(a)};
        });
    }

    // Writes the quad's four vertices in the sprite code's strip order and draws it.
    void draw(const Quad& q) {
        // The order is bottom-left, bottom-right, top-left, top-right. The strip's triangles are
        // vertices 0-1-2 and 1-2-3, which share the diagonal from bottom-right to top-left.
        const VertexColourTex v[4] = {
            {q.x0, q.y1, 0, q.colour, q.u0, q.vBottom},
            {q.x1, q.y1, 0, q.colour, q.u1, q.vBottom},
            {q.x0, q.y0, 0, q.colour, q.u0, q.vTop},
            {q.x1, q.y0, 0, q.colour, q.u1, q.vTop},
        };
        // Every draw overwrites the same four vertices at the start of the shared buffer, so the
        // strip always starts at vertex 0.
        std::memcpy(quad->lock(true), v, sizeof v);
        quad->unlock();
        device.drawTriangleStrip(0, 2);
    }

    // A quad showing all of a w × h texture 1:1 with its top-left texel at pixel (x, y): the texture
    // coordinates run from texel centre to texel centre, as image frames do.
    static Quad frame(float x, float y, int w, int h, std::uint32_t colour = 0xffffffff) {
        // For w = 16, u runs from 1/32 to 16.5/16. At the pixel centre k columns past an integer
        // x, u = (k + 0.5) / 16, which is exactly the centre of texel k. v works the same way
        // downward from 1 − 0.5/h.
        return {x, x + w, y, y + h, 0.5f / w, (w + 0.5f) / w, 1 - 0.5f / h, 1 - (h + 0.5f) / h, colour};
    }

    // There is no bounds check: x and y must lie inside 64 × 48. The buffer is row-major with a
    // stride of width × 4 bytes.
    Bgra pixel(int x, int y) const {
        Bgra c;
        std::memcpy(c.data(), device.backBuffer().data() + (y * width + x) * 4, 4);
        return c;
    }

    ::testing::AssertionResult matchesGolden(const std::string& name) const {
        // Hands the whole back buffer and its size to the golden comparison under the given name.
        // Callers prefix the name with "soft_".
        return test::matchesGolden(name, width, height, device.backBuffer());
    }

    // The callback gives the client rectangle that create and reset size the back buffer from;
    // LossAndReset shows the device following it.
    SoftwareDevice device{[] { return Rect{0, 0, width, height}; }};
    std::unique_ptr<VertexBuffer> quad;
};

// ---- Golden images -------------------------------------------------------------------------------

struct GoldenCase {
    // Used both for the trace and for the golden picture's name.
    std::string name;
    // Draws on the fixture after it has been set up and cleared.
    std::function<void(SoftDevice&)> draw;
};

TEST_F(SoftDevice, GoldenPictures) {
    const float pi = std::numbers::pi_v<float>;
    const GoldenCase cases[] = {
        {"plain", // 1:1, then twice the size (bilinear) and twice the size with nearest texels
         [](SoftDevice& t) {
             auto tex = t.patternTexture();
             t.device.setTexture(tex.get());
             t.draw(SoftDevice::frame(2, 2, 16, 16));
             // With x1 = 52 and y1 = 34 the quad spans 32 × 32 pixels while keeping the 16-texel
             // coordinates of frame(), so the texture is drawn at twice its size.
             Quad big = SoftDevice::frame(20, 2, 16, 16);
             big.x1 = 52;
             big.y1 = 34;
             t.draw(big);
             // Nearest filtering stays off until the next SetUp() restores bilinear.
             t.device.setLinearFilter(false);
             // Sample points kept off texel boundaries, where the nearest texel is a tie.
             t.draw({53, 63, 2, 12, 1 / 64.0f, 1 + 1 / 64.0f, 1 - 1 / 64.0f, -1 / 64.0f});
         }},
        {"mirrored", // the same frame with x0 and x1 exchanged, as the sprite code's flip does
         [](SoftDevice& t) {
             auto tex = t.patternTexture();
             t.device.setTexture(tex.get());
             t.draw(SoftDevice::frame(4, 4, 16, 16));
             Quad q = SoftDevice::frame(30, 4, 16, 16);
             // The left-hand vertices now sit on the right but keep u0. The picture is therefore
             // mirrored, and the triangles wind the other way.
             std::swap(q.x0, q.x1);
             t.draw(q);
         }},
        {"tinted", // colour (1, 0.5, 0.25, 1) and a vertex-coloured quad with no texture
         [](SoftDevice& t) {
             auto tex = t.patternTexture();
             t.device.setTexture(tex.get());
             // argb(255, 255, 127, 63) is the colour (1, 0.5, 0.25, 1) noted in the case name.
             t.draw(SoftDevice::frame(4, 4, 16, 16, argb(255, 255, 127, 63)));
             t.device.setTexture(nullptr);
             // With no texture bound, the vertex colour alone is drawn.
             t.draw({30, 60, 6, 40, 0, 1, 1, 0, argb(255, 200, 60, 20)});
         }},
        {"half_transparent", // colour (1, 1, 1, 0.5), premultiplied, over the background and a bar
         [](SoftDevice& t) {
             t.device.setTexture(nullptr);
             t.draw({0, 64, 20, 28, 0, 1, 1, 0, argb(255, 240, 240, 240)});
             auto tex = t.patternTexture();
             t.device.setTexture(tex.get());
             // Every channel is 127 because the colour is premultiplied, matching alpha 127.
             t.draw(SoftDevice::frame(8, 16, 16, 16, argb(127, 127, 127, 127)));
             t.draw(SoftDevice::frame(36, 16, 16, 16));
         }},
        {"additive", // destination factor ONE over the background and a bar
         [](SoftDevice& t) {
             t.device.setTexture(nullptr);
             t.draw({0, 64, 20, 28, 0, 1, 1, 0, argb(255, 100, 100, 100)});
             auto tex = t.patternTexture();
             t.device.setTexture(tex.get());
             // The destination is kept in full and the source is added to it.
             t.device.setDestBlend(DestBlend::One);
             t.draw(SoftDevice::frame(8, 16, 16, 16));
             t.draw(SoftDevice::frame(36, 16, 16, 16, argb(127, 127, 127, 127)));
         }},
        {"rotated", // 30 degrees about the quad's centre, enlarged 1.5 times, bilinear
         [pi](SoftDevice& t) {
             auto tex = t.patternTexture();
             t.device.setTexture(tex.get());
             // Scales by 1.5, rotates 30°, moves the origin to (32, 24), then applies the pixel
             // mapping. The 16-unit quad centred on 0 becomes a 24-pixel square turned about pixel
             // (32, 24).
             t.device.setTransform(
                 TransformKind::World,
                 matrixMultiply(matrixMultiply(matrixScaling(1.5f, 1.5f, 1), matrixRotationZ(pi / 6)),
                                matrixMultiply(matrixTranslation(32, 24, 0), SoftDevice::pixelWorld())));
             t.draw({-8, 8, -8, 8});
         }},
        {"clears", // whole target, then rectangles, some reaching outside it
         [](SoftDevice& t) {
             t.device.clear({}, argb(255, 0, 0, 0));
             // Right and bottom edges are exclusive, so {30, 20, 30, 40} has zero width and clears
             // nothing.
             const Rect rects[] = {{4, 4, 20, 12}, {-10, 30, 8, 60}, {56, -5, 80, 10}, {30, 20, 30, 40}};
             t.device.clear(rects, argb(255, 250, 200, 0));
             const Rect more[] = {{24, 24, 40, 44}};
             t.device.clear(more, argb(128, 0, 128, 255));
         }},
        {"wrap", // texture coordinates beyond 0..1 repeat the picture
         [](SoftDevice& t) {
             // The x = 0 and y = 0 texels get full blue, marking each seam where the picture
             // repeats.
             auto tex = t.makeTexture(8, 8, [](int x, int y) {
                 return Bgra{static_cast<std::uint8_t>(x * 32), static_cast<std::uint8_t>(y * 32),
                             static_cast<std::uint8_t>(x == 0 || y == 0 ? 255 : 0), 255};
             });
             t.device.setTexture(tex.get());
             t.device.setLinearFilter(false);
             // Across 40 pixels, u covers 2.5 repeats; across 24 pixels, v covers 2. The 1/32
             // offsets keep nearest samples off texel boundaries.
             t.draw({2, 42, 2, 26, -0.5f + 1 / 32.0f, 2 + 1 / 32.0f, 1.5f - 1 / 32.0f, -0.5f - 1 / 32.0f});
             t.device.setLinearFilter(true);
             // Two bilinear repeats across 18 pixels, starting a quarter of the way into the
             // picture.
             t.draw({44, 62, 30, 46, 0.25f, 2.25f, 2, 0});
         }},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's texture was destroyed when its lambda returned, and setTexture may
        // still point at it. The clear and the new case's own setTexture come after this call.
        SetUp();
        device.clear({}, argb(255, 30, 40, 90));
        c.draw(*this);
        EXPECT_TRUE(matchesGolden("soft_" + c.name));
    }
}

// ---- Exact checks --------------------------------------------------------------------------------

TEST_F(SoftDevice, UnscaledQuadReproducesItsTexelsExactly) {
    auto tex = patternTexture(12, 10);
    device.setTexture(tex.get());
    struct Case {
        bool linear;
        float x, y;
    };
    // Integer positions only, so pixel centres meet texel centres. (51, 37) reaches the last
    // column and row: 51 + 12 = 63 and 37 + 10 = 47.
    for (const Case c : {Case{true, 3, 5}, Case{false, 3, 5}, Case{true, 40, 30}, Case{false, 51, 37}}) {
        SCOPED_TRACE(testing::Message() << "linear " << c.linear << " at " << c.x << "," << c.y);
        // With blending off, a covered pixel must equal its texel byte for byte, alpha included.
        device.setAlphaBlend(false);
        // Uncovered pixels must stay at zero, which is what expected holds outside the quad.
        device.clear({}, 0);
        device.setLinearFilter(c.linear);
        draw(frame(c.x, c.y, 12, 10));
        const LockedRect texels = tex->lock();
        int wrong = 0, covered = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int tx = x - static_cast<int>(c.x), ty = y - static_cast<int>(c.y);
                Bgra expected{0, 0, 0, 0};
                if (tx >= 0 && tx < 12 && ty >= 0 && ty < 10) {
                    // Memory row 9 − ty holds picture row ty.
                    std::memcpy(expected.data(), texels.bits + (9 - ty) * texels.pitch + tx * 4, 4);
                    ++covered;
                }
                wrong += pixel(x, y) != expected;
            }
        tex->unlock();
        // 12 × 10 texels, which confirms that every case lies wholly inside the target.
        EXPECT_EQ(covered, 120);
        EXPECT_EQ(wrong, 0);
    }
}

// A 1:1 frame at a half-pixel position samples exactly on texel boundaries: each sample takes the
// texel its exact coordinate lies in (wrapped), whatever the float rounding of the interpolation, and
// the fast paths agree.
TEST_F(SoftDevice, NearestSamplesOnTexelBoundariesTakeTheTexelTheyStart) {
    auto tex = patternTexture(12, 10);
    device.setTexture(tex.get());
    device.setAlphaBlend(false);
    device.setLinearFilter(false);
    for (const bool reference : {true, false}) {
        SCOPED_TRACE(reference ? "reference" : "fast");
        // The same expectations apply to the reference path and to the fast path.
        device.setReferenceOnly(reference);
        device.clear({}, 0);
        draw(frame(3.5f, 5.5f, 12, 10)); // covers columns 4..15 and rows 6..15
        const LockedRect texels = tex->lock();
        int wrong = 0;
        for (int y = 6; y <= 15; ++y)
            for (int x = 4; x <= 15; ++x) {
                // u × 12 = x − 3 and v × 10 = 15 − y exactly.
                const int tx = (x - 3) % 12, row = (15 - y) % 10;
                Bgra expected;
                std::memcpy(expected.data(), texels.bits + row * texels.pitch + tx * 4, 4);
                wrong += pixel(x, y) != expected;
            }
        tex->unlock();
        EXPECT_EQ(wrong, 0);
    }
}

// Vertices without a colour must behave as if modulated by opaque white, so the texels reach the
// target unchanged.
TEST_F(SoftDevice, VideoFormatDrawsWithOpaqueWhite) {
    auto tex = makeTexture(2, 2, [](int x, int y) {
        return Bgra{static_cast<std::uint8_t>(100 + x), static_cast<std::uint8_t>(50 + y), 20, 200};
    });
    auto buffer = device.createVertexBuffer(4 * sizeof(VertexTex), VertexFormat::Tex);
    // Pixel (0, 0) gets u = 0.25 and v = 0.75. Times 2, these are 0.5 and 1.5: the centre of texel
    // 0 in memory row 1, which is picture row 0. Exact centres make bilinear return one texel.
    const VertexTex v[4] = {
        {0, 2, 0, 0.25f, -0.25f}, {2, 2, 0, 1.25f, -0.25f}, {0, 0, 0, 0.25f, 0.75f}, {2, 0, 0, 1.25f, 0.75f}};
    std::memcpy(buffer->lock(true), v, sizeof v);
    buffer->unlock();
    device.setAlphaBlend(false);
    device.setTexture(tex.get());
    // The fixture's quad buffer is replaced here by this texture-only buffer.
    device.setStreamSource(buffer.get());
    device.drawTriangleStrip(0, 2);
    EXPECT_EQ(pixel(0, 0), (Bgra{100, 50, 20, 200}));
    EXPECT_EQ(pixel(1, 1), (Bgra{101, 51, 20, 200}));
}

// Pixel centres are at integer coordinates; an edge through a centre owns it only as a top or left
// edge. A quad spanning [x0, x1) × [y0, y1) thus covers columns ceil(x0) .. ceil(x1) − 1. Drawing
// additively at half intensity shows any pixel covered twice.
TEST_F(SoftDevice, FillRuleCoversEachPixelOnce) {
    // No texture, so the half colour itself is drawn.
    device.setTexture(nullptr);
    // Additive blending: over zero, one cover gives 128, and a second cover sums to something
    // other than 128, which wrong then counts.
    device.setDestBlend(DestBlend::One);
    const std::uint32_t half = argb(128, 128, 128, 128);
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        std::string name;
        std::vector<Quad> quads;
        float angle = 0;
    };
    // Unrotated quads are in logical pixels. The rotated ones are centred on 0 and moved to (32,
    // 24) by the transform below.
    const Case cases[] = {
        {"integer edges", {{2, 6, 2, 6}}},
        {"fractional edges", {{10.5f, 30.75f, 7.25f, 20.5f}}},
        {"neighbours on integer edges", {{2, 10, 3, 9}, {10, 17, 3, 9}, {2, 17, 9, 14}}},
        {"neighbours on a fractional edge", {{3.5f, 10.5f, 20.4f, 30.6f}, {10.5f, 20.25f, 20.4f, 30.6f}}},
        {"rotated", {{-12, 12, -9, 9}}, pi / 7},
        {"rotated a quarter", {{-12, 12, -9, 9}}, pi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rotates about the origin, then moves rotated quads to the target's centre. Unrotated
        // cases get the identity rotation and translation.
        device.setTransform(
            TransformKind::World,
            matrixMultiply(matrixMultiply(matrixRotationZ(c.angle),
                                          matrixTranslation(c.angle == 0 ? 0 : 32, c.angle == 0 ? 0 : 24, 0)),
                           pixelWorld()));
        std::vector<bool> coverage[2];
        for (int diagonal = 0; diagonal < 2; ++diagonal) {
            device.clear({}, 0);
            for (const Quad& q : c.quads) {
                // The strip order of the sprite code, or the same quad split along its other diagonal.
                const VertexColourTex corners[2][4] = {
                    {{q.x0, q.y1, 0, half, 0, 0},
                     {q.x1, q.y1, 0, half, 0, 0},
                     {q.x0, q.y0, 0, half, 0, 0},
                     {q.x1, q.y0, 0, half, 0, 0}},
                    {{q.x1, q.y1, 0, half, 0, 0},
                     {q.x1, q.y0, 0, half, 0, 0},
                     {q.x0, q.y1, 0, half, 0, 0},
                     {q.x0, q.y0, 0, half, 0, 0}},
                };
                std::memcpy(quad->lock(true), corners[diagonal], sizeof corners[diagonal]);
                quad->unlock();
                device.drawTriangleStrip(0, 2);
            }
            int covered = 0, wrong = 0, misplaced = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const Bgra p = pixel(x, y);
                    const bool in = p == Bgra{128, 128, 128, 128};
                    wrong += !in && p != Bgra{0, 0, 0, 0};
                    covered += in;
                    coverage[diagonal].push_back(in);
                    bool expected = false;
                    for (const Quad& q : c.quads)
                        expected |= x >= std::ceil(q.x0) && x < std::ceil(q.x1) && y >= std::ceil(q.y0) &&
                                    y < std::ceil(q.y1);
                    // Only unrotated cases are checked against the exact ceil rule.
                    misplaced += c.angle == 0 && in != expected;
                }
            EXPECT_EQ(wrong, 0) << "diagonal " << diagonal;
            EXPECT_EQ(misplaced, 0) << "diagonal " << diagonal;
            if (c.angle != 0) {
                // A 24 × 18 quad covers about 432 pixels at any angle, including the quarter turn.
                // The count may differ by up to 42.
                EXPECT_NEAR(covered, 24 * 18, 24 + 18) << "about the quad's area";
            }
        }
        // The fill rule must not depend on which diagonal splits the quad.
        EXPECT_EQ(coverage[0], coverage[1]) << "both splits cover the same pixels";
    }
}

TEST_F(SoftDevice, ModulatesAndBlendsByTheStatedRounding) {
    struct Case {
        std::string name;
        Bgra texel;
        std::uint32_t colour;
        bool blend;
        DestBlend dest;
        Bgra background, expected;
    };
    // Worked by hand from the rules in soft_device.h.
    const Case cases[] = {
        // 128 + (200 × 127 + 127) / 255 = 128 + 100
        {"alpha 128 over",
         {128, 64, 0, 128},
         0xffffffff,
         true,
         DestBlend::InvSrcAlpha,
         {0, 0, 200, 255},
         {128, 64, 100, 255}},
        {"alpha 128 additive",
         {128, 64, 0, 128},
         0xffffffff,
         true,
         DestBlend::One,
         {200, 0, 200, 255},
         {255, 64, 200, 255}},
        {"blending off replaces",
         {128, 64, 0, 128},
         0xffffffff,
         false,
         DestBlend::InvSrcAlpha,
         {9, 9, 9, 9},
         {128, 64, 0, 128}},
        // (255 × 128 + 127) / 255 = 128; then 128 + (200 × 127 + 127) / 255 = 228
        {"half colour over",
         {255, 255, 255, 255},
         argb(128, 128, 128, 128),
         true,
         DestBlend::InvSrcAlpha,
         {200, 200, 200, 255},
         {228, 228, 228, 255}},
        // (100 × 64 + 127) / 255 = 25, (90 × 192 + 127) / 255 = 68 (rounded up)
        {"tint",
         {100, 90, 255, 255},
         argb(255, 255, 192, 64),
         true,
         DestBlend::InvSrcAlpha,
         {1, 2, 3, 4},
         {25, 68, 255, 255}},
        {"transparent colour",
         {100, 60, 255, 255},
         0,
         true,
         DestBlend::InvSrcAlpha,
         {1, 2, 3, 4},
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 1 × 1 texture gives one texel wherever the quad samples, so nearest and bilinear must
        // agree.
        auto tex = makeTexture(1, 1, [&](int, int) { return c.texel; });
        device.setTexture(tex.get());
        device.setAlphaBlend(c.blend);
        device.setDestBlend(c.dest);
        for (bool linear : {false, true}) {
            device.setLinearFilter(linear);
            // The Bgra bytes are passed to argb in reverse order so that the clear reads back as
            // c.background.
            device.clear({}, argb(c.background[3], c.background[2], c.background[1], c.background[0]));
            // The quad covers pixels 1..4, so (2, 2) is drawn and (0, 0) keeps the background.
            draw({1, 5, 1, 5, 0, 1, 1, 0, c.colour});
            EXPECT_EQ(pixel(2, 2), c.expected) << "linear " << linear;
            EXPECT_EQ(pixel(0, 0), c.background);
        }
    }
}

TEST_F(SoftDevice, ClearRectanglesAreClippedToTheTarget) {
    device.clear({}, argb(255, 1, 2, 3));
    const Rect rects[] = {
        {-5, -5, 2, 3}, {62, 46, 100, 100}, {10, 10, 5, 20}, {-100, 20, -50, 30}, {70, 0, 90, 48}};
    device.clear(rects, argb(9, 8, 7, 6));
    int cleared = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = (x < 2 && y < 3) || (x >= 62 && y >= 46);
            cleared += inside;
            // argb(9, 8, 7, 6) reads back as {6, 7, 8, 9}.
            EXPECT_EQ(pixel(x, y), inside ? (Bgra{6, 7, 8, 9}) : (Bgra{3, 2, 1, 255})) << x << "," << y;
        }
    EXPECT_EQ(cleared, 6 + 4);
}

TEST_F(SoftDevice, LossAndResetKeepResourcesAndFollowTheWindow) {
    int clientW = width, clientH = height, presented = 0;
    // The lambdas capture by reference: changing clientW and clientH later changes what the next
    // reset sees, and presented counts calls to the present hook.
    SoftwareDevice d(
        [&] {
            return Rect{0, 0, clientW, clientH};
        },
        [&](std::span<const std::uint8_t> bgra, int w, int h) {
            ++presented;
            EXPECT_EQ(bgra.size(), static_cast<std::size_t>(w * h * 4));
        });
    ASSERT_TRUE(d.create({}));
    auto tex = d.createTexture(4, 4);
    std::memset(tex->lock().bits, 0x7f, 4 * 4 * 4);
    tex->unlock();
    auto vb = d.createVertexBuffer(96, VertexFormat::ColourTex);
    std::memset(vb->lock(false), 0x11, 96);
    vb->unlock();

    d.present();
    EXPECT_EQ(presented, 1);
    d.simulateLoss();
    EXPECT_EQ(d.testCooperativeLevel(), DeviceState::Lost);
    // Reset fails while the device reports Lost, and it can only succeed after setLost(false)
    // moves it to NotReset.
    EXPECT_FALSE(d.reset({})) << "not while lost";
    d.clear({}, 0xffffffff);
    d.present();
    EXPECT_EQ(presented, 1) << "a lost device shows nothing";
    EXPECT_EQ(d.backBuffer()[0], 0) << "nor draws";

    d.setLost(false);
    EXPECT_EQ(d.testCooperativeLevel(), DeviceState::NotReset);
    clientW = 100;
    clientH = 30;
    // The back buffer takes the new 100 × 30 client size, and the parameters passed here are kept.
    ASSERT_TRUE(d.reset({.vsync = true}));
    EXPECT_EQ(d.testCooperativeLevel(), DeviceState::Ok);
    EXPECT_EQ(d.backBufferWidth(), 100);
    EXPECT_EQ(d.backBufferHeight(), 30);
    EXPECT_EQ(d.backBuffer().size(), 100u * 30 * 4);
    EXPECT_TRUE(d.presentParameters().vsync);
    // Texture and vertex buffer contents survive loss and reset: byte 63 and byte 95 are the last
    // bytes written.
    EXPECT_EQ(tex->lock().bits[63], 0x7f);
    tex->unlock();
    EXPECT_EQ(static_cast<std::uint8_t*>(vb->lock(false))[95], 0x11);
    vb->unlock();
    d.present();
    EXPECT_EQ(presented, 2);

    // A minimised window has no client area; the back buffer keeps a usable size.
    clientW = clientH = 0;
    d.simulateLoss();
    d.setLost(false);
    ASSERT_TRUE(d.reset({}));
    EXPECT_EQ(d.backBufferWidth(), 1);
}

TEST_F(SoftDevice, ResetRestoresDefaultState) {
    auto tex = patternTexture();
    device.setTexture(tex.get());
    device.setDestBlend(DestBlend::One);
    // Under the identity transforms restored by reset, these coordinates lie in clip space, so the
    // quad left in the buffer would cover x ≥ 0, y ≥ 0 of the view, which is the upper-right
    // quarter containing pixel (48, 12).
    draw({0, 64, 0, 48}); // leaves a quad in the buffer that would cover the target's upper right
    device.simulateLoss();
    device.setLost(false);
    ASSERT_TRUE(device.reset({}));
    EXPECT_EQ(device.transform(TransformKind::World), Matrix{});
    EXPECT_EQ(device.transform(TransformKind::Projection), Matrix{});
    EXPECT_FALSE(device.alphaBlend());
    EXPECT_EQ(device.destBlend(), DestBlend::InvSrcAlpha);
    EXPECT_FALSE(device.linearFilter());

    // Reset also unbinds the stream source and the texture, so this draw must leave the target
    // blank.
    device.drawTriangleStrip(0, 2);
    EXPECT_EQ(pixel(48, 12), (Bgra{0, 0, 0, 0})) << "no stream source is bound";
    device.setStreamSource(quad.get());
    device.drawTriangleStrip(0, 2);
    EXPECT_EQ(pixel(48, 12), (Bgra{255, 255, 255, 255})) << "no texture is bound: the vertex colour alone";
}

// The device keeps the product of its transforms between draws: setting any of them, or a reset,
// must still move what is drawn next.
TEST_F(SoftDevice, TransformsSetBetweenDrawsMoveTheNextDraw) {
    device.setAlphaBlend(false);
    const Matrix projection = matrixOrthoLH(width, height, 0, 1);
    struct Case {
        std::string name;
        TransformKind kind;
        Matrix matrix;
    };
    const Case cases[] = {
        {"world", TransformKind::World, matrixMultiply(matrixTranslation(20, 0, 0), pixelWorld())},
        {"view", TransformKind::View, matrixTranslation(20, 0, 0)},
        {"projection", TransformKind::Projection,
         matrixMultiply(projection, matrixTranslation(40.0f / width, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores all three transforms before each case, so each case changes only one of them.
        device.setTransform(TransformKind::World, pixelWorld());
        device.setTransform(TransformKind::View, Matrix{});
        device.setTransform(TransformKind::Projection, projection);
        device.clear({}, 0);
        draw({0, 4, 0, 4});
        EXPECT_EQ(pixel(2, 2), (Bgra{255, 255, 255, 255}));
        device.setTransform(c.kind, c.matrix);
        // 0xff0000ff is opaque blue, read back as {255, 0, 0, 255}.
        draw({0, 4, 0, 4, 0, 1, 1, 0, 0xff0000ff});
        EXPECT_EQ(pixel(2, 2), (Bgra{255, 255, 255, 255})) << "the second quad moved away";
        EXPECT_EQ(pixel(22, 2), (Bgra{255, 0, 0, 255}));
    }
    device.simulateLoss();
    device.setLost(false);
    ASSERT_TRUE(device.reset({}));
    // Reset unbinds the stream source, so it must be bound again before drawing.
    device.setStreamSource(quad.get());
    draw({0, 1, 0, 1}); // identity transforms: the quad covers the target's upper right quarter
    EXPECT_EQ(pixel(48, 12), (Bgra{255, 255, 255, 255}));
}

// Vertices snap to 1/256 pixel exactly as std::round(x × 256) / 256 would: halves away from zero,
// the sign of zero, values next to halves, whole numbers beyond the fraction bits, infinities and NaN.
TEST(SoftGeometry, SnapsToTheSubpixelGridAsRoundDoes) {
    // Computed in double; std::round rounds halves away from zero.
    const auto reference = [](double x) { return std::round(x * 256.0) / 256.0; };
    const double inf = std::numeric_limits<double>::infinity();
    // From 2⁵² up, doubles are whole numbers, so (2⁵² + 1)/256 tests the last fraction bits, and
    // 2⁶⁰ and 1e308 test x × 256 near or at overflow to infinity.
    std::vector<double> values = {0.0,        -0.0,      0.5 / 256,    -0.5 / 256,    1.5 / 256,
                                  -1.5 / 256, 2.5 / 256, -2.5 / 256,   0.3 / 256,     -0.3 / 256,
                                  1e-300,     -1e-300,   0x1p52 / 256, -0x1p52 / 256, (0x1p52 + 1) / 256,
                                  0x1p60,     -0x1p60,   1e308,        -1e308,        inf,
                                  -inf};
    // The doubles on either side of each half must round down and up respectively.
    for (const double half : {0.5, 1.5, 1e6 + 0.5})
        for (const double x : {std::nextafter(half, 0.0), std::nextafter(half, 2e6)})
            for (const double sign : {1.0, -1.0}) values.push_back(sign * x / 256);
    // A fixed seed keeps the 10000 random values the same on every run.
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i)
        values.push_back(std::uniform_real_distribution<double>(-9000, 9000)(random));
    for (const double x : values) {
        const double got = soft::snapToSubpixel(x), want = reference(x);
        EXPECT_EQ(got, want) << x;
        // EXPECT_EQ treats −0.0 and 0.0 as equal. std::round(−0.3) is −0.0, so −0.3/256 must snap
        // to −0.0, and only signbit can tell.
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << x;
    }
    // NaN compares unequal to itself, so it is checked on its own.
    EXPECT_TRUE(std::isnan(soft::snapToSubpixel(std::numeric_limits<double>::quiet_NaN())));
}

TEST_F(SoftDevice, BadInputDrawsSafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    device.setAlphaBlend(false);
    struct Case {
        std::string name;
        Quad q;
        bool fillsTarget;
    };
    const Case cases[] = {
        {"not a number", {nan, 10, 0, 10}, false},
        {"infinite", {0, inf, 0, 10}, false},
        {"zero width", {5, 5, 0, 10}, false},
        {"zero height", {0, 10, 7, 7}, false},
        {"far outside", {1e7f, 2e7f, -3e7f, 5e7f}, false},
        {"huge", {-3e38f, 3e38f, -3e38f, 3e38f}, true},
        {"texture coordinates not finite", {0, 64, 0, 48, nan, inf, -inf, 1e30f}, true},
    };
    auto tex = patternTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Texture* t : {static_cast<Texture*>(nullptr), tex.get()}) {
            device.setTexture(t);
            device.clear({}, 0);
            draw(c.q);
            int touched = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) touched += pixel(x, y) != Bgra{0, 0, 0, 0};
            EXPECT_EQ(touched, c.fillsTarget ? width * height : 0);
        }
    }

    // Strips that leave the buffer draw nothing.
    device.clear({}, 0);
    for (const auto& [start, primitives] :
         std::vector<std::pair<int, int>>{{-1, 2}, {0, 3}, {1, 2}, {0, -1}, {0, 0x7fffffff}})
        device.drawTriangleStrip(start, primitives);
    for (std::uint8_t b : device.backBuffer()) ASSERT_EQ(b, 0);

    // A texture that is gone, or belongs to another device, counts as none: the vertex colour is drawn.
    for (int gone = 0; gone < 2; ++gone) {
        SoftwareDevice other([] { return Rect{0, 0, 8, 8}; });
        ASSERT_TRUE(other.create({}));
        std::unique_ptr<Texture> foreign = other.createTexture(2, 2), doomed = patternTexture();
        device.setTexture(gone ? doomed.get() : foreign.get());
        // Destroyed after being set, so the device is left holding a texture that no longer
        // exists.
        doomed.reset();
        device.clear({}, 0);
        draw({0, 64, 0, 48, 0, 1, 1, 0, argb(255, 1, 2, 3)});
        // argb(255, 1, 2, 3) reads back as {3, 2, 1, 255}.
        EXPECT_EQ(pixel(10, 10), (Bgra{3, 2, 1, 255}));
    }
    auto buffer = device.createVertexBuffer(96, VertexFormat::ColourTex);
    device.setStreamSource(buffer.get());
    // The bound stream source is destroyed, so the draw below must leave the target at zero.
    buffer.reset();
    device.clear({}, 0);
    device.drawTriangleStrip(0, 2);
    EXPECT_EQ(pixel(10, 10), (Bgra{0, 0, 0, 0}));

    // A zero size, a 2²⁰ × 2²⁰ texture and a 2⁴⁰-byte buffer are all refused with nullptr.
    EXPECT_EQ(device.createTexture(0, 5), nullptr);
    EXPECT_EQ(device.createTexture(1 << 20, 1 << 20), nullptr);
    EXPECT_EQ(device.createVertexBuffer(0, VertexFormat::Tex), nullptr);
    EXPECT_EQ(device.createVertexBuffer(std::size_t{1} << 40, VertexFormat::Tex), nullptr);
}

} // namespace
} // namespace bramble::sys
