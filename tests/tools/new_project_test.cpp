// `bramble new`: the project it writes passes the check, packs, and plays headless — Start in the
// menu opens the level, and each click on the star counts.

#include "check.h"
#include "new_project.h"
#include "project.h"
#include "run.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace bramble {
namespace {

TEST(NewProject, ChecksCleanPacksAndCountsTheClicksOnTheStar) {
    test::TempFolder temp;
    const auto dir = temp.path() / "my-game";
    tool::writeNewProject(dir, false);
    EXPECT_TRUE(std::filesystem::exists(dir / "README.md"));

    const tool::Project project = tool::readProjectFolder(dir);
    const tool::CheckReport report =
        tool::checkProject(project.json, tool::folderReader(dir), tool::projectLayout(project.json));
    for (const tool::Finding& f : report.findings) ADD_FAILURE() << f.text();

    // As `bramble pack` does: names become indexes.
    std::vector<tool::Finding> warnings;
    tool::writeFiles(
        tool::checkedPack(project.json, tool::folderReader(dir), tool::projectLayout(project.json), warnings),
        temp.path() / "game");
    // The menu is up by frame 30; Start (at the centre, 60 pixels down) is clicked at 40; the level
    // is up by 70, where the star at the centre is clicked twice; a click beside it does not count.
    std::ofstream(temp.path() / "input.txt") << "30 mouse move 400 360\n"
                                                "40 mouse down 0 400 360\n42 mouse up 0 400 360\n"
                                                "70 mouse move 400 300\n"
                                                "72 mouse down 0 400 300\n74 mouse up 0 400 300\n"
                                                "80 mouse down 0 405 305\n82 mouse up 0 405 305\n"
                                                "90 mouse move 600 450\n"
                                                "92 mouse down 0 600 450\n94 mouse up 0 600 450\n";
    tool::RunOptions options;
    options.gameDir = (temp.path() / "game").string();
    options.headless = true;
    options.frames = 100;
    options.inputFile = (temp.path() / "input.txt").string();
    options.userDir = (temp.path() / "user").string();
    options.seed = 1;
    options.dumpVars = (temp.path() / "vars.json").string();
    ASSERT_EQ(tool::runGame(options), 0);
    std::stringstream text;
    text << std::ifstream(temp.path() / "vars.json").rdbuf();
    std::map<std::string, std::string> game;
    const auto vars = nlohmann::json::parse(text.str());
    for (const auto& v : vars["game"]) game[v["name"]] = v["value"];
    EXPECT_EQ(game["$clicks"], "2");
}

TEST(NewProject, WritesOnlyIntoAnEmptyFolderUnlessForced) {
    test::TempFolder temp;
    const auto dir = temp.path() / "taken";
    std::filesystem::create_directories(dir);
    tool::writeNewProject(dir, false); // empty: fine
    std::ofstream(dir / "project.json") << "{}";
    std::ofstream(dir / "notes.txt") << "mine";
    EXPECT_THROW(tool::writeNewProject(dir, false), tool::ContentError);
    EXPECT_EQ(test::TempFolder::read((dir / "project.json").string()).size(), 2u) << "left alone";
    tool::writeNewProject(dir, true);
    EXPECT_GT(test::TempFolder::read((dir / "project.json").string()).size(), 100u);
    EXPECT_EQ(test::TempFolder::read((dir / "notes.txt").string()).size(), 4u) << "other files stay";
    std::ofstream(temp.path() / "file") << "x";
    EXPECT_THROW(tool::writeNewProject(temp.path() / "file", true), tool::ContentError);
}

} // namespace
} // namespace bramble
