/*
 * Checks appendChecksum and verifyChecksum on files in a temporary folder while a recording
 * backend collects any message boxes. appendChecksum adds the 32-bit sum of the content bytes,
 * each read as a signed byte. verifyChecksum checks that trailer and tells the user through a
 * message box only when the file looks damaged.
 */
#include "content/file_stream.h"
#include "support/bytes.h"
#include "support/recording_backend.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;

class ChecksumTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    test::ScopedRecordingBackend system;
};

TEST_F(ChecksumTest, SumsBytesAsSignedValues) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> content;
        std::int32_t sum;
    };
    // The bytes 0x01, 0x80, 0xFF and 0x00 sum to 1 − 128 − 1 + 0 = −128, and a thousand 0xFF bytes
    // sum to −1000. Each sum is appended with Bytes().i32, so the expected file uses the same byte
    // order.
    const std::vector<Case> cases = {
        // Verification needs at least 4 bytes of content.
        {"ascii", Bytes().text("abcd"), 'a' + 'b' + 'c' + 'd'},
        {"high bytes lower the sum", {0x01, 0x80, 0xFF, 0x00}, 1 - 128 - 1},
        {"all high", std::vector<std::uint8_t>(1000, 0xFF), -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("profile.dat", c.content);
        appendChecksum(path);
        std::vector<std::uint8_t> expected = c.content;
        const auto sum = Bytes().i32(c.sum);
        expected.insert(expected.end(), sum.data.begin(), sum.data.end());
        EXPECT_EQ(test::TempFolder::read(path), expected);
        EXPECT_TRUE(verifyChecksum(path));
    }
    EXPECT_TRUE(system.os().messageBoxes.empty());
}

TEST_F(ChecksumTest, EmptyOrMissingFilesGetNoChecksum) {
    // An empty file stays empty and a missing file is not created; verifying a missing file fails
    // without a message.
    const std::string empty = folder.write("empty.dat", {});
    appendChecksum(empty);
    EXPECT_TRUE(test::TempFolder::read(empty).empty());

    const std::string missing = folder.file("missing.dat");
    appendChecksum(missing);
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(verifyChecksum(missing));
    EXPECT_TRUE(system.os().messageBoxes.empty());
}

TEST_F(ChecksumTest, VerificationFailuresTellTheUserOnlyWhenDataIsDamaged) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool warns;
    };
    // Files of 0 to 4 bytes fail quietly. Files of 5 to 7 bytes hold under 4 content bytes and
    // warn even when the sum matches, as "abc" followed by its own sum does. A stored sum of 0
    // fails quietly although 1 − 1 + 0 + 0 matches it, while a wrong sum warns.
    const std::vector<Case> cases = {
        {"empty", {}, false},
        {"3 bytes", {1, 2, 3}, false},
        {"4 bytes", Bytes().i32(0x01020304), false},
        {"5 bytes", Bytes().u8(1).i32(1), true},
        {"6 bytes", Bytes().u8(1).u8(2).i32(3), true},
        {"7 bytes", Bytes().text("abc").i32('a' + 'b' + 'c'), true},
        {"stored sum 0", Bytes().u8(1).u8(0xFF).u8(0).u8(0).i32(0), false},
        {"wrong sum", Bytes().text("abcd").i32(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system.os().messageBoxes.clear();
        EXPECT_FALSE(verifyChecksum(folder.write("profile.dat", c.bytes)));
        ASSERT_EQ(system.os().messageBoxes.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            const test::RecordedMessageBox& box = system.os().messageBoxes.front();
            EXPECT_EQ(box.text, "Can't load some of profile data file!");
            EXPECT_EQ(box.title, "Kettle Street Stories");
            EXPECT_EQ(box.icon, sys::MessageIcon::Error);
        }
    }
}

TEST(ChecksumWithoutSystem, DamageGoesToStandardError) {
    test::TempFolder folder;
    const std::string path = folder.write("profile.dat", Bytes().text("abcd").i32(1));
    // With no backend installed, the damage message goes to standard error instead of a message
    // box.
    const sys::ScopedBackend none(nullptr);
    ASSERT_FALSE(sys::installed());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(verifyChecksum(path));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Can't load some of profile data file!"),
              std::string::npos);
}

} // namespace
} // namespace bramble
