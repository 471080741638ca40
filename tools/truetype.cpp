// TrueType fonts rendered into the engine's bitmap fonts at pack time.
#include "truetype.h"

#include "content/text.h"
#include "platform/font.h"
#include "system/png_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ft2build.h>
#include <set>
#include FT_FREETYPE_H

namespace bramble::tool {

namespace {

// Returns a reference to one shared static null when `object` is not an object or lacks the key,
// so callers can chain lookups and test `is_null()` without checking first.
const Json& member(const Json& object, const char* name) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(name);
    return it == object.end() ? kNull : *it;
}

// Formats a code point for error messages with at least four upper-case hex digits, e.g. 0x41
// gives "U+0041" and 0x1F600 gives "U+1F600".
std::string codeName(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Rejects C0 controls below 0x20, DEL and the C1 range 0x7F–0x9F, the engine's line-break and
// colour-escape units, surrogate halves and the byte-order mark 0xFEFF; everything else gets a
// glyph cell.
bool drawable(char32_t c) {
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != kLineBreakUnit && c != kColourEscapeUnit &&
           !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFEFF;
}

// Walks every value of the project recursively, but not object keys, and skips "hex" members
// because their strings are field bytes rather than text.
void collect(const Json& v, std::set<char16_t>& chars, std::set<char32_t>& outside) {
    if (v.is_object()) {
        for (const auto& [key, value] : v.items())
            if (key != "hex") collect(value, chars, outside);
    } else if (v.is_array()) {
        for (const Json& item : v) collect(item, chars, outside);
    } else if (v.is_string()) {
        const std::u16string units = utf8ToUtf16(v.get<std::string>());
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t u = units[i];
            // A high half followed by a low half is one character beyond 16 bits. Example: D83D
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Such characters go to
            // `outside`, since atlas cells are indexed by 16-bit units.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                outside.insert(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                               (units[i + 1] - 0xDC00));
                // Steps past the low half that was just consumed.
                ++i;
            } else if (drawable(u)) {
                chars.insert(u);
            }
        }
    }
}

// FreeType's library and face, released in the right order.
struct FreeType {
    // Both start null so the destructor can tell what was created; the face is released before the
    // library it was opened from.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeType() = default;
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
    ~FreeType() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

int optionalInt(const Json& font, const char* key, int fallback, const std::string& what) {
    const Json& v = member(font, key);
    if (v.is_null()) return fallback;
    if (!v.is_number_integer() || v.get<std::int64_t>() < -kMaxAtlasSide ||
        v.get<std::int64_t>() > kMaxAtlasSide)
        throw ContentError(what + "." + key + ": expected a whole number of pixels, not " + v.dump());
    return v.get<int>();
}

// Sets `shownName` before reading so that the caller's later errors can name the file. An absent
// "ttf" or "default" reads `defaultFont` from disk. Any other string is read through `read` from
// the project, and any failure becomes a ContentError.
Bytes fontFile(const Json& font, const ProjectReader& read, const std::string& what,
               const std::string& defaultFont, std::string& shownName) {
    const Json& ttf = member(font, "ttf");
    if (ttf.is_null() || ttf == "default") {
        shownName = defaultFont;
        try {
            return readFileBytes(defaultFont);
        } catch (const ContentError&) {
            throw ContentError(
                what + ": the default font " + defaultFont +
                " is missing (Debian package fonts-dejavu-core); install it or name a \"ttf\" file");
        }
    }
    if (!ttf.is_string())
        throw ContentError(what + ".ttf: expected a file name or \"default\", not " + ttf.dump());
    shownName = ttf.get<std::string>();
    const std::string path = checkedRelativePath(shownName, what + ".ttf");
    try {
        return read(path);
    } catch (const std::exception&) {
        throw ContentError(what + ".ttf: the file \"" + path + "\" is missing from the project folder");
    }
}

} // namespace

// A font entry counts as TrueType only if it has none of "image", "hex" or "raw" and at least one
// of "ttf" or "size". For example {"size": 12} qualifies, while {"image": 3, "size": 12} does not.
bool isTrueTypeFont(const Json& font) {
    return font.is_object() && !font.contains("image") && !font.contains("hex") && !font.contains("raw") &&
           (font.contains("ttf") || font.contains("size"));
}

// Printable ASCII 0x20–0x7E is always included, even for a project with no text. Both results come
// out sorted ascending because they are built from sets. `outside` may be null when the caller
// does not want the characters beyond 16 bits.
std::vector<char16_t> projectCharacters(const Json& project, std::vector<char32_t>* outside) {
    std::set<char16_t> chars;
    std::set<char32_t> beyond;
    for (char16_t c = 0x20; c < 0x7F; ++c) chars.insert(c);
    collect(project, chars, beyond);
    if (outside) outside->assign(beyond.begin(), beyond.end());
    return {chars.begin(), chars.end()};
}

TrueTypeAtlas renderTrueTypeFont(const Json& font, const ProjectReader& read,
                                 const std::vector<char16_t>& chars, const std::string& what,
                                 const std::string& defaultFont) {
    // The size is checked before any file is read or FreeType is started.
    const Json& sizeJson = member(font, "size");
    if (!sizeJson.is_number_integer() || sizeJson.get<std::int64_t>() < kMinTrueTypeSize ||
        sizeJson.get<std::int64_t>() > kMaxTrueTypeSize)
        throw ContentError(what + ".size: expected a whole number of pixels from " +
                           std::to_string(kMinTrueTypeSize) + " to " + std::to_string(kMaxTrueTypeSize) +
                           ", not " + sizeJson.dump());
    const int size = sizeJson.get<int>();
    std::string fileName;
    const Bytes bytes = fontFile(font, read, what, defaultFont, fileName);

    FreeType ft;
    // From here on, any throw leaves `ft`'s destructor to release whatever was created.
    if (FT_Init_FreeType(&ft.library) != 0) throw ContentError(what + ": FreeType cannot start");
    // Empty bytes are refused before FreeType sees them.
    if (bytes.empty() ||
        FT_New_Memory_Face(ft.library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft.face) != 0)
        throw ContentError(what + ".ttf: \"" + fileName + "\" is not a font file FreeType can read");
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(size)) != 0)
        throw ContentError(what + ".size: \"" + fileName + "\" has no size " + std::to_string(size));

    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    // FreeType metrics are 26.6 fixed point. The ascender is rounded up and the negative descender
    // floored by the arithmetic shift. Example: ascender 787 (12.3 px) gives 13, descender −205
    // (−3.2 px) gives −4, so cellHeight is 17.
    const int ascender = static_cast<int>((metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>(metrics.descender >> 6);
    const int cellHeight = ascender - descender;
    // The +1 is the one-pixel gap every cell carries below it.
    if (cellHeight <= 0 || cellHeight + 1 > kMaxAtlasSide)
        throw ContentError(what + ": \"" + fileName + "\" gives glyphs " + std::to_string(cellHeight) +
                           " pixels high at size " + std::to_string(size));

    TrueTypeAtlas atlas;
    atlas.spacing = optionalInt(font, "spacing", 0, what);
    // The font's own line spacing is rounded to the nearest pixel; when it reports zero, the cell
    // height is used instead.
    const int ownLineHeight = static_cast<int>((metrics.height + 32) >> 6);
    atlas.lineHeight = optionalInt(font, "lineHeight", ownLineHeight > 0 ? ownLineHeight : cellHeight, what);

    // First the advances, so that an atlas too large is refused before anything is drawn.
    struct Cell {
        char16_t code;
        FT_UInt glyph;
        int width, x = 0, y = 0;
    };
    std::vector<Cell> cells;
    cells.reserve(chars.size());
    std::int64_t area = 0;
    int widest = 0;
    for (char16_t c : chars) {
        const FT_UInt glyph = FT_Get_Char_Index(ft.face, c);
        // Character index 0 means the font lacks the character. Its fallback glyph is still loaded
        // and placed, and only the character is recorded in `missing`.
        if (glyph == 0) atlas.missing.push_back(c);
        if (FT_Load_Glyph(ft.face, glyph, FT_LOAD_DEFAULT) != 0)
            throw ContentError(what + ": \"" + fileName + "\" cannot load the glyph of " + codeName(c));
        // The advance is rounded to whole pixels and kept at least 1, so zero-advance glyphs such
        // as combining marks still get a box.
        const int width = std::max(1, static_cast<int>((ft.face->glyph->advance.x + 32) >> 6));
        if (width + 1 > kMaxAtlasSide)
            throw ContentError(what + ": the glyph of " + codeName(c) + " is " + std::to_string(width) +
                               " pixels wide and does not fit into an atlas");
        widest = std::max(widest, width + 1);
        // The cells' areas, gaps included, are a lower bound on the atlas area; that bound is what
        // the check below tests.
        area += static_cast<std::int64_t>(width + 1) * (cellHeight + 1);
        cells.push_back({c, glyph, width});
    }
    const auto tooLarge = [&] {
        return ContentError(what + ": " + std::to_string(chars.size()) + " characters at size " +
                            std::to_string(size) + " do not fit into one " + std::to_string(kMaxAtlasSide) +
                            " x " + std::to_string(kMaxAtlasSide) + " atlas; use a smaller size");
    };
    if (area > static_cast<std::int64_t>(kMaxAtlasSide) * kMaxAtlasSide) throw tooLarge();

    // Rows of cells, each cell one pixel apart from the next so that filtering never reaches a
    // neighbour; the narrowest power-of-two width whose rows are no taller than it is wide.
    int width = 64;
    while (width < widest || static_cast<std::int64_t>(width) * width < area) width *= 2;
    int height = 0;
    // Lays out the rows at this width. If they come out taller than wide, the width is doubled and
    // everything is laid out again. At kMaxAtlasSide the layout is taken as it is, and its height
    // is checked afterwards.
    for (;; width *= 2) {
        if (width > kMaxAtlasSide) throw tooLarge();
        int x = 0, y = 0;
        for (Cell& cell : cells) {
            // A cell that would cross the right edge, counting its gap pixel, starts a new row.
            if (x + cell.width + 1 > width) {
                x = 0;
                y += cellHeight + 1;
            }
            cell.x = x;
            cell.y = y;
            x += cell.width + 1;
        }
        height = y + cellHeight + 1;
        if (height <= width || width == kMaxAtlasSide) break;
    }
    if (height > kMaxAtlasSide) throw tooLarge();

    atlas.width = width;
    atlas.height = height;
    // Every pixel starts white with zero alpha; drawing below sets only alpha, so the atlas colour
    // stays white and the ink is carried in alpha.
    atlas.bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < atlas.bgra.size(); i += 4)
        atlas.bgra[i] = atlas.bgra[i + 1] = atlas.bgra[i + 2] = 255;
    for (const Cell& cell : cells) {
        if (FT_Load_Glyph(ft.face, cell.glyph, FT_LOAD_RENDER) != 0)
            throw ContentError(what + ": \"" + fileName + "\" cannot draw the glyph of " +
                               codeName(cell.code));
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Ink outside the glyph's advance box is cut: the engine draws the box only.
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // `bitmap_top` is the distance from the baseline up to the bitmap's first row, so
            // subtracting it from the ascender gives the row inside the cell.
            const int y = ascender - slot->bitmap_top + static_cast<int>(row);
            // Rows above or below the cell are dropped, so ink never enters the gap or another
            // cell.
            if (y < 0 || y >= cellHeight) continue;
            // A negative pitch stores the rows bottom first.
            const unsigned flowRow = bitmap.pitch >= 0 ? row : bitmap.rows - 1 - row;
            // The absolute pitch is the row stride in both storage orders.
            const unsigned char* line =
                bitmap.buffer + static_cast<std::ptrdiff_t>(flowRow) * std::abs(bitmap.pitch);
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int x = slot->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= cell.width) continue;
                std::uint8_t coverage = 0;
                switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_GRAY:
                    coverage = line[col];
                    break;
                case FT_PIXEL_MODE_MONO:
                    // Monochrome bitmaps hold one bit per pixel, most significant bit first, and
                    // each set bit becomes full coverage.
                    coverage = (line[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
                    break;
                case FT_PIXEL_MODE_BGRA:
                    // For colour bitmaps only their alpha channel is kept, as coverage.
                    coverage = line[col * 4 + 3];
                    break;
                // Any other pixel mode leaves the pixel blank.
                default:
                    break;
                }
                std::uint8_t& alpha =
                    atlas.bgra[(static_cast<std::size_t>(cell.y + y) * width + cell.x + x) * 4 + 3];
                alpha = std::max(alpha, coverage);
            }
        }
        // The frame's right and bottom edges are the pixels just past the box (the engine's glyph
        // width is right - left), which the gap keeps clear.
        atlas.frames.push_back({{"index", cell.code},
                                {"left", cell.x},
                                {"right", cell.x + cell.width},
                                {"top", cell.y},
                                {"bottom", cell.y + cellHeight}});
        // Frames are indexed by character code, so the count is one past the highest code. Because
        // ASCII up to 0x7E is always present, it is at least 127.
        atlas.frameCount = std::max(atlas.frameCount, static_cast<int>(cell.code) + 1);
    }
    return atlas;
}

// Returns the project unchanged when no font is TrueType. Otherwise it returns a copy in which
// each TrueType font becomes an ordinary font record, and its rendered atlas is added as a new
// image and a generated PNG.
Json expandTrueTypeFonts(const Json& project, const ProjectReader& read, FileSet& generated,
                         const std::string& defaultFont) {
    const Json& fonts = member(project, "fonts");
    if (!fonts.is_array() || std::none_of(fonts.begin(), fonts.end(), isTrueTypeFont)) return project;
    Json out = project;
    // A missing or null image list is created, so atlases can be appended to it.
    if (!out.contains("images") || out["images"].is_null()) out["images"] = Json::array();
    Json& images = out["images"];
    if (!images.is_array()) throw ContentError("\"images\" must be a list");
    // The atlases come after every image index in use, stray pictures' included.
    std::size_t next = images.size();
    // Stray pictures may name image indices beyond the list. Example: with 3 images and a stray
    // picture using image 7, `next` is 8, indices 3–7 are padded with nulls, and the first atlas
    // lands at index 8.
    for (const Json& stray : member(project, "strayPictures"))
        if (member(stray, "image").is_number_unsigned())
            next = std::max(next, stray["image"].get<std::size_t>() + 1);
    while (images.size() < next) images.push_back(nullptr);

    // The characters are collected once from the whole project, so every TrueType font gets an
    // atlas covering all of them.
    const std::vector<char16_t> chars = projectCharacters(project);
    // One metrics entry is written per resolution of the game; a project without a resolution list
    // gets an empty metrics list.
    const std::size_t resolutions =
        member(project, "resolutions").is_array() ? project["resolutions"].size() : 0;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (!isTrueTypeFont(fonts[i])) continue;
        const std::string what = "fonts[" + std::to_string(i) + "]";
        const TrueTypeAtlas atlas = renderTrueTypeFont(fonts[i], read, chars, what, defaultFont);
        const std::string name = "Graphics\\TrueType\\Font" + std::to_string(i) + ".png";
        // The atlas name must not clash with any image already in the list, including atlases
        // added by earlier fonts in this loop.
        for (const Json& image : images)
            if (member(image, "name") == name)
                throw ContentError(what + ": its atlas is named \"" + name + "\", which an image already is");
        // This key in `generated` is what the picture's "png" member names; it is keyed by the
        // font's position, so each font gets its own file.
        const std::string file = "ttf:" + what + ".png";
        Bytes png = sys::encodePng(atlas.width, atlas.height, atlas.bgra);
        if (png.empty()) throw ContentError(what + ": its atlas cannot be written as a PNG picture");
        generated[file] = std::move(png);
        Json picture = {{"png", file}, {"frameCount", atlas.frameCount}, {"frames", atlas.frames}};
        images.push_back({{"name", name}, {"source", "graphics"}, {"pictures", Json::array({picture})}});
        // The font now points at the image just appended. Of the TrueType entry's own members only
        // "name" carries over.
        Json record = {{"image", images.size() - 1}, {"metrics", Json::array()}};
        for (std::size_t r = 0; r < resolutions; ++r)
            record["metrics"].push_back({{"spacing", atlas.spacing}, {"lineHeight", atlas.lineHeight}});
        if (fonts[i].contains("name")) record["name"] = fonts[i]["name"];
        out["fonts"][i] = std::move(record);
    }
    return out;
}

} // namespace bramble::tool
