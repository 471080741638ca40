// The sample game end to end: packed from its project, played headless with scripted input from the
// menu into the level and back, its frames compared with the expected pictures.

#include "content/text.h"
#include "import.h"
#include "project.h"
#include "run.h"
#include "support/golden.h"
#include "support/temp_folder.h"
#include "system/png_io.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
    // A key at frame 10 skips the intro film. The menu is shown once its pictures are in (about frame
    // 40); Start is clicked at frame 60, the level and its head-up display are up by frame 80; a click
    // on a coin at 90 takes it, and the counter has counted up to the score by frame 130; Escape at 135
    // brings the menu back.
    const std::string input = "5 mouse move 512 325\n"
                              "10 key down 0x20\n"
                              "12 key up 0x20\n"
                              "60 mouse down 0 512 325\n"
                              "62 mouse up 0 512 325\n"
                              "80 mouse move 444 484\n"
                              "90 mouse down 0 444 484\n"
                              "91 mouse up 0 444 484\n"
                              "135 key down 0x1B\n"
                              "137 key up 0x1B\n";
    std::ofstream(temp.path() / "input.txt") << input;

    tool::RunOptions options;
    options.gameDir = (temp.path() / "game").string();
    options.headless = true;
    options.frames = 180;
    options.inputFile = (temp.path() / "input.txt").string();
    options.userDir = (temp.path() / "user").string();
    options.seed = 1;
    options.dumpVars = (temp.path() / "vars.json").string();
    const char* shots[] = {"sample_menu", "sample_level", "sample_menu_again"};
    const int frames[] = {50, 130, 170};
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

// One run of the packed sample with scripted input, its frames compared with the expected pictures;
// the game's variables at the end. Unseeded runs take the seed their input recorded.
std::map<std::string, std::string> playScene(const std::string& input, int frames,
                                             const std::vector<std::pair<int, std::string>>& shots,
                                             bool seeded = true) {
    test::TempFolder temp;
    const tool::Project project = tool::readProjectFolder(kSample);
    tool::writeFiles(tool::pack(project.json, tool::folderReader(kSample), tool::projectLayout(project.json)),
                     temp.path() / "game");
    std::ofstream(temp.path() / "input.txt") << input;
    tool::RunOptions options;
    options.gameDir = (temp.path() / "game").string();
    options.headless = true;
    options.frames = frames;
    options.inputFile = (temp.path() / "input.txt").string();
    options.userDir = (temp.path() / "user").string();
    if (seeded) options.seed = 1;
    options.dumpVars = (temp.path() / "vars.json").string();
    for (const auto& [frame, shot] : shots)
        options.screenshots.push_back(std::to_string(frame) + ":" + (temp.path() / shot).string() + ".png");
    EXPECT_EQ(tool::runGame(options), 0);
    for (const auto& [frame, shot] : shots) {
        int width = 0, height = 0;
        std::vector<std::uint8_t> bgra;
        EXPECT_TRUE(sys::readPng((temp.path() / shot).string() + ".png", width, height, bgra)) << shot;
        EXPECT_TRUE(test::matchesGolden(shot, width, height, bgra)) << shot;
    }
    const auto vars = nlohmann::json::parse(readText(temp.path() / "vars.json"));
    std::map<std::string, std::string> game;
    for (const auto& v : vars["game"]) game[v["name"]] = v["value"];
    return game;
}

// Skipping the intro film: a key at frame 10; the menu is up about 20 frames later than without it.
const std::string kSkipIntro = "10 key down 0x20\n12 key up 0x20\n";

// A round played by hand and recorded (`bramble run --record`, see samples/demo/play_level.py),
// replayed headless: Start, the hero walks to the crates and pushes one along, jumps for a coin,
// climbs the ladder to the plank, where the beetle sends it back to the start. The replay reaches
// the same frames and the same score.
TEST(SampleGame, ARecordedRoundReplaysFrameForFrame) {
    const std::string recording =
        readText(std::filesystem::path(BRAMBLE_TEST_DATA) / "sample_level_round.txt");
    // The rest of the recording is Escape back to the menu.
    const auto game = playScene(
        recording, 285,
        {{160, "sample_round_push"}, {235, "sample_round_ladder"}, {282, "sample_round_sent_back"}}, false);
    EXPECT_EQ(game.at("$score"), "10") << "one coin touched";
}

TEST(SampleGame, OnTheBoardASwapMakesARunThatVanishesAndTheColumnsFall) {
    // Match (left of Options) at frame 60; the board is filled by frame 105. The gem in row 4, column 1
    // is swapped with the one below it: three in row 4 go for 30 points, the columns above fall and new
    // gems drop in; the board is still again by frame 180.
    const auto game =
        playScene("5 mouse move 182 414\n" + kSkipIntro +
                      "60 mouse down 0 182 414\n62 mouse up 0 182 414\n"
                      "100 mouse move 416 480\n110 mouse down 0 416 480\n111 mouse up 0 416 480\n"
                      "115 mouse move 416 544\n120 mouse down 0 416 544\n121 mouse up 0 416 544\n",
                  185, {{105, "sample_board"}, {124, "sample_board_swap"}, {180, "sample_board_fallen"}});
    EXPECT_EQ(game.at("$score"), "30");
    EXPECT_EQ(game.at("$inLevel"), "1");
}

TEST(SampleGame, InTheTownPeopleWalkTheRoadsFromPlaceToPlace) {
    // Roads (right of Options) at frame 60: three people set off from their places along the roads
    // (the pond's two roads are curves); each named place they pass scores a point.
    const auto game =
        playScene("5 mouse move 842 414\n" + kSkipIntro + "60 mouse down 0 842 414\n62 mouse up 0 842 414\n",
                  260, {{110, "sample_town"}, {255, "sample_town_later"}});
    EXPECT_GE(textToInt(game.at("$score")), 4);
}

TEST(SampleGame, InTheTiledMeadowTheHeroWalksToACoinAndTheAsepriteBeeFlies) {
    // Meadow (left of Quit) at frame 60: the level is a Tiled map (mirrored flowers and slope, an
    // upside-down mushroom, animated water), the bee an Aseprite sheet flying from side to side.
    // Right held from frame 110 walks the hero over the first coin and up the mound to the second.
    const auto game = playScene("5 mouse move 182 504\n" + kSkipIntro +
                                    "60 mouse down 0 182 504\n62 mouse up 0 182 504\n"
                                    "110 key down 0x27\n150 key up 0x27\n",
                                200, {{105, "sample_meadow"}, {195, "sample_meadow_later"}});
    EXPECT_EQ(game.at("$score"), "20");
    EXPECT_EQ(game.at("$inLevel"), "1");
}

// The meadow's map is kept in both of Tiled's formats; the XML one (its tileset in a file of its
// own, other encodings) makes the same level.
TEST(SampleGame, TheMeadowsXmlMapMakesTheSameLevelAsItsJsonMap) {
    const tool::Project project = tool::readProjectFolder(kSample);
    tool::Json xml = project.json;
    for (auto& level : xml["levels"])
        if (level["name"] == "Meadow") level["tiled"]["map"] = "maps/meadow.tmx";
    const tool::Json fromJson = tool::expandImports(project.json, tool::folderReader(kSample));
    const tool::Json fromXml = tool::expandImports(xml, tool::folderReader(kSample));
    for (const char* table : {"levels", "images", "tiles", "collisions", "objects"})
        EXPECT_EQ(fromJson[table], fromXml[table]) << table;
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
    // The intro is skipped, Options (under Start) is clicked once the menu is up and Full screen in
    // the options window; the next start reads the choice back.
    std::ofstream(temp.path() / "input.txt") << "5 mouse move 512 415\n10 key down 0x20\n12 key up 0x20\n"
                                                "60 mouse down 0 512 415\n62 mouse up 0 512 415\n"
                                                "90 mouse move 512 274\n92 mouse down 0 512 274\n"
                                                "94 mouse up 0 512 274\n";
    std::ofstream(temp.path() / "none.txt") << "";
    const auto fullScreenAfter = [&](const char* input) {
        tool::RunOptions options;
        options.gameDir = (temp.path() / "game").string();
        options.headless = true;
        options.frames = 110;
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

// The intro film plays until a key skips it; Options opens a window whose list is dragged and whose
// entry takes a name, which the player's file keeps for the next start.
TEST(SampleGame, TheIntroIsSkippedAndTheOptionsWindowRemembersTheName) {
    test::TempFolder temp;
    const tool::Project project = tool::readProjectFolder(kSample);
    tool::writeFiles(tool::pack(project.json, tool::folderReader(kSample), tool::projectLayout(project.json)),
                     temp.path() / "game");
    const std::string open = "5 mouse move 512 414\n20 key down 0x20\n22 key up 0x20\n"
                             "60 mouse down 0 512 414\n62 mouse up 0 512 414\n";
    // The list is dragged up by 70 units, "Ann!" is typed (the "!" is refused) and Return keeps it.
    std::ofstream(temp.path() / "first.txt")
        << open
        << "90 mouse move 512 320\n92 mouse down 0 512 320\n94 mouse move 512 300\n"
           "96 mouse move 512 260\n98 mouse move 512 250\n100 mouse up 0 512 250\n"
           "110 text A\n112 text n\n114 text n\n116 text !\n118 key down 0x0D 0x0D\n120 key up 0x0D\n";
    std::ofstream(temp.path() / "second.txt") << open;
    const auto play = [&](const char* input, int frames, std::vector<std::pair<int, std::string>> shots) {
        tool::RunOptions options;
        options.gameDir = (temp.path() / "game").string();
        options.headless = true;
        options.frames = frames;
        options.inputFile = (temp.path() / input).string();
        options.userDir = (temp.path() / "user").string();
        options.seed = 1;
        for (const auto& [frame, shot] : shots)
            options.screenshots.push_back(std::to_string(frame) + ":" + (temp.path() / shot).string() +
                                          ".png");
        ASSERT_EQ(tool::runGame(options), 0);
        for (const auto& [frame, shot] : shots) {
            int width = 0, height = 0;
            std::vector<std::uint8_t> bgra;
            ASSERT_TRUE(sys::readPng((temp.path() / shot).string() + ".png", width, height, bgra)) << shot;
            EXPECT_TRUE(test::matchesGolden(shot, width, height, bgra)) << shot;
        }
    };
    play("first.txt", 140, {{10, "sample_intro"}, {88, "sample_options"}, {135, "sample_options_named"}});
    play("second.txt", 90, {{85, "sample_options_remembered"}});
}

} // namespace
} // namespace bramble
