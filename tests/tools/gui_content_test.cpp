// GUI files in the bramble tool: the description of GUI records packed and dumped in both layouts,
// and read by the engine's own GUI loader to their last byte.
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "gui/gui_panel.h"
#include "project.h"
#include "schema.h"
#include "support/headless.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace bramble;
using namespace bramble::tool;
using bramble::test::TempFolder;

// A project of two resolutions and one GUI: the description's sample, which holds every item kind
// (panels within panels) and every view kind.
Json guiProject(const Json& gui, Layout layout) {
    Json p = Json::parse(R"({
      "header": {"firstFolder": "Studio", "secondFolder": "Game", "saveFile": "Save.dat"},
      "resolutions": [{"name": "Large", "maxWidth": 1024, "maxHeight": 768, "minWidth": 800, "minHeight": 600, "scale": 1.0},
                      {"name": "Small", "maxWidth": 640, "maxHeight": 480, "minWidth": 320, "minHeight": 240, "scale": 0.5}]
    })");
    p["layout"] = layout == Layout::Packed ? "packed" : "development";
    Json named = Json{{"name", "Menu"}};
    named.update(gui);
    p["guis"] = Json::array({named});
    return p;
}

Json sampleGui() {
    CodecContext context;
    context.resolutionCount = 2;
    return sampleRecord(records::gui, context);
}

TEST(GuiContent, GuiFilesPackAndDumpAsRecordsInBothLayouts) {
    const Json gui = sampleGui();
    ASSERT_EQ(gui["root"]["kind"], "panel");
    for (Layout layout : {Layout::Packed, Layout::Development}) {
        TempFolder temp;
        const FileSet files = pack(guiProject(gui, layout), memoryReader({}), layout);
        writeFiles(files, temp.path() / "game");
        std::vector<std::string> notes;
        const Project dumped = dump(temp.path() / "game", notes);
        ASSERT_EQ(dumped.json["guis"].size(), 1u);
        Json back = dumped.json["guis"][0];
        EXPECT_EQ(back["name"], "Menu");
        back.erase("name");
        EXPECT_EQ(back, gui) << (layout == Layout::Packed ? "packed" : "development");
        for (const std::string& note : notes) ADD_FAILURE() << note;
    }
}

TEST(GuiContent, AnUndescribedItemKindCannotBeWrittenAsARecord) {
    Json gui = sampleGui();
    // An item kind the engine has no class for cannot be written as a record.
    gui["root"]["kind"] = 16;
    EXPECT_THROW(pack(guiProject(gui, Layout::Development), memoryReader({}), Layout::Development),
                 ContentError);
}

TEST(GuiContent, TheEngineReadsAPackedGuiToItsLastByte) {
    TempFolder temp;
    sys::HeadlessConfig config;
    config.userDataFolder = (temp.path() / "user").string() + "/";
    std::filesystem::create_directories(config.userDataFolder);
    auto backend = test::installHeadless(config);
    Console console;
    console.setFatalHandler([](const std::string& message) { throw ContentError(message); });
    struct Reset {
        ~Reset() { singletons() = Singletons{}; }
    } reset;
    singletons().console = &console;
    const Json gui = sampleGui();
    for (Layout layout : {Layout::Development, Layout::Packed}) {
        const std::filesystem::path game =
            temp.path() / (layout == Layout::Packed ? "packed" : "development");
        writeFiles(pack(guiProject(gui, layout), memoryReader({}), layout), game);
        Data data(game.string() + "/");
        singletons().data = &data;
        data.initialise();
        data.currentResolution = 1;
        auto stream = data.openGui("Menu");
        ASSERT_NE(stream, nullptr);
        const std::int32_t start = stream->tell();
        Gui loaded;
        loaded.load(*stream);
        EXPECT_FALSE(stream->truncated());
        if (layout == Layout::Development) {
            EXPECT_EQ(stream->bytesLeft(), 0) << "the file is the GUI";
        }
        const std::int32_t size = stream->tell() - start;
        EXPECT_EQ(static_cast<std::size_t>(size),
                  encodeRecordBytes(records::gui, gui, CodecContext{2}).size());
        // The root panel holds one child of every kind the description has.
        auto* root = dynamic_cast<GuiPanel*>(loaded.root.get());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->children.size(), gui["root"]["children"].size());
        singletons().data = nullptr;
    }
}

} // namespace
