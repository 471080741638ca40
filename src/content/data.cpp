/*
 * Locates and indexes the game's content. The constructor picks the packed layout (the .gdx files)
 * when Content/Data.gdx exists, and the development layout under Content/Data otherwise.
 * initialise then reads the header, which sets the per-user folder, log and save paths. Next it
 * reads the main file's tables, recording only block offsets, then the localization file, and
 * finally the graphics and sound archive directories. readLocalization relies on readTables having
 * sized the text slots, counted the resolutions and created the image records. Lookups by index
 * return null outside their table; several also count a user and load the record, and
 * releaseUnused unloads records left without users.
 */
#include "content/data.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/archive.h"
#include "content/file_stream.h"
#include "content/localization.h"
#include "content/text.h"
#include "platform/cursor_data.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/sound_data.h"
#include "script/var_unicode.h"
#include "system/os.h"
#include "system/system.h"
#include "view/particle_data.h"
#include "world/collision_data.h"
#include "world/object_data.h"
#include "world/tile_data.h"

#include <cmath>
#include <numbers>

namespace bramble {

namespace {

// Content paths, relative to the module folder.
constexpr const char* kPackedData = "Content/Data.gdx";
// In the packed layout a loose localization folder beside Content wins over the packed file.
constexpr const char* kSeparateLocalization = "Localization/Localization.gdx";
constexpr const char* kPackedLocalization = "Content/Localization.gdx";
constexpr const char* kGraphics = "Content/Graphics.gdx";
constexpr const char* kSound = "Content/Sound.gdx";
constexpr const char* kDevData = "Content/Data/Data.gd";
constexpr const char* kDevLocalization = "Content/Data/Localization.gd";
constexpr const char* kDevGui = "Content/Data/Gui/";
constexpr const char* kDevLevels = "Content/Data/Levels/";

// A folder or file name from the data file's header becomes part of a path in the user's home:
// it must stay one name, so separators and the special names "." and ".." are replaced.
std::string safeName(const std::string& name) {
    // The name is converted to UTF-8 before separators are replaced. Examples: "a/b" becomes
    // "a_b", "." becomes "_.", ".." becomes "_..", and an empty name becomes "_".
    std::string utf8 = utf16ToUtf8(toWide(name));
    for (char& c : utf8)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (utf8.empty() || utf8 == "." || utf8 == "..") utf8 = "_" + utf8;
    return utf8;
}

// Content names (Windows-1252, '\' separators) as a path below a folder.
std::string contentPath(const std::string& folder, const std::string& name) {
    // Only the encoding changes; separators are passed on as they are.
    return folder + utf16ToUtf8(toWide(name));
}

// Level and GUI names reach the development layout's folders from scripts, and so from variables a
// save file restores: a name may go down into subfolders but never out of its folder.
bool staysInFolder(const std::string& name) {
    // Absolute paths and anything holding a drive-style colon are refused outright.
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    // Splits on both separators, and `<=` also visits the empty part after a trailing separator.
    // Only a part exactly "..", as in "sub/../x", refuses the name; "a..b" passes.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Creates `folder` and every missing folder above it (a fresh account may not even have the
// per-user data folder yet).
void createFolderWithParents(const std::string& folder) {
    // The search starts at 1 so that the leading '/' of an absolute path yields no empty name. For
    // "/h/u/a" it creates "/h", then "/h/u", then the full path; results are not checked.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        sys::os().createFolder(folder.substr(0, slash));
    sys::os().createFolder(folder);
}

template <typename T>
T* entry(std::vector<std::unique_ptr<T>>& table, int i) {
    // Null for a negative or too large index, and also for a slot left empty by an absent record.
    if (i < 0 || static_cast<std::size_t>(i) >= table.size()) return nullptr;
    return table[i].get();
}

// The tables of the main data file are read by one reader that knows what it is reading, so that
// a damaged file ends with a message naming the file and the table instead of a crash.
class TableReader {
public:
    TableReader(FileStream& stream, std::string fileName) : stream_(stream), fileName_(std::move(fileName)) {}

    // A count of entries, each at least `minimumBytes` long.
    std::int32_t count(const char* what, std::int32_t minimumBytes) {
        std::int32_t n = stream_.readInt32();
        // Refuses a count that cannot fit in the remaining bytes at `minimumBytes` each. With 100
        // bytes left and a minimum of 21, at most 4 entries pass and 5 fails.
        if (stream_.truncated() || n < 0 || (n > 0 && n > stream_.bytesLeft() / minimumBytes)) fail(what);
        return n;
    }
    void check(const char* what) {
        if (stream_.truncated()) fail(what);
    }
    [[noreturn]] void fail(const char* what) {
        // fatal never returns, so callers of fail need no path after it.
        fatal("Can't read %s of %s at offset %d!", what, fileName_.c_str(), stream_.tell());
    }

private:
    FileStream& stream_;
    std::string fileName_;
};

// Reads a table of records that are stored as a present flag and a block (or only a block).
template <typename T>
void readBlockTable(FileStream& stream, TableReader& reader, std::vector<std::unique_ptr<T>>& table,
                    const char* what, bool hasPresentFlag) {
    // The minimum is 1 byte per record with a present flag (an absent record is just a zero flag),
    // and 4 bytes without one (the block length).
    std::int32_t n = reader.count(what, hasPresentFlag ? 1 : 4);
    table.clear();
    // Slots of absent records stay null, so indices keep matching the file's numbering.
    table.resize(n);
    for (std::int32_t i = 0; i < n; ++i) {
        if (hasPresentFlag && stream.readByte() == 0) continue;
        auto record = std::make_unique<T>();
        // skipBlock moves past the payload and returns where it starts; the payload is read on
        // first use.
        record->offset = stream.skipBlock();
        table[i] = std::move(record);
    }
    // One check after the loop catches truncation met anywhere inside it.
    reader.check(what);
}

} // namespace

Data::Data(std::string contentRoot) {
    // An empty root means the executable's folder; a trailing '/' is added so every constant can
    // be appended directly.
    moduleFolder_ = contentRoot.empty() ? sys::os().executableFolder() : std::move(contentRoot);
    if (!moduleFolder_.empty() && moduleFolder_.back() != '/') moduleFolder_ += '/';
    appDataFolder_ = sys::os().userDataFolder();

    // Only the packed layout has graphics and sound archives, and only the development layout has
    // loose GUI and level folders; the other paths stay empty.
    packed_ = fileExists(moduleFolder_ + kPackedData);
    if (packed_) {
        mainDataPath_ = moduleFolder_ + kPackedData;
        if (fileExists(moduleFolder_ + kSeparateLocalization)) {
            localizationPath_ = moduleFolder_ + kSeparateLocalization;
            separateLocalization_ = true;
        } else {
            localizationPath_ = moduleFolder_ + kPackedLocalization;
        }
        graphicsPath_ = moduleFolder_ + kGraphics;
        soundPath_ = moduleFolder_ + kSound;
    } else {
        mainDataPath_ = moduleFolder_ + kDevData;
        localizationPath_ = moduleFolder_ + kDevLocalization;
        guiFolder_ = moduleFolder_ + kDevGui;
        levelFolder_ = moduleFolder_ + kDevLevels;
    }

    setDigitSeparators('.', u'.');

    // 120 steps from 0 to π/2 accumulated in single precision, as the circular drawing expects.
    const float quarter = static_cast<float>(std::numbers::pi / 2);
    // Dividing by 119 lets samples 0 through 119 span the quarter turn. The loop also stops once
    // the accumulated angle reaches π/2, so rounding decides whether the last sample is taken.
    const float step = quarter / 119.0f;
    float angle = 0.0f;
    for (std::size_t i = 0; i < sine.size() && static_cast<double>(angle) < static_cast<double>(quarter);
         ++i) {
        sine[i] = std::sin(angle);
        cosine[i] = std::cos(angle);
        angle += step;
    }
}

Data::~Data() = default;

// The order matters: each step uses what the previous ones filled in.
void Data::initialise() {
    readHeader();
    log("Initialization data...");
    readTables();
    readLocalization();
    walkArchives();
    log("Init data successfully");
}

void Data::readHeader() {
    // Without the file nothing can run. endProcess never returns, so the fallback console is
    // reached only when there is no Console singleton.
    if (!fileExists(mainDataPath_)) {
        sys::os().messageBox("Can't find main game data file!", kMessageTitle, sys::MessageIcon::Error);
        Console* target = singletons().console;
        if (target) target->endProcess("Can't find main game data file!");
        Console fallback;
        fallback.endProcess("Can't find main game data file!");
    }
    FileStream stream(mainDataPath_, "rb");
    stream.readInt32(); // header length, used only to skip the header
    // The first two header names give the per-user folder <userData>/<first>/<second>.
    std::string first = safeName(stream.readShortString());
    std::string second = safeName(stream.readShortString());
    const std::string folder = appDataFolder_ + "/" + first + "/" + second;
    createFolderWithParents(folder);
    userFolder_ = folder + "/";
    logPath_ = userFolder_ + "Console.txt";
    // The log starts empty each run. If it cannot be written, the console gets an empty path and
    // log lines only reach the echo listener.
    truncateFile(logPath_);
    readOnly_ = isUnwritable(logPath_);
    if (Console* target = singletons().console) target->setLogPath(readOnly_ ? std::string() : logPath_);
    saveFilePath_ = userFolder_ + safeName(stream.readShortString());
    // The game still runs, but the player must know before playing that nothing will be kept.
    if (readOnly_)
        sys::os().notify("Can't write to " + folder + ": the game's progress will not be saved.",
                         kMessageTitle, sys::MessageIcon::Warning);
}

void Data::readTables() {
    FileStream stream(mainDataPath_, "rb");
    // Messages name the file with Windows separators, whatever the layout.
    TableReader reader(stream, packed_ ? "Content\\Data.gdx" : "Content\\Data\\Data.gd");

    std::int32_t headerLength = stream.readInt32();
    // Checked against the bytes left before seeking, so a damaged length cannot move past the end.
    if (headerLength < 0 || headerLength > stream.bytesLeft()) reader.fail("the header");
    stream.seek(headerLength, SeekOrigin::Current);

    // 1: resolutions (name, four limits and a scale).
    std::int32_t n = reader.count("the resolutions", 21);
    resolutions.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        Resolution r;
        r.name = stream.readString();
        r.maxWidth = stream.readInt32();
        r.maxHeight = stream.readInt32();
        r.minWidth = stream.readInt32();
        r.minHeight = stream.readInt32();
        r.scale = stream.readFloat();
        resolutions.push_back(std::move(r));
    }
    reader.check("the resolutions");

    // 2: group names.
    n = reader.count("the group names", 1);
    groupNames.clear();
    for (std::int32_t i = 0; i < n; ++i) groupNames.push_back(stream.readString());
    reader.check("the group names");
    log(" - loaded groups data");

    // The tables follow in this fixed order. Waves alone have no present flag, so every wave slot
    // is filled.
    readBlockTable(stream, reader, images, "the images", true);
    log(" - loaded images data");
    readBlockTable(stream, reader, waves, "the waves", false);
    log(" - loaded waves data");
    readBlockTable(stream, reader, sounds, "the sounds", true);
    log(" - loaded sounds data");
    readBlockTable(stream, reader, fonts, "the fonts", true);
    log(" - loaded fonts data");
    readBlockTable(stream, reader, cursors, "the cursors", true);
    log(" - loaded cursors data");
    readBlockTable(stream, reader, tiles, "the tiles", true);
    log(" - loaded tiles data");
    readBlockTable(stream, reader, objects, "the objects", true);
    log(" - loaded objects data");
    readBlockTable(stream, reader, collisions, "the collisions", true);
    log(" - loaded collisions data");
    readBlockTable(stream, reader, particles, "the particles", true);
    log(" - loaded particles data");

    // 12, 13: input events and the game script, read later from their offsets.
    inputEventsOffset = stream.skipBlock();
    gameScriptOffset = stream.skipBlock();
    reader.check("the game script");

    // 14: scripts by name.
    n = reader.count("the scripts", 5);
    scripts.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        ScriptEntry script;
        script.name = stream.readString();
        script.offset = stream.skipBlock();
        scripts.push_back(std::move(script));
    }
    reader.check("the scripts");

    // 15: the localized texts: only their count; the localization file fills them. No entry can
    // be filled beyond the localization file's size, which bounds a damaged count.
    std::int32_t texts = stream.readInt32();
    reader.check("the localized texts");
    if (texts < 0) reader.fail("the localized texts");
    std::int64_t fillable = 0;
    if (auto localization = FileStream::openRead(localizationPath_)) fillable = localization->size();
    localizations.clear();
    localizations.resize(static_cast<std::size_t>(std::min<std::int64_t>(texts, fillable)));

    // 16: localized image names.
    n = reader.count("the localized image names", 5);
    localizedImageNames.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        LocalizedImageName named;
        named.index = stream.readInt32();
        named.fileName = stream.readString();
        // An index with no image record is ignored.
        if (separateLocalization_) {
            // Loaded from the loose localized picture instead of its data-file record.
            if (Image* image = entry(images, named.index)) {
                image->name = named.fileName;
                image->loaded = true;
            }
        }
        localizedImageNames.push_back(std::move(named));
    }
    reader.check("the localized image names");

    // 17-21: achievements and leaderboards.
    achievementSwitchA = stream.readByte();
    achievementSwitchB = stream.readByte();
    achievementReserved = stream.readByte();
    n = reader.count("the achievements", 12);
    achievements.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        Achievement a;
        a.threshold = stream.readInt32();
        a.value = stream.readInt32();
        for (std::string& text : a.texts) text = stream.readString();
        achievements.push_back(std::move(a));
    }
    reader.check("the achievements");
    n = reader.count("the leaderboards", 4);
    leaderboards.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        Leaderboard board;
        for (std::string& text : board.texts) text = stream.readString();
        leaderboards.push_back(std::move(board));
    }
    reader.check("the leaderboards");
    if (achievementSwitchB != 0)
        for (int i = 0; i < 5; ++i) stream.readString();
    n = reader.count("the reserved records", 5);
    // The count check bounds n by the bytes left divided by 5, so n * 5 cannot overflow.
    for (std::int32_t i = 0; i < n * 5; ++i) stream.readString();
    reader.check("the reserved records");
    log(" - loaded achievements and leaderboards data");

    // Only the packed layout stores levels and GUIs in the data file; the development layout opens
    // them from their folders, leaving these tables empty.
    if (packed_) {
        auto readNamed = [&](auto& table, const char* what) {
            std::int32_t count = reader.count(what, 5);
            table.clear();
            for (std::int32_t i = 0; i < count; ++i) {
                auto record =
                    std::make_unique<typename std::decay_t<decltype(table)>::value_type::element_type>();
                record->name = stream.readString();
                record->offset = stream.skipBlock();
                table.push_back(std::move(record));
            }
            reader.check(what);
        };
        readNamed(levels, "the levels");
        log(" - loaded levels pack data");
        readNamed(guis, "the GUIs");
        log(" - loaded gui pack data");
    }
}

void Data::readLocalization() {
    FileStream stream(localizationPath_, "rb");
    // The slot count chosen by readTables; no text block may fill beyond it.
    const std::size_t limit = localizations.size();
    // fatal never returns, so each damaged() call ends reading there.
    auto damaged = [&] { fatal("Can't read the localized texts of %s!", localizationPath_.c_str()); };
    // Keeps only the current resolution's block. Entries for unknown images, or a resolution
    // outside the entry's blocks, are ignored.
    auto markImages = [&](const ArchiveEntry& e) {
        Image* image = entry(images, e.index);
        if (!image || currentResolution < 0 ||
            static_cast<std::size_t>(currentResolution) >= e.blockOffsets.size())
            return;
        image->inArchive = true;
        image->archiveOffset = e.blockOffsets[currentResolution];
    };
    const auto blocksPerImage = static_cast<std::int32_t>(resolutions.size());

    // Five cases: no file, a separate localization, the development layout (one text block), a
    // packed file starting with tag 1 (per-language blocks), and an older packed file with one
    // block.
    if (!stream.isOpen()) {
        // No localization file: every text stays none.
    } else if (separateLocalization_) {
        readSeparateLocalization(stream, localizations);
    } else if (!packed_) {
        if (!readTextsBlock(stream, localizations, limit)) damaged();
    } else if (stream.readByte() == 1) {
        std::int32_t count = stream.readInt32();
        // Each language code takes 4 bytes, which bounds the count.
        if (count < 0 || count > stream.bytesLeft() / 4) damaged();
        languages.clear();
        for (std::int32_t i = 0; i < count; ++i) languages.push_back(stream.readInt32());
        const std::int32_t chosen = chooseLanguage(languages, languageCodeFor(sys::os().uiLanguage()));
        localizations.clear(); // a file without the chosen language leaves them none
        localizations.resize(limit);
        // Every language block is a code, a length and a body. Only the chosen one is read, but
        // each is skipped by its length so the next header is found.
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t code = stream.readInt32();
            std::int32_t length = stream.readInt32();
            if (length < 0 || length > stream.bytesLeft()) damaged();
            std::int32_t end = stream.tell() + length;
            if (code == chosen && !readTextsBlock(stream, localizations, limit)) damaged();
            stream.seek(end, SeekOrigin::Start);
        }
        // A shared image directory follows the texts, then per-language directories, of which only
        // the chosen language's is walked. Truncation ends that second loop early.
        walkArchive(stream, blocksPerImage, markImages);
        for (std::int32_t i = 0; i < count && !stream.truncated(); ++i) {
            std::int32_t code = stream.readInt32();
            std::int32_t length = stream.readInt32();
            if (length < 0 || length > stream.bytesLeft()) damaged();
            std::int32_t end = stream.tell() + length;
            if (code == chosen) walkArchive(stream, blocksPerImage, markImages);
            stream.seek(end, SeekOrigin::Start);
        }
    } else {
        // Any tag other than 1 is consumed as a byte, and the single text block and image
        // directory follow it.
        if (!readTextsBlock(stream, localizations, limit)) damaged();
        walkArchive(stream, blocksPerImage, markImages);
    }
    log(" - loaded localization data");
}

// Archive files that cannot be opened leave their records unmarked.
void Data::walkArchives() {
    if (!packed_) return;
    if (auto graphics = FileStream::openRead(graphicsPath_)) {
        walkArchive(*graphics, static_cast<std::int32_t>(resolutions.size()), [&](const ArchiveEntry& e) {
            Image* image = entry(images, e.index);
            if (!image || currentResolution < 0 ||
                static_cast<std::size_t>(currentResolution) >= e.blockOffsets.size())
                return;
            image->inArchive = true;
            image->archiveOffset = e.blockOffsets[currentResolution];
        });
    }
    if (auto sound = FileStream::openRead(soundPath_)) {
        walkArchive(*sound, 1, [&](const ArchiveEntry& e) {
            Wave* w = entry(waves, e.index);
            if (!w || e.blockOffsets.empty()) return;
            w->inArchive = true;
            w->archiveOffset = e.blockOffsets[0];
        });
    }
}

// --- Lookups ---------------------------------------------------------------------------------

Image* Data::image(int i) {
    // Counts a user but loads nothing; loadAllImages loads counted images later.
    Image* found = entry(images, i);
    if (found) ++found->useCount;
    return found;
}

// Waves and sounds are returned without counting a user or loading.
Wave* Data::wave(int i) {
    return entry(waves, i);
}
SoundData* Data::sound(int i) {
    return entry(sounds, i);
}

Font* Data::font(int i) {
    Font* found = entry(fonts, i);
    if (found) {
        ++found->useCount;
        found->load();
    }
    return found;
}

// Loads the cursor but counts no user.
CursorData* Data::cursor(int i) {
    CursorData* found = entry(cursors, i);
    if (found) found->load();
    return found;
}

namespace {
// Shared by tiles, objects and collisions: count a user, then load.
template <typename T>
T* useAndLoad(T* found) {
    if (found) {
        ++found->useCount;
        found->load();
    }
    return found;
}
} // namespace

TileData* Data::tile(int i) {
    return useAndLoad(entry(tiles, i));
}
ObjectData* Data::object(int i) {
    return useAndLoad(entry(objects, i));
}
CollisionData* Data::collision(int i) {
    return useAndLoad(entry(collisions, i));
}

ParticleData* Data::particle(int i) {
    ParticleData* found = entry(particles, i);
    if (found) found->load();
    return found;
}

// May be null either outside the table or for a slot no localization filled.
const Localization* Data::localization(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= localizations.size()) return nullptr;
    return localizations[i].get();
}

// Linear search returning the first record of that name; in the development layout the table is
// empty, so this is always null.
LevelData* Data::levelData(const std::string& name) {
    for (auto& level : levels)
        if (level && level->name == name) return level.get();
    return nullptr;
}

GuiData* Data::guiData(const std::string& name) {
    for (auto& gui : guis)
        if (gui && gui->name == name) return gui.get();
    return nullptr;
}

VarUnicode* Data::globalVariable(const std::string& name) {
    for (VarUnicode& variable : wideVariables)
        if (variable.name == name) return &variable;
    return nullptr;
}

// --- Streams -----------------------------------------------------------------------------------

namespace {
// Null when the file cannot be opened; otherwise positioned at `offset` from the start.
std::unique_ptr<FileStream> openPositioned(const std::string& path, std::int32_t offset) {
    auto stream = FileStream::openRead(path);
    if (stream) stream->seek(offset, SeekOrigin::Start);
    return stream;
}
} // namespace

std::unique_ptr<FileStream> Data::openAt(std::int32_t offset) const {
    return openPositioned(mainDataPath_, offset);
}
std::unique_ptr<FileStream> Data::openGameScript() const {
    return openAt(gameScriptOffset);
}

// First script of that name; null when none matches.
std::unique_ptr<FileStream> Data::openScript(const std::string& name) const {
    for (const ScriptEntry& script : scripts)
        if (script.name == name) return openAt(script.offset);
    return nullptr;
}

// The development layout refuses names that could leave the level folder before opening the loose
// file. The packed layout looks the name up in the levels table.
std::unique_ptr<FileStream> Data::openLevel(const std::string& name) {
    if (!packed_)
        return staysInFolder(name) ? FileStream::openRead(contentPath(levelFolder_, name)) : nullptr;
    LevelData* level = levelData(name);
    return level ? openAt(level->offset) : nullptr;
}

std::unique_ptr<FileStream> Data::openGui(const std::string& name) {
    if (!packed_) return staysInFolder(name) ? FileStream::openRead(contentPath(guiFolder_, name)) : nullptr;
    GuiData* gui = guiData(name);
    return gui ? openAt(gui->offset) : nullptr;
}

std::unique_ptr<FileStream> Data::openGraphicsAt(std::int32_t offset) const {
    return openPositioned(graphicsPath_, offset);
}
std::unique_ptr<FileStream> Data::openSoundAt(std::int32_t offset) const {
    return openPositioned(soundPath_, offset);
}
std::unique_ptr<FileStream> Data::openLocalizationAt(std::int32_t offset) const {
    return openPositioned(localizationPath_, offset);
}

// --- Life cycle of records ---------------------------------------------------------------------

void Data::applyResolution() {
    // The window takes the limits of the current resolution once it exists.
    if (resolutionHandler_ && currentResolution >= 0 &&
        static_cast<std::size_t>(currentResolution) < resolutions.size())
        resolutionHandler_(resolutions[currentResolution]);
}

// Only images with at least one user are loaded. The clock is resynchronised afterwards so the
// loading time never becomes a frame delta.
void Data::loadAllImages() {
    for (auto& image : images)
        if (image && image->useCount > 0 && (!image->loaded || !image->textureLoaded)) image->load();
    resyncGameClock();
}

void Data::loadAllSounds() {
    for (auto& sound : sounds)
        if (sound && sound->users > 0 && !sound->wavesLoaded()) sound->load();
    resyncGameClock();
}

// Records whose use count is zero or below are unloaded; sounds are judged by their users instead.
void Data::releaseUnused() {
    auto release = [](auto& table) {
        for (auto& record : table)
            if (record && record->useCount <= 0) record->unload();
    };
    release(collisions);
    release(tiles);
    release(objects);
    release(fonts);
    release(particles);
    release(images);
    for (auto& sound : sounds)
        if (sound && sound->users <= 0) sound->unload();
}

std::string Data::modulePath(const std::string& name) const {
    return contentPath(moduleFolder_, name);
}

// Without a data manager, one block per image and resolution 0 are assumed, so tools and tests can
// still walk archives.
std::int32_t resolutionBlocks() {
    return singletons().data ? static_cast<std::int32_t>(data().resolutions.size()) : 1;
}

std::int32_t currentResolutionBlock() {
    return singletons().data ? data().currentResolution : 0;
}

} // namespace bramble
