#pragma once
// Content projects: project.json with the pictures, sounds and raw payloads it names (see
// docs/CONTENT.md), packed into a game's content files in either layout and dumped back.

#include "byte_io.h"
#include "schema.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bramble::tool {

enum class Layout { Development, Packed };

// Where the engine looks for its content, relative to the game folder.
namespace paths {
inline constexpr const char* kPackedData = "Content/Data.gdx";
inline constexpr const char* kGraphics = "Content/Graphics.gdx";
inline constexpr const char* kSound = "Content/Sound.gdx";
inline constexpr const char* kPackedLocalization = "Content/Localization.gdx";
inline constexpr const char* kSeparateLocalization = "Localization/Localization.gdx";
inline constexpr const char* kDevData = "Content/Data/Data.gd";
inline constexpr const char* kDevLocalization = "Content/Data/Localization.gd";
inline constexpr const char* kDevGui = "Content/Data/Gui/";
inline constexpr const char* kDevLevels = "Content/Data/Levels/";
} // namespace paths

// The payload record tables, in file order: carried as bytes until payloadTableType describes them.
inline constexpr const char* kRawTables[] = {"tiles", "objects", "collisions", "particles"};
// Language names in project files, by the engine's language code (0: any other language).
std::string languageName(std::int32_t code);
std::int32_t languageCode(const std::string& name);
// The side file of a loose picture: its name with the last three characters replaced.
std::string sideFileName(const std::string& pictureName);

// Files by path relative to their folder, '/'-separated.
using FileSet = std::map<std::string, Bytes>;

struct Project {
    Json json;
    FileSet files; // pictures, sounds and raw payloads named by the JSON
};

// Called with (done, total) as records are packed.
using Progress = std::function<void(std::size_t done, std::size_t total)>;
// Reads a file the project names, relative to the project folder.
using ProjectReader = std::function<Bytes(const std::string& relativePath)>;

// A relative path that stays inside its folder: no absolute paths, no ".." and no empty
// components; '\' counts as a separator. Throws otherwise.
std::string checkedRelativePath(const std::string& path, const std::string& what);

// The content files of the game in the layout asked for. Throws ContentError for a project that
// cannot be packed.
FileSet pack(const Json& project, const ProjectReader& read, Layout layout, const Progress& progress = {});
// The layout a project asks for by default ("layout"), development when it names none.
Layout projectLayout(const Json& project);

// What a game folder holds, as a project. `notes` receives what would not come back byte for byte.
// Throws ContentError (file, offset, record) for damaged content.
Project dump(const std::filesystem::path& gameDir, std::vector<std::string>& notes);

// Reads and writes project folders.
Project readProjectFolder(const std::filesystem::path& dir);
void writeProjectFolder(const Project& project, const std::filesystem::path& dir);
ProjectReader folderReader(const std::filesystem::path& dir);
ProjectReader memoryReader(const FileSet& files);
void writeFiles(const FileSet& files, const std::filesystem::path& dir);
Bytes readFileBytes(const std::filesystem::path& path);

// A short summary of a game folder for people and tests.
std::string describeGame(const std::filesystem::path& gameDir);

} // namespace bramble::tool
