/*
 * Loads game content through Data from a temporary game folder in two layouts: packed, with
 * Content/Data.gdx and .gdx archives, and development, with Content/Data/Data.gd and loose level
 * and gui files. The backend supplies only an Os whose per-user folder and language the test sets;
 * every other device aborts, so loading must not reach them. DataTest installs that backend and
 * registers its Console. start builds a Data, registers it and calls initialise, and the
 * destructor clears the singletons. The tests then check tables, logs, localization, archives and
 * the per-user folder.
 */
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/localization.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/sound_data.h"
#include "support/main_data_builder.h"
#include "support/read_file.h"
#include "support/recording_backend.h"
#include "support/temp_folder.h"
#include "world/tile_data.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace bramble;
using namespace bramble::test;

namespace {

// An Os whose per-user folder is a temporary folder and whose language a test can choose.
class ContentOs : public RecordingOs {
public:
    std::string appData;
    std::string language;
    std::string userDataFolder() override { return appData; }
    // Creates one level only and reports success by whether the folder exists afterwards, so an
    // existing folder also counts.
    bool createFolder(const std::string& path) override {
        std::error_code ec;
        fs::create_directory(path, ec);
        return fs::is_directory(path);
    }
    std::string uiLanguage() override { return language; }
};

class ContentBackend : public sys::Backend {
public:
    ContentOs contentOs;
    sys::Os& os() override { return contentOs; }
    // Any call aborts the process, so a use of these devices during loading fails loudly.
    sys::WindowSystem& windows() override { std::abort(); }
    sys::GraphicsDevice& graphics() override { std::abort(); }
    sys::SoundDevice& sound() override { std::abort(); }
    sys::Joysticks& joysticks() override { std::abort(); }
};

class DataTest : public ::testing::Test {
protected:
    DataTest() {
        auto owned = std::make_unique<ContentBackend>();
        // The raw pointer is taken before ownership moves into the scope, so tests can still set
        // appData and language.
        backend = owned.get();
        scope = std::make_unique<sys::ScopedBackend>(std::move(owned));
        backend->contentOs.appData = (temp.path() / "appdata").string();
        fs::create_directories(backend->contentOs.appData);
        game = temp.path() / "game";
        singletons().console = &console;
    }
    ~DataTest() override { singletons() = Singletons{}; }

    std::string root() const { return game.string() + "/"; }
    std::unique_ptr<Data> start() {
        // The Data is registered in the singletons before initialise runs. start may be called
        // again in one test to load afresh from the current files.
        auto data = std::make_unique<Data>(root());
        singletons().data = data.get();
        data->initialise();
        return data;
    }
    std::string logText() const {
        return bramble::test::readFileText(fs::path(backend->contentOs.appData) / "Studio/Game/Console.txt");
    }

    TempFolder temp;
    ContentBackend* backend = nullptr;
    std::unique_ptr<sys::ScopedBackend> scope;
    fs::path game;
    Console console;
};

// Image 1 is absent. Font 0 uses image 2 with spacing 3 and line height 20. The two scripts, the
// level and the gui each hold one int32 that the tests read back.
MainData sampleTables() {
    MainData m;
    m.groups = {"enemies", "coins"};
    m.images = {{true, lengthString(Bytes(), "Graphics\\Hero.png").i32(0)},
                {false, {}},
                {true, lengthString(Bytes(), "Graphics\\Font.png").i32(0)}};
    m.waves = {lengthString(Bytes(), "Sound\\Jump.aac").u8(1)};
    m.sounds = {{true, Bytes().i32(1).i32(0)}};
    m.fonts = {{true, Bytes().i32(2).i32(3).i32(20)}};
    m.tiles = {{true, Bytes().i32(7)}};
    m.gameScript = Bytes().i32(0x01020304);
    m.scripts = {{"Enemy", Bytes().i32(11)}, {"Coin", Bytes().i32(22)}};
    m.localizedTexts = 3;
    m.achievementThresholds = {100};
    m.leaderboards = 1;
    m.levels = {{"Forest", Bytes().i32(0x4C4C)}};
    m.guis = {{"Menu", Bytes().i32(0x4747)}};
    return m;
}

const char* const kDataStartLines =
    "Initialization data...\r\n"
    " - loaded groups data\r\n - loaded images data\r\n - loaded waves data\r\n"
    " - loaded sounds data\r\n - loaded fonts data\r\n - loaded cursors data\r\n"
    " - loaded tiles data\r\n - loaded objects data\r\n - loaded collisions data\r\n"
    " - loaded particles data\r\n - loaded achievements and leaderboards data\r\n";

} // namespace

TEST_F(DataTest, PackedLayoutReadsEveryTableAndLogsTheStartUpLines) {
    // The localization file holds tag 0, one texts block and a 0 for no localized images; text 1
    // is absent.
    writeFile(game / "Content/Data.gdx", sampleTables().build(true));
    Bytes localization;
    localization.u8(0);
    Bytes texts = textsBlock({{true, u"Start\\game"}, {false, u""}, {true, u"^rRed"}});
    localization.data.insert(localization.data.end(), texts.data.begin(), texts.data.end());
    localization.u8(0); // no localized images
    writeFile(game / "Content/Localization.gdx", localization);

    auto data = start();
    EXPECT_TRUE(data->packed());
    EXPECT_FALSE(data->separateLocalization());
    EXPECT_EQ(logText(), std::string(kDataStartLines) +
                             " - loaded levels pack data\r\n - loaded gui pack data\r\n"
                             " - loaded localization data\r\nInit data successfully\r\n");

    EXPECT_EQ(data->groupNames, (std::vector<std::string>{"enemies", "coins"}));
    ASSERT_EQ(data->images.size(), 3u);
    // Indexes outside 0 to 2 and absent entries give null instead of failing.
    EXPECT_EQ(data->image(1), nullptr) << "an absent image entry is none";
    EXPECT_EQ(data->image(3), nullptr);
    EXPECT_EQ(data->image(-1), nullptr);
    Image* hero = data->image(0);
    ASSERT_NE(hero, nullptr);
    // Each image() call takes a use, so one call leaves useCount at 1; the record itself is read
    // only by readRecord.
    EXPECT_EQ(hero->useCount, 1);
    EXPECT_FALSE(hero->loaded) << "records are only noted at start-up";
    hero->readRecord();
    EXPECT_EQ(hero->name, "Graphics\\Hero.png");
    ASSERT_NE(data->wave(0), nullptr);

    auto script = data->openScript("Coin");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->readInt32(), 22);
    EXPECT_EQ(data->openScript("coin"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(data->openGameScript()->readInt32(), 0x01020304);
    EXPECT_EQ(data->openLevel("Forest")->readInt32(), 0x4C4C);
    EXPECT_EQ(data->openGui("Menu")->readInt32(), 0x4747);
    EXPECT_EQ(data->openLevel("Desert"), nullptr);

    ASSERT_EQ(data->achievements.size(), 1u);
    EXPECT_EQ(data->achievements[0].threshold, 100);
    EXPECT_EQ(data->leaderboards.size(), 1u);

    ASSERT_NE(data->localization(0), nullptr);
    // The backslash escape becomes kLineBreakUnit and the caret becomes kColourEscapeUnit.
    EXPECT_EQ(data->localization(0)->text, std::u16string(u"Start") + kLineBreakUnit + u"game");
    EXPECT_EQ(data->localization(1), nullptr);
    EXPECT_EQ(data->localization(2)->text, std::u16string(1, kColourEscapeUnit) + u"rRed");
    EXPECT_EQ(data->saveFilePath(), backend->contentOs.appData + "/Studio/Game/Save.dat");
    EXPECT_FALSE(data->readOnly());
}

TEST_F(DataTest, DevelopmentLayoutHasNoPackTablesAndOpensLevelFiles) {
    writeFile(game / "Content/Data/Data.gd", sampleTables().build(false));
    writeFile(game / "Content/Data/Localization.gd", textsBlock({{true, u"A"}}));
    writeFile(game / "Content/Data/Levels/World1/Forest", Bytes().i32(77));
    writeFile(game / "Content/Data/Gui/Menu", Bytes().i32(88));

    auto data = start();
    EXPECT_FALSE(data->packed());
    EXPECT_EQ(logText(),
              std::string(kDataStartLines) + " - loaded localization data\r\nInit data successfully\r\n");
    // The development layout keeps no level table. openLevel finds the file under
    // Content/Data/Levels instead, ignoring case and taking backslashes as separators.
    EXPECT_TRUE(data->levels.empty());
    auto level = data->openLevel("WORLD1\\forest"); // written on Windows: other case, backslashes
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->readInt32(), 77);
    EXPECT_EQ(data->openGui("Menu")->readInt32(), 88);
    EXPECT_EQ(data->localization(0)->text, u"A");

    // Names come from scripts and saved variables: none may leave its folder.
    writeFile(game / "Content/Data/Secret", Bytes().i32(99));
    // Parent references, absolute and rooted names, drive-letter names and the empty name are all
    // refused, for levels and guis alike.
    for (const char* name : {"../Secret", "..\\Secret", "World1/../../Secret", "/etc/passwd", "\\Secret",
                             "C:Secret", "..", ""}) {
        EXPECT_EQ(data->openLevel(name), nullptr) << name;
        EXPECT_EQ(data->openGui(name), nullptr) << name;
    }
    writeFile(game / "Content/Data/Levels/World1/..Forest..", Bytes().i32(5));
    ASSERT_NE(data->openLevel("World1/..Forest.."), nullptr); // dots inside a name are no way out
}

TEST_F(DataTest, LanguageSectionFollowsTheUserInterfaceLanguage) {
    struct Case {
        const char* language;
        const char16_t* expected;
    } cases[] = {{"de", u"Deutsch"}, {"fi", u"English"}, {"fr", u"Francais"}, {"", u"English"}};
    MainData m = sampleTables();
    m.localizedTexts = 1;
    writeFile(game / "Content/Data.gdx", m.build(true));
    Bytes file;
    // Tag 1, a count of 3, then the section codes 0, 3 and 5; each code is written again later,
    // followed by its texts block.
    file.u8(1).i32(3).i32(0).i32(3).i32(5);
    for (auto [code, text] : {std::pair{0, u"English"}, {3, u"Deutsch"}, {5, u"Francais"}}) {
        Bytes t = textsBlock({{true, text}});
        file.i32(code);
        block(file, t);
    }
    file.u8(0); // common localized images
    for (int code : {0, 3, 5}) block(file.i32(code), Bytes().u8(0));
    writeFile(game / "Content/Localization.gdx", file);

    for (const Case& c : cases) {
        backend->contentOs.language = c.language;
        // Each case loads a fresh Data, so the language is read again.
        auto data = start();
        ASSERT_NE(data->localization(0), nullptr) << c.language;
        EXPECT_EQ(data->localization(0)->text, c.expected) << c.language;
    }
}

TEST_F(DataTest, SeparateLocalizationTakesLinesAndLooseLocalizedImages) {
    MainData m = sampleTables();
    m.localizedTexts = 20;
    m.localizedImages = {{0, "Localization\\Hero_de.png"}};
    writeFile(game / "Content/Data.gdx", m.build(true));
    Bytes file;
    // UTF-16 text starting with a byte order mark, one CR LF line per entry: an index, a second
    // field the result does not use, and the text.
    file.wide(u"\uFEFF"
              u"12|Start|Begin\r\n3|x|Three^\r\n|ignored|Never\r\n4|x|After");
    writeFile(game / "Localization/Localization.gdx", file);

    auto data = start();
    EXPECT_TRUE(data->separateLocalization());
    ASSERT_NE(data->localization(12), nullptr);
    EXPECT_EQ(data->localization(12)->text, u"Begin");
    // A trailing caret also becomes the colour escape unit. The line with an empty index field
    // ends reading, so index 4 is never set.
    EXPECT_EQ(data->localization(3)->text, std::u16string(u"Three") + kColourEscapeUnit);
    EXPECT_EQ(data->localization(4), nullptr) << "an empty index field ends the file";
    Image* hero = data->image(0);
    // Image 0 takes the name of the loose localized file given in the main data.
    EXPECT_EQ(hero->name, "Localization\\Hero_de.png");
    EXPECT_TRUE(hero->loaded) << "its data-file record is never read";
}

TEST_F(DataTest, ArchiveDirectoriesMarkImagesAndWaves) {
    MainData m = sampleTables();
    // Two resolutions give each image entry in Graphics.gdx two blocks, and each font entry two
    // spacing and line height pairs: 3 and 20 first, then 1 and 10.
    m.resolutions = {{"High", 1024, 768, 800, 600}, {"Low", 640, 480, 640, 480}};
    m.fonts = {{true, Bytes().i32(2).i32(3).i32(20).i32(1).i32(10)}};
    writeFile(game / "Content/Data.gdx", m.build(true));
    Bytes graphics;
    graphics.u8(1).i32(2);
    block(graphics, Bytes().i32(111));
    block(graphics, Bytes().i32(222));
    // Graphics.gdx lists image 2 with blocks 111 and 222, then image 1, which is absent from the
    // tables, so its entry is skipped. Sound.gdx lists wave 0.
    graphics.u8(1).i32(1); // an absent image: ignored
    block(graphics, Bytes());
    block(graphics, Bytes());
    graphics.u8(0);
    writeFile(game / "Content/Graphics.gdx", graphics);
    Bytes sound;
    sound.u8(1).i32(0);
    block(sound, Bytes().i32(333));
    sound.u8(0);
    writeFile(game / "Content/Sound.gdx", sound);

    auto data = start();
    Image* font = data->images[2].get();
    EXPECT_TRUE(font->inArchive);
    // archiveOffset points at the first resolution's payload, so reading there gives 111. Image 0
    // has no entry and stays outside the archive.
    EXPECT_EQ(data->openGraphicsAt(font->archiveOffset)->readInt32(), 111) << "the first resolution's block";
    EXPECT_FALSE(data->images[0]->inArchive);
    EXPECT_TRUE(data->waves[0]->inArchive);
    EXPECT_EQ(data->openSoundAt(data->waves[0]->archiveOffset)->readInt32(), 333);

    Font* f = data->font(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->spacing, 3.0f) << "the first resolution's spacing";
    EXPECT_EQ(f->lineHeight, 20.0f);
    // Loading font 0 takes a use of image 2, so that image's useCount goes from 0 to 1.
    EXPECT_EQ(font->useCount, 1) << "loading a font takes a use of its image";
}

TEST_F(DataTest, ReleaseUnusedUnloadsOnlyWhatNobodyUses) {
    writeFile(game / "Content/Data.gdx", sampleTables().build(true));
    auto data = start();
    Image* hero = data->image(0);
    data->image(0);
    // Two image() calls give hero two uses. tile() leaves the tile loaded at once, and the sound's
    // users is set by hand before load.
    hero->readRecord();
    hero->textureLoaded = true; // as if drawn
    TileData* tile = data->tile(0);
    EXPECT_TRUE(tile->loaded);
    SoundData* sound = data->sound(0);
    sound->users = 1;
    sound->load();
    ASSERT_EQ(sound->waves.size(), 1u);

    --hero->useCount; // one holder gone
    // With one use still held, nothing is released.
    data->releaseUnused();
    EXPECT_TRUE(hero->textureLoaded) << "still used by the second holder";
    EXPECT_TRUE(tile->loaded);
    EXPECT_TRUE(sound->loaded);

    --hero->useCount;
    --tile->useCount;
    sound->users = 0;
    // With all uses gone, the texture, tile and sound are unloaded, but hero keeps its record and
    // every table keeps its entries.
    data->releaseUnused();
    EXPECT_FALSE(hero->textureLoaded);
    EXPECT_TRUE(hero->loaded) << "the record part stays";
    EXPECT_FALSE(tile->loaded);
    EXPECT_FALSE(sound->loaded);
    EXPECT_EQ(data->images.size(), 3u) << "entries stay in their tables";
}

TEST_F(DataTest, TrigonometricTablesCoverAQuarterCircleInExactly120Steps) {
    writeFile(game / "Content/Data.gdx", sampleTables().build(true));
    // Built without initialise, so the tables exist from construction. sine rises strictly from 0
    // at index 0 to 1 at index 119, while cosine goes from 1 to 0.
    Data data(root());
    EXPECT_EQ(data.sine[0], 0.0f);
    EXPECT_EQ(data.cosine[0], 1.0f);
    EXPECT_NEAR(data.sine[119], 1.0f, 1e-6);
    EXPECT_NEAR(data.cosine[119], 0.0f, 1e-5);
    for (int i = 1; i < 120; ++i) EXPECT_GT(data.sine[i], data.sine[i - 1]);
}

TEST_F(DataTest, HeaderNamesCannotLeaveTheUserFolder) {
    MainData m = sampleTables();
    m.firstFolder = "..";
    m.secondFolder = "..\\..\\etc";
    m.saveFile = "../passwd";
    writeFile(game / "Content/Data.gdx", m.build(true));
    // The header's folder names have their separators turned into underscores, and a name that is
    // exactly .. gets a leading underscore. So .. becomes _.., ..\..\etc becomes .._.._etc, and
    // ../passwd becomes .._passwd.
    auto data = start();
    const std::string base = backend->contentOs.appData + "/";
    EXPECT_EQ(data->userFolder(), base + "_../.._.._etc/");
    EXPECT_EQ(data->saveFilePath(), data->userFolder() + ".._passwd");
}

TEST_F(DataTest, AFreshAccountGetsTheWholePerUserFolder) {
    // Neither the data folder nor its parents exist yet, as on an account that never ran a program
    // keeping data there; the folder is made one level at a time.
    backend->contentOs.appData = (temp.path() / "home/fresh/.local/share").string();
    writeFile(game / "Content/Data.gdx", sampleTables().build(true));
    auto data = start();
    EXPECT_FALSE(data->readOnly());
    EXPECT_TRUE(fs::is_directory(temp.path() / "home/fresh/.local/share/Studio/Game"));
    // The first 24 characters are the first log line with its CR LF, so the log was opened in the
    // newly made folder, and no message box was shown.
    EXPECT_EQ(logText().substr(0, 24), "Initialization data...\r\n");
    EXPECT_TRUE(backend->contentOs.messageBoxes.empty());
}

TEST_F(DataTest, MissingMainDataFileShowsItsMessageAndExits) {
    // With no main data file, start shows a message and ends the process with code 0.
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DataTest, DamagedMainDataFileEndsThroughTheFatalPath) {
    // The handler prints the fatal message to standard error so EXPECT_EXIT can match it against
    // the expected text.
    console.setFatalHandler(
        [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    const std::vector<std::uint8_t> good = sampleTables().build(true);
    writeFile(game / "Content/Data.gdx", good);
    start(); // the intact file starts
    // Cut at points inside several tables, and with an absurd count in place of the image count.
    for (std::size_t cut : {std::size_t{30}, good.size() / 3, good.size() / 2, good.size() - 3}) {
        // Each cut keeps only the file's first bytes, and each must end through the fatal path
        // with a message naming Content/Data.gdx.
        std::vector<std::uint8_t> damaged(good.begin(), good.begin() + static_cast<long>(cut));
        writeFile(game / "Content/Data.gdx", damaged);
        EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "Can't read .* of Content.Data\\.gdx") << cut;
    }
    MainData absurd = sampleTables();
    absurd.groups.clear();
    std::vector<std::uint8_t> bytes = absurd.build(true);
    // The group count follows the header block (4 + "Studio", "Game", "Save.dat" as short strings)
    // and the resolution table (count, "Default", four limits, scale).
    std::size_t groupCount = (4 + 7 + 5 + 9) + (4 + 8 + 16 + 4);
    // The four bytes written over the count make an absurd group count, and start must end with
    // the group-names read error.
    bytes[groupCount] = 0xFF;
    bytes[groupCount + 1] = 0xFF;
    bytes[groupCount + 2] = 0xFF;
    bytes[groupCount + 3] = 0x7F;
    writeFile(game / "Content/Data.gdx", bytes);
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "Can't read the group names");
}
