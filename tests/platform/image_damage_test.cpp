// Damaged pictures: whatever the bytes, loading ends without a texture and with one log line that
// names the image, so a broken installation can be traced from Console.txt.
#include "app/console.h"
#include "picture_fixtures.h"
#include "platform/image.h"
#include "support/read_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace bramble;
using namespace bramble::test;

namespace {

// Archive pictures come from the graphics archive and loose files through load(). Run-time
// pictures are read with loadFromFile by their file name.
enum class Where { Archive, LooseFile, RunTime };

struct Damage {
    const char* what;
    Where where;
    std::string name;                // image name (the file's name for loose and run-time pictures)
    std::vector<std::uint8_t> bytes; // the archive entry or the file
};

class ImageDamageTest : public DrawingTest {
protected:
    // The log path is set before any load, so each decode failure writes its line into the test's
    // own Console.txt.
    ImageDamageTest() {
        console.setLogPath(temp.file("Console.txt"));
        singletons().console = &console;
    }

    // An archive case writes a one-byte data file next to the entry as the graphics archive, and
    // other cases write the picture under its name. Data starts only after the files exist.
    void load(Image& image, const Damage& d) {
        if (d.where == Where::Archive) {
            write("Content/Data.gdx", {0});
            write("Content/Graphics.gdx", d.bytes);
        } else {
            write(d.name, d.bytes);
        }
        startData();
        image.name = d.name;
        if (d.where == Where::RunTime) {
            image.loadFromFile(d.name);
            return;
        }
        // Non-run-time images are marked loaded, and told whether they are archived, before load()
        // reads them.
        image.loaded = true;
        image.inArchive = d.where == Where::Archive;
        image.load();
    }

    Console console;
};

std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size()))};
}

// A PNG whose header claims a size its pixel data does not have (checksum made right).
std::vector<std::uint8_t> pngClaiming(std::vector<std::uint8_t> png, std::uint32_t width,
                                      std::uint32_t height) {
    // This writes v big-endian at byte offset at, replacing the PNG's four bytes there.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // In PNG the IHDR width and height sit at bytes 16 and 20. The chunk CRC at byte 29 covers the
    // 17 bytes of type and data from byte 12, so only the claimed size is wrong.
    put(16, width);
    put(20, height);
    put(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// A JPEG whose frame header claims another size.
std::vector<std::uint8_t> jpegClaiming(std::vector<std::uint8_t> jpeg, std::uint16_t width,
                                       std::uint16_t height) {
    // This finds the first baseline frame marker FF C0 after the start marker. The next two bytes
    // are its length and one is its precision, so height and width follow big-endian at +5 and +7.
    // The bound keeps i + 8 inside the data, and a JPEG without the marker is returned unchanged.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return jpeg;
}

// The entry is tag 1, then the length-prefixed PNG, wrapped by frameTable with one frame.
std::vector<std::uint8_t> pngEntry(const std::vector<std::uint8_t>& png) {
    Bytes b;
    b.i32(1);
    lengthPrefixed(b, png);
    return frameTable(b, 1, {{0, 0, 7, 0, 7}}).data;
}

// Tag 0 is followed by two length-prefixed JPEGs, colour first and then alpha.
std::vector<std::uint8_t> jpegPairEntry(const std::vector<std::uint8_t>& colour,
                                        const std::vector<std::uint8_t>& alpha) {
    Bytes b;
    b.i32(0);
    lengthPrefixed(b, colour);
    lengthPrefixed(b, alpha);
    return frameTable(b, 1, {{0, 0, 7, 0, 7}}).data;
}

TEST_F(ImageDamageTest, DamagedPicturesLeaveNoTextureAndLogTheirName) {
    const auto png = solidPng(16, 16, {10, 20, 30, 255});
    const auto jpeg = solidJpeg(16, 16, {10, 20, 30});
    auto scrambledPng = png;
    // Bytes from 45 on are XORed, leaving the signature, the header chunk and the last 16 bytes
    // intact.
    for (std::size_t i = 45; i + 16 < scrambledPng.size(); ++i) scrambledPng[i] ^= 0x5A;
    auto scrambledJpeg = jpeg;
    for (std::size_t i = 20; i < 200 && i < scrambledJpeg.size(); ++i) scrambledJpeg[i] = 0xFF;
    const std::string hero = "Sprites\\Hero.png";
    // The log line is cut, the name with it; loading still ends cleanly.
    const std::string longName = "Sprites\\" + std::string(200, 'x') + ".png";

    // The cases cover cut data, scrambled data, sizes the data cannot hold, zero sizes, a block
    // length of 1 << 30 with nothing after it, an unknown tag 7 and an empty archive, across all
    // three sources.
    const std::vector<Damage> cases{
        {"archived png cut short", Where::Archive, hero, pngEntry(cut(png, png.size() / 2))},
        {"archived png scrambled", Where::Archive, hero, pngEntry(scrambledPng)},
        {"archived png too wide", Where::Archive, hero, pngEntry(pngClaiming(png, 100000, 16))},
        {"archived png larger than its data", Where::Archive, hero, pngEntry(pngClaiming(png, 64, 64))},
        {"archived png with a zero height", Where::Archive, hero, pngEntry(pngClaiming(png, 16, 0))},
        {"archived png signature only", Where::Archive, hero, pngEntry(cut(png, 8))},
        {"archived png block past the end", Where::Archive, hero, Bytes().i32(1).i32(1 << 30).i32(0).data},
        {"archived colour jpeg cut short", Where::Archive, hero, jpegPairEntry(cut(jpeg, 30), jpeg)},
        {"archived alpha jpeg scrambled", Where::Archive, hero, jpegPairEntry(jpeg, scrambledJpeg)},
        {"archived jpeg of zero width", Where::Archive, hero, jpegPairEntry(jpegClaiming(jpeg, 0, 16), jpeg)},
        {"archived jpeg of absurd size", Where::Archive, hero,
         jpegPairEntry(jpegClaiming(jpeg, 65000, 65000), jpeg)},
        {"archived unknown format", Where::Archive, hero, Bytes().i32(7).data},
        {"empty archive", Where::Archive, hero, {}},
        {"long name", Where::Archive, longName, pngEntry(cut(png, 50))},
        {"loose png cut short", Where::LooseFile, "Pics/Cut.png", cut(png, 60)},
        {"loose png scrambled", Where::LooseFile, "Pics/Scrambled.png", scrambledPng},
        {"run-time png cut short", Where::RunTime, "Pics/Run.png", cut(png, 60)},
        {"run-time jpeg cut short", Where::RunTime, "Pics/Run.jpg", cut(jpeg, 100)},
        {"run-time jpeg scrambled", Where::RunTime, "Pics/Run.jpg", scrambledJpeg},
        {"run-time jpeg of absurd size", Where::RunTime, "Pics/Big.jpg", jpegClaiming(jpeg, 65000, 65000)},
        {"run-time bmp cut short", Where::RunTime, "Pics/Run.bmp", {'B', 'M', 1, 2, 3}},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // The log is deleted before each case, so exactly one line is expected per failure.
        std::filesystem::remove(console.logPath());
        Image image;
        load(image, d);
        EXPECT_FALSE(image.texture);
        clearTrace();
        // A failed image has no texture, so drawing a frame must issue no draws.
        image.drawFrame(0, 0, 0, 8, 8, Colour{});
        EXPECT_TRUE(draws().empty());

        // The line is cut at kLogLineLimit before the CRLF, so with the 200-character name only
        // part of the name appears.
        const std::string expected = ("Can't decode image " + d.name).substr(0, kLogLineLimit) + "\r\n";
        EXPECT_EQ(readFileText(console.logPath()), expected);
    }
}

// Well-formed pictures from the archive and at run time each get a texture and leave the log
// empty.
TEST_F(ImageDamageTest, SoundPicturesLogNothing) {
    const std::vector<Damage> cases{
        {"archived png", Where::Archive, "Sprites\\Hero.png", pngEntry(solidPng(8, 8, {1, 2, 3, 255}))},
        {"run-time jpeg", Where::RunTime, "Pics/Run.jpg", solidJpeg(8, 8, {1, 2, 3})},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Image image;
        load(image, d);
        EXPECT_TRUE(image.texture);
    }
    EXPECT_EQ(readFileText(console.logPath()), "");
}

} // namespace
