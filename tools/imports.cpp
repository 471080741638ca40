// Expanding a project's imports, and what the importers share.
#include "import.h"

#include <functional>
#include <numeric>

namespace bramble::tool {

namespace imports {

// Normalises backslashes, then resolves the path against the folder holding `base` (the text up to
// its last '/'), folding "." and ".." one segment at a time. For example, base "levels/a.json" and
// relative "..\\art/x.png" join to "levels/../art/x.png", which folds to "art/x.png".
std::string joinPath(const std::string& base, const std::string& relative, const std::string& what) {
    std::string path = relative;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Rejects empty paths, paths from the root and any path whose second character is ':', such as
    // "C:/x", before anything is joined.
    if (path.empty() || path.front() == '/' || (path.size() > 1 && path[1] == ':'))
        throw ContentError(what + ": \"" + relative + "\" is not a relative path");
    std::vector<std::string> parts;
    const std::size_t slash = base.rfind('/');
    std::string joined = (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + path;
    std::size_t start = 0;
    // Uses `<=` so that the segment after the last '/' is still read; a trailing slash yields an
    // empty segment, which is then skipped.
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." with nothing left to pop would climb above the project's top folder, so it
            // throws instead of being dropped.
            if (parts.empty()) throw ContentError(what + ": \"" + relative + "\" leaves the project folder");
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return checkedRelativePath(out, what);
}

Json parseToolJson(const Bytes& bytes, const std::string& file) {
    constexpr int kMaxDepth = 64;
    try {
        // The callback sees each parse event with its nesting depth and aborts the parse once the
        // depth passes the limit.
        return Json::parse(bytes.begin(), bytes.end(), [&](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth)
                throw ContentError(file + ": nested more than " + std::to_string(kMaxDepth) + " deep");
            return true;
        });
    } catch (const Json::exception& e) {
        // Wraps the library's parse errors in ContentError with the file's name in front.
        throw ContentError(file + ": not readable JSON: " + e.what());
    }
}

// The common step is the gcd of all times, and each frame is repeated `ms / step` times at that
// step. For example, (frame 0, 100 ms) and (frame 1, 50 ms) give step 50 and frames [0, 0, 1].
TimedFrames timedFrames(const std::vector<std::pair<int, int>>& frameAndMs, const std::string& what) {
    // Views long enough for any real animation; beyond it the times have no useful common step.
    constexpr long long kMaxShown = 1024;
    TimedFrames out;
    // Starts at 0 because gcd(0, ms) is ms, so the first time seeds the step.
    int step = 0;
    for (const auto& [frame, ms] : frameAndMs) {
        if (ms <= 0) throw ContentError(what + ": frame times must be above 0 ms");
        step = std::gcd(step, ms);
    }
    // Every time is checked first; an empty list then returns no frames and the default duration.
    if (frameAndMs.empty()) return out;
    long long shown = 0;
    for (const auto& [frame, ms] : frameAndMs) shown += ms / step;
    // For example, times of 1000 and 999 ms share only a 1 ms step, which needs 1999 frames and is
    // refused.
    if (shown > kMaxShown)
        throw ContentError(what + ": the frame times have no common step that fits a view (" +
                           std::to_string(shown) + " frames of " + std::to_string(step) +
                           " ms): make them multiples of a common step");
    for (const auto& [frame, ms] : frameAndMs) out.frames.insert(out.frames.end(), ms / step, frame);
    out.durationMs = step;
    return out;
}

} // namespace imports

namespace {

// Runs one import on a copy of the entry; a failure keeps the entry without its import key.
void expandEach(Json& project, const char* table, const char* key, std::vector<ImportProblem>* problems,
                const std::function<void(Json&, const std::string&)>& expand) {
    if (!project.is_object() || !project.contains(table) || !project[table].is_array()) return;
    for (std::size_t i = 0; i < project[table].size(); ++i) {
        if (!project[table][i].is_object() || !project[table][i].contains(key)) continue;
        const std::string where = std::string(table) + "[" + std::to_string(i) + "]." + key;
        // Works on a copy so that a half-finished import never reaches the project; only a full
        // success replaces the entry.
        Json entry = project[table][i];
        try {
            expand(entry, where);
            project[table][i] = std::move(entry);
        } catch (const ContentError& e) {
            // With no list to collect problems, the first failure ends the whole expansion, with
            // its location in front.
            if (!problems) throw ContentError(where + ": " + e.what());
            problems->push_back({where, e.what()});
            // The entry stays, but without its import key, so later steps treat it as a plain
            // entry.
            project[table][i].erase(key);
        }
    }
}

Json expand(const Json& original, const ProjectReader& read, std::vector<ImportProblem>* problems) {
    // The caller's JSON is never changed; every import writes into this copy.
    Json project = original;
    if (!read) return project;
    // Views first: they read the sheets the images still name.
    expandEach(project, "objects", "aseprite", problems, [&](Json& object, const std::string& where) {
        imports::importAsepriteViews(object, original, read, where);
    });
    expandEach(project, "images", "aseprite", problems, [&](Json& image, const std::string& where) {
        imports::importAsepriteImage(image, read, where);
    });
    expandEach(project, "levels", "tiled", problems, [&](Json& level, const std::string& where) {
        // Levels get the copy with objects and images already expanded, unlike the view import,
        // which reads `original`.
        imports::importTiledLevel(level, project, read, where);
    });
    return project;
}

} // namespace

// Collects each failed import in `problems` and keeps going.
Json expandImports(const Json& project, const ProjectReader& read, std::vector<ImportProblem>& problems) {
    return expand(project, read, &problems);
}

// Throws at the first failed import.
Json expandImports(const Json& project, const ProjectReader& read) {
    return expand(project, read, nullptr);
}

} // namespace bramble::tool
