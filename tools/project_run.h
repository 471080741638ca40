#pragma once
// `bramble run PROJECT`: a content project packed for one run into a game folder of its own, and
// packed again when the files it is made of change.

#include "project.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bramble::tool {

// True when `dir` holds a project.json: `bramble run` packs it before running.
bool isContentProject(const std::filesystem::path& dir);

class ProjectRun {
public:
    // Makes an empty game folder of this run's own under the system's temporary folder.
    explicit ProjectRun(std::filesystem::path projectDir);
    // Removes the game folder.
    ~ProjectRun();
    ProjectRun(const ProjectRun&) = delete;
    ProjectRun& operator=(const ProjectRun&) = delete;

    const std::filesystem::path& projectDir() const { return projectDir_; }
    // Where the engine finds the packed content (ends with '/').
    std::string gameDir() const;

    // Checks and packs the project as it is now, keeping the result until install(). Throws
    // ContentError naming every mistake; the game folder is left as it was either way. Warnings
    // go to `warnings`.
    void pack(std::vector<std::string>& warnings);
    // The JSON of the last good pack.
    const Json& json() const { return json_; }
    // Replaces the game folder's files with those of the last pack (the game must not be running:
    // it reads its content lazily).
    void install();

    // The watched files (project.json and every file the last pack read or looked for) changed
    // since they were read, and stayed as they are since the previous call: an editor may write
    // a file in several steps, so a change is taken only once it has held still.
    bool changed();

private:
    // Size and modification time of a file; none when it does not exist.
    using Stamp = std::optional<std::pair<std::uintmax_t, std::int64_t>>;
    using Stamps = std::map<std::string, Stamp>;
    Stamp stamp(const std::string& relative) const;
    Stamps current() const;

    std::filesystem::path projectDir_;
    std::filesystem::path gameDir_;
    Json json_;
    std::optional<FileSet> packed_;
    Stamps read_;                   // as the last pack found them
    std::optional<Stamps> pending_; // a change seen at the previous call
};

// The names of the levels or GUIs ("levels" or "guis") of a project.
std::vector<std::string> projectNames(const Json& project, const char* table);

// "" when `name` is among `names`; otherwise why not, for the command-line flag `flag`, with the
// near names.
std::string unknownNameError(const std::string& flag, const char* what, const std::string& name,
                             const std::vector<std::string>& names);

} // namespace bramble::tool
