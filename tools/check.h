#pragma once
// `bramble check` and the checks `pack` runs first: every mistake in a project named where it is
// made (its JSON location, and the handler and action for a script), with the real reason.

#include "project.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bramble::tool {

struct Finding {
    bool error = true; // false: a warning, which does not stop a pack
    std::string where; // JSON location, e.g. guis[0].root.children[1].views[2].image
    std::string message;
    std::string text() const; // "error: where: message"
};

struct CheckReport {
    std::vector<Finding> findings;
    // The project with every name reference replaced by its index: what `pack` encodes.
    Json resolved;
    std::size_t errors() const;
    std::size_t warnings() const;
};

// Checks a project's JSON and, when `read` is given, the files it names. `layout` is the layout
// it will be packed in (name clashes of loose files matter only in the development layout).
CheckReport checkProject(const Json& project, const ProjectReader& read, Layout layout);

// Checks, then packs the resolved project; warnings go to `warnings`. Throws ContentError listing
// every error when there are any.
FileSet checkedPack(const Json& project, const ProjectReader& read, Layout layout,
                    std::vector<Finding>& warnings, const Progress& progress = {});

// The files of the other layout in a game folder: the engine would read those instead of (or
// beside) what a pack in `layout` writes.
std::vector<std::string> otherLayoutFiles(const std::filesystem::path& gameDir, Layout layout);

// What an int field of a record or action type points at ("image", "font", "frame of the image",
// ...), or null for a plain number. Authors may give the name instead of the index where the table
// has names.
const char* referencedTable(const std::string& owner, const Field& field, std::span<const Field> siblings);

// The known name nearest to `given` (a slip of a letter or two, or of case), or "" when none is.
std::string nearestName(const std::string& given, const std::vector<std::string>& known);

} // namespace bramble::tool
