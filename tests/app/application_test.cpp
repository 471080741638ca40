/*
 * Runs the whole engine and its main loop against a headless platform backend. EngineRunTest
 * points a headless config at a temporary game folder and per-user folder and queues a close event
 * for frame 5. It then checks the console log, the frame count and that runEngine leaves no
 * singleton behind. MainLoopTest instead wires a Game, Window and Input into the singletons by
 * hand and gives the game an empty script table, which tests fill with onEvent. Update passes are
 * counted by the running action that stopAfter adds, and the destructor resets the singletons so
 * no test sees another's objects.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/script_data.h"
#include "support/headless.h"
#include "support/main_data_builder.h"
#include "support/read_file.h"
#include "support/temp_folder.h"
#include "../script/script_support.h"

namespace fs = std::filesystem;
using namespace bramble;
using namespace bramble::test;

namespace {

// The lines both data layouts log first. The packed layout then adds two pack lines before the
// localization line, so each expected log is this prefix, the case's pack lines and a common tail.
constexpr const char* kStartUpLines =
    "Initialization data...\r\n"
    " - loaded groups data\r\n - loaded images data\r\n - loaded waves data\r\n"
    " - loaded sounds data\r\n - loaded fonts data\r\n - loaded cursors data\r\n"
    " - loaded tiles data\r\n - loaded objects data\r\n - loaded collisions data\r\n"
    " - loaded particles data\r\n - loaded achievements and leaderboards data\r\n";

class EngineRunTest : public ::testing::Test {
protected:
    sys::HeadlessConfig config() {
        sys::HeadlessConfig c;
        // The executable folder ends in a slash while the user folder does not. The one queued
        // input event asks to close the window at frame 5, which is what ends each engine run
        // here.
        c.executableFolder = (temp.path() / "game").string() + "/";
        c.executableBaseName = "BrambleEngine";
        c.userDataFolder = (temp.path() / "user").string();
        fs::create_directories(c.userDataFolder);
        c.input = {sys::input::simple(5, sys::InputEventKind::Close)};
        return c;
    }
    // Where the engine's console log is expected, beneath the per-user folder.
    fs::path log() const { return temp.path() / "user/Studio/Game/Console.txt"; }
    TempFolder temp;
};

} // namespace

TEST_F(EngineRunTest, BothLayoutsLogTheStartUpLinesInOrder) {
    struct Case {
        bool packed;
        const char* dataFile;
        const char* packLines;
    } cases[] = {{true, "game/Content/Data.gdx", " - loaded levels pack data\r\n - loaded gui pack data\r\n"},
                 {false, "game/Content/Data/Data.gd", ""}};
    for (const Case& c : cases) {
        // The game folder is removed first so the packed case's Data.gdx cannot be found by the
        // development case; each case also installs its own backend.
        fs::remove_all(temp.path() / "game");
        writeFile(temp.path() / c.dataFile, MainData().build(c.packed));
        auto backend = installHeadless(config());
        EXPECT_EQ(runEngine({}), 0);
        EXPECT_EQ(readFileText(log()),
                  std::string(kStartUpLines) + c.packLines +
                      " - loaded localization data\r\nInit data successfully\r\n"
                      "Initialization window...\r\nCreate device successfully\r\nInit window successfully\r\n"
                      "Init sound successfully\r\n")
            << c.dataFile;
        // A frame of at least 5 shows the loop kept running until the queued close event.
        EXPECT_GE(backend->frame(), 5) << "the engine ran until the close box";
        EXPECT_EQ(singletons().console, nullptr) << "every singleton is gone";
        EXPECT_EQ(singletons().data, nullptr);
        EXPECT_EQ(singletons().game, nullptr);
        EXPECT_EQ(singletons().window, nullptr);
    }
}

TEST_F(EngineRunTest, SecondCopyRaisesTheFirstAndLeavesWithoutStarting) {
    writeFile(temp.path() / "game/Content/Data.gdx", MainData().build(true));
    sys::HeadlessConfig c = config();
    // Only the entry whose name equals the executable base name counts as another copy; the other
    // entry must be passed over.
    c.runningPrograms = std::vector<sys::ProcessInfo>{{1, "init"}, {4242, "BrambleEngine"}};
    c.otherInstanceClass = "BrambleEngine";
    auto backend = installHeadless(c);
    EXPECT_EQ(runEngine({}), 0);
    // Leaving before start-up means the per-user folder is never created and no frame is drawn.
    EXPECT_FALSE(fs::exists(temp.path() / "user/Studio")) << "no log, no per-user folder";
    EXPECT_EQ(backend->frame(), 0);

    // Same process id but another name: this shows that the match is on the name, not the id.
    c.runningPrograms = std::vector<sys::ProcessInfo>{{4242, "OtherGame"}};
    auto other = installHeadless(c);
    EXPECT_FALSE(findRunningInstance()) << "another executable name is another program";
}

TEST_F(EngineRunTest, MissingContentShowsTheMessageAndExitsWithZero) {
    auto backend = installHeadless(config());
    // No data file is written, so start-up must end the process. EXPECT_EXIT runs it in a child
    // process and checks only the zero exit code.
    EXPECT_EXIT(runEngine({}), ::testing::ExitedWithCode(0), "");
}

namespace {

// The main loop over a headless window with a game whose script the test writes.
class MainLoopTest : public ::testing::Test {
protected:
    MainLoopTest() : backend(installHeadless()) {
        singletons().game = &game;
        singletons().window = &window;
        singletons().input = &input;
        // The limits are set before initialise; game.start with no script stream only starts the
        // clock.
        window.setLimits(800, 600, 1024, 768);
        window.initialise();
        game.start(nullptr); // the clock
        game.scriptData = std::make_unique<ScriptData>();
    }
    ~MainLoopTest() override { singletons() = Singletons{}; }

    void onEvent(const std::string& name, ActionDataPtr action) {
        auto handler = std::make_unique<ScriptGroupData>();
        handler->eventName = name;
        handler->actions.push_back(std::move(action));
        game.scriptData->handlers.push_back(std::move(handler));
    }
    // Counts updates and stops the game after `passes` of them.
    void stopAfter(int passes) {
        // s.run counts earlier runs from zero. With passes = 3, the action clears running on its
        // third run, so updates ends at exactly 3.
        game.addRunningAction(step([this, passes](Step& s) {
                                  ++updates;
                                  if (s.run + 1 >= passes) game.running = false;
                                  return ActionResult::Continuing;
                              })->createAction(&game));
    }

    HeadlessScope backend;
    Game game;
    Window window;
    Input input;
    int updates = 0;
};

} // namespace

TEST_F(MainLoopTest, QuitEndsTheLoopAtOnceInModeZero) {
    // In quit mode 0 a posted quit ends the loop before the first update, so the script never
    // clears running.
    stopAfter(100);
    sys::windows().postQuit(0);
    runMainLoop(game, window);
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(game.running);
}

TEST_F(MainLoopTest, QuitIsIgnoredInModeOne) {
    game.quitMode = 1;
    stopAfter(3);
    sys::windows().postQuit(0);
    runMainLoop(game, window);
    EXPECT_EQ(updates, 3) << "the script ends the program itself";
}

// Two quits are posted. The first raises onClosing and switches quitMode to 1, so the second is
// ignored as in mode 1, and the script stops the loop after 4 updates.
TEST_F(MainLoopTest, ModeTwoRaisesClosingOnceAndThenIgnores) {
    int closing = 0;
    onEvent("onClosing", step([&](Step&) {
                ++closing;
                return ActionResult::Finished;
            }));
    game.quitMode = 2;
    stopAfter(4);
    sys::windows().postQuit(0);
    sys::windows().postQuit(0);
    runMainLoop(game, window);
    EXPECT_EQ(closing, 1);
    EXPECT_EQ(game.quitMode, 1);
    EXPECT_EQ(updates, 4);
}

TEST_F(MainLoopTest, AnInactiveWindowSleepsAndComesBackWithASmallFrame) {
    // The window is inactive from frame 1 to frame 3. The 11 passes must take more than 11 × 16667
    // counter ticks because inactive passes sleep, yet the inactive time is never charged to one
    // frame, so no delta reaches 0.02 s.
    backend->addInput({sys::input::simple(1, sys::InputEventKind::Deactivate),
                       sys::input::simple(3, sys::InputEventKind::Activate)});
    float longest = 0;
    game.addRunningAction(step([&](Step& s) {
                              ++updates;
                              longest = std::max(longest, game.frameDelta);
                              if (s.run >= 10) game.running = false;
                              return ActionResult::Continuing;
                          })->createAction(&game));
    std::int64_t before = sys::os().performanceCounter();
    runMainLoop(game, window);
    EXPECT_EQ(updates, 11);
    EXPECT_GT(sys::os().performanceCounter() - before, 11 * 16667) << "inactive passes slept";
    EXPECT_LT(longest, 0.02f) << "the time spent inactive never reaches a frame";
}
