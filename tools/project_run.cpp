/*
 * Keeps a project folder packed into a private temporary game folder and tells when the project's
 * files have changed. pack reads the project, records a size and write-time stamp for each file it
 * reads, and holds the packed files in memory; install then replaces the folder's contents with
 * them. changed compares fresh stamps of those same files with the recorded ones and reports a
 * change only after two polls in a row see the same new stamps. The destructor removes the
 * temporary folder.
 */
#include "project_run.h"

#include "check.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace fs = std::filesystem;

namespace bramble::tool {

bool isContentProject(const fs::path& dir) {
    std::error_code error;
    // A missing or unreadable path gives false rather than throwing.
    return fs::is_regular_file(dir / "project.json", error);
}

ProjectRun::ProjectRun(fs::path projectDir) : projectDir_(std::move(projectDir)) {
    // A folder of the run's own: two runs of one project never write into content the other is
    // reading, the project folder holds only what its author put there, and the system clears
    // what a killed run leaves behind.
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) throw ContentError("no temporary folder to pack the project into: " + error.message());
    std::random_device random;
    // Up to 100 random names are tried, each made of two random values in hex.
    for (int attempt = 0; attempt < 100 && gameDir_.empty(); ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "bramble-run-%08x%08x", random(), random());
        // Only a folder made here is used: create_directory is false for one that already exists.
        if (fs::create_directory(base / name, error)) gameDir_ = base / name;
    }
    if (gameDir_.empty())
        throw ContentError("cannot make a folder in " + base.string() + " to pack the project into");
    // Only the owner may read, write or enter the folder; an error here is ignored.
    fs::permissions(gameDir_, fs::perms::owner_all, fs::perm_options::replace, error);
}

ProjectRun::~ProjectRun() {
    std::error_code error;
    // Errors are ignored, so destruction does not throw.
    fs::remove_all(gameDir_, error);
}

std::string ProjectRun::gameDir() const {
    return gameDir_.string() + "/";
}

ProjectRun::Stamp ProjectRun::stamp(const std::string& relative) const {
    std::error_code error;
    const fs::path path = projectDir_ / relative;
    // A stamp is the file size and last write time; a file that cannot be examined gives no stamp,
    // so a deleted file compares unequal to a present one.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return std::nullopt;
    const auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::pair{size, static_cast<std::int64_t>(time.time_since_epoch().count())};
}

ProjectRun::Stamps ProjectRun::current() const {
    Stamps now;
    // Only files the last pack read are stamped, so a file the project stops naming no longer
    // counts.
    for (const auto& [relative, unused] : read_) now[relative] = stamp(relative);
    return now;
}

void ProjectRun::pack(std::vector<std::string>& warnings) {
    // Each file is stamped just before it is read, so a write during the pack is seen next time.
    Stamps seen;
    // A change waiting for confirmation belongs to the stamps before this pack, so it is dropped.
    pending_.reset();
    try {
        seen["project.json"] = stamp("project.json");
        Project project = readProjectFolder(projectDir_);
        const ProjectReader reader = [&](const std::string& relative) {
            seen[relative] = stamp(relative);
            return readFileBytes(projectDir_ / relative);
        };
        std::vector<Finding> findings;
        FileSet files = checkedPack(project.json, reader, projectLayout(project.json), findings);
        for (const Finding& f : findings) warnings.push_back(f.text());
        json_ = std::move(project.json);
        packed_ = std::move(files);
    } catch (...) {
        // A broken edit is not tried again until one of its files changes again.
        read_ = std::move(seen);
        throw;
    }
    read_ = std::move(seen);
}

void ProjectRun::install() {
    // Without a fresh pack there is nothing to install; packed_ is cleared afterwards, so calling
    // again writes nothing.
    if (!packed_) return;
    std::error_code error;
    // The folder itself stays; only its contents are removed before the new files are written.
    for (const fs::directory_entry& entry : fs::directory_iterator(gameDir_, error)) {
        fs::remove_all(entry.path(), error);
        if (error) throw ContentError(entry.path().string() + ": cannot be removed: " + error.message());
    }
    writeFiles(*packed_, gameDir_);
    packed_.reset();
}

// Example: an edit saved between polls makes the first poll store the new stamps as pending and
// return false; the second poll sees the same stamps and returns true. While a write is still
// going on, the stamps differ between polls and pending is replaced.
bool ProjectRun::changed() {
    Stamps now = current();
    if (now == read_) {
        pending_.reset();
        return false;
    }
    if (pending_ && *pending_ == now) {
        pending_.reset();
        return true;
    }
    pending_ = std::move(now);
    return false;
}

std::vector<std::string> projectNames(const Json& project, const char* table) {
    std::vector<std::string> names;
    // A missing or non-list table gives no names; entries that are not objects or lack a text name
    // are skipped.
    if (!project.is_object() || !project.contains(table) || !project[table].is_array()) return names;
    for (const Json& entry : project[table])
        if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
            names.push_back(entry["name"].get<std::string>());
    return names;
}

std::string unknownNameError(const std::string& flag, const char* what, const std::string& name,
                             const std::vector<std::string>& names) {
    // A known name gives an empty string. Otherwise at most 20 names are listed, e.g. 23 names
    // list 20 and add ", and 3 more".
    if (std::find(names.begin(), names.end(), name) != names.end()) return {};
    std::string why = flag + " \"" + name + "\": the game has no " + what + " of that name";
    if (const std::string near = nearestName(name, names); !near.empty())
        why += "; did you mean \"" + near + "\"?";
    if (names.empty()) return why + " (it has none)";
    constexpr std::size_t kListed = 20;
    why += std::string(" (its ") + what + "s: ";
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i) why += (i ? ", " : "") + names[i];
    if (names.size() > kListed) why += ", and " + std::to_string(names.size() - kListed) + " more";
    return why + ")";
}

} // namespace bramble::tool
