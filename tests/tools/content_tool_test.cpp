// The bramble tool: packing, dumping and the description of records and actions checked against
// the engine's own readers.
#include "app/console.h"
#include "app/engine.h"
#include "content/archive.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/localization.h"
#include "platform/cursor_data.h"
#include "platform/image.h"
#include "platform/sound_data.h"
#include "project.h"
#include "schema.h"
#include "support/headless.h"
#include "support/temp_folder.h"
#include "view/gui_view.h"

#if __has_include("script/action_factory.h")
#include "script/action_factory.h"
#include "script/script_data.h"
#include "world/layer.h"
#include "world/level.h"
// Defined only when the script headers are available; it gates the engine-reader tests for
// actions, scripts and levels at the end of this file.
#define BRAMBLE_TEST_SCRIPT_CORE 1
#endif

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace bramble;
using namespace bramble::tool;
using bramble::test::TempFolder;

namespace {

// A small project touching every table, both archives and every localization form.
Project sampleProject() {
    // Null entries in images, sounds and cursors, and raw "hex" bytes for a script, a level, a
    // GUI, a layer of kind 9 and the action numbered 157, exercise the paths where dump must keep
    // bytes it cannot describe.
    Project p;
    // The file contents are short byte runs that the JSON below refers to by path; pack reads them
    // through memoryReader.
    p.files["art/hero.png"] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    p.files["art/hero_small.png"] = {0x89, 'P', 'N', 'G', 9};
    p.files["art/logo.jpg"] = {0xFF, 0xD8, 1};
    p.files["art/logo_alpha.jpg"] = {0xFF, 0xD8, 2};
    p.files["art/jump.aac"] = {0xFF, 0xF1, 7, 7};
    // Later tests depend on exact values here: two resolutions, three image slots with one null,
    // four localized texts, separate entry 0 mapping "Start" to "Begin", and the notes raised by
    // the game script, the level "Cave" and the GUI.
    p.json = Json::parse(R"({
      "header": {"firstFolder": "Studio", "secondFolder": "Game", "saveFile": "Save.dat"},
      "resolutions": [{"name": "Large", "maxWidth": 1024, "maxHeight": 768, "minWidth": 800, "minHeight": 600, "scale": 1.0},
                      {"name": "Small", "maxWidth": 640, "maxHeight": 480, "minWidth": 320, "minHeight": 240, "scale": 0.5}],
      "groups": ["enemies", "coins"],
      "images": [
        {"name": "Graphics\\Hero.png", "source": "graphics",
         "pictures": [{"png": "art/hero.png", "frames": [{"index": 0, "left": 0, "right": 3, "top": 0, "bottom": 3},
                                                          {"index": 2, "left": 4, "right": 7, "top": 0, "bottom": 3}]},
                      {"png": "art/hero_small.png", "frames": []}]},
        null,
        {"name": "Graphics\\Logo.png", "source": "localization",
         "localizedPictures": {"common": [{"jpeg": "art/logo.jpg", "alpha": "art/logo_alpha.jpg", "frameCount": 1}],
                               "de": [{"png": "art/hero.png", "frameCount": 0}]}}],
      "waves": [{"name": "Sound\\Jump.aac", "releaseWhenUnused": true, "data": {"file": "art/jump.aac"}}],
      "sounds": [{"waves": [0, 0]}, null],
      "fonts": [{"image": 0, "metrics": [{"spacing": 1, "lineHeight": 20}, {"spacing": 0, "lineHeight": 10}]}],
      "cursors": [{"views": [{"kind": "animated", "image": 0, "frames": [0, 2], "frameDuration": 80, "loop": true,
                              "geometry": [{"width": 32, "height": 32, "offsetX": 16, "offsetY": 16},
                                           {"width": 16, "height": 16, "offsetX": 8, "offsetY": 8}]},
                             {"kind": "text", "font": 3, "hAlign": "centre", "text": 2, "alpha": 0.5,
                              "geometry": [{"width": 40}, {"width": 20}]}],
                   "pressedView": 1}, null],
      "tiles": [{"view": {"kind": "static", "image": 0, "frame": 1}}],
      "inputEvents": {"events": [{"name": "Left", "bindings": [{"device": "keyboard", "code": 0}, {"device": "joystick", "code": 101}]}]},
      "gameScript": {"handlers": [{"event": "onInit", "actions": [
          {"action": "AddVar", "name": "$score", "value": "0"},
          {"action": "IfVar", "left": "$score", "comparison": "less", "right": "10",
           "then": [{"action": "SetVar", "target": "$score", "operation": "add", "source": "1"}],
           "else": [{"action": "Return"}]},
          {"action": 157, "hex": "020000000100"}]}]},
      "scripts": [{"name": "Enemy", "handlers": [{"event": "onCreate", "merge": "append", "actions": [{"action": "WaitFrame"}]}]},
                  {"name": "Coin", "hex": "00000000"}],
      "localization": {"form": "languages", "languages": ["default", "de"], "textCount": 4,
                       "texts": {"default": ["Start", null, "Quit\\now"], "de": ["Los", "Ende"]},
                       "separate": [[0, "Start", "Begin"], [12, "x", "Twelve"]]},
      "localizedImageNames": [{"image": 2, "file": "Localized\\Logo.png"}],
      "achievements": {"switchA": 1, "switchB": 1, "list": [{"threshold": 100, "value": 5, "texts": ["a", "b", "c", "d"]}],
                       "switchBSettings": ["1", "2", "3", "4", "5"], "reservedRecords": [["r", "s", "t", "u", "v"]]},
      "leaderboards": [{"texts": ["w", "x", "y", "z"]}],
      "levels": [{"name": "Forest", "width": 2000, "height": 1000, "script": "Enemy",
                  "handlers": [{"event": "onInit", "merge": "append", "actions": [
                      {"action": "SetCamera", "operation": "mode", "arguments": ["chase"]},
                      {"action": "LevelInput", "binding": "Left", "mode": "downUp"}]}],
                  "objectCount": 2,
                  "layers": [{"kind": "plain", "name": "Sky", "handlers": [{"event": "onCreate", "actions": []}]},
                             {"kind": 9, "hex": "00000000", "laterLayers": 0}]},
                 {"name": "Cave", "hex": "4c4c"}],
      "guis": [{"name": "Menu", "hex": "4747"}]
    })");
    return p;
}

// Each call builds a fresh project and packs it, so a test can change the result without affecting
// other tests.
FileSet packSample(Layout layout) {
    const Project p = sampleProject();
    return pack(p.json, memoryReader(p.files), layout);
}

// --- Round trips ---------------------------------------------------------------------------------

TEST(ContentTool, DumpThenPackReproducesEveryFileOfBothLayouts) {
    // Both layouts go through the same dump, write, reread and pack cycle; the layout for the
    // second pack comes from the dumped project, not from the loop variable.
    for (Layout layout : {Layout::Packed, Layout::Development}) {
        TempFolder temp;
        const FileSet original = packSample(layout);
        writeFiles(original, temp.path() / "game");
        std::vector<std::string> notes;
        // dump appends remarks to notes for content it keeps as bytes, rather than throwing.
        const Project dumped = dump(temp.path() / "game", notes);
        writeProjectFolder(dumped, temp.path() / "project");
        // Through the folder on disk, as people use it.
        const Project reread = readProjectFolder(temp.path() / "project");
        const FileSet again =
            pack(reread.json, folderReader(temp.path() / "project"), projectLayout(reread.json));
        // FileSet equality compares every file, so any byte the project folder fails to carry
        // makes this fail.
        EXPECT_EQ(again, original) << (layout == Layout::Packed ? "packed" : "development");
        // The dump's own check agrees.
        for (const std::string& note : notes) EXPECT_EQ(note.find("packing"), std::string::npos) << note;
    }
}

TEST(ContentTool, AProjectFileNestedAbsurdlyDeepIsRefusedNotACrash) {
    TempFolder temp;
    // 200,000 nested arrays: reading must fail with a ContentError about nesting depth instead of
    // crashing.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    writeFiles({{"project.json", Bytes(deep.begin(), deep.end())}}, temp.path());
    try {
        readProjectFolder(temp.path());
        FAIL() << "a project nested 200,000 deep was read";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("nested more than"), std::string::npos) << e.what();
    }
    // Nesting as deep as real GUI trees is read.
    const std::string fine = "{\"a\": " + std::string(300, '[') + std::string(300, ']') + "}";
    writeFiles({{"project.json", Bytes(fine.begin(), fine.end())}}, temp.path());
    EXPECT_NO_THROW(readProjectFolder(temp.path()));
}

TEST(ContentTool, PicturesOfIndexesWithoutAnImageRecordComeBackByteForByte) {
    // An absent image (1) and an index beyond the table (9), in the graphics and localization archives.
    Project p = sampleProject();
    // Image 1 is null in the sample and 9 is beyond the three-slot table, so these pictures have
    // no image record and must be carried under strayPictures.
    p.json["strayPictures"] = Json::parse(R"([
      {"image": 1, "localizedPictures": {"common": [{"png": "art/hero.png", "frameCount": 1}]}},
      {"image": 9, "pictures": [{"png": "art/hero_small.png", "frameCount": 0}]}])");
    const FileSet original = pack(p.json, memoryReader(p.files), Layout::Packed);
    TempFolder temp;
    writeFiles(original, temp.path());
    std::vector<std::string> notes;
    const Project dumped = dump(temp.path(), notes);
    ASSERT_TRUE(dumped.json.contains("strayPictures"));
    EXPECT_EQ(dumped.json["strayPictures"].size(), 2u);
    // Packing the dumped project must rebuild the packed files byte for byte, stray pictures
    // included.
    EXPECT_EQ(pack(dumped.json, memoryReader(dumped.files), Layout::Packed), original);
}

TEST(ContentTool, DumpKeepsUndescribedScriptsAndStrayBytesAsTheyAre) {
    TempFolder temp;
    FileSet files = packSample(Layout::Packed);
    writeFiles(files, temp.path());
    std::vector<std::string> notes;
    const Project p = dump(temp.path(), notes);
    // The game script holds an action type that is not described: the whole definition stays bytes.
    EXPECT_TRUE(p.json["gameScript"].contains("hex") || p.json["gameScript"].contains("raw"));
    // A script whose actions are all described is expanded even though the game script is not.
    EXPECT_EQ(p.json["scripts"][0]["handlers"][0]["actions"][0]["action"], "WaitFrame");
    EXPECT_EQ(p.json["localization"]["texts"]["default"][2], "Quit\\now");
    // Dump writes extracted pictures under its own paths, built here from the language "common",
    // image index 2 and the name Logo.
    EXPECT_EQ(p.json["images"][2]["localizedPictures"]["common"][0]["jpeg"], "pictures/common/2_Logo.jpg");
    // Levels are described up to the first layer kind that is not: its bytes stay bytes.
    EXPECT_EQ(p.json["levels"][0]["layers"][0]["name"], "Sky");
    // Layer kind 9 is not described, so it stays as the hex it was packed from.
    EXPECT_EQ(p.json["levels"][0]["layers"][1]["hex"], "00000000");
    EXPECT_EQ(p.json["levels"][0]["handlers"][0]["actions"][1]["mode"], "downUp");
    // The sample's GUI is two stray bytes, no GUI record: kept as bytes too.
    EXPECT_TRUE(p.json["guis"][0].contains("hex") || p.json["guis"][0].contains("raw"));
    // Exactly three notes, in this order: the game script, the level Cave whose bytes are not a
    // level, and the GUI.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("gameScript"), std::string::npos);
    EXPECT_NE(notes[1].find("Cave"), std::string::npos) << "bytes that are no level stay as they are";
    EXPECT_NE(notes[2].find("guis"), std::string::npos) << notes[2];
}

TEST(ContentTool, InfoSummarisesTablesLanguagesAndArchives) {
    TempFolder temp;
    writeFiles(packSample(Layout::Packed), temp.path());
    const std::string info = describeGame(temp.path());
    // Each expected line ends with a newline, so a match cannot be a prefix of a longer value; the
    // images line counts three slots, of which the null one is not present.
    for (const char* line : {"layout: packed\n", "resolutions: 2 Large(1024x768) Small(640x480)\n",
                             "images: 3 (2 present)\n", "scripts: 2\n", "localized texts: 4\n",
                             "languages: default de (separate file)\n", "graphics archive entries: 1\n",
                             "localized picture entries: 2\n", "sound archive entries: 1\n", "levels: 2\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\nin:\n" << info;
}

// --- Damaged content and bad projects -----------------------------------------------------------

TEST(ContentTool, DamagedContentIsReportedWithFileOffsetAndRecord) {
    const FileSet good = packSample(Layout::Packed);
    // Each case damages one file of the good packed set and names a substring the error message
    // must contain.
    struct Case {
        const char* file;
        std::size_t cut;      // keep this many bytes (0: keep all)
        std::size_t poke;     // then write 0x7FFFFFFF here (SIZE_MAX: no poke)
        std::string expected; // part of the message
    };
    // The group count follows the header block and two resolutions of 26 bytes each.
    const std::size_t groupCount = (4 + 7 + 5 + 9) + 4 + 2 * 26;
    const std::string afterCount =
        "Content/Data.gdx: offset " + std::to_string(groupCount + 4) + " (the group names)";
    // Truncating the main data to 120 or 20 bytes must fail inside it, the latter already in the
    // header; cutting the graphics archive to 12 bytes must fail at offset 9.
    const Case cases[] = {
        {paths::kPackedData, 0, groupCount, afterCount},
        {paths::kPackedData, 120, SIZE_MAX, "Content/Data.gdx: offset"},
        {paths::kPackedData, 20, SIZE_MAX, "(the header)"},
        {paths::kGraphics, 12, SIZE_MAX, "Content/Graphics.gdx: offset 9 (the entry of 0)"},
        {paths::kPackedLocalization, 30, SIZE_MAX, "Content/Localization.gdx"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        FileSet files = good;
        Bytes& bytes = files[c.file];
        // A cut of 0 leaves the file whole, so a case can poke without truncating.
        if (c.cut) bytes.resize(c.cut);
        if (c.poke != SIZE_MAX)
            for (int i = 0; i < 4; ++i) bytes[c.poke + i] = i == 3 ? 0x7F : 0xFF;
        writeFiles(files, temp.path());
        std::vector<std::string> notes;
        try {
            dump(temp.path(), notes);
            // ADD_FAILURE rather than FAIL keeps the loop running, so every case is reported.
            ADD_FAILURE() << c.file << " " << c.cut << ": no error";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(ContentTool, ProjectsCannotReachOutsideTheirFolders) {
    // An absolute path, parent steps with either separator, a drive prefix, an empty segment and
    // an empty string are all refused.
    for (const char* bad : {"/etc/passwd", "..\\Data.gd", "a/../../b", "C:\\x", "a//b", ""})
        EXPECT_THROW(checkedRelativePath(bad, "test"), ContentError) << bad;
    // Backslashes in record names are turned into forward slashes.
    EXPECT_EQ(checkedRelativePath("Graphics\\Hero.png", "test"), "Graphics/Hero.png");

    Project p = sampleProject();
    // A level's raw file reference is also checked when packing.
    p.json["levels"][0]["raw"] = "../secret";
    EXPECT_THROW(pack(p.json, memoryReader(p.files), Layout::Packed), ContentError);
    p = sampleProject();
    p.json["images"][0]["name"] = "..\\..\\outside.png";
    // In the development layout the image name becomes a path, so a name that climbs out of the
    // folder is refused there.
    EXPECT_THROW(pack(p.json, memoryReader(p.files), Layout::Development), ContentError);
}

TEST(ContentTool, BadProjectValuesAreNamed) {
    // Each case pairs a place in the project with a bad value and the phrase the error must carry:
    // unknown action, unknown name, unexpected field, wrong count of per-resolution entries, and a
    // character outside Windows-1252.
    const struct {
        const char* pointer;
        Json value;
        const char* expected;
    } cases[] = {
        {"/gameScript/handlers/0/actions/0/action", "Teleport", "unknown action type \"Teleport\""},
        {"/gameScript/handlers/0/actions/1/comparison", "around",
         "IfVar.comparison: unknown name \"around\""},
        {"/gameScript/handlers/0/actions/0/colour", "red", "AddVar has no field \"colour\""},
        {"/fonts/0/metrics", Json::array(), "one entry per resolution"},
        {"/groups/0", "\u65e5", "Windows-1252 cannot hold"},
    };
    for (const auto& c : cases) {
        Project p = sampleProject();
        // json_pointer addresses nested members, so each case overwrites one value of an otherwise
        // valid project.
        p.json[Json::json_pointer(c.pointer)] = c.value;
        try {
            pack(p.json, memoryReader(p.files), Layout::Packed);
            ADD_FAILURE() << c.pointer;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

// --- The description against the engine's readers ----------------------------------------------

class EngineReaders : public ::testing::Test {
protected:
    EngineReaders() {
        // The user data folder lives inside the test's temporary folder and is created before the
        // engine is started.
        config.userDataFolder = (temp.path() / "user").string() + "/";
        fs::create_directories(config.userDataFolder);
        // Fatal engine errors become ContentError exceptions, so a reading failure shows up as a
        // catchable error carrying the engine's message.
        console.setFatalHandler([](const std::string& message) { throw ContentError(message); });
        singletons().console = &console;
    }
    // Resetting to a default Singletons clears the console and data pointers set in the
    // constructor and in start, so no later test sees pointers into this fixture.
    ~EngineReaders() override { singletons() = Singletons{}; }

    // Writes the files into game/, registers the new Data globally before initialise runs, and
    // returns ownership; the caller must keep it alive while singletons().data points at it.
    std::unique_ptr<Data> start(const FileSet& files) {
        writeFiles(files, temp.path() / "game");
        auto data = std::make_unique<Data>((temp.path() / "game").string() + "/");
        singletons().data = data.get();
        data->initialise();
        return data;
    }

    TempFolder temp;
    sys::HeadlessConfig config;
    Console console;
};

TEST_F(EngineReaders, MainDataTablesAndArchivesReadAsWritten) {
    // The headless backend is installed for as long as backend is held.
    auto backend = test::installHeadless(config);
    const Project p = sampleProject();
    auto data = start(packSample(Layout::Packed));
    ASSERT_EQ(data->resolutions.size(), 2u);
    EXPECT_EQ(data->resolutions[1].name, "Small");
    EXPECT_EQ(data->resolutions[1].minHeight, 240);
    EXPECT_EQ(data->groupNames, (std::vector<std::string>{"enemies", "coins"}));
    ASSERT_EQ(data->images.size(), 3u);
    // Slot 1 was null in the project and stays a null pointer; image 0 is stored in the graphics
    // archive.
    EXPECT_EQ(data->images[1], nullptr);
    EXPECT_TRUE(data->images[0]->inArchive);
    ASSERT_EQ(data->scripts.size(), 2u);
    EXPECT_EQ(data->scripts[1].name, "Coin");
    // Four entries follow textCount, not the three default texts.
    EXPECT_EQ(data->localizations.size(), 4u);
    ASSERT_EQ(data->achievements.size(), 1u);
    EXPECT_EQ(data->achievements[0].texts[3], "d");
    ASSERT_EQ(data->leaderboards.size(), 1u);
    EXPECT_EQ(data->leaderboards[0].texts[0], "w");
    ASSERT_EQ(data->levels.size(), 2u);
    EXPECT_EQ(data->guis[0]->name, "Menu");
    EXPECT_TRUE(data->waves[0]->inArchive);

    // Records read by their own loaders (image 2 is named by the separate localization instead).
    data->images[0]->readRecord();
    EXPECT_EQ(data->images[0]->name, "Graphics\\Hero.png");
    // Source "graphics" reads as 0.
    EXPECT_EQ(data->images[0]->source, 0);
    data->waves[0]->readRecord();
    EXPECT_EQ(data->waves[0]->name, "Sound\\Jump.aac");
    EXPECT_TRUE(data->waves[0]->releaseWhenUnused);

    // A cursor definition's views, read by the engine's view reader.
    ASSERT_EQ(data->cursors.size(), 2u);
    EXPECT_EQ(data->cursors[1], nullptr);
    // cursor(0) gives the first definition; the second slot was null in the project.
    const CursorData* cursor = data->cursor(0);
    ASSERT_EQ(cursor->views.size(), 2u);
    EXPECT_EQ(static_cast<const GuiViewAnimated&>(*cursor->views[0]).frames,
              (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(cursor->views[1]->kind(), GuiViewKind::Text);
    EXPECT_EQ(cursor->pressedView, 1);

    // The separate localization file takes over when it is there.
    EXPECT_EQ(data->localizations[0]->text, u"Begin");
}

TEST_F(EngineReaders, LocalizationFormsAndDirectoriesConsumeExactlyWhatWasWritten) {
    const FileSet packed = packSample(Layout::Packed);
    const FileSet dev = packSample(Layout::Development);
    TempFolder files;
    writeFiles(packed, files.path() / "packed");
    writeFiles(dev, files.path() / "dev");

    // The development layout's text file is read directly with readTextsBlock and must be consumed
    // to its last byte.
    FileStream devTexts((files.path() / "dev" / paths::kDevLocalization).string(), "rb");
    std::vector<std::unique_ptr<Localization>> table;
    ASSERT_TRUE(readTextsBlock(devTexts, table, 10));
    EXPECT_EQ(devTexts.bytesLeft(), 0);
    // Three entries, from the three default texts of the sample, the middle one of which is null.
    ASSERT_EQ(table.size(), 3u);
    // The backslash of "Quit\\now" reads back as a different character, so the expectation differs
    // from the project text.
    EXPECT_EQ(table[2]->text, u"Quit\u2690now");

    FileStream graphics((files.path() / "packed" / paths::kGraphics).string(), "rb");
    std::vector<ArchiveEntry> entries;
    // Every entry of the packed graphics archive is collected; the sample gives one.
    walkArchive(graphics, 2, [&](const ArchiveEntry& e) { entries.push_back(e); });
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].blockOffsets.size(), 2u);
    EXPECT_EQ(graphics.bytesLeft(), 0); // the end tag was the last byte
}

// Encoding and decoding agree for every kind of field, nested records and actions included.
TEST(ContentTool, EveryDescribedTypeDecodesToItsSample) {
    CodecContext context;
    // Three resolutions make the per-resolution lists in the samples three entries long.
    context.resolutionCount = 3;
    for (const RecordType* type : {&records::header, &records::resolution, &records::image, &records::wave,
                                   &records::sound, &records::font, &records::inputEvents, &records::script,
                                   &records::frameTable, &records::localizedImageName, &records::achievement,
                                   &records::leaderboard, &records::cursor, &records::level, &records::gui}) {
        const Json sample = sampleRecord(*type, context);
        const Bytes bytes = encodeRecordBytes(*type, sample, context);
        // Each record type's sample must come back unchanged from its own bytes.
        EXPECT_EQ(decodeRecordBytes(*type, ByteReader(bytes, type->name), context), sample) << type->name;
    }
    // Actions are checked on their own, each encoded into a separate buffer.
    for (const ActionType& type : tool::actionTypes()) {
        const Json sample = sampleAction(type);
        ByteWriter out;
        encodeAction(sample, out, context);
        ByteReader in(out.out, type.name);
        EXPECT_EQ(decodeAction(in, context), sample) << type.name;
        // atEnd shows decoding used every encoded byte.
        EXPECT_TRUE(in.atEnd()) << type.name;
    }
}

// A cursor definition with GUI views of every kind, written from its sample, is read by the
// engine to exactly its last byte, with the geometry of every resolution skipped but the current
// one.
TEST_F(EngineReaders, EngineReadsGuiViewsAndCursorsToTheirLastByte) {
    auto backend = test::installHeadless(config);
    CodecContext context;
    context.resolutionCount = 3;
    // Data is registered without initialise; three resolutions and current resolution 1 decide
    // which geometry entry each view keeps.
    Data data((temp.path() / "game").string() + "/");
    data.resolutions.resize(3);
    data.currentResolution = 1;
    singletons().data = &data;
    // Each call overwrites record.bin with the encoded value and opens it for reading.
    const auto open = [&](const RecordType& type, Json value) {
        writeFiles({{"record.bin", encodeRecordBytes(type, value, context)}}, temp.path());
        return std::make_unique<FileStream>(temp.file("record.bin"), "rb");
    };

    Json cursor = sampleRecord(records::cursor, context);
    // Only geometry entry 1 of view 1 is changed, so reading back 30, 20, -4 and 6 shows the
    // reader kept the current resolution's entry and skipped entries 0 and 2.
    cursor["views"][1]["geometry"][1] = Json{{"width", 30}, {"height", 20}, {"offsetX", -4}, {"offsetY", 6}};
    auto stream = open(records::cursor, cursor);
    CursorData definition;
    definition.read(*stream);
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_FALSE(stream->truncated());
    // Three views of the sample: static, animated and text.
    ASSERT_EQ(definition.views.size(), 3u);
    EXPECT_EQ(definition.views[0]->kind(), GuiViewKind::Static);
    EXPECT_EQ(definition.views[2]->kind(), GuiViewKind::Text);
    const auto& animated = static_cast<const GuiViewAnimated&>(*definition.views[1]);
    EXPECT_EQ(animated.frames, (std::vector<std::int32_t>{4, -1, 9}));
    EXPECT_EQ((std::array<float, 4>{animated.width, animated.height, animated.offsetX, animated.offsetY}),
              (std::array<float, 4>{30, 20, -4, 6}));
    // -7 is the pressed view written by the sample.
    EXPECT_EQ(definition.pressedView, -7);
}

#ifdef BRAMBLE_TEST_SCRIPT_CORE
// Each described action type, written from its sample, is read by the engine's factory to exactly
// its last byte, under the same name.
TEST_F(EngineReaders, EngineFactoryReadsEveryDescribedActionToItsLastByte) {
    for (const ActionType& type : tool::actionTypes()) {
        // The engine must know each index from the tool's table, under the same name.
        const bramble::ActionTypeInfo* engineType = bramble::findActionType(type.index);
        ASSERT_NE(engineType, nullptr) << type.name;
        EXPECT_STREQ(engineType->name, type.name);
        // Action types the engine's factory cannot build yet are only checked by name.
        if (!actionFactory().has(type.index)) continue; // the family is not built yet
        ByteWriter out;
        encodeAction(sampleAction(type), out, CodecContext{});
        const std::string path = temp.file("action.bin");
        writeFiles({{"action.bin", out.out}}, temp.path());
        FileStream stream(path, "rb");
        // createActionData reads the action through the factory; leftover bytes or a truncated
        // read mean the description and the reader disagree on its size.
        createActionData(stream);
        EXPECT_EQ(stream.bytesLeft(), 0) << type.name;
        EXPECT_FALSE(stream.truncated()) << type.name;
    }
}

// The handler structure of a script definition, read by the engine's own definition reader.
TEST_F(EngineReaders, EngineReadsScriptDefinitionsToTheirLastByte) {
    // The first handler has no actions list at all and the second an empty one; both must encode
    // to bytes the engine reads completely.
    const Json script = Json::parse(R"({"handlers": [{"event": "onInit", "merge": "append"},
                                                     {"event": "onClick", "merge": "insertBefore", "actions": []}]})");
    writeFiles({{"script.bin", encodeRecordBytes(records::script, script, CodecContext{})}}, temp.path());
    FileStream stream(temp.file("script.bin"), "rb");
    const ScriptData definition(stream);
    EXPECT_EQ(stream.bytesLeft(), 0);
    ASSERT_EQ(definition.handlers.size(), 2u);
    EXPECT_EQ(definition.handlers[1]->eventName, "onClick");
    // Merge names read as numbers: "append" as 2 and "insertBefore" as 1.
    EXPECT_EQ(definition.handlers[0]->mergeMode, 2);
    EXPECT_EQ(definition.handlers[1]->mergeMode, 1);
}

// A level with described layers, read by the engine's level loader to its last byte.
TEST_F(EngineReaders, EngineReadsLevelsToTheirLastByte) {
    Json level = sampleRecord(records::level, CodecContext{});
    // Plain layers only: the engine reads an item layer's objects against the game's records.
    Json plain;
    for (const Json& layer : level["layers"])
        if (layer["kind"] == "plain") plain = layer;
    // Two copies of the plain layer, the second renamed, show that the loader resumes at the right
    // byte after the first.
    level["layers"] = Json::array({plain, plain});
    level["layers"][1]["name"] = "Second";
    writeFiles({{"level.bin", encodeRecordBytes(records::level, level, CodecContext{})}}, temp.path());
    FileStream stream(temp.file("level.bin"), "rb");
    {
        Level loaded;
        loaded.loadFrom(stream);
        EXPECT_EQ(stream.bytesLeft(), 0);
        EXPECT_FALSE(stream.truncated());
        ASSERT_EQ(loaded.layerCount(), 2);
        EXPECT_EQ(loaded.layers[1]->name, "Second");
        // -7 is the width in the level sample, not that of a level in the sample project.
        EXPECT_EQ(loaded.width, -7);
    }
}
#endif

} // namespace
