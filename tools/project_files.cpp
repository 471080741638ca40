// Project folders on disk and the summary of a game folder.
#include "project.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace bramble::tool {

// Reads the whole file as binary; a file that cannot be opened is a ContentError naming the path.
Bytes readFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path.string() + ": cannot be read");
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFiles(const FileSet& files, const fs::path& dir) {
    for (const auto& [name, bytes] : files) {
        // Each name is checked as a relative path before joining, so absolute names or names with
        // ".." throw before their file is written; missing folders are created.
        const fs::path target = dir / checkedRelativePath(name, "an output file");
        fs::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write shows on the stream state and throws with the target path.
        if (!out) throw ContentError(target.string() + ": cannot be written");
    }
}

ProjectReader folderReader(const fs::path& dir) {
    // The folder path is copied into the reader.
    return [dir](const std::string& relative) { return readFileBytes(dir / relative); };
}

ProjectReader memoryReader(const FileSet& files) {
    // Only a reference to `files` is kept, so the FileSet must outlive the reader; a path not in
    // it throws.
    return [&files](const std::string& relative) {
        auto it = files.find(relative);
        if (it == files.end()) throw ContentError(relative + ": not in the project");
        return it->second;
    };
}

Project readProjectFolder(const fs::path& dir) {
    const Bytes bytes = readFileBytes(dir / "project.json");
    Project project;
    // Far deeper than any GUI tree nests, far shallower than the depth whose copying would exhaust
    // the stack.
    constexpr int kMaxDepth = 1000;
    const std::string file = (dir / "project.json").string();
    try {
        // The parser callback sees the depth of each event and aborts past kMaxDepth; returning
        // true keeps every value.
        project.json = Json::parse(bytes.begin(), bytes.end(), [&](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth)
                throw ContentError(file + ": nested more than " + std::to_string(kMaxDepth) + " deep");
            return true;
        });
    } catch (const Json::exception& e) {
        // Parser errors are rewrapped as ContentError with the file path in front.
        throw ContentError((dir / "project.json").string() + ": " + e.what());
    }
    return project;
}

void writeProjectFolder(const Project& project, const fs::path& dir) {
    fs::create_directories(dir);
    // Payload files are written first and project.json last, so the JSON replaces any file of that
    // name in project.files.
    writeFiles(project.files, dir);
    const std::string text = project.json.dump(2) + "\n";
    writeFiles({{"project.json", Bytes(text.begin(), text.end())}}, dir);
}

std::string describeGame(const fs::path& gameDir) {
    std::vector<std::string> notes;
    // The summary comes from dumping the game into a project and counting its tables; dump's notes
    // are listed at the end.
    const Project project = dump(gameDir, notes);
    const Json& j = project.json;
    std::ostringstream out;
    auto size = [&](const char* table) { return j.contains(table) ? j[table].size() : 0; };
    // Counts non-null slots, e.g. [null, {...}, {...}] reports 3 entries and 2 present.
    auto present = [&](const char* table) {
        std::size_t n = 0;
        if (j.contains(table))
            for (const Json& e : j[table]) n += e.is_null() ? 0 : 1;
        return n;
    };
    out << "layout: " << j["layout"].get<std::string>() << "\n";
    out << "resolutions: " << size("resolutions");
    for (const Json& r : j["resolutions"])
        out << " " << r["name"].get<std::string>() << "(" << r["maxWidth"] << "x" << r["maxHeight"] << ")";
    out << "\ngroups: " << size("groups") << "\n";
    for (const char* table :
         {"images", "sounds", "fonts", "cursors", "tiles", "objects", "collisions", "particles"})
        out << table << ": " << size(table) << " (" << present(table) << " present)\n";
    out << "waves: " << size("waves") << "\n";
    const Json& events = j["inputEvents"];
    out << "input events: " << (events.contains("events") ? std::to_string(events["events"].size()) : "raw")
        << "\n";
    const Json& game = j["gameScript"];
    out << "game script handlers: "
        << (game.contains("handlers") ? std::to_string(game["handlers"].size()) : "raw") << "\n";
    out << "scripts: " << size("scripts") << "\n";
    const Json& l = j["localization"];
    out << "localized texts: " << l["textCount"] << "\n";
    out << "languages:";
    if (l.contains("languages"))
        for (const Json& name : l["languages"]) out << " " << name.get<std::string>();
    out << (l.contains("separate") ? " (separate file)" : "") << "\n";
    out << "localized image names: " << size("localizedImageNames") << "\n";
    out << "achievements: " << j["achievements"]["list"].size() << "\nleaderboards: " << size("leaderboards")
        << "\n";
    out << "levels: " << size("levels") << "\nguis: " << size("guis") << "\n";
    // An image counts as one picture entry when it has "pictures", while its localized entries add
    // the size of its "localizedPictures" member.
    std::size_t pictures = 0, localized = 0, sounds = 0;
    for (const Json& image : j["images"]) {
        if (image.is_object() && image.contains("pictures")) ++pictures;
        if (image.is_object() && image.contains("localizedPictures"))
            localized += image["localizedPictures"].size();
    }
    for (const Json& wave : j["waves"]) sounds += wave.is_object() && wave.contains("data") ? 1 : 0;
    // The same counts are labelled as archive entries for packed games and as loose files
    // otherwise.
    const bool packed = j["layout"] == "packed";
    out << (packed ? "graphics archive entries: " : "loose pictures: ") << pictures << "\n";
    if (packed) out << "localized picture entries: " << localized << "\n";
    out << (packed ? "sound archive entries: " : "loose sounds: ") << sounds << "\n";
    for (const std::string& note : notes) out << "note: " << note << "\n";
    return out.str();
}

} // namespace bramble::tool
