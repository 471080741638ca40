// bramble check: each author mistake in a small working game is reported where it was made, with
// the real reason; names resolve to the indexes pack writes; the reference matches its generator.
#include "check.h"
#include "project.h"
#include "reference.h"
#include "support/temp_folder.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace bramble::tool;

namespace {

// The first bytes of a PNG file of the given size: all the checker reads of a picture.
Bytes pngOf(int width, int height) {
    // After the signature come the IHDR length 13 and tag, then width and height, each written
    // big-endian in four bytes, so 64 becomes 0, 0, 0, 64.
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int v : {width, height})
        for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> shift));
    // These five bytes and the 8 bytes of width and height make up the 13 header bytes that the
    // length declares.
    b.insert(b.end(), {8, 6, 0, 0, 0});
    return b;
}

// A RIFF tag, its little-endian size 4 covering only the WAVE tag, and that tag: enough for the
// checker to tell a WAV from a PNG.
const Bytes kWav{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};

// A one-button game: a menu GUI whose button starts a level with a clickable hero.
Project oneButtonGame() {
    Project p;
    // These paths are the ones the JSON's png and file fields name; a case that points a field
    // elsewhere meets the missing-file error.
    p.files["art/hero.png"] = pngOf(64, 32);
    p.files["art/button.png"] = pngOf(128, 64);
    p.files["sfx/click.wav"] = kWav;
    // The cases index into this project. gameScript handlers 0 to 4 are onCreate, onTick, onStart,
    // onLoaded and onInit. The hero image has frames 0 and 1 in a 64 × 32 picture, and the button
    // has views 0 and 1. There is one font, sound, wave, localized text and level, and the level's
    // only layer is an item layer.
    p.json = Json::parse(R"({
      "layout": "packed",
      "header": {"firstFolder": "Studio", "secondFolder": "OneButton", "saveFile": "Save.dat"},
      "resolutions": [{"name": "Default", "maxWidth": 800, "maxHeight": 600, "minWidth": 800, "minHeight": 600, "scale": 1.0}],
      "images": [
        {"name": "Graphics\\Hero.png", "source": "graphics",
         "pictures": [{"png": "art/hero.png", "frames": [{"index": 0, "left": 0, "right": 31, "top": 0, "bottom": 31},
                                                          {"index": 1, "left": 32, "right": 63, "top": 0, "bottom": 31}]}]},
        {"name": "Graphics\\Button.png", "source": "graphics",
         "pictures": [{"png": "art/button.png", "frames": [{"index": 0, "left": 0, "right": 127, "top": 0, "bottom": 63}]}]}],
      "waves": [{"name": "Sound\\Click.wav", "releaseWhenUnused": false, "data": {"file": "sfx/click.wav"}}],
      "sounds": [{"name": "click", "waves": [0]}],
      "fonts": [{"image": 0, "metrics": [{"spacing": 1, "lineHeight": 20}]}],
      "objects": [{"boxLeft": 16, "boxRight": 16, "boxUp": 16, "boxDown": 16, "name": "Hero", "group": -1,
                   "views": [{"kind": "static", "name": "Stand", "image": 0, "frame": 1,
                              "sizes": [{"width": 32, "height": 32, "offsetX": 0, "offsetY": 0}]}],
                   "handlers": [{"event": "onClick", "actions": [{"action": "PlaySound", "sound": 0}]}]}],
      "inputEvents": {"events": [{"name": "Fire", "bindings": [{"device": "keyboard", "code": 4}]},
                                 {"name": "Click", "bindings": [{"device": "mouse", "code": 0}]}]},
      "gameScript": {"handlers": [
        {"event": "onCreate", "actions": [
          {"action": "Process", "kind": "gui", "resource": "Menu", "name": "GMenu"},
          {"action": "SetProcess", "name": "GMenu", "kind": "active", "value": "true"},
          {"action": "Timer", "identifier": 1, "enabled": true, "interval": "1", "event": "onTick"},
          {"action": "Input", "input": "Fire", "event": "onStart"}]},
        {"event": "onTick", "actions": [{"action": "SetTimer", "identifier": 1, "kind": "cancel", "value": ""}]},
        {"event": "onStart", "actions": [
          {"action": "Process", "kind": "level", "resource": "Field", "name": "field"},
          {"action": "LoadingData", "itemEvent": "", "doneEvent": "onLoaded"}]},
        {"event": "onLoaded", "actions": [
          {"action": "SetProcess", "name": "field", "kind": "active", "value": "true"},
          {"action": "SetLevel", "kind": 4, "arguments": ["Menu"]}]},
        {"event": "onInit", "actions": [{"action": "SetCursor", "kind": "enable", "arguments": ["true"]}]}]},
      "levels": [{"name": "Field", "width": 800, "height": 600, "script": "", "objectCount": 1,
                  "layers": [{"kind": "item", "name": "Things", "width": 800, "height": 600,
                              "objects": [{"record": 0, "levelIndex": 0, "position": [{"x": 0, "y": 0}], "box": null}]}]}],
      "guis": [{"name": "Menu", "itemCount": 2,
                "handlers": [{"event": "onCreate", "actions": [{"action": "GuiPressInput", "mode": "bind", "input": "Click"}]}],
                "root": {"kind": "panel", "id": 0, "enabled": true, "mouseMode": "check",
                         "geometry": [{"x": 0, "y": 0, "pivotX": 0, "pivotY": 0, "width": 800, "height": 600, "scaleX": 1, "scaleY": 1}],
                         "alpha": 1,
                         "children": [{"kind": "button", "id": 1, "enabled": true, "mouseMode": "full",
                                       "geometry": [{"x": 0, "y": 0, "pivotX": 64, "pivotY": 32, "width": 128, "height": 64, "scaleX": 1, "scaleY": 1}],
                                       "alpha": 1, "normalView": 0, "glowView": -1, "downView": -1, "lockedView": -1, "disabledView": -1,
                                       "views": [{"kind": "static", "id": 0, "image": 1, "frame": 0,
                                                  "geometry": [{"width": 128, "height": 64, "offsetX": 0, "offsetY": 0}]},
                                                 {"kind": "text", "id": 1, "font": 0, "text": 0,
                                                  "geometry": [{"width": 128, "height": 64, "offsetX": 0, "offsetY": 0}]}],
                                       "handlers": [{"event": "onClick", "actions": [
                                         {"action": "GuiExecute", "target": "GMenu", "call": ["onPressed"]}]}]}],
                         "handlers": [{"event": "onPressed", "actions": [{"action": "Execute", "target": "", "source": "", "call": ["onStart"]}]}]}}],
      "localization": {"form": "single", "texts": {"default": ["Start"]}}
    })");
    return p;
}

// One deliberate mistake, which breakIt applies to a fresh copy of oneButtonGame. A finding
// matches when its severity equals error, its location equals where and its message contains says;
// where is a dotted, indexed path into project.json, empty when the root itself is wrong.
struct Case {
    const char* name;
    std::function<void(Project&)> breakIt;
    bool error; // false: a warning
    std::string where;
    std::string says; // part of the message
};

// Lets gtest print a case by its name rather than its bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// The actions of gameScript handler n; the handler indexes are listed in oneButtonGame.
Json& handlerActions(Project& p, std::size_t handler) {
    return p.json["gameScript"]["handlers"][handler]["actions"];
}
Json& button(Project& p) {
    // The menu's only button, whose location kButton spells out for the expected paths.
    return p.json["guis"][0]["root"]["children"][0];
}

const std::string kButton = "guis[0].root.children[0]";

// Misspellings of keys, kinds and names must come back with the nearest correct spelling, indexes
// past a table's end must name the missing entry, and files must be of the type their field
// expects. Cases with error false expect warnings, and the test requires that these raise no
// error.
const Case kCases[] = {
    {"UnknownTopLevelKey", [](Project& p) { p.json["image"] = Json::array(); }, true, "image",
     "unknown key; did you mean \"images\"?"},
    {"UnknownActionField", [](Project& p) { handlerActions(p, 0)[1]["nme"] = "GMenu"; }, true,
     "gameScript.handlers[0].actions[1].nme", "did you mean \"name\"? (SetProcess, in handler \"onCreate\")"},
    {"UnknownViewField", [](Project& p) { button(p)["views"][0]["imag"] = 1; }, true,
     kButton + ".views[0].imag", "did you mean \"image\"?"},
    {"UnknownActionType",
     [](Project& p) { p.json["objects"][0]["handlers"][0]["actions"][0]["action"] = "PlaySund"; }, true,
     "objects[0].handlers[0].actions[0].action", "did you mean \"PlaySound\"?"},
    {"UnknownNamedValue", [](Project& p) { handlerActions(p, 0)[1]["kind"] = "actve"; }, true,
     "gameScript.handlers[0].actions[1].kind", "unknown name \"actve\" (one of active, paused"},
    {"UnknownViewKind", [](Project& p) { button(p)["views"][0]["kind"] = "statc"; }, true,
     kButton + ".views[0].kind", "did you mean \"static\"?"},
    {"UnknownLayerKind", [](Project& p) { p.json["levels"][0]["layers"][0]["kind"] = "itme"; }, true,
     "levels[0].layers[0].kind", "did you mean \"item\"?"},
    {"TextWhereANumberBelongs", [](Project& p) { p.json["objects"][0]["views"][0]["frame"] = "one"; }, true,
     "objects[0].views[0].frame", "expected a whole number, not the text \"one\""},
    {"NumberWhereATextBelongs", [](Project& p) { handlerActions(p, 0)[1]["value"] = 1; }, true,
     "gameScript.handlers[0].actions[1].value", "expected a text, not the number 1"},
    {"OnePerResolution", [](Project& p) { button(p)["geometry"].push_back(button(p)["geometry"][0]); }, true,
     kButton + ".geometry", "per resolution (1), not 2"},
    {"ImageOutOfRange", [](Project& p) { button(p)["views"][0]["image"] = 5; }, true,
     kButton + ".views[0].image", "image 5 does not exist"},
    {"FrameOutOfRange", [](Project& p) { p.json["objects"][0]["views"][0]["frame"] = 2; }, true,
     "objects[0].views[0].frame", "frame 2 does not exist: image 0 (\"Graphics\\Hero.png\") has 2 frames"},
    {"FontOutOfRange", [](Project& p) { button(p)["views"][1]["font"] = 3; }, true,
     kButton + ".views[1].font", "font 3 does not exist"},
    {"TextOutOfRange", [](Project& p) { button(p)["views"][1]["text"] = 4; }, true,
     kButton + ".views[1].text", "localized text 4 does not exist"},
    {"SoundOutOfRange", [](Project& p) { p.json["objects"][0]["handlers"][0]["actions"][0]["sound"] = 2; },
     true, "objects[0].handlers[0].actions[0].sound", "sound 2 does not exist"},
    {"WaveOutOfRange", [](Project& p) { p.json["sounds"][0]["waves"][0] = 1; }, true, "sounds[0].waves[0]",
     "wave 1 does not exist"},
    {"PlacedRecordOutOfRange",
     [](Project& p) { p.json["levels"][0]["layers"][0]["objects"][0]["record"] = 1; }, true,
     "levels[0].layers[0].objects[0].record", "object record 1 does not exist"},
    {"ButtonViewOutOfRange", [](Project& p) { button(p)["downView"] = 2; }, true, kButton + ".downView",
     "view 2 does not exist: the item has 2 views"},
    {"ImageNameUnknown", [](Project& p) { button(p)["views"][0]["image"] = "Buton"; }, true,
     kButton + ".views[0].image", "no image is named \"Buton\"; did you mean \"Button\"?"},
    {"LevelNameUnknown", [](Project& p) { handlerActions(p, 2)[0]["resource"] = "Feild"; }, true,
     "gameScript.handlers[2].actions[0].resource", "no level is named \"Feild\"; did you mean \"Field\"?"},
    {"GuiNameUnknown", [](Project& p) { handlerActions(p, 0)[0]["resource"] = "menu"; }, true,
     "gameScript.handlers[0].actions[0].resource", "no GUI is named \"menu\"; did you mean \"Menu\"?"},
    {"LevelGuiNameUnknown", [](Project& p) { handlerActions(p, 3)[1]["arguments"][0] = "Hud"; }, true,
     "gameScript.handlers[3].actions[1].arguments[0]", "no GUI is named \"Hud\""},
    {"ProcessNameUnknown", [](Project& p) { handlerActions(p, 3)[0]["name"] = "feld"; }, true,
     "gameScript.handlers[3].actions[0].name", "no process is named \"feld\"; did you mean \"field\"?"},
    {"GuiProcessUnknown", [](Project& p) { button(p)["handlers"][0]["actions"][0]["target"] = "GMenus"; },
     true, kButton + ".handlers[0].actions[0].target", "no process is named \"GMenus\""},
    {"InputEventUnknown", [](Project& p) { handlerActions(p, 0)[3]["input"] = "fire"; }, true,
     "gameScript.handlers[0].actions[3].input", "no input event is named \"fire\"; did you mean \"Fire\"?"},
    {"TimerUnknown", [](Project& p) { handlerActions(p, 1)[0]["identifier"] = 2; }, true,
     "gameScript.handlers[1].actions[0].identifier", "no Timer action starts a timer with identifier 2"},
    {"LevelScriptUnknown", [](Project& p) { p.json["levels"][0]["script"] = "Shared"; }, true,
     "levels[0].script", "no script is named \"Shared\""},
    {"EventWithoutHandler",
     [](Project& p) { button(p)["handlers"][0]["actions"][0]["call"][0] = "onPresed"; }, false,
     kButton + ".handlers[0].actions[0].call[0]", "no handler anywhere handles the event \"onPresed\""},
    {"HandlerNothingRaises", [](Project& p) { p.json["gameScript"]["handlers"][1]["event"] = "onTock"; },
     false, "gameScript.handlers[1].event", "no action or engine event raises \"onTock\""},
    {"MissingFile", [](Project& p) { p.json["images"][1]["pictures"][0]["png"] = "art/buton.png"; }, true,
     "images[1].pictures[0].png",
     "the file \"art/buton.png\" is missing from the project folder (image \"Graphics\\Button.png\")"},
    {"WavGivenAsPng", [](Project& p) { p.json["images"][1]["pictures"][0]["png"] = "sfx/click.wav"; }, true,
     "images[1].pictures[0].png", "is a WAV sound, not a PNG picture"},
    {"FilmNotOgg",
     [](Project& p) {
         // Adds a films table whose only entry names the WAV file, so the check must reject it as
         // not Ogg.
         p.json["videos"] = {{{"name", "intro"}, {"file", "sfx/click.wav"}}};
     },
     true, "videos[0].file", "is a WAV sound, not an Ogg film (film \"intro\")"},
    {"RoadHopTableShort",
     [](Project& p) {
         // A road layer with no points but a target of 0, so the error lands on targets[0]; it
         // becomes layers[1], after the item layer.
         p.json["levels"][0]["layers"].push_back(
             {{"kind", "road"},
              {"name", "Roads"},
              {"width", 800},
              {"height", 600},
              {"network", {{"points", Json::array()}, {"targets", {0}}, {"nextHop", Json::array()}}}});
     },
     true, "levels[0].layers[1].network.targets[0]", "names no point"},
    {"PngGivenAsWav",
     [](Project& p) {
         // Points the wave at the PNG while declaring the wav format, so the file's header
         // contradicts the declared format.
         p.json["waves"][0]["data"]["file"] = "art/hero.png";
         p.json["waves"][0]["data"]["format"] = "wav";
     },
     true, "waves[0].data.file", "is a PNG picture, not a WAV sound"},
    {"FrameOutsidePicture", [](Project& p) { p.json["images"][0]["pictures"][0]["frames"][1]["right"] = 64; },
     true, "images[0].pictures[0].frames[1]", "lies outside the 64 x 32 picture"},
    {"LooseFilesClash",
     [](Project& p) {
         // Switches to the development layout and renames the second image to differ from the
         // first only in letter case; the clash is reported at the renamed entry.
         p.json["layout"] = "development";
         p.json["images"][1]["name"] = "graphics\\hero.png";
     },
     true, "images[1].name", "one would overwrite the other"},
    {"FrameTablesClash",
     [](Project& p) {
         // With these two names, the clash falls on the second image's frame table rather than on
         // its picture, at the location given below.
         p.json["layout"] = "development";
         p.json["images"][0]["name"] = "Graphics\\Heroa";
         p.json["images"][1]["name"] = "Graphics\\Herob";
     },
     true, "images[1].name (its frame table)", "\"Graphics/Hedat\""},
    {"CreatedRecordUnknown",
     [](Project& p) {
         // Handler 3 has two actions, so the appended Create becomes actions[2]; its object name
         // is the misspelling under test.
         handlerActions(p, 3).push_back(
             Json{{"action", "Create"}, {"object", "Heor"}, {"layer", "Things"}, {"x", "0"}, {"y", "0"}});
     },
     true, "gameScript.handlers[3].actions[2].object",
     "no object record is named \"Heor\"; did you mean \"Hero\"?"},
    {"LayerUnknown",
     [](Project& p) {
         // Same position as above, but here the object exists and only the layer name is wrong, so
         // the hint names the level's item layer.
         handlerActions(p, 3).push_back(Json{{"action", "Create"}, {"object", "Hero"}, {"layer", "Thing"}});
     },
     true, "gameScript.handlers[3].actions[2].layer",
     "no layer of any level is named \"Thing\"; did you mean \"Things\"?"},
    {"GuiWithoutPointerButton", [](Project& p) { p.json["guis"][0]["handlers"] = Json::array(); }, false,
     kButton + ".handlers[0].event", "never runs GuiPressInput"},
    {"CursorNeverEnabled", [](Project& p) { p.json["gameScript"]["handlers"].erase(4); }, false,
     kButton + ".handlers[0].event", "no SetCursor (kind enable, \"true\") enables the cursor"},
    {"NoLoadingData", [](Project& p) { handlerActions(p, 2).erase(1); }, false,
     "gameScript.handlers[0].actions[0]", "no LoadingData action loads the pictures"},
    {"NotAnObject", [](Project& p) { p.json = Json::array(); }, true, "", "project.json must be an object"},
};

// Runs IsReportedWhereTheMistakeIs once for each entry of kCases.
class BrokenProject : public testing::TestWithParam<Case> {};

TEST_P(BrokenProject, IsReportedWhereTheMistakeIs) {
    const Case& c = GetParam();
    Project p = oneButtonGame();
    c.breakIt(p);
    // The layout is read from the broken JSON itself, so cases that switch to development are
    // checked under that layout.
    const CheckReport report = checkProject(p.json, memoryReader(p.files), projectLayout(p.json));
    std::string all;
    bool found = false;
    // Each finding is kept as text for the failure message, while found records whether any single
    // one matched on severity, exact location and message substring.
    for (const Finding& f : report.findings) {
        all += "\n  " + f.text();
        found = found ||
                (f.error == c.error && f.where == c.where && f.message.find(c.says) != std::string::npos);
    }
    EXPECT_TRUE(found) << "expected " << (c.error ? "error" : "warning") << " at " << c.where << ": "
                       << c.says << "\ngot:" << all;
    // A warning case must not also raise an error, and its project would still pack, so the test
    // ends here.
    if (!c.error) {
        EXPECT_EQ(report.errors(), 0u) << all;
        return;
    }
    // An error stops the pack, and the pack says where.
    std::vector<Finding> warnings;
    // checkedPack must throw ContentError for the same mistake and name its location in the
    // message; a normal return counts as a failure.
    try {
        (void)checkedPack(p.json, memoryReader(p.files), projectLayout(p.json), warnings);
        ADD_FAILURE() << "packed despite the error";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
}

// Names each instantiation after its case; gtest requires these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Check, BrokenProject, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

TEST(Check, TheWorkingGameChecksCleanAndPacks) {
    const Project p = oneButtonGame();
    // Any finding, warnings included, fails here, so every broken case starts from content that
    // produces no findings at all.
    const CheckReport report = checkProject(p.json, memoryReader(p.files), Layout::Packed);
    for (const Finding& f : report.findings) ADD_FAILURE() << f.text();
    std::vector<Finding> warnings;
    // The faultless project must also pack to a non-empty result.
    EXPECT_FALSE(checkedPack(p.json, memoryReader(p.files), Layout::Packed, warnings).empty());
}

TEST(Check, NamesPackToTheSameBytesAsIndexes) {
    Project p = oneButtonGame();
    // named starts as an exact copy and then swaps indexes for names, while p keeps the indexes
    // and goes through plain pack, so checkedPack must resolve each name to the same index.
    Project named = p;
    Json& viewsOfButton = named.json["guis"][0]["root"]["children"][0]["views"];
    viewsOfButton[0]["image"] = "Button"; // the bare name of Graphics\Button.png
    viewsOfButton[1]["font"] = "hud";     // a label the project gives the font
    viewsOfButton[1]["text"] = "Start";   // the text's words in the first language
    named.json["fonts"][0]["name"] = "hud";
    named.json["fonts"][0]["image"] = "Graphics\\Hero.png";
    named.json["objects"][0]["handlers"][0]["actions"][0]["sound"] = "click";
    named.json["levels"][0]["layers"][0]["objects"][0]["record"] = "Hero";
    // Create takes its object as text, so p gives index 0 as "0" and named gives the record's
    // name; both land at actions[2] of handler 3.
    Json create{{"action", "Create"}, {"object", "0"}, {"layer", "Things"}, {"result", "none"}};
    p.json["gameScript"]["handlers"][3]["actions"].push_back(create);
    create["object"] = "Hero";
    named.json["gameScript"]["handlers"][3]["actions"].push_back(create);
    std::vector<Finding> warnings;
    // Both layouts are compared; the warnings from both runs collect in one vector and go
    // unchecked.
    for (Layout layout : {Layout::Packed, Layout::Development})
        EXPECT_EQ(checkedPack(named.json, memoryReader(named.files), layout, warnings),
                  pack(p.json, memoryReader(p.files), layout));
}

// The complete projects docs/CONTENT.md shows (indented blocks starting with "layout") check clean,
// so an author copying them starts from working content.
TEST(Check, TheProjectsOfTheGuideCheckWithoutErrors) {
    // BRAMBLE_TEST_DATA comes from the build, and the guide lies two folders above it.
    std::ifstream in(std::string(BRAMBLE_TEST_DATA) + "/../../docs/CONTENT.md", std::ios::binary);
    std::string line, block;
    std::vector<std::string> projects;
    bool inside = false;
    while (std::getline(in, line)) {
        // A block opens on a line that is exactly four spaces and a brace, and it closes only on
        // the matching four-space closing brace, so deeper nested braces do not end it.
        if (line == "    {") {
            inside = true;
            block.clear();
        }
        // The four-space indent is stripped; shorter lines, such as blank ones inside a block, are
        // kept whole.
        if (inside) block += (line.size() >= 4 ? line.substr(4) : line) + "\n";
        if (inside && line == "    }") {
            inside = false;
            // Only blocks that mention a layout key count as whole projects; other indented JSON
            // in the guide is skipped.
            if (block.find("\"layout\"") != std::string::npos) projects.push_back(block);
        }
    }
    // Guards against the parsing finding no projects, which would let the loop below pass without
    // checking anything.
    ASSERT_GE(projects.size(), 2u);
    for (const std::string& text : projects) {
        const Json project = Json::parse(text);
        // The reader is given no files, and only errors fail; warnings are allowed in the guide's
        // examples.
        const CheckReport report = checkProject(project, {}, projectLayout(project));
        for (const Finding& f : report.findings)
            if (f.error) ADD_FAILURE() << f.text();
    }
}

TEST(Check, NearestNamesAreSlipsOnly) {
    // A swapped pair of letters and a difference only in case both resolve, while a name unlike
    // every candidate gives the empty string.
    EXPECT_EQ(nearestName("imgaes", {"images", "waves"}), "images");
    EXPECT_EQ(nearestName("FIRE", {"Fire"}), "Fire");
    EXPECT_EQ(nearestName("onSomethingElse", {"onInit", "onCreate"}), "");
}

TEST(Check, PackRefusesAFolderHoldingTheOtherLayout) {
    // The calls below show otherLayoutFiles listing the files present that belong to the layout
    // other than the one given, as paths such as paths::kDevData.
    bramble::test::TempFolder game;
    EXPECT_TRUE(otherLayoutFiles(game.path(), Layout::Packed).empty());
    // ofstream creates no folders, so this folder is made before the data files are written.
    fs::create_directories(game.path() / "Content/Data");
    std::ofstream(game.path() / paths::kDevData) << "x";
    EXPECT_EQ(otherLayoutFiles(game.path(), Layout::Packed), std::vector<std::string>{paths::kDevData});
    EXPECT_TRUE(otherLayoutFiles(game.path(), Layout::Development).empty());
    // Development flags only the packed data file, even though the development one is also
    // present.
    std::ofstream(game.path() / paths::kPackedData) << "x";
    EXPECT_EQ(otherLayoutFiles(game.path(), Layout::Development),
              std::vector<std::string>{paths::kPackedData});
}

TEST(Check, TheCommittedReferenceIsTheGeneratedOne) {
    std::ifstream in(std::string(BRAMBLE_TEST_DATA) + "/../../docs/REFERENCE.md", std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    // Compared with == rather than EXPECT_EQ, so a mismatch prints only the regeneration
    // instruction and not both documents.
    EXPECT_TRUE(committed.str() == referenceMarkdown())
        << "docs/REFERENCE.md is stale: regenerate it with `bramble reference > docs/REFERENCE.md`";
    const std::string text = referenceMarkdown();
    // Each action type must have its own heading in the generated text, found as a closing anchor
    // tag followed by the name and an opening parenthesis.
    for (const ActionType& type : actionTypes())
        EXPECT_NE(text.find("</a>" + std::string(type.name) + " ("), std::string::npos) << type.name;
}

TEST(Check, TheSchemaAcceptsEveryActionAndTable) {
    const Json schema = projectJsonSchema();
    // The action definition offers one alternative per action type, plus one more.
    EXPECT_EQ(schema["$defs"]["action"]["oneOf"].size(), actionTypes().size() + 1);
    // Checks that the main tables appear among the top-level properties.
    for (const char* table : {"images", "levels", "guis", "objects", "gameScript"})
        EXPECT_TRUE(schema["properties"].contains(table)) << table;
}

} // namespace
