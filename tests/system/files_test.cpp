/*
 * Checks that sys::resolvePath maps a path written with either slash and any ASCII letter case
 * onto the names that exist on disk, and that sys::openFile reads, appends and creates through
 * that mapping. Each test starts from a fresh TempFolder that the fixture constructor fills with
 * Content/Data/Data.gd and Content/Gui/Menu.gui. Results are compared against root() followed by
 * the expected spelling.
 */
#include "support/bytes.h"
#include "support/temp_folder.h"
#include "system/files.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace bramble {
namespace {

class FilesTest : public ::testing::Test {
protected:
    FilesTest() {
        folder.write("Content/Data/Data.gd", test::Bytes().text("main"));
        folder.write("Content/Gui/Menu.gui", test::Bytes().text("menu"));
    }
    // Has no trailing separator, so each case, which begins with a slash or backslash, joins it as
    // one path.
    std::string root() const { return folder.path().string(); }

    test::TempFolder folder;
};

TEST_F(FilesTest, ResolvesWindowsPathsWhateverTheirCase) {
    struct Case {
        const char* asked;
        const char* found;
    };
    // Backslashes become forward slashes and each existing component takes its on-disk spelling.
    // Doubled separators, '.' and '..' are kept as written, and the components after them are
    // still matched by name.
    for (const Case& c : std::vector<Case>{
             {"/Content/Data/Data.gd", "/Content/Data/Data.gd"},
             {"\\Content\\Data\\Data.gd", "/Content/Data/Data.gd"},
             {"/content\\DATA/data.GD", "/Content/Data/Data.gd"},
             {"/CONTENT/gui/", "/Content/Gui/"},
             {"/content//gui/menu.gui", "/Content//Gui/Menu.gui"},
             {"/content/./gui/../Data/data.gd", "/Content/./Gui/../Data/Data.gd"},
             // The folder part resolves; what matches nothing stays as written.
             {"\\content\\data\\New.sav", "/Content/Data/New.sav"},
             {"/content/Missing/data.gd", "/Content/Missing/data.gd"},
         }) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(sys::resolvePath(root() + c.asked), root() + c.found);
    }
}

TEST_F(FilesTest, RelativePathsResolveFromTheWorkingFolder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // A relative input gives a relative result, with no root or './' prefix added. The working
    // folder is put back before the check.
    const std::string resolved = sys::resolvePath("content\\data\\DATA.GD");
    std::filesystem::current_path(previous);
    EXPECT_EQ(resolved, "Content/Data/Data.gd");
}

TEST_F(FilesTest, OnlyAsciiLettersFoldCase) {
    folder.write("\xC3\x89t\xC3\xA9.txt", test::Bytes().text("x")); // "Été.txt"
    // Only the ASCII letters fold here ('T' to 't', 'TXT' to 'txt'). The leading accented capital
    // is written with the same bytes as on disk, so it matches as is.
    EXPECT_EQ(sys::resolvePath(root() + "/\xC3\x89T\xC3\xA9.TXT"), root() + "/\xC3\x89t\xC3\xA9.txt");
    // "été.txt": the accented capital differs in its UTF-8 bytes and is not folded.
    EXPECT_EQ(sys::resolvePath(root() + "/\xC3\xA9t\xC3\xA9.txt"), root() + "/\xC3\xA9t\xC3\xA9.txt");
}

// Both a file 'data' and a folder 'DATA' match the first component. The folder is chosen because
// more components follow it.
TEST_F(FilesTest, FoldersWinOverFilesInsideAPath) {
    folder.write("data", test::Bytes().text("a file"));
    folder.write("DATA/x.txt", test::Bytes().text("x"));
    EXPECT_EQ(sys::resolvePath(root() + "/Data/X.TXT"), root() + "/DATA/x.txt");
}

TEST_F(FilesTest, OpenFileReadsAndWritesThroughTheResolvedPath) {
    std::FILE* in = sys::openFile(root() + "\\CONTENT\\data\\data.gd", "rb");
    ASSERT_NE(in, nullptr);
    char text[5] = {};
    EXPECT_EQ(std::fread(text, 1, 4, in), 4u);
    std::fclose(in);
    EXPECT_STREQ(text, "main");

    EXPECT_EQ(sys::openFile(root() + "/content/data/none.gd", "rb"), nullptr);

    // Appending reaches the existing file; creating goes into the existing folder.
    std::FILE* append = sys::openFile(root() + "\\content\\DATA\\DATA.GD", "ab");
    ASSERT_NE(append, nullptr);
    std::fputs("!", append);
    std::fclose(append);
    // The four bytes of "main" plus the appended '!' give 5. That shows the append reached the
    // existing file rather than a new one.
    EXPECT_EQ(test::TempFolder::read(folder.file("Content/Data/Data.gd")).size(), 5u);

    std::FILE* created = sys::openFile(root() + "\\content\\gui\\Saved.gui", "wb");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Content/Gui/Saved.gui"));
    // No lowercase 'content' folder appears, so the file was created inside the existing
    // Content/Gui rather than along the asked spelling.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "content"));
}

} // namespace
} // namespace bramble
