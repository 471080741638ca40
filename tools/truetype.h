#pragma once
// Fonts given as a TrueType (or OpenType) file and a pixel size: at pack time they are rendered
// into a bitmap atlas (one frame per character code, as the engine's fonts are) and become an
// ordinary image and font record.
//
// A font record is a TrueType font when it has "size" and no "image": {"ttf": "fonts/My.ttf",
// "size": 20, "spacing": 0, "lineHeight": 24}. "ttf" left out or "default" takes DejaVu Sans from
// Debian's fonts-dejavu-core; spacing defaults to 0 and lineHeight to the font's own line spacing.

#include "project.h"

#include <string>
#include <vector>

namespace bramble::tool {

inline constexpr const char* kDefaultTrueTypeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int kMinTrueTypeSize = 4;
inline constexpr int kMaxTrueTypeSize = 256;
// Atlases are textures: no side longer than the engine's device takes.
inline constexpr int kMaxAtlasSide = 4096;

bool isTrueTypeFont(const Json& font);

// The character codes a project's fonts must cover, ascending: printable ASCII and every character
// of every text in the project (all languages, GUIs, scripts), in the 16-bit range the engine's
// fonts index, without control characters and the engine's line-break and colour-escape units.
// Characters beyond that range go to `outside`.
std::vector<char16_t> projectCharacters(const Json& project, std::vector<char32_t>* outside = nullptr);

struct TrueTypeAtlas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra; // top row first; white, coverage in alpha
    Json frames = Json::array();    // {"index", "left", "right", "top", "bottom"} per character
    int frameCount = 0;
    int spacing = 0, lineHeight = 0;
    std::vector<char16_t> missing; // characters the font has no glyph for (drawn as its missing-glyph box)
};

// Renders the atlas of one TrueType font record. Throws ContentError naming `what` for a file that is
// no font, a size out of bounds or glyphs that do not fit into one atlas.
TrueTypeAtlas renderTrueTypeFont(const Json& font, const ProjectReader& read,
                                 const std::vector<char16_t>& chars, const std::string& what,
                                 const std::string& defaultFont = kDefaultTrueTypeFont);

// The project with every TrueType font record replaced by a font record of an image appended to the
// images (named "Graphics\TrueType\Font<n>.png"); the atlases' PNG files go to `generated`, under
// names the returned project's pictures use. A project without TrueType fonts comes back unchanged.
Json expandTrueTypeFonts(const Json& project, const ProjectReader& read, FileSet& generated,
                         const std::string& defaultFont = kDefaultTrueTypeFont);

} // namespace bramble::tool
