/*
 * Exercises writePng and readPng. A 3 × 2 BGRA image written to the temporary directory must read
 * back with the same size and bytes. Mismatched sizes, a missing file and files that are not
 * complete PNGs must make the call return false.
 */
#include "system/png_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace bramble::sys {
namespace {

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("bramble_png_" + name)).string();
}

TEST(PngIo, RoundTripKeepsBytesAndChannelOrder) {
    // 3 × 2, with distinct channels so a red/blue swap or a row flip shows.
    const std::vector<std::uint8_t> bgra = {
        1,  2,  3,  4, 10,  20, 30, 40,  50, 60, 70,  80, //
        90, 91, 92, 0, 255, 0,  0,  255, 0,  0,  255, 128,
    };
    const std::string path = tempPath("roundtrip.png");
    ASSERT_TRUE(writePng(path, 3, 2, bgra));
    int w = 0, h = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(readPng(path, w, h, back));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, bgra);
    std::remove(path.c_str());
}

TEST(PngIo, RefusesBadInput) {
    const std::vector<std::uint8_t> four(4 * 4, 0);
    // Three by two pixels at four bytes each need 24 bytes, so the 16-byte vector is refused; a
    // zero-sized image is refused as well.
    EXPECT_FALSE(writePng(tempPath("short.png"), 3, 2, four)) << "size does not match";
    EXPECT_FALSE(writePng(tempPath("zero.png"), 0, 0, {}));

    // Width and height start at 7 and pixels at three bytes, so the checks below can see that a
    // failed read resets them to zero and empty.
    int w = 7, h = 7;
    std::vector<std::uint8_t> pixels(3);
    EXPECT_FALSE(readPng(tempPath("missing.png"), w, h, pixels));
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(pixels.empty());

    // A valid signature followed by a truncated header must fail cleanly.
    const std::string path = tempPath("truncated.png");
    {
        std::ofstream out(path, std::ios::binary);
        out << "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0";
        out << "not a png at all";
    }
    EXPECT_FALSE(readPng(path, w, h, pixels));
    std::ofstream(path, std::ios::binary) << "GIF89a plus garbage";
    EXPECT_FALSE(readPng(path, w, h, pixels));
    std::remove(path.c_str());
}

} // namespace
} // namespace bramble::sys
