/*
 * Tests the picture pipeline from bytes to drawn vertices. The decode helpers turn PNG and JPEG
 * data into premultiplied BGRA texels stored bottom row first. The Image loader reads archive
 * entries, loose files and side files into a texture and a frame table. The drawing calls turn a
 * frame slot into traced quads or pie triangles. The load fixtures write their files and call
 * startData() before any Image loads. The draw fixture loads a sheet and then overwrites its frame
 * table, so each expected UV is known exactly.
 */
#include "app/console.h"
#include "picture_fixtures.h"
#include "platform/image.h"
#include "platform/image_decode.h"
#include "support/golden.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace bramble;
using namespace bramble::test;
using picture::Decoded;

namespace {

// Rows come out reversed, with each colour scaled by its alpha and reordered to BGRA. The top
// row's red 255 at alpha 128 becomes 255·128/255 = 128 and is stored as {0, 0, 128, 128} in the
// last row. The transparent bottom row becomes all zeros despite its 99s.
TEST(PictureTexels, PremultipliedTruncatedAndBottomRowFirst) {
    // One column of three rows, top first: half-transparent red, opaque, fully transparent.
    const Decoded rgba{1, 3, 4, {255, 0, 0, 128, 10, 20, 30, 255, 99, 99, 99, 0}};
    const std::vector<std::uint8_t> expected{0, 0, 0, 0, 30, 20, 10, 255, 0, 0, 128, 128};
    EXPECT_EQ(picture::premultiply(rgba).bgra, expected);
}

// Alpha comes from the first component of each alpha pixel, here 128, 0 and 255. Pixel 0's 200,
// 100, 50 scaled by 128/255 gives 100, 50, 25, written BGRA as 25, 50, 100, 128.
TEST(PictureTexels, ColourPictureTakesAlphaFromTheFirstComponentOfItsPair) {
    const Decoded colour{3, 1, 3, {200, 100, 50, 10, 20, 30, 7, 8, 9}};
    const Decoded alpha{3, 1, 3, {128, 1, 2, 0, 200, 200, 255, 0, 0}};
    const std::vector<std::uint8_t> expected{25, 50, 100, 128, 0, 0, 0, 0, 9, 8, 7, 255};
    EXPECT_EQ(picture::combineColourAndAlpha(colour, alpha).bgra, expected);

    // A one-pixel alpha picture covers only pixel 0, so pixels 1 and 2 come out cleared rather
    // than opaque.
    const Decoded narrowAlpha{1, 1, 3, {255, 255, 255}};
    const std::vector<std::uint8_t> clearBeyond{50, 100, 200, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(picture::combineColourAndAlpha(colour, narrowAlpha).bgra, clearBeyond)
        << "no alpha pixel, no colour: the smaller alpha picture is never read past its end";
}

TEST(PictureDecoding, EveryPngColourTypeArrivesAsRgba) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> png;
        std::vector<std::uint8_t> rgba;
    };
    // Every colour type and depth expands to four channels. The 1-bit grey byte 0x40 starts with
    // bits 0 then 1, giving black then white. 16-bit samples keep only their high byte. The
    // palette entry with no transparency value is opaque.
    const std::vector<Case> cases{
        {"grey", encodePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 200}), {10, 10, 10, 255, 200, 200, 200, 255}},
        {"grey 1 bit", encodePng(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey and alpha", encodePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 60}), {90, 90, 90, 60}},
        {"rgb", encodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}), {1, 2, 3, 255}},
        {"rgb 16 bit",
         encodePng(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}),
         {0x12, 0x56, 0x9a, 255}},
        {"palette with transparency",
         encodePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {77}),
         {10, 20, 30, 77, 40, 50, 60, 255}},
        {"rgba", encodeRgbaPng(1, 1, {5, 6, 7, 8}), {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        auto decoded = picture::decodePng(c.png);
        ASSERT_TRUE(decoded) << c.what;
        EXPECT_EQ(decoded->channels, 4) << c.what;
        EXPECT_EQ(decoded->pixels, c.rgba) << c.what;
    }
}

// A PNG whose header claims another size (its checksum made right, so only the size is wrong).
std::vector<std::uint8_t> pngClaimingSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                          std::uint32_t height) {
    // Writes v big-endian at offset at, the order PNG uses for its header integers.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // The IHDR width sits at offset 16, after the 8-byte signature, 4-byte length and 4-byte type;
    // the height follows at 20.
    put(16, width);
    put(20, height);
    // The IHDR CRC covers the 4-byte type plus the 13 data bytes, 17 bytes from offset 12, and is
    // stored at 12 + 17 = 29. So the header is well formed and only the claimed size is wrong.
    put(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

TEST(PictureDecoding, DamagedOrAbsurdPicturesGiveNothing) {
    const auto png = solidPng(16, 16, {1, 2, 3, 4});
    const auto jpeg = solidJpeg(16, 16, {1, 2, 3});
    auto corruptPng = png;
    // Scrambles the body but leaves the first 45 bytes and the last 16 untouched, so the signature
    // and header still look valid.
    for (std::size_t i = 45; i < corruptPng.size() - 16; ++i) corruptPng[i] ^= 0x5A;
    auto corruptJpeg = jpeg;
    for (std::size_t i = 20; i < 200; ++i) corruptJpeg[i] = 0xFF;

    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> pngs{
        {"cut short", {png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)}},
        {"scrambled", corruptPng},
        {"too wide", pngClaimingSize(png, 100000, 16)},
        {"empty", {}},
    };
    // Each damaged input must give an empty result, not a partial picture.
    for (const auto& [what, bytes] : pngs) EXPECT_FALSE(picture::decodePng(bytes)) << what;
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> jpegs{
        {"header only", {jpeg.begin(), jpeg.begin() + 40}},
        {"scrambled", corruptJpeg},
        {"not a jpeg", png},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : jpegs) EXPECT_FALSE(picture::decodeJpeg(bytes)) << what;
}

// --- Images read from the archives and loose files ----------------------------------------------

class ImageLoadTest : public DrawingTest {
protected:
    // Packed layout with the graphics (source 0) or localization (source 1) archive holding `entry`.
    Data& packedWith(const Bytes& entry, int source = 0) {
        // Data.gdx holds a single zero byte. The second archive holds the entry at offset 0, where
        // archived() points the image.
        write("Content/Data.gdx", {0});
        write(source == 0 ? "Content/Graphics.gdx" : "Content/Localization.gdx", entry);
        return startData();
    }
    void archived(Image& image, int source = 0) {
        // Marks the image as already named, loaded and archived at offset 0, so load() decodes the
        // entry from the chosen source.
        image.name = "Sprites\\Hero.png";
        image.source = source;
        image.loaded = true;
        image.inArchive = true;
        image.archiveOffset = 0;
        image.load();
    }
    // Reads one texel as a little-endian 32-bit value, so the bytes B, G, R, A read as 0xAARRGGBB.
    // memoryRow counts rows as stored, not as shown. The lock is released before returning.
    static std::uint32_t texel(Image& image, int x, int memoryRow) {
        const sys::LockedRect locked = image.texture->lock();
        const std::uint8_t* p = locked.bits + memoryRow * locked.pitch + x * 4;
        const std::uint32_t value = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        image.texture->unlock();
        return value;
    }
};

// 64 × 32: a top row of half-transparent red, the rest opaque green.
std::vector<std::uint8_t> twoToneSheet() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (std::uint8_t c : y == 0 ? std::array<std::uint8_t, 4>{255, 0, 0, 128}
                                         : std::array<std::uint8_t, 4>{0, 255, 0, 255})
                rgba.push_back(c);
    return encodeRgbaPng(64, 32, rgba);
}

// The entry holds format code 1, the length-prefixed PNG, then a frame table of 3 slots whose
// records each start with their slot index.
TEST_F(ImageLoadTest, ArchivedPngGetsPremultipliedTexelsAndItsFrameTable) {
    for (int source : {0, 1}) {
        SCOPED_TRACE(source);
        Bytes entry;
        entry.i32(1);
        lengthPrefixed(entry, twoToneSheet());
        // The records for slots 7 and -1 fall outside the 3 slots, and slot 2 gets no record.
        frameTable(entry, 3, {{0, 0, 31, 0, 15}, {1, 32, 63, 16, 31}, {7, 0, 1, 0, 1}, {-1, 0, 1, 0, 1}});
        packedWith(entry, source);
        Image image;
        archived(image, source);

        EXPECT_TRUE(image.textureLoaded);
        EXPECT_EQ(image.format, 1);
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 32);
        ASSERT_EQ(image.frames.size(), 3u) << "indexes outside the table are ignored";
        ASSERT_TRUE(image.frames[0]);
        // Frame 0 spans texel columns 0 to 31, sampled at texel centres: u0 = 0.5/64 and u1 =
        // 31.5/64. v counts from the bottom, so row 0 gives 1 - 0.5/32.
        EXPECT_FLOAT_EQ(image.frames[0]->u0, 0.5f / 64);
        EXPECT_FLOAT_EQ(image.frames[0]->u1, 31.5f / 64);
        EXPECT_FLOAT_EQ(image.frames[0]->vTop, 1 - 0.5f / 32);
        EXPECT_FLOAT_EQ(image.frames[0]->vBottom, 1 - 15.5f / 32);
        // The width is right minus left, 31 - 0, not the 32 texels covered.
        EXPECT_FLOAT_EQ(image.frameWidth(0), 31);
        EXPECT_FLOAT_EQ(image.frameHeight(0), 15);
        EXPECT_FALSE(image.frames[2]);
        EXPECT_EQ(image.frameWidth(2), 0);
        EXPECT_EQ(image.frameWidth(99), 0);

        ASSERT_TRUE(image.texture);
        // 0x80800000 means alpha 0x80 and red premultiplied from 255 to 128, found in memory row
        // 31.
        EXPECT_EQ(texel(image, 0, 31), 0x80800000u) << "the top row is stored last, premultiplied";
        EXPECT_EQ(texel(image, 5, 0), 0xff00ff00u);
    }
}

TEST_F(ImageLoadTest, JpegPairCombinesColourWithAlpha) {
    Bytes entry;
    // Format 0 pairs a colour JPEG with a grey JPEG whose value serves as alpha.
    entry.i32(0);
    lengthPrefixed(entry, solidJpeg(16, 8, {200, 100, 50}));
    lengthPrefixed(entry, solidJpeg(16, 8, {128, 128, 128}));
    frameTable(entry, 1, {{0, 0, 15, 0, 7}});
    packedWith(entry);
    Image image;
    archived(image);
    ASSERT_TRUE(image.texture);
    EXPECT_EQ(image.width, 16);
    ASSERT_EQ(image.frames.size(), 1u);
    const std::uint32_t t = texel(image, 3, 3);
    // The expected BGRA scales each colour by 128/255; the tolerance of 2 absorbs JPEG rounding.
    const int expected[4] = {50 * 128 / 255, 100 * 128 / 255, 200 * 128 / 255, 128};
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(static_cast<int>(t >> (8 * channel) & 0xff), expected[channel], 2) << channel;
}

TEST_F(ImageLoadTest, DamagedEntriesLeaveTheImageWithoutTexture) {
    const auto png = solidPng(8, 8, {1, 2, 3, 255});
    const auto jpeg = solidJpeg(8, 8, {1, 2, 3});
    struct Case {
        const char* what;
        Bytes entry;
        bool texture;
        std::size_t frames;
    };
    const auto pngEntry = [](const std::vector<std::uint8_t>& bytes, std::int32_t frameCount,
                             std::int32_t defined) {
        Bytes b;
        b.i32(1);
        lengthPrefixed(b, bytes);
        // After the PNG come the frame-table count, the defined-record count and one record for
        // slot 0 spanning 0..3 both ways.
        b.i32(frameCount).i32(defined).i32(0).i32(0).i32(3).i32(0).i32(3);
        return b;
    };
    auto pairEntry = [&](const std::vector<std::uint8_t>& colour) {
        Bytes b;
        b.i32(0);
        lengthPrefixed(b, colour);
        lengthPrefixed(b, jpeg);
        return frameTable(b, 1, {{0, 0, 3, 0, 3}});
    };
    const std::vector<Case> cases{
        {"png cut short", pngEntry({png.begin(), png.begin() + 50}, 1, 1), false, 0},
        {"block longer than the archive", Bytes().i32(1).i32(1 << 30).i32(0), false, 0},
        {"negative block length", Bytes().i32(1).i32(-8), false, 0},
        {"huge frame counts", pngEntry(png, 0x7fffffff, 0x7fffffff), true, kMaxFrames},
        {"negative frame counts", pngEntry(png, -5, -5), true, 0},
        {"damaged colour jpeg", pairEntry({jpeg.begin(), jpeg.begin() + 30}), false, 0},
        {"unknown format", Bytes().i32(7), false, 0},
        {"empty archive", Bytes(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        packedWith(c.entry);
        Image image;
        archived(image);
        // textureLoaded is set even when decoding fails, so a failed entry is not decoded again.
        EXPECT_TRUE(image.textureLoaded) << "not decoded again at every load";
        EXPECT_EQ(image.texture != nullptr, c.texture);
        EXPECT_EQ(image.frames.size(), c.frames);
        clearTrace();
        image.drawFrame(0, 0, 0, 8, 8, Colour{});
        // A draw reaches the device only when there is both a texture and at least one frame.
        EXPECT_EQ(draws().size(), c.texture && c.frames > 0 ? 1u : 0u);
    }
}

TEST_F(ImageLoadTest, LooseFileTakesItsFramesFromTheSideFile) {
    // The side file is named .gdx when a separate localization folder exists, and .dat otherwise.
    for (bool separateLocalization : {false, true}) {
        SCOPED_TRACE(separateLocalization);
        if (separateLocalization) {
            write("Content/Data.gdx", {0});
            write("Localization/Localization.gdx", {0});
        }
        write("Pics/Hero.png", solidPng(16, 8, {255, 255, 255, 255}));
        Bytes side;
        // Three bytes come before the frame table in the side file.
        side.u8(9).u8(9).u8(9);
        frameTable(side, 2, {{1, 0, 7, 0, 7}});
        write(separateLocalization ? "Pics/Hero.gdx" : "Pics/Hero.dat", side);
        ASSERT_EQ(startData().separateLocalization(), separateLocalization);
        Image image;
        // The name differs from the written file in letter case and in separator, so the lookup
        // must match despite both.
        image.name = "Pics\\hero.PNG";
        image.loaded = true;
        image.load();
        ASSERT_TRUE(image.texture);
        ASSERT_EQ(image.frames.size(), 2u);
        EXPECT_FALSE(image.frames[0]);
        EXPECT_FLOAT_EQ(image.frameWidth(1), 7);
    }
}

TEST_F(ImageLoadTest, WithoutABackendFramesAreReadAndNoDeviceIsTouched) {
    Bytes entry;
    entry.i32(1);
    lengthPrefixed(entry, solidPng(8, 8, {1, 2, 3, 255}));
    frameTable(entry, 1, {{0, 0, 3, 0, 3}});
    packedWith(entry);
    // install(nullptr) removes the backend and returns the previous one, which is restored at the
    // end. Loading still reads the frame table, and drawing must do nothing.
    auto saved = sys::install(nullptr);
    Image image;
    archived(image);
    EXPECT_FALSE(image.texture);
    EXPECT_EQ(image.frames.size(), 1u);
    image.drawFrame(0, 0, 0, 8, 8, Colour{});
    sys::install(std::move(saved));
}

TEST_F(ImageLoadTest, SomethingElseWhereAPngBelongsIsFatal) {
    // A GIF signature stands where a PNG is expected.
    write("Pics/Bad.png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});
    startData();
    Console console;
    // The handler prints the fatal message to stderr so EXPECT_EXIT can match it. The process must
    // then exit with code 0.
    console.setFatalHandler(
        [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    singletons().console = &console;
    Image image;
    image.name = "Pics/Bad.png";
    image.loaded = true;
    EXPECT_EXIT(image.load(), ::testing::ExitedWithCode(0), "This is not a PNG file: Pics/Bad.png!");
}

// A bottom-up 32-bit BMP of one colour.
std::vector<std::uint8_t> solidBmp(int width, int height, std::uint32_t bgra) {
    Bytes b;
    // A 14-byte file header and a 40-byte info header put the pixels at offset 54. A positive
    // height means bottom-up rows, and 32 bits per pixel needs no row padding.
    b.text("BM").i32(54 + width * height * 4).i32(0).i32(54);
    b.i32(40)
        .i32(width)
        .i32(height)
        .u16(1)
        .u16(32)
        .i32(0)
        .i32(width * height * 4)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0);
    // 0xffff0000 written little-endian gives B 0, G 0, R 255, A 255, which is opaque red.
    for (int i = 0; i < width * height; ++i) b.i32(static_cast<std::int32_t>(bgra));
    return b.data;
}

// Each 100 × 50 picture goes into a 128 × 64 texture, with its frame covering only the picture.
// The .gdx file holding a JPEG is decoded. The same PNG bytes named .txt give no texture.
TEST_F(ImageLoadTest, RunTimePicturesArePaddedToPowersOfTwo) {
    write("Pics/a.png", solidPng(100, 50, {255, 0, 0, 255}));
    write("Pics/a.jpg", solidJpeg(100, 50, {255, 0, 0}));
    write("Pics/a.gdx", solidJpeg(100, 50, {255, 0, 0}));
    write("Pics/a.bmp", solidBmp(100, 50, 0xffff0000));
    write("Pics/a.txt", solidPng(100, 50, {255, 0, 0, 255}));
    Data& data = startData();
    for (const char* path : {"Pics/a.png", "Pics/a.jpg", "Pics/a.gdx", "Pics/a.bmp", "Pics/a.txt"}) {
        SCOPED_TRACE(path);
        const bool picture = std::string(path) != "Pics/a.txt";
        Image image;
        image.loadFromFile(path);
        // A second load must not list the image a second time in data.runtimeImages.
        image.loadFromFile(path);
        EXPECT_EQ(image.name, path);
        EXPECT_TRUE(image.loaded && image.textureLoaded);
        EXPECT_EQ(data.runtimeImages, std::vector<Image*>{&image}) << "listed once";
        ASSERT_EQ(image.texture != nullptr, picture);
        if (!picture) {
            EXPECT_TRUE(image.frames.empty());
            continue;
        }
        EXPECT_EQ(image.texture->width(), 128);
        EXPECT_EQ(image.texture->height(), 64);
        ASSERT_EQ(image.frames.size(), 1u);
        // u1 = 100/128 and vTop = 50/64 keep the padding out of the frame, with no half-texel
        // inset here.
        EXPECT_FLOAT_EQ(image.frames[0]->u1, 100.0f / 128);
        EXPECT_FLOAT_EQ(image.frames[0]->vTop, 50.0f / 64);
        EXPECT_FLOAT_EQ(image.frameWidth(0), 100);
        EXPECT_FLOAT_EQ(image.frameHeight(0), 50);
        EXPECT_NEAR(static_cast<int>(texel(image, 99, 0) >> 16 & 0xff), 255, 2) << "picture from row 0";
        EXPECT_EQ(texel(image, 99, 0) >> 24, 255u);
        // Column 100 and row 50 lie in the padding and must read as zero.
        EXPECT_EQ(texel(image, 100, 0), 0u) << "padding is clear";
        EXPECT_EQ(texel(image, 0, 50), 0u);
    }
    // Each image was destroyed at the end of its iteration and must have removed itself from the
    // list.
    EXPECT_TRUE(data.runtimeImages.empty()) << "a destroyed run-time image leaves the list";
}

// --- Drawing ------------------------------------------------------------------------------------

class ImageDrawTest : public DrawingTest {
protected:
    // The sheet's loaded frame table is replaced. Slot 0 gets u 0.25..0.75 and v from 0.75 at the
    // top to 0.25 at the bottom, slots 1 and 2 stay empty, and the load's trace is cleared.
    ImageDrawTest() {
        write("sheet.png", solidPng(32, 32, {255, 255, 255, 255}));
        startData();
        image.loadFromFile("sheet.png");
        image.frames.resize(3);
        image.frames[0] = UV{0.25f, 0.75f, 0.75f, 0.25f};
        clearTrace();
    }

    Image image;
};

// A quad in logical units: (x0, y0) shows (u0, vAtY0), (x1, y1) shows (u1, vAtY1).
struct Quad {
    float x0, x1, y0, y1, u0, u1, vAtY0, vAtY1;
};

// Expects two triangles over four vertices ordered (x0, y1), (x1, y1), (x0, y0), (x1, y0). Logical
// coordinates have their origin at the screen centre, so kSide/2 is added to reach device pixels.
void expectQuad(const TracedDraw& draw, const Quad& q, std::uint32_t colour = 0xffffffff) {
    ASSERT_EQ(draw.primitives, 2);
    ASSERT_EQ(draw.vertices.size(), 4u);
    const float c = DrawingTest::kSide / 2.0f;
    const TracedVertex expected[4] = {{q.x0 + c, q.y1 + c, colour, q.u0, q.vAtY1},
                                      {q.x1 + c, q.y1 + c, colour, q.u1, q.vAtY1},
                                      {q.x0 + c, q.y0 + c, colour, q.u0, q.vAtY0},
                                      {q.x1 + c, q.y0 + c, colour, q.u1, q.vAtY0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(draw.vertices[i].x, expected[i].x, 0.006);
        EXPECT_NEAR(draw.vertices[i].y, expected[i].y, 0.006);
        EXPECT_NEAR(draw.vertices[i].u, expected[i].u, 0.0001);
        EXPECT_NEAR(draw.vertices[i].v, expected[i].v, 0.0001);
        EXPECT_EQ(draw.vertices[i].colour, expected[i].colour);
    }
}

TEST_F(ImageDrawTest, EachOperationDrawsItsQuad) {
    const Colour white;
    struct Case {
        const char* what;
        std::function<void()> draw;
        Quad quad;
    };
    // drawFrame centres the frame on (x, y): at (4, 6) with 20 × 10 it spans x -6..14 and y 1..11.
    // Mirroring swaps the ends of the mirrored axis while the UVs keep their order. drawFrameHalf
    // takes half sizes, so 10, 5 gives the same quad as centred 20 × 10.
    const std::vector<Case> cases{
        {"frame", [&] { image.drawFrame(0, 4, 6, 20, 10, white); }, {-6, 14, 1, 11, .25f, .75f, .75f, .25f}},
        {"mirrored x",
         [&] { image.drawFrame(0, 0, 0, 20, 10, white, kFlipX); },
         {10, -10, -5, 5, .25f, .75f, .75f, .25f}},
        {"mirrored y",
         [&] { image.drawFrame(0, 0, 0, 20, 10, white, kFlipY); },
         {-10, 10, 5, -5, .25f, .75f, .75f, .25f}},
        {"mirrored both",
         [&] { image.drawFrame(0, 0, 0, 20, 10, white, kFlipBoth); },
         {10, -10, 5, -5, .25f, .75f, .75f, .25f}},
        {"at", [&] { image.drawFrameAt(0, 4, 6, 20, 10, white); }, {4, 24, 6, 16, .25f, .75f, .75f, .25f}},
        {"centred",
         [&] { image.drawFrameCentred(0, 20, 10, white); },
         {-10, 10, -5, 5, .25f, .75f, .75f, .25f}},
        {"half", [&] { image.drawFrameHalf(0, 10, 5, white); }, {-10, 10, -5, 5, .25f, .75f, .75f, .25f}},
        {"partial left",
         [&] { image.drawFramePartial(0, 0, 0, 0, 20, 10, 0.25f, white); },
         {0, 5, 0, 10, .25f, .375f, .75f, .25f}},
        {"partial right",
         [&] { image.drawFramePartial(1, 0, 0, 0, 20, 10, 0.25f, white); },
         {5, 20, 0, 10, .375f, .75f, .75f, .25f}},
        {"partial up from the bottom edge",
         [&] { image.drawFramePartial(2, 0, 0, 10, 20, 10, 0.25f, white); },
         {0, 20, 10, 7.5f, .25f, .75f, .25f, .375f}},
        {"partial down from the top edge",
         [&] { image.drawFramePartial(3, 0, 0, 0, 20, 10, 0.25f, white); },
         {0, 20, 0, 2.5f, .25f, .75f, .75f, .625f}},
        {"clipped inside",
         [&] { image.drawFrameClipped(0, 0, 0, 20, 10, -30, 30, -30, 30, white); },
         {-10, 10, -5, 5, .25f, .75f, .75f, .25f}},
        {"clipped left and right",
         [&] { image.drawFrameClippedAt(0, -10, -5, 20, 10, -5, 5, -30, 30, white); },
         {-5, 5, -5, 5, .375f, .625f, .75f, .25f}},
        {"clipped top and bottom",
         [&] { image.drawFrameClippedAt(0, -10, -5, 20, 10, -30, 30, 0, 2.5f, white); },
         {-10, 10, 0, 2.5f, .25f, .75f, .5f, .375f}},
    };
    // Partial and clipped cases scale the UVs by the share kept. Keeping 0.25 of a 20-wide frame
    // leaves 5 units and u = 0.25 + 0.25 × 0.5 = 0.375. Clipping y -5..5 to 0..2.5 keeps 50%..75%
    // of the height, so v runs from 0.5 to 0.375.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTrace();
        c.draw();
        const auto d = draws();
        ASSERT_EQ(d.size(), 1u);
        expectQuad(d[0], c.quad);
    }
}

// Vertex colour is ARGB, with red, green and blue multiplied by alpha. Half of 255 comes out as
// 0x7f, so {1, 0, 0.5, 1} gives 0xffff007f.
TEST_F(ImageDrawTest, ColourIsPremultipliedIntoTheVertices) {
    const std::vector<std::pair<Colour, std::uint32_t>> cases{
        {{1, 1, 1, 1}, 0xffffffff},
        {{1, 1, 1, 0.5f}, 0x7f7f7f7f},
        {{1, 0, 0.5f, 1}, 0xffff007f},
        {{1, 1, 1, 0}, 0x00000000},
    };
    for (const auto& [colour, argb] : cases) {
        clearTrace();
        image.drawFrameAt(0, 0, 0, 4, 4, colour);
        const auto d = draws();
        ASSERT_EQ(d.size(), 1u);
        expectQuad(d[0], {0, 4, 0, 4, .25f, .75f, .75f, .25f}, argb);
    }
}

TEST_F(ImageDrawTest, NothingIsDrawnForMissingFramesOrOutsideTheClip) {
    const Colour white;
    image.drawFrame(1, 0, 0, 8, 8, white); // empty slot
    image.drawFrame(3, 0, 0, 8, 8, white); // beyond the table
    image.drawFrame(-1, 0, 0, 8, 8, white);
    // The first argument is the mode; mode 4 draws nothing even though frame 0 exists.
    image.drawFramePartial(4, 0, 0, 0, 8, 8, 0.5f, white);
    // Each 8-unit sprite lies wholly beyond the -5..5 clip rectangle; this one spans x 10..18, to
    // its right.
    image.drawFrameClippedAt(0, 10, 0, 8, 8, -5, 5, -5, 5, white);  // right of the rectangle
    image.drawFrameClippedAt(0, -20, 0, 8, 8, -5, 5, -5, 5, white); // left
    image.drawFrameClippedAt(0, 0, 10, 8, 8, -5, 5, -5, 5, white);  // below
    image.drawFrameClippedAt(0, 0, -20, 8, 8, -5, 5, -5, 5, white); // above
    image.drawPie(3, 0, 0, 8, 8, 476, white);
    EXPECT_TRUE(draws().empty()) << backend->trace();
}

// Whole-texture UVs let each vertex's UV be checked against its position. 476 steps make a full
// turn and 238 make half of one. Larger counts stop at 476, and each step is drawn as its own
// triangle.
TEST_F(ImageDrawTest, PieTurnsFromTheTopTowardPositiveX) {
    image.frames[0] = UV{0, 1, 1, 0};
    for (const auto& [steps, expected] :
         std::vector<std::pair<int, std::size_t>>{{238, 238}, {476, 476}, {900, 476}}) {
        SCOPED_TRACE(steps);
        clearTrace();
        image.drawPie(0, 2, 4, 20, 10, steps, Colour{});
        const auto d = draws();
        ASSERT_EQ(d.size(), expected);
        // The centre is the given (2, 4) shifted by half the screen. The radii are half the sizes:
        // 10 across and 5 down.
        const float cx = 2 + 32, cy = 4 + 32;
        for (const TracedDraw& triangle : d) {
            ASSERT_EQ(triangle.primitives, 1);
            ASSERT_EQ(triangle.vertices.size(), 3u);
            EXPECT_NEAR(triangle.vertices[0].x, cx, 0.006);
            EXPECT_NEAR(triangle.vertices[0].y, cy, 0.006);
            EXPECT_NEAR(triangle.vertices[0].u, 0.5, 0.0001);
            for (const TracedVertex& v : triangle.vertices) {
                // On the ellipse, with the texture at the same relative place.
                const float dx = (v.x - cx) / 10, dy = (v.y - cy) / 5;
                if (&v != &triangle.vertices[0]) {
                    EXPECT_NEAR(dx * dx + dy * dy, 1, 0.01);
                }
                EXPECT_NEAR(v.u, 0.5 + dx / 2, 0.001);
                // v falls as y grows, since screen y runs downward.
                EXPECT_NEAR(v.v, 0.5 - dy / 2, 0.001);
                if (steps == 238) {
                    EXPECT_GE(v.x, cx - 0.01) << "two quarters: the right half";
                }
            }
        }
        // The first rim vertex is at the top. The last one ends at the bottom after half a turn,
        // and back at the top after a full turn.
        EXPECT_NEAR(d.front().vertices[1].y, cy - 5, 0.006) << "starts at the top";
        const TracedVertex& last = d.back().vertices[2];
        EXPECT_NEAR(last.x, cx, 0.01);
        EXPECT_NEAR(last.y, steps == 238 ? cy + 5 : cy - 5, 0.01);
    }
}

TEST_F(ImageDrawTest, GoldenFlippedAndFadedSprites) {
    // A 16 × 16 sprite: opaque red left half, half-transparent blue right half, a white top row.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::array<std::uint8_t, 4> p = y == 0  ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                                                  : x < 8 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                          : std::array<std::uint8_t, 4>{0, 0, 255, 128};
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    write("sprite.png", encodeRgbaPng(16, 16, rgba));
    Image sprite;
    sprite.loadFromFile("sprite.png");
    auto& device = sys::graphics();
    device.setAlphaBlend(true);
    device.clear({}, 0xff303030);
    // Draws four copies: plain, mirrored in x, mirrored in y at half strength, and tinted green.
    sprite.drawFrame(0, -16, -16, 16, 16, Colour{});
    sprite.drawFrame(0, 16, -16, 16, 16, Colour{}, kFlipX);
    sprite.drawFrame(0, -16, 16, 16, 16, Colour{1, 1, 1, 0.5f}, kFlipY);
    sprite.drawFrame(0, 16, 16, 16, 16, Colour{0, 1, 0, 1});
    EXPECT_TRUE(matchesGolden("image_flips", kSide, kSide, device.backBuffer()));
}

} // namespace
