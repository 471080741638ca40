// `bramble run PROJECT`: a content project run as it is, reloaded when its files change while
// watched, and one of its levels or GUIs opened directly.
#include "app/actions_process.h"
#include "project.h"
#include "run.h"
#include "support/temp_folder.h"
#include "system/png_io.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace bramble {
namespace {

namespace fs = std::filesystem;

// The demo sample project, found relative to the test data folder.
const fs::path kSample = fs::path(BRAMBLE_TEST_DATA) / "../../samples/demo";

// Reads the whole file in binary; an unreadable path gives an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// A decoded screenshot with pixels in B, G, R, A order, four bytes each.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    // Pixels of exactly this colour (B, G, R) in the first `rows` rows.
    int count(std::uint8_t b, std::uint8_t g, std::uint8_t r, int rows = 1 << 30) const {
        int n = 0;
        // The end is min(rows, height) × width × 4 bytes, capped at the buffer size; on an
        // 800-pixel-wide shot, rows 24 scans the first 76800 bytes, and the default rows value
        // covers the whole image. Alpha is not compared.
        const std::size_t end =
            std::min(bgra.size(), static_cast<std::size_t>(std::min(rows, height)) * width * 4);
        for (std::size_t i = 0; i + 3 < end; i += 4)
            n += bgra[i] == b && bgra[i + 1] == g && bgra[i + 2] == r ? 1 : 0;
        return n;
    }
    bool bandAtTop() const {
        // Only the top-left pixel is tested against the band's colour, 0x10, 0x10, 0x40 in B, G, R
        // order.
        return bgra.size() >= 4 && bgra[0] == 0x10 && bgra[1] == 0x10 && bgra[2] == 0x40;
    }
};

Shot readShot(const std::string& path) {
    Shot shot;
    // A failed read is recorded as a test failure, but the empty shot is still returned, so later
    // counts come out 0.
    EXPECT_TRUE(sys::readPng(path, shot.width, shot.height, shot.bgra)) << path;
    return shot;
}

// The sample's project with the initial score changed: a script edit.
std::string withScore(const std::string& projectJson, const std::string& score) {
    // Only actions naming $score inside onInit handlers change; the result is written with
    // two-space indentation and a final newline.
    nlohmann::json p = nlohmann::json::parse(projectJson);
    for (auto& handler : p["gameScript"]["handlers"])
        if (handler["event"] == "onInit")
            for (auto& action : handler["actions"])
                if (action.value("name", "") == "$score") action["value"] = score;
    return p.dump(2) + "\n";
}

TEST(RunProject, AWatchedProjectReloadsEditsAndKeepsRunningThroughABrokenOne) {
    test::TempFolder temp;
    const fs::path project = temp.path() / "project";
    fs::copy(kSample, project, fs::copy_options::recursive);
    const std::string original = readText(project / "project.json");
    // The menu's buttons picture, all magenta.
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    ASSERT_TRUE(sys::readPng((project / "art/buttons.png").string(), width, height, bgra));
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = bgra[i + 2] = bgra[i + 3] = 255;
        bgra[i + 1] = 0;
    }

    tool::RunOptions options;
    options.gameDir = project.string();
    options.headless = true;
    options.watch = true;
    options.gui = "Menu";
    options.frames = 200;
    options.seed = 1;
    options.userDir = temp.file("user");
    options.dumpVars = temp.file("vars.json");
    const std::map<int, std::string> shots = {
        {20, "before"}, {90, "edited"}, {140, "broken"}, {190, "fixed"}};
    for (const auto& [frame, name] : shots)
        options.screenshots.push_back(std::to_string(frame) + ":" + temp.file(name + ".png"));
    // The files change at known frames; the watch looks four times a second of the game's clock
    // (every 15 frames here) and takes a change once it has held still for one look.
    std::vector<std::pair<std::int64_t, std::string>> reports;
    std::int64_t now = 0;
    // Each report is stamped with the latest frame afterPass has seen.
    options.report = [&](const std::string& message) { reports.emplace_back(now, message); };
    options.afterPass = [&](std::int64_t frame) {
        // Repeated calls for the same frame, and the first call at frame 0, do nothing, so each
        // edit is written once.
        if (frame == now) return;
        now = frame;
        if (frame == 30) {
            ASSERT_TRUE(sys::writePng((project / "art/buttons.png").string(), width, height, bgra));
        }
        // The first 200 characters of project.json are broken JSON, which should bring an error
        // report rather than a reload.
        if (frame == 95) std::ofstream(project / "project.json", std::ios::binary) << original.substr(0, 200);
        // A valid project with the starting score set to 7, which should reload and clear the
        // error.
        if (frame == 145)
            std::ofstream(project / "project.json", std::ios::binary) << withScore(original, "7");
    };
    ASSERT_EQ(tool::runGame(options), 0);

    std::vector<std::pair<std::int64_t, std::string>> reloads, errors;
    for (const auto& report : reports)
        (report.second.find("reloaded") != std::string::npos ? reloads : errors).push_back(report);
    ASSERT_EQ(reloads.size(), 2u);
    ASSERT_EQ(errors.size(), 1u);
    // Each within a second (60 frames) of the write.
    EXPECT_GT(reloads[0].first, 30);
    EXPECT_LE(reloads[0].first, 90);
    EXPECT_GT(errors[0].first, 95);
    EXPECT_LE(errors[0].first, 140);
    EXPECT_NE(errors[0].second.find("project.json"), std::string::npos) << errors[0].second;
    EXPECT_GT(reloads[1].first, 145);
    EXPECT_LE(reloads[1].first, 190);

    constexpr std::uint8_t kMagenta[] = {255, 0, 255};
    const Shot before = readShot(temp.file("before.png"));
    const Shot edited = readShot(temp.file("edited.png"));
    const Shot broken = readShot(temp.file("broken.png"));
    const Shot fixed = readShot(temp.file("fixed.png"));
    // Counts magenta pixels over the whole shot.
    auto magenta = [&](const Shot& s) { return s.count(kMagenta[0], kMagenta[1], kMagenta[2]); };
    EXPECT_EQ(magenta(before), 0);
    EXPECT_GT(magenta(edited), 1000) << "the new picture is shown";
    EXPECT_FALSE(edited.bandAtTop());
    // The broken edit is shown over the last good content, which goes on.
    EXPECT_TRUE(broken.bandAtTop());
    // White pixels in the top 24 rows are taken as the message's text; none may remain once the
    // project is fixed.
    EXPECT_GT(broken.count(255, 255, 255, 24), 200) << "the message's text";
    EXPECT_EQ(fixed.count(255, 255, 255, 24), 0) << "no message once fixed";
    EXPECT_GT(magenta(broken), 1000);
    EXPECT_FALSE(fixed.bandAtTop());
    EXPECT_GT(magenta(fixed), 1000);

    const auto vars = nlohmann::json::parse(readText(temp.path() / "vars.json"));
    std::map<std::string, std::string> game;
    for (const auto& v : vars["game"]) game[v["name"]] = v["value"];
    // The variables are dumped at the end of the run, so $score 7 shows that the fixed script's
    // onInit ran.
    EXPECT_EQ(game["$score"], "7") << "the fixed script runs";
}

TEST(RunProject, ALevelOrGuiOpensDirectlyInPlaceOfTheGameScriptsCreate) {
    test::TempFolder temp;
    // The first pass opens the level Forest, the second the GUI Options.
    for (const bool level : {true, false}) {
        tool::RunOptions options;
        options.gameDir = kSample.string();
        options.headless = true;
        options.frames = 6;
        options.userDir = temp.file("user");
        (level ? options.level : options.gui) = level ? "Forest" : "Options";
        // menu starts true so that, if frame 3 is never seen, the expectation below still fails.
        bool opened = false, menu = true;
        options.afterPass = [&](std::int64_t frame) {
            if (frame != 3) return;
            const ActionProcess* process = processNamed(level ? "Forest" : "Options");
            // The named process must exist, be active and be hosted.
            opened = process && process->active && process->hosted();
            menu = processNamed("menu") != nullptr;
        };
        ASSERT_EQ(tool::runGame(options), 0);
        EXPECT_TRUE(opened) << options.level << options.gui;
        EXPECT_FALSE(menu) << "the game's onCreate, which opens the menu, is left out";
    }
}

TEST(RunProject, AnUnknownLevelOrGuiIsNamedWithTheNamesNearIt) {
    test::TempFolder temp;
    const tool::Project project = tool::readProjectFolder(kSample);
    // The sample is packed in both layouts, so unknown names are also checked against packed and
    // development folders, not only the project folder.
    for (const tool::Layout layout : {tool::Layout::Packed, tool::Layout::Development}) {
        const fs::path game = temp.path() / (layout == tool::Layout::Packed ? "packed" : "dev");
        tool::writeFiles(tool::pack(project.json, tool::folderReader(kSample), layout), game);
    }
    struct Case {
        std::string dir, level, gui;
        std::vector<std::string> expected;
    };
    // Each case misspells one name; the error must quote the option as given, suggest the nearest
    // name, and list the names that exist.
    const Case cases[] = {
        {kSample.string(), "Forrest", "", {"--level \"Forrest\"", "did you mean \"Forest\"", "Board, Town"}},
        {temp.file("packed"), "", "Hudd", {"--gui \"Hudd\"", "did you mean \"Hud\"", "Menu, Hud, Intro"}},
        {temp.file("dev"),
         "",
         "Optoins",
         {"--gui \"Optoins\"", "did you mean \"Options\"", "Hud, Intro, Menu, Options"}},
    };
    for (const Case& c : cases) {
        tool::RunOptions options;
        options.gameDir = c.dir;
        options.headless = true;
        options.frames = 5;
        options.userDir = temp.file("user");
        options.level = c.level;
        options.gui = c.gui;
        try {
            tool::runGame(options);
            ADD_FAILURE() << c.dir << " ran";
        } catch (const tool::ContentError& e) {
            for (const std::string& part : c.expected)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace bramble
