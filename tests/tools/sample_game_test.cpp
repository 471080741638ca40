// The sample game end to end: packed from its project, played headless with scripted input from the
// menu into the level and back, its frames compared with the expected pictures.

#include "project.h"
#include "run.h"
#include "support/golden.h"
#include "support/temp_folder.h"
#include "system/png_io.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace bramble {
namespace {

const std::filesystem::path kSample = std::filesystem::path(BRAMBLE_TEST_DATA) / "../../samples/demo";

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(SampleGame, MenuStartsTheLevelWhereACoinScoresAndEscapeReturnsToTheMenu) {
    test::TempFolder temp;
    const tool::Project project = tool::readProjectFolder(kSample);
    tool::writeFiles(tool::pack(project.json, tool::folderReader(kSample), tool::projectLayout(project.json)),
                     temp.path() / "game");
    // The menu is shown once its pictures are in (about frame 20); Start is clicked at frame 40, the
    // level and its head-up display are up by frame 60; a click on a coin at 70 takes it, and the counter
    // has counted up to the score by frame 110; Escape at 115 brings the menu back.
    const std::string input = "5 mouse move 512 325\n"
                              "40 mouse down 0 512 325\n"
                              "42 mouse up 0 512 325\n"
                              "60 mouse move 444 484\n"
                              "70 mouse down 0 444 484\n"
                              "71 mouse up 0 444 484\n"
                              "115 key down 0x1B\n"
                              "117 key up 0x1B\n";
    std::ofstream(temp.path() / "input.txt") << input;

    tool::RunOptions options;
    options.gameDir = (temp.path() / "game").string();
    options.headless = true;
    options.frames = 160;
    options.inputFile = (temp.path() / "input.txt").string();
    options.userDir = (temp.path() / "user").string();
    options.seed = 1;
    options.dumpVars = (temp.path() / "vars.json").string();
    const char* shots[] = {"sample_menu", "sample_level", "sample_menu_again"};
    const int frames[] = {30, 110, 150};
    for (int i = 0; i < 3; ++i)
        options.screenshots.push_back(std::to_string(frames[i]) + ":" + (temp.path() / shots[i]).string() +
                                      ".png");
    ASSERT_EQ(tool::runGame(options), 0);

    for (const char* shot : shots) {
        int width = 0, height = 0;
        std::vector<std::uint8_t> bgra;
        ASSERT_TRUE(sys::readPng((temp.path() / shot).string() + ".png", width, height, bgra)) << shot;
        EXPECT_TRUE(test::matchesGolden(shot, width, height, bgra)) << shot;
    }
    const auto vars = nlohmann::json::parse(readText(temp.path() / "vars.json"));
    std::map<std::string, std::string> game;
    for (const auto& v : vars["game"]) game[v["name"]] = v["value"];
    EXPECT_EQ(game["$inLevel"], "0") << "back in the menu";
    EXPECT_EQ(game["$score"], "10") << "one coin taken";
}

// A round played by hand and recorded (`bramble run --record`, see samples/demo/play_level.py),
// replayed headless: Start, the hero walks to the crates and pushes one along, jumps for a coin,
// climbs the ladder to the plank, where the beetle sends it back to the start. The replay reaches
// the same frames and the same score.
TEST(SampleGame, ARecordedRoundReplaysFrameForFrame) {
    test::TempFolder temp;
    const tool::Project project = tool::readProjectFolder(kSample);
    tool::writeFiles(tool::pack(project.json, tool::folderReader(kSample), tool::projectLayout(project.json)),
                     temp.path() / "game");
    tool::RunOptions options;
    options.gameDir = (temp.path() / "game").string();
    options.headless = true;
    options.inputFile = (std::filesystem::path(BRAMBLE_TEST_DATA) / "sample_level_round.txt").string();
    options.frames = 265; // the rest of the recording is Escape back to the menu
    options.userDir = (temp.path() / "user").string();
    options.dumpVars = (temp.path() / "vars.json").string();
    const char* shots[] = {"sample_round_push", "sample_round_ladder", "sample_round_sent_back"};
    const int frames[] = {140, 215, 262};
    for (int i = 0; i < 3; ++i)
        options.screenshots.push_back(std::to_string(frames[i]) + ":" + (temp.path() / shots[i]).string() +
                                      ".png");
    ASSERT_EQ(tool::runGame(options), 0);

    for (const char* shot : shots) {
        int width = 0, height = 0;
        std::vector<std::uint8_t> bgra;
        ASSERT_TRUE(sys::readPng((temp.path() / shot).string() + ".png", width, height, bgra)) << shot;
        EXPECT_TRUE(test::matchesGolden(shot, width, height, bgra)) << shot;
    }
    const auto vars = nlohmann::json::parse(readText(temp.path() / "vars.json"));
    std::map<std::string, std::string> game;
    for (const auto& v : vars["game"]) game[v["name"]] = v["value"];
    EXPECT_EQ(game["$score"], "10") << "one coin touched";
}

// The menu starts its music at once: in both layouts it is read without a complaint in the log.
TEST(SampleGame, SoundsLoadInBothLayouts) {
    const tool::Project project = tool::readProjectFolder(kSample);
    for (const tool::Layout layout : {tool::Layout::Development, tool::Layout::Packed}) {
        SCOPED_TRACE(layout == tool::Layout::Packed ? "packed" : "development");
        test::TempFolder temp;
        tool::writeFiles(tool::pack(project.json, tool::folderReader(kSample), layout), temp.path() / "game");
        tool::RunOptions options;
        options.gameDir = (temp.path() / "game").string();
        options.headless = true;
        options.frames = 40;
        options.userDir = (temp.path() / "user").string();
        options.seed = 1;
        ASSERT_EQ(tool::runGame(options), 0);
        std::string log;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path() / "user"))
            if (entry.path().filename() == "Console.txt") log = readText(entry.path());
        EXPECT_NE(log.find("Init sound successfully"), std::string::npos) << log;
        EXPECT_EQ(log.find("Sound "), std::string::npos) << log;
        EXPECT_EQ(log.find("sound Sound"), std::string::npos) << log;
    }
}

TEST(SampleGame, TheOptionChosenIsThereAgainAtTheNextStart) {
    test::TempFolder temp;
    const tool::Project project = tool::readProjectFolder(kSample);
    tool::writeFiles(tool::pack(project.json, tool::folderReader(kSample), tool::projectLayout(project.json)),
                     temp.path() / "game");
    // Options (under Start) is clicked once the menu is up; the next start reads the choice back.
    std::ofstream(temp.path() / "input.txt") << "5 mouse move 512 415\n40 mouse down 0 512 415\n"
                                                "42 mouse up 0 512 415\n";
    std::ofstream(temp.path() / "none.txt") << "";
    const auto fullScreenAfter = [&](const char* input) {
        tool::RunOptions options;
        options.gameDir = (temp.path() / "game").string();
        options.headless = true;
        options.frames = 60;
        options.inputFile = (temp.path() / input).string();
        options.userDir = (temp.path() / "user").string();
        options.seed = 1;
        options.dumpVars = (temp.path() / "vars.json").string();
        EXPECT_EQ(tool::runGame(options), 0);
        const auto vars = nlohmann::json::parse(readText(temp.path() / "vars.json"));
        for (const auto& v : vars["game"])
            if (v["name"] == "$fullScreen") return v["value"].get<std::string>();
        return std::string("missing");
    };
    EXPECT_EQ(fullScreenAfter("input.txt"), "1") << "switched on by the click";
    EXPECT_EQ(fullScreenAfter("none.txt"), "1") << "read back from the player's folder";
}

} // namespace
} // namespace bramble
