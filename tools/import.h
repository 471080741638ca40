#pragma once
// Imports from authors' tools: a level may name a Tiled map ("tiled"), an image an Aseprite sheet
// ("aseprite") and an object record the sheet's tags as its views ("aseprite"). Before checking and
// packing, each import is replaced by the records the project would otherwise spell out by hand.

#include "project.h"

#include <string>
#include <utility>
#include <vector>

namespace bramble::tool {

struct ImportProblem {
    std::string where;   // the project's JSON location of the import, e.g. levels[2].tiled
    std::string message; // the imported file and where in it, then what is wrong
};

// The project with its imports expanded. A failed import is reported in `problems` and its key
// dropped, so that the rest of the project can still be checked.
Json expandImports(const Json& project, const ProjectReader& read, std::vector<ImportProblem>& problems);
// The same; throws ContentError for the first failed import.
Json expandImports(const Json& project, const ProjectReader& read);

namespace imports {

// A project path for `relative` as written in the file `base` (itself a project path): `..` may
// climb within the project folder but not out of it. Throws ContentError naming `what`.
std::string joinPath(const std::string& base, const std::string& relative, const std::string& what);

// A JSON file of an authors' tool. Throws ContentError naming the file when it is not JSON or nests
// deeper than any such file does (deep nesting would exhaust the stack later).
Json parseToolJson(const Bytes& bytes, const std::string& file);

// Frames shown for given times (ms) as the engine's one frame time per view: every frame repeated
// for its share of the common step. Throws ContentError when that would take absurdly many frames.
struct TimedFrames {
    std::vector<int> frames;
    int durationMs = 100;
};
TimedFrames timedFrames(const std::vector<std::pair<int, int>>& frameAndMs, const std::string& what);

// The expansions themselves; `where` is the JSON location used in messages.
void importAsepriteImage(Json& image, const ProjectReader& read, const std::string& where);
void importAsepriteViews(Json& object, const Json& project, const ProjectReader& read,
                         const std::string& where);
void importTiledLevel(Json& level, Json& project, const ProjectReader& read, const std::string& where);

} // namespace imports
} // namespace bramble::tool
