/*
 * Checks the Console's log file format, its echo hook, the fatal path with its replaceable
 * handler, numbered error logs and the debug overlay's key handling. Each test gets a fresh folder
 * named after the process id and the test name, so parallel runs do not share a log. The console
 * writes to Console.txt in that folder.
 */
#include "app/console.h"
#include "app/log_echo.h"
#include "support/read_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using bramble::Console;

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bramble-console-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        console.setLogPath((dir / "Console.txt").string());
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    Console console;
};

} // namespace

TEST_F(ConsoleTest, LinesEndWithCrLfAndAreCutAt127Characters) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    } cases[] = {{0, 0}, {5, 5}, {127, 127}, {128, 127}, {400, 127}};
    std::string expected;
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        console.log("%s", text.c_str());
        expected += std::string(c.kept, 'x') + "\r\n";
    }
    EXPECT_EQ(bramble::test::readFileText(dir / "Console.txt"), expected);
}

TEST_F(ConsoleTest, FormatsLikePrintf) {
    console.log(" - loaded %s data %d", "groups", 7);
    EXPECT_EQ(bramble::test::readFileText(dir / "Console.txt"), " - loaded groups data 7\r\n");
}

TEST_F(ConsoleTest, LogWithoutPathOrWritableFolderIsSilent) {
    Console noPath;
    noPath.log("lost"); // before the data manager names the file
    // A log path inside a folder that does not exist drops the line without creating the folder.
    console.setLogPath((dir / "missing-folder" / "Console.txt").string());
    console.log("dropped");
    EXPECT_FALSE(fs::exists(dir / "missing-folder"));
}

TEST_F(ConsoleTest, FatalLogsShowsTheMessageAndExitsWithZero) {
    console.log("Initialization window...");
    // The fatal message reaches standard error prefixed by the game title and the process exits
    // with 0. The log file gets the line with an Error: prefix, after what was logged earlier.
    EXPECT_EXIT(console.fatal("Window creation error!"), ::testing::ExitedWithCode(0),
                "Kettle Street Stories: Window creation error!");
    EXPECT_EQ(bramble::test::readFileText(dir / "Console.txt"),
              "Initialization window...\r\nError: Window creation error!\r\n");
}

TEST_F(ConsoleTest, EchoSeesEveryLineAsWrittenAndTheFileStaysTheSame) {
    std::vector<std::string> echoed;
    // The echo gets each line without its CR LF, including fatal lines and lines from a console
    // with no log path. An empty function turns echoing off again.
    bramble::setLogEcho([&](const std::string& line) { echoed.push_back(line); });
    console.log(" - loaded %s data", "groups");
    // Throwing from the fatal handler lets the test go on after fatal; the Error line is still
    // written and echoed before that.
    console.setFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
    EXPECT_THROW(console.fatal("Broken"), std::runtime_error);
    Console fileless; // lines before the per-user folder is known are echoed too
    fileless.log("Initialization data...");
    bramble::setLogEcho({});
    console.log("not echoed");
    EXPECT_EQ(echoed,
              (std::vector<std::string>{" - loaded groups data", "Error: Broken", "Initialization data..."}));
    EXPECT_EQ(bramble::test::readFileText(dir / "Console.txt"),
              " - loaded groups data\r\nError: Broken\r\nnot echoed\r\n");
}

TEST_F(ConsoleTest, FatalHandlerLetsToolsCarryOn) {
    console.setFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
    try {
        console.fatal("Can't create action with index[%d]!", 999);
        FAIL() << "fatal returned";
    } catch (const std::runtime_error& error) {
        // The handler receives the formatted message without the Error prefix that the file line
        // carries.
        EXPECT_STREQ(error.what(), "Can't create action with index[999]!");
    }
}

TEST_F(ConsoleTest, ErrorLogTakesTheFirstFreeNumberAndKeepsIt) {
    fs::path previous = fs::current_path();
    // Error logs are written relative to the working directory. The test therefore moves into its
    // folder and restores the old one before the assertions, which read by absolute path.
    fs::current_path(dir);
    for (const char* name : {"LogError_001.txt", "LogError_002.txt", "LogError_003.txt"})
        std::ofstream(name) << "old";
    // With 001 to 003 taken, the first write picks 004. The second write reuses that name, so the
    // file holds both lines and no 005 is made.
    console.addErrorLine("first");
    console.writeErrorLog();
    console.addErrorLine("second");
    console.writeErrorLog();
    console.writeErrorLog(); // nothing collected: the file stays as it is
    fs::current_path(previous);
    EXPECT_EQ(console.errorLogName(), "LogError_004.txt");
    EXPECT_EQ(bramble::test::readFileText(dir / "LogError_004.txt"), "first\r\nsecond\r\n");
    EXPECT_FALSE(fs::exists(dir / "LogError_005.txt"));
}

TEST_F(ConsoleTest, OverlayTogglesOnlyWhileEnabledAndClearsWatchLinesWhenShown) {
    int dAsked = 0;
    // held reports only key 0x11 as down; pressedD counts how often the console asks for a key
    // press.
    auto held = [](int vk) { return vk == 0x11; };
    auto pressedD = [&](int vk) {
        ++dAsked;
        return vk == 'D';
    };
    console.addWatch(4, 8, "x=%d", 3);
    // While disabled, update neither asks for the key nor clears the watch lines.
    console.update(held, pressedD);
    EXPECT_FALSE(console.visible());
    EXPECT_EQ(dAsked, 0) << "a disabled overlay must not take the key press";
    ASSERT_EQ(console.watchLines().size(), 1u);
    EXPECT_EQ(console.watchLines()[0].text, "x=3");

    console.setEnabled(true);
    EXPECT_FALSE(console.visible()) << "enabling starts hidden";
    console.update(held, pressedD);
    EXPECT_TRUE(console.visible());
    // Showing the overlay empties the watch list.
    EXPECT_TRUE(console.watchLines().empty());
    console.update([](int) { return false; }, pressedD);
    EXPECT_TRUE(console.visible()) << "D without Control changes nothing";
    console.update(held, pressedD);
    EXPECT_FALSE(console.visible());
}
