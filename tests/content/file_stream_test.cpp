/*
 * Exercises FileStream, a little-endian binary reader and writer, together with the free file
 * helpers beside it. A read that runs past the end returns zero or empty text, sets a truncated
 * flag that stays set and leaves the position at the end. Counts and lengths taken from the file
 * are clamped to the bytes left. Each test either builds input with test::Bytes, writes it into a
 * TempFolder and opens it, or writes through a stream and reads the raw file back. One test
 * installs a Console as the global singleton to capture the log lines for refused paths.
 */
#include "app/console.h"
#include "app/engine.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "support/bytes.h"
#include "support/read_file.h"
#include "support/temp_folder.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;

// Fixture owning a temporary folder that lives for one test; every file a test makes goes inside
// it.
class FileStreamTest : public ::testing::Test {
protected:
    // A read stream over `bytes`.
    std::unique_ptr<FileStream> over(const std::vector<std::uint8_t>& bytes) {
        // Each call writes its bytes under the same name, in.bin, then opens that file for
        // reading; the check is non-fatal, so a failed open hands null back to the caller.
        auto stream = FileStream::openRead(folder.write("in.bin", bytes));
        EXPECT_NE(stream, nullptr);
        return stream;
    }

    test::TempFolder folder;
};

TEST_F(FileStreamTest, ReadsLittleEndianPrimitives) {
    // 34 12 reads back as 0x1234 and FE FF FF FF as -2, so the low byte comes first; 0x3FC00000 is
    // the IEEE-754 bit pattern of 1.5f, and 1 + 2 + 4 + 4 gives the 11 bytes.
    auto s = over(Bytes().u8(0xFE).u8(0x34).u8(0x12).u8(0xFE).u8(0xFF).u8(0xFF).u8(0xFF).i32(0x3FC00000));
    EXPECT_EQ(s->size(), 11);
    EXPECT_EQ(s->readByte(), 0xFE);
    EXPECT_EQ(s->readUInt16(), 0x1234);
    EXPECT_EQ(s->readInt32(), -2);
    EXPECT_EQ(s->readFloat(), 1.5f);
    EXPECT_FALSE(s->truncated());
    // Reading exactly up to the end is not a failure: atEnd stays false with no bytes left and
    // turns true only once a read comes up short.
    EXPECT_FALSE(s->atEnd());
    EXPECT_EQ(s->bytesLeft(), 0);
}

TEST_F(FileStreamTest, ReadPastTheEndYieldsZeroAndMarksTheStream) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::function<double(FileStream&)> read;
    };
    // Each case holds one byte fewer than its read needs, down to an empty file for the single
    // byte, so the partial bytes must not form a value.
    const std::vector<Case> cases = {
        {"byte", {}, [](FileStream& s) { return s.readByte(); }},
        {"uint16", {0xFF}, [](FileStream& s) { return s.readUInt16(); }},
        {"int32", {0xFF, 0xFF, 0xFF}, [](FileStream& s) { return s.readInt32(); }},
        {"float", {0x00, 0x00, 0xC0}, [](FileStream& s) { return s.readFloat(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = over(c.bytes);
        // Results are widened to double so one lambda type covers both integer and float reads.
        EXPECT_EQ(c.read(*s), 0.0);
        EXPECT_TRUE(s->truncated());
        EXPECT_TRUE(s->atEnd());
        // Later reads stay at zero and the mark stays.
        EXPECT_EQ(s->readInt32(), 0);
        EXPECT_TRUE(s->truncated());
    }
}

TEST_F(FileStreamTest, StringLengthUsesSevenBitGroups) {
    const std::string text(300, 'x');
    // The length prefix stores 7 bits per byte, low group first, with the top bit meaning more
    // follows: 0xAC carries 0x2C = 44 with the flag set, then 0x02 adds 2 * 128 = 256, for 300.
    auto s = over(Bytes().u8(0xAC).u8(0x02).text(text));
    EXPECT_EQ(s->readString(), text);
    EXPECT_FALSE(s->truncated());

    const std::string path = folder.file("out.bin");
    // The temporary stream closes at the end of this statement, before the file is read back;
    // writing the same 300 characters must give the same two-byte prefix, 302 bytes in all.
    FileStream(path, "wb").writeString(text);
    const auto written = test::TempFolder::read(path);
    ASSERT_EQ(written.size(), 302u);
    EXPECT_EQ(written[0], 0xAC);
    EXPECT_EQ(written[1], 0x02);
}

TEST_F(FileStreamTest, ClaimedLengthsNeverExceedTheBytesLeft) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::function<std::size_t(FileStream&)> read; // returns the length of what was read
        std::size_t expected;
    };
    // Each case claims more than the data holds, so the read returns only what is there and flags
    // truncation instead of taking the claimed size.
    const std::vector<Case> cases = {
        // 2 GB claimed, 10 bytes there.
        {"string", Bytes().u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x07).text("0123456789"),
         [](FileStream& s) { return s.readString().size(); }, 10},
        // Continuation bits on every byte: the length stops after five, leaving "abc" as text.
        {"endless length", Bytes().u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).text("abc"),
         [](FileStream& s) { return s.readString().size(); }, 3},
        {"short string", Bytes().u8(200).text("abc"),
         [](FileStream& s) { return s.readShortString().size(); }, 3},
        {"wide string", Bytes().i32(INT32_MAX).wide(u"ab").u8('c'),
         [](FileStream& s) { return s.readWideString().size(); }, 2},
        {"chars", Bytes().text("0123456789"), [](FileStream& s) { return s.readChars(INT32_MAX).size(); },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = over(c.bytes);
        EXPECT_EQ(c.read(*s), c.expected);
        EXPECT_TRUE(s->truncated());
    }
}

TEST_F(FileStreamTest, NegativeCountsReadNothing) {
    // The wide string's count of -5 reads nothing and readChars(-1) reads nothing, so only the
    // four prefix bytes are used and the four bytes of "ab" remain.
    auto s = over(Bytes().i32(-5).wide(u"ab"));
    EXPECT_EQ(s->readWideString(), u"");
    EXPECT_EQ(s->readChars(-1), "");
    EXPECT_EQ(s->bytesLeft(), 4);
}

TEST_F(FileStreamTest, ReadIntoKeepsTheBufferWhenTheLengthIsZero) {
    // Short strings use a one-byte length and wide strings a 32-bit count of UTF-16 units; a zero
    // length consumes only its prefix.
    auto s = over(Bytes().u8(0).u8(3).text("new").i32(0).i32(2).wide(u"hi"));
    std::string narrow = "old";
    s->readShortStringInto(narrow);
    // A zero length leaves the buffer as it was instead of clearing it.
    EXPECT_EQ(narrow, "old");
    s->readShortStringInto(narrow);
    EXPECT_EQ(narrow, "new");
    std::u16string wide = u"old";
    s->readWideStringInto(wide);
    EXPECT_EQ(wide, u"old");
    s->readWideStringInto(wide);
    EXPECT_EQ(wide, u"hi");
}

TEST_F(FileStreamTest, EveryWriterRoundTripsThroughItsReader) {
    const std::string path = folder.file("round.bin");
    const std::string longText(200, 'L');
    // Besides non-ASCII letters this holds a character outside the BMP, stored as a surrogate
    // pair, so the wide writer must keep whole 16-bit units.
    const std::u16string wide = u"Zażółć \U0001F600";
    {
        // The enclosing scope destroys the writer and closes the file before it is reopened for
        // reading.
        auto out = FileStream::openWrite(path);
        ASSERT_NE(out, nullptr);
        out->writeByte(0xA5);
        out->writeUInt16(0xBEEF);
        out->writeInt32(INT32_MIN);
        out->writeFloat(-0.25f);
        out->writeString("");
        // 127 still fits one length byte and 128 needs two, so these two strings straddle the edge
        // of the 7-bit length encoding.
        out->writeString(std::string(127, 'a'));
        out->writeString(std::string(128, 'b'));
        out->writeShortString(longText);
        out->writeWideString(wide);
        out->writeChars("raw");
        out->writeScrambledShortString("Secret \xE9");
    }
    auto in = FileStream::openRead(path);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->readByte(), 0xA5);
    EXPECT_EQ(in->readUInt16(), 0xBEEF);
    EXPECT_EQ(in->readInt32(), INT32_MIN);
    EXPECT_EQ(in->readFloat(), -0.25f);
    EXPECT_EQ(in->readString(), "");
    EXPECT_EQ(in->readString(), std::string(127, 'a'));
    EXPECT_EQ(in->readString(), std::string(128, 'b'));
    EXPECT_EQ(in->readShortString(), longText);
    EXPECT_EQ(in->readWideString(), wide);
    EXPECT_EQ(in->readChars(3), "raw");
    std::string buffer;
    // The return value is the buffer's length after the read, here the eight characters written.
    EXPECT_EQ(in->readScrambledShortString(buffer), 8u);
    EXPECT_EQ(buffer, "Secret \xE9");
    EXPECT_FALSE(in->truncated());
    // No bytes left shows that every writer emitted exactly what its reader consumes.
    EXPECT_EQ(in->bytesLeft(), 0);
}

TEST_F(FileStreamTest, ShortStringLengthIsModulo256AndStaysReadable) {
    const std::string path = folder.file("long.bin");
    // 301 characters: the one-byte length stores 301 mod 256 = 45 and only 45 characters follow,
    // so the file stays consistent at 46 bytes.
    FileStream(path, "wb").writeShortString(std::string(300, 'z') + "!");
    auto in = FileStream::openRead(path);
    EXPECT_EQ(in->size(), 1 + 45);
    EXPECT_EQ(in->readShortString(), std::string(45, 'z'));
    EXPECT_EQ(in->bytesLeft(), 0);
}

TEST_F(FileStreamTest, ScrambledStringsAreNotStoredInTheClear) {
    const std::string path = folder.file("scrambled.bin");
    const std::string mask(1, static_cast<char>(kScrambleMask));
    {
        FileStream out(path, "wb");
        out.writeScrambledShortString("visible");
        // The mask character scrambles to NUL and ends the stored text.
        out.writeScrambledShortString("ab" + mask + "cd");
    }
    const auto bytes = test::TempFolder::read(path);
    const std::string stored(bytes.begin(), bytes.end());
    // The plain text must appear nowhere in the stored bytes.
    EXPECT_EQ(stored.find("visible"), std::string::npos);

    auto in = FileStream::openRead(path);
    std::string buffer;
    in->readScrambledShortString(buffer);
    EXPECT_EQ(buffer, "visible");
    // The return of 2 is the length of the text before the masked NUL; "cd" never reaches the
    // buffer.
    EXPECT_EQ(in->readScrambledShortString(buffer), 2u);
    EXPECT_EQ(buffer, "ab");
}

TEST_F(FileStreamTest, ScrambledReadOfAnEmptyTextLeavesTheBuffer) {
    auto s = over(Bytes().u8(0));
    std::string buffer = "kept";
    // With a zero length the buffer keeps "kept" and the return reports its length, 4.
    EXPECT_EQ(s->readScrambledShortString(buffer), 4u);
    EXPECT_EQ(buffer, "kept");
}

TEST_F(FileStreamTest, ReadAllWideReturnsExactlyTheUnitsRead) {
    auto whole = over(Bytes().wide(u"abc").u8('!'));
    // The odd trailing byte '!' cannot form a UTF-16 unit, so it is dropped instead of yielding a
    // fourth unit.
    EXPECT_EQ(whole->readAllWide(), u"abc");

    auto rest = over(Bytes().wide(u"\uFEFFtext"));
    // readAllWide starts at the current position, so a byte-order mark read off first is not part
    // of the result.
    EXPECT_EQ(rest->readUInt16(), 0xFEFF);
    EXPECT_EQ(rest->readAllWide(), u"text");
    EXPECT_TRUE(rest->atEnd());
}

TEST_F(FileStreamTest, PositionsAndBlocks) {
    // Layout: a block of length 3 at offsets 0 to 6, the ints 42, 7 and 8 at 7 to 18, then a block
    // claiming 100 at 19 whose data would start at 23; 25 bytes in all.
    auto s = over(Bytes().i32(3).text("abc").i32(42).i32(7).i32(8).i32(100).text("xy"));
    // skipBlock reads the 32-bit length, jumps past that many bytes and returns the offset where
    // the block's data begins, here 4.
    EXPECT_EQ(s->skipBlock(), 4);
    EXPECT_EQ(s->tell(), 7);
    EXPECT_EQ(s->readInt32(), 42);
    // A negative count is ignored, so the position stays at 11, just after the 42.
    s->skipInts(-1);
    EXPECT_EQ(s->tell(), 11);
    s->skipInts(1);
    EXPECT_EQ(s->readInt32(), 8);
    EXPECT_FALSE(s->truncated());

    // The last block claims 100 bytes where 2 remain.
    EXPECT_EQ(s->skipBlock(), 23);
    EXPECT_TRUE(s->truncated());
    EXPECT_EQ(s->tell(), s->size());
    EXPECT_EQ(s->bytesLeft(), 0);

    // Seeking 4 back from the end lands at 25 - 4 = 21 and returns true; atEnd is false again
    // afterwards.
    EXPECT_TRUE(s->seek(-4, SeekOrigin::End));
    EXPECT_FALSE(s->atEnd());
    EXPECT_EQ(s->tell(), 21);
    EXPECT_TRUE(s->seek(-2, SeekOrigin::Current));
    EXPECT_EQ(s->tell(), 19);
    // A target before the start is refused with false.
    EXPECT_FALSE(s->seek(-1, SeekOrigin::Start));
}

TEST_F(FileStreamTest, SkipsBeyondTheEndMarkTheStream) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::function<void(FileStream&)> skip;
    };
    // A negative block length, a block longer than the data and too many ints all count as
    // skipping past the end.
    const std::vector<Case> cases = {
        {"negative block", Bytes().i32(-8).i32(0), [](FileStream& s) { s.skipBlock(); }},
        {"block too long", Bytes().i32(5).text("1234"), [](FileStream& s) { s.skipBlock(); }},
        {"ints too many", Bytes().i32(1).i32(2), [](FileStream& s) { s.skipInts(INT32_MAX); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = over(c.bytes);
        c.skip(*s);
        EXPECT_TRUE(s->truncated());
        EXPECT_EQ(s->tell(), s->size());
    }
}

TEST_F(FileStreamTest, StreamWithoutAFile) {
    const std::string missing = folder.file("missing.bin");
    // The open helpers return null for a missing file or folder, while the constructor still
    // builds a stream that is simply not open.
    EXPECT_EQ(FileStream::openRead(missing), nullptr);
    EXPECT_EQ(FileStream::openWrite(folder.file("no/such/folder/x.bin")), nullptr);

    FileStream s(missing, "rb");
    EXPECT_FALSE(s.isOpen());
    // A stream that is not open behaves like an empty file: reads give zero or empty text and mark
    // it truncated.
    EXPECT_EQ(s.readInt32(), 0);
    EXPECT_EQ(s.readString(), "");
    EXPECT_TRUE(s.truncated());
    EXPECT_TRUE(s.atEnd());
    // Writes to a stream that is not open are dropped and do not create the file.
    s.writeInt32(1);
    EXPECT_FALSE(fileExists(missing));
}

TEST_F(FileStreamTest, FileHelpers) {
    const std::string path = folder.write("Saves/Profile.dat", Bytes().text("data"));
    EXPECT_TRUE(fileExists(path));
    EXPECT_FALSE(fileExists(folder.file("Saves/Other.dat")));
    EXPECT_FALSE(isUnwritable(path));
    // A path whose folder does not exist counts as unwritable.
    EXPECT_TRUE(isUnwritable(folder.file("NoFolder/Profile.dat")));

    // truncateFile empties an existing file and creates a missing one when its folder exists.
    truncateFile(path);
    EXPECT_TRUE(fileExists(path));
    EXPECT_TRUE(test::TempFolder::read(path).empty());
    truncateFile(folder.file("Saves/New.dat"));
    EXPECT_TRUE(fileExists(folder.file("Saves/New.dat")));
}

TEST_F(FileStreamTest, FoldersAndFilesBeyondTwoGibibytesAreRefusedWithALogLine) {
    // An empty content name makes the path of the game's folder itself; a huge file cannot be
    // content (offsets are 32-bit) and would take gigabytes to read whole.
    Console console;
    // Logging into the temp folder lets the test search the lines afterwards.
    console.setLogPath(folder.file("Console.txt"));
    // Routes the log output of the code under test to this console; it is cleared before the local
    // Console is destroyed at the end of the test.
    singletons().console = &console;
    folder.write("Content/Data/x", {});
    const std::string huge = folder.file("huge.wav");
    std::ofstream(huge, std::ios::binary).put('R');
    // 2^31 + 16 bytes, just past the 2 GiB limit; resize_file extends the file without writing its
    // contents.
    std::filesystem::resize_file(huge, (std::uintmax_t{1} << 31) + 16); // sparse: no disk used
    const std::string dev = folder.file("Content/Data/");
    EXPECT_EQ(FileStream::openRead(dev), nullptr);
    EXPECT_EQ(FileStream::openRead(folder.file("Content")), nullptr);
    EXPECT_FALSE(fileExists(folder.file("Content")));
    EXPECT_EQ(FileStream::openRead(huge), nullptr);
    const auto small = folder.write("small.bin", Bytes().i32(1));
    // A small file still opens, so the refusals above come from the folder and size checks alone.
    EXPECT_NE(FileStream::openRead(small), nullptr);
    singletons().console = nullptr;
    const std::string log = test::readFileText(folder.file("Console.txt"));
    // Each log line ends with CR LF, and the path is quoted as it was given.
    EXPECT_NE(log.find("Content/Data/: it is a folder\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("huge.wav: it is larger than 2 GiB\r\n"), std::string::npos) << log;
}

TEST_F(FileStreamTest, OpensWindowsStylePathsInAnyCase) {
    folder.write("Content/Data/Data.gd", Bytes().i32(77));
    // Backslashes and mismatched letter case still resolve to Content/Data/Data.gd on a
    // case-sensitive file system.
    auto s = FileStream::openRead(utf8ToUtf16(folder.file("content\\DATA\\data.GD")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->readInt32(), 77);
}

TEST_F(FileStreamTest, WidePathsReachTheFileSystemAsUtf8) {
    const std::u16string name = u"Za\u017C\u00F3\u0142\u0107.sav";
    FileStream(joinWide(utf8ToUtf16(folder.path().string() + "/"), name), "wb").writeInt32(5);
    // A four-byte file under the UTF-8 bytes of the same name shows the wide path was converted to
    // UTF-8 before reaching the file system.
    EXPECT_EQ(test::TempFolder::read(folder.file("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87.sav")).size(), 4u);
}

} // namespace
} // namespace bramble
