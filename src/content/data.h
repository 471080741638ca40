#pragma once
// The content manager. It knows where every content file lies, reads the main data file's table of
// contents once at start-up and keeps one record per resource, handed out by index or by name.
// Records are lazy: at start-up only their payload offsets are noted; each is read the first time
// something asks for it and released again when nobody uses it. It also owns the per-user folder,
// the log and save paths, the digit separators and the quarter-circle trigonometric tables.

#include "content/records.h"
#include "script/var.h"
#include "script/var_unicode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class FileStream;
class Image;
class Wave;
class SoundData;
class Font;
class CursorData;
class TileData;
class ObjectData;
class CollisionData;
class ParticleData;
class Var;

struct ScriptEntry {
    std::string name;
    std::int32_t offset = 0;
};

// Localized picture named in the main data file: the image `index` loads from `fileName` when the
// game ships its localization separately.
struct LocalizedImageName {
    std::int32_t index = 0;
    std::string fileName;
};

class Data {
public:
    // Computes the paths and decides the layout from the files beside the executable (or under
    // `contentRoot`, which ends with '/', when given: the tool runs games from any folder).
    explicit Data(std::string contentRoot = {});
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // Reads the header (making the per-user folder and emptying the log), every table, the
    // localization file and the archive directories. A missing main data file ends the process
    // with a message box; a main data file that cannot be read ends it through the fatal path.
    void initialise();

    // --- Lookups by index: none for an index outside the table or an empty entry -------------
    Image* image(int i); // adds one use; does not load
    Wave* wave(int i);
    SoundData* sound(int i);
    Font* font(int i);         // adds one use and loads
    CursorData* cursor(int i); // loads
    TileData* tile(int i);     // adds one use and loads
    ObjectData* object(int i);
    CollisionData* collision(int i);
    ParticleData* particle(int i); // loads
    const Localization* localization(int i) const;

    // --- Lookups by name: exact, case-sensitive, first match ----------------------------------
    LevelData* levelData(const std::string& name);
    GuiData* guiData(const std::string& name);
    VarUnicode* globalVariable(const std::string& name);

    // --- Streams on content, each new and owned by the caller; null when the file won't open --
    std::unique_ptr<FileStream> openAt(std::int32_t offset) const;
    std::unique_ptr<FileStream> openGameScript() const;
    std::unique_ptr<FileStream> openScript(const std::string& name) const; // null for unknown names
    std::unique_ptr<FileStream> openLevel(const std::string& name);
    std::unique_ptr<FileStream> openGui(const std::string& name);
    // Opens a graphics, sound or localization archive at an offset (null when it won't open).
    std::unique_ptr<FileStream> openGraphicsAt(std::int32_t offset) const;
    std::unique_ptr<FileStream> openSoundAt(std::int32_t offset) const;
    std::unique_ptr<FileStream> openLocalizationAt(std::int32_t offset) const;

    // Hands the current resolution's limits to the window, which registers itself here.
    void applyResolution();
    void setResolutionHandler(std::function<void(const Resolution&)> handler) {
        resolutionHandler_ = std::move(handler);
    }
    void loadAllImages();
    void loadAllSounds();
    void releaseUnused();

    // --- Paths (UTF-8; folders end with '/') -------------------------------------------------
    const std::string& moduleFolder() const { return moduleFolder_; }
    // A content name (Windows-1252, as stored) as a path below the game's folder: every loose file
    // content names is opened through this.
    std::string modulePath(const std::string& name) const;
    const std::string& userFolder() const { return userFolder_; }
    const std::string& saveFilePath() const { return saveFilePath_; }
    const std::string& logPath() const { return logPath_; }
    const std::string& mainDataPath() const { return mainDataPath_; }
    const std::string& localizationPath() const { return localizationPath_; }
    const std::string& graphicsPath() const { return graphicsPath_; }
    const std::string& soundPath() const { return soundPath_; }
    const std::string& guiFolder() const { return guiFolder_; }
    const std::string& levelFolder() const { return levelFolder_; }

    bool packed() const { return packed_; }
    bool separateLocalization() const { return separateLocalization_; }
    bool readOnly() const { return readOnly_; }

    // --- Tables ---------------------------------------------------------------------------------
    std::vector<Resolution> resolutions;
    std::vector<std::string> groupNames;
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<Wave>> waves;
    std::vector<std::unique_ptr<SoundData>> sounds;
    std::vector<std::unique_ptr<Font>> fonts;
    std::vector<std::unique_ptr<CursorData>> cursors;
    std::vector<std::unique_ptr<TileData>> tiles;
    std::vector<std::unique_ptr<ObjectData>> objects;
    std::vector<std::unique_ptr<CollisionData>> collisions;
    std::vector<std::unique_ptr<ParticleData>> particles;
    std::vector<ScriptEntry> scripts;
    std::vector<std::unique_ptr<Localization>> localizations;
    std::vector<std::int32_t> languages;
    std::vector<LocalizedImageName> localizedImageNames;
    std::vector<std::unique_ptr<LevelData>> levels;
    std::vector<std::unique_ptr<GuiData>> guis;
    std::vector<Achievement> achievements;
    std::vector<Leaderboard> leaderboards;
    // Images loaded from arbitrary files at run time, in the order they were first loaded.
    std::vector<Image*> runtimeImages;
    std::vector<VarUnicode> wideVariables;

    std::int32_t currentResolution = 0;
    float scale = 1.0f;
    std::int32_t inputEventsOffset = 0;
    std::int32_t gameScriptOffset = 0;
    std::uint8_t achievementSwitchA = 0;
    std::uint8_t achievementSwitchB = 0;
    std::uint8_t achievementReserved = 0;
    // The achievement state variables chosen by the game-control action (none until then, and
    // none again once the variable is destroyed).
    VarWatch achievementState;
    VarWatch achievementStateSecond;

    // sin and cos of i × (π/2)/119 for i = 0..119; the last entry is π/2.
    std::array<float, 120> sine{};
    std::array<float, 120> cosine{};
    static constexpr std::int32_t kTrigLastOffset = 476;

private:
    void readHeader();
    void readTables();
    void readLocalization();
    void walkArchives();

    std::string moduleFolder_;
    std::string appDataFolder_;
    std::string userFolder_;
    std::string saveFilePath_;
    std::string logPath_;
    std::string mainDataPath_;
    std::string localizationPath_;
    std::string graphicsPath_;
    std::string soundPath_;
    std::string guiFolder_;
    std::string levelFolder_;
    bool packed_ = false;
    bool separateLocalization_ = false;
    bool readOnly_ = false;
    std::function<void(const Resolution&)> resolutionHandler_;
};

// Content records carry one block per entry of the resolution table (none when it is empty) and
// use the current one's; records read without a data manager (tools, tests of one record) carry
// one block.
std::int32_t resolutionBlocks();
std::int32_t currentResolutionBlock();

} // namespace bramble
