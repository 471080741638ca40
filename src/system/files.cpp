#include "system/files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace bramble::sys {

namespace fs = std::filesystem;

namespace {

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The entry of `folder` whose name matches `name` ignoring case; "" when none does. Folders are
// preferred when more components follow, and among equals the smallest name wins so the choice
// does not depend on the order the system lists entries in.
std::string findEntry(const fs::path& folder, const std::string& name, bool wantFolder) {
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    if (error) return {};
    std::vector<std::string> matches;
    for (const fs::directory_entry& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (!equalsIgnoringCase(candidate, name)) continue;
        std::error_code kindError;
        if (wantFolder && !entry.is_directory(kindError)) continue;
        matches.push_back(std::move(candidate));
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

} // namespace

std::string resolvePath(const std::string& utf8Path) {
    std::string path = utf8Path;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || pathExists(path)) return path;

    std::vector<std::string> parts;
    std::vector<std::size_t> starts; // where each part begins in `path`
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        starts.push_back(start);
        start = end + 1;
    }

    // The walk below keeps every name of a leading part that exists as written, so it starts after
    // the longest such part, looked for from the end: most misses lie in the last name or two.
    std::size_t first = 0;
    for (std::size_t k = parts.size() - 1; k > 0; --k) {
        const std::string prefix = path.substr(0, starts[k] - 1);
        if (!prefix.empty() && pathExists(prefix)) {
            first = k;
            break;
        }
    }

    // parts[0] is empty for an absolute path; empty parts elsewhere are doubled or trailing
    // separators and are kept so the result keeps the caller's shape.
    fs::path folder = first > 0          ? fs::path(path.substr(0, starts[first] - 1))
                      : parts[0].empty() ? fs::path("/")
                                         : fs::path();
    std::string resolved = first > 0 ? path.substr(0, starts[first] - 1) : std::string();
    bool matching = true;
    for (std::size_t i = first; i < parts.size(); ++i) {
        std::string part = parts[i];
        const bool last = i + 1 == parts.size();
        if (matching && !part.empty() && part != "." && part != ".." && !pathExists(folder / part)) {
            const std::string found = findEntry(folder, part, !last);
            if (found.empty()) {
                matching = false;
            } else {
                part = found;
            }
        }
        if (i > 0) resolved += '/';
        resolved += part;
        if (!part.empty()) folder /= part;
    }
    return resolved;
}

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
    std::FILE* file = std::fopen(resolvePath(utf8Path).c_str(), mode);
    struct stat info {};
    if (file && ::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

} // namespace bramble::sys
