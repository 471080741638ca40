/*
 * Checks walkArchive, which reads an archive's entry directory from a stream and reports each
 * complete entry with the stream offset of each block's payload. walk writes the bytes to a
 * temporary file, opens it and collects what is reported. Each entry is a tag byte 1, an index
 * and, per block, a 32-bit length and its payload; any other tag ends the directory.
 */
#include "content/archive.h"
#include "content/file_stream.h"
#include "support/bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;

std::vector<ArchiveEntry> walk(const std::vector<std::uint8_t>& bytes, std::int32_t blocks) {
    test::TempFolder folder;
    auto stream = FileStream::openRead(folder.write("archive.gdx", bytes));
    std::vector<ArchiveEntry> entries;
    walkArchive(*stream, blocks, [&](const ArchiveEntry& e) { entries.push_back(e); });
    return entries;
}

// Two image entries with two resolutions each: index 7 then index 3.
Bytes twoImages() {
    // clang-format off
    return Bytes()
        .u8(1).i32(7).i32(2).text("aa").i32(1).text("b")
        .u8(1).i32(3).i32(0).i32(3).text("ccc")
        .u8(0);
    // clang-format on
}

TEST(Archive, ReportsEachEntryWithItsBlockPayloads) {
    // For twoImages, index 7's blocks begin at 1 + 4 + 4 = 9 and 9 + 2 + 4 = 15. Index 3's blocks
    // begin at 16 + 1 + 4 + 4 = 25, an empty block, and at 25 + 4 = 29.
    const auto entries = walk(twoImages(), 2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].index, 7);
    EXPECT_EQ(entries[0].blockOffsets, (std::vector<std::int32_t>{9, 15}));
    EXPECT_EQ(entries[1].index, 3);
    EXPECT_EQ(entries[1].blockOffsets, (std::vector<std::int32_t>{25, 29}));
}

TEST(Archive, WaveEntriesHaveOneBlock) {
    // With one block, "RIFF" starts at 9. The second tag is at 13, so that entry's empty payload
    // starts at 13 + 1 + 4 + 4 = 22.
    const auto entries = walk(Bytes().u8(1).i32(0).i32(4).text("RIFF").u8(1).i32(9).i32(0).u8(0), 1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].blockOffsets, std::vector<std::int32_t>{9});
    EXPECT_EQ(entries[1].index, 9);
    EXPECT_EQ(entries[1].blockOffsets, std::vector<std::int32_t>{22});
}

TEST(Archive, AnyTagButOneEndsTheDirectory) {
    EXPECT_TRUE(walk(Bytes().u8(0).u8(1).i32(1).i32(0), 1).empty());
    EXPECT_TRUE(walk(Bytes().u8(2).i32(1).i32(0), 1).empty());
    EXPECT_TRUE(walk({}, 1).empty());
}

TEST(Archive, EntriesCutShortAreNotReported) {
    const std::vector<std::uint8_t> full = twoImages();
    // The second entry starts at byte 16 and the closing tag sits at 32. Cuts from 16 on keep one
    // entry, and a cut at 32 keeps both.
    const std::size_t secondEntry = 1 + 4 + 4 + 2 + 4 + 1; // tag, index, two blocks
    const std::size_t secondEnd = full.size() - 1;         // before the closing tag
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::size_t complete = cut >= secondEnd ? 2 : cut >= secondEntry ? 1 : 0;
        EXPECT_EQ(walk(prefix, 2).size(), complete);
    }
}

TEST(Archive, AbsurdBlockCountsEndAtTheFileEnd) {
    // A block count of INT32_MAX runs out of bytes, so that entry is dropped. A negative count
    // reads no blocks and the entry is reported empty.
    EXPECT_TRUE(walk(Bytes().u8(1).i32(5).i32(0).i32(0).u8(0), INT32_MAX).empty());
    const auto entries = walk(Bytes().u8(1).i32(5).u8(0), -3);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].blockOffsets.empty());
}

} // namespace
} // namespace bramble
