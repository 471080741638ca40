// `bramble run`: the headless configuration built from the command line.
#include "byte_io.h"
#include "run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::tool;

// A step of 20 ms becomes 20000 microseconds, the user folder gains a trailing slash, and each
// screenshot string splits into a frame and a path.
TEST(RunOptions, HeadlessOptionsBecomeTheBackendConfiguration) {
    test::TempFolder temp;
    // The line starting with # is a comment, so only the key event at frame 3 is read.
    const std::string text = "# pressed at frame 3\n3 key down 0x25\n";
    const std::string input = temp.write("input.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    RunOptions options;
    options.headless = true;
    options.frames = 40;
    options.stepMillis = 20;
    options.inputFile = input;
    options.screenshots = {"10:a.png", "12:shots/b.png"};
    options.userDir = temp.file("user");

    const sys::HeadlessConfig config = headlessConfig(options);
    EXPECT_EQ(config.frameStepMicros, 20000);
    EXPECT_EQ(config.userDataFolder, temp.file("user") + "/");
    // The scripted input comes first; the window closes at the last frame.
    ASSERT_EQ(config.input.size(), 2u);
    EXPECT_EQ(config.input[0], sys::input::keyDown(3, 0x25));
    // A close event is appended at frame 40, the value of frames.
    EXPECT_EQ(config.input[1], sys::input::simple(40, sys::InputEventKind::Close));
    ASSERT_EQ(config.screenshots.size(), 2u);
    // "12:shots/b.png" splits at the first colon, leaving the path's own slash intact.
    EXPECT_EQ(config.screenshots[1].frame, 12);
    EXPECT_EQ(config.screenshots[1].path, "shots/b.png");
}

TEST(RunOptions, BadOptionsAreRefused) {
    test::TempFolder temp;
    const std::string text = "3 key sideways 0x25\n";
    const std::string badInput = temp.write("bad.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    // Builds headless options with one change applied, so each bad entry differs from the defaults
    // in a single field.
    auto headless = [](auto change) {
        RunOptions options;
        options.headless = true;
        change(options);
        return options;
    };
    // In order: a frame that is not a number, an empty path, an unknown input verb, a screenshot
    // after the last frame, and a zero and a negative step.
    const RunOptions bad[] = {
        headless([](RunOptions& o) { o.screenshots = {"x:a.png"}; }),
        headless([](RunOptions& o) { o.screenshots = {"5:"}; }),
        headless([&](RunOptions& o) { o.inputFile = badInput; }),
        // The window closes at --frames: a later screenshot would never be taken.
        headless([](RunOptions& o) {
            o.frames = 30;
            o.screenshots = {"31:a.png"};
        }),
        headless([](RunOptions& o) { o.stepMillis = 0; }),
        headless([](RunOptions& o) { o.stepMillis = -16.667; }),
    };
    for (const RunOptions& options : bad) EXPECT_THROW(headlessConfig(options), ContentError);
    RunOptions windowed;
    windowed.frames = 10;
    // runGame must throw ContentError for a windowed run given a frame count, and for a headless
    // run asked to record.
    EXPECT_THROW(runGame(windowed), ContentError);
    RunOptions recordedHeadless = headless([](RunOptions& o) { o.recordFile = "session.txt"; });
    EXPECT_THROW(runGame(recordedHeadless), ContentError);
}

TEST(RunOptions, ARecordedSessionBringsItsSeedUnlessOneIsGiven) {
    test::TempFolder temp;
    // 4000000000 is above the signed 32-bit maximum, so the seed must be kept as an unsigned
    // value.
    const std::string text = "0 seed 4000000000\n0 screen 640 480\n1 clock 20000\n";
    RunOptions options;
    options.headless = true;
    options.inputFile = temp.write("session.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    const sys::HeadlessConfig config = headlessConfig(options);
    // With no seed in the options, the seed read from the session's input is used.
    EXPECT_EQ(runSeed(options, &config), 4000000000u);
    options.seed = 5;
    // A seed given in the options wins over the recorded one.
    EXPECT_EQ(runSeed(options, &config), 5u);
    // No seed in the options and no configuration gives no seed at all.
    EXPECT_EQ(runSeed(RunOptions{}, nullptr), std::nullopt);
}

TEST(RunOptions, StepsMayBeFractionsOfAMillisecond) {
    RunOptions options;
    options.headless = true;
    // 16.667 ms becomes 16667 microseconds, so the fraction is kept to the microsecond.
    options.stepMillis = 16.667;
    options.frames = 30;
    // A screenshot at the frame equal to frames is allowed, while frame 31 of 30 was refused
    // above.
    options.screenshots = {"30:last.png"};
    EXPECT_EQ(headlessConfig(options).frameStepMicros, 16667);
}

TEST(RunOptions, AProjectFolderRunsWhileAFolderWithoutContentOrProjectDoesNot) {
    test::TempFolder temp;
    // The project.json here is only '{', broken JSON, yet the folder check passes it, since it
    // looks at which files exist, not at their contents.
    temp.write("project/project.json", std::vector<std::uint8_t>{'{'});
    temp.write("game/Content/Data.gdx", std::vector<std::uint8_t>{0});
    temp.write("devgame/Content/Data/Data.gd", std::vector<std::uint8_t>{0});
    temp.write("empty/notes.txt", std::vector<std::uint8_t>{'x'});
    // An empty string means the folder is accepted; otherwise the string gives the reason.
    EXPECT_EQ(notAGameFolder(temp.file("project")), "");
    EXPECT_NE(notAGameFolder(temp.file("empty")).find("no project.json"), std::string::npos);
    EXPECT_NE(notAGameFolder(temp.file("nowhere")).find("no such folder"), std::string::npos);
    // Both a packed folder (Content/Data.gdx) and a development folder (Content/Data/Data.gd) are
    // accepted.
    EXPECT_EQ(notAGameFolder(temp.file("game")), "");
    EXPECT_EQ(notAGameFolder(temp.file("devgame")), "");
    // A project is packed before the engine starts: one that cannot be is reported, naming its file.
    RunOptions options;
    options.headless = true;
    options.gameDir = temp.file("project");
    try {
        runGame(options);
        ADD_FAILURE() << "a broken project ran";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("project.json"), std::string::npos) << e.what();
    }
    // Only a project is watched.
    options.gameDir = temp.file("game");
    options.watch = true;
    // Watching is refused for a packed game folder.
    EXPECT_THROW(runGame(options), ContentError);
}
