// Tiled maps (.tmj JSON or .tmx XML, with embedded or external .tsj/.tsx tilesets) as levels: tile
// layers become tile layers, a layer marked as collision a collision layer, object layers item layers
// with placed objects; tilesets become images with a frame per tile and the tile records they need.
#include "import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <expat.h>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <zlib.h>

namespace bramble::tool::imports {

namespace {

// Bounds far beyond any real map, so that a hostile one cannot exhaust memory or time.
constexpr std::int64_t kMaxCells = 1024 * 1024;          // of the map
// Counted by countLayer over all tile layers together: four full-size layers of a map at kMaxCells
// fit, a fifth does not.
constexpr std::int64_t kMaxLayerCells = 4 * 1024 * 1024; // of all its tile layers together
// Bounds one side only; width × height is held to kMaxCells as well, so a map 100000 cells wide
// can be at most 10 high.
constexpr std::int64_t kMaxSide = 100000;
constexpr std::int64_t kMaxTileSize = 4096;
// Bounds tilecount, columns and every tile id read from a tileset.
constexpr std::int64_t kMaxTilesetTiles = 65536;
constexpr std::int64_t kMaxObjects = 65536; // of all its object layers together
constexpr std::int64_t kMaxLayers = 1024;
// Bounds how deeply groups nest, which also bounds the recursion of jsonLayers and xmlLayers.
constexpr int kMaxDepth = 32;
// Tiled keeps flip and rotation flags in the top four bits of each tile number (gid); kGidBits
// keeps the number itself.
constexpr std::uint32_t kFlipX = 0x80000000u, kFlipY = 0x40000000u, kFlipDiagonal = 0x20000000u,
                        kRotateHex = 0x10000000u, kGidBits = 0x0FFFFFFFu;

// --- The map, as read from either format ------------------------------------------------------------

using Properties = std::map<std::string, Json>; // text, number or true/false

// firstGid is the map-wide number of the tileset's tile 0. The keys of tileProperties and
// animations are local tile ids, each checked to be below tileCount.
struct Tileset {
    std::string file; // where it was read, for messages
    std::string where;
    std::int64_t firstGid = 1;
    std::string image; // project path
    int tileWidth = 0, tileHeight = 0, margin = 0, spacing = 0, columns = 0, tileCount = 0;
    std::map<int, Properties> tileProperties;
    // For each animated tile, its frames as (local tile id, milliseconds), in the file's order.
    std::map<int, std::vector<std::pair<int, int>>> animations; // tile: (tile, ms) frames
};

// x, y, width and height are in map pixels as Tiled gives them. gid is set only for tile objects
// and keeps its flip bits.
struct MapObject {
    std::string where, name, type;
    double x = 0, y = 0, width = 0, height = 0;
    std::optional<std::uint32_t> gid;
    Properties properties;
};

// A tile layer fills gids with width × height numbers, row by row. An object layer has `objects`
// set and fills `placed` instead.
struct MapLayer {
    std::string where, name, type;
    Properties properties;
    bool objects = false;
    std::vector<std::uint32_t> gids;
    std::vector<MapObject> placed;
};

// cells and objects are running totals kept by countLayer across every layer read so far.
struct TiledMap {
    std::string file;
    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    std::vector<Tileset> tilesets;
    std::vector<MapLayer> layers;
    std::int64_t cells = 0, objects = 0; // in its layers so far
};

[[noreturn]] void fail(const std::string& file, const std::string& where, const std::string& message) {
    throw ContentError(file + ": " + (where.empty() ? "" : where + ": ") + message);
}

// Layers are counted before they are read, so that many big ones cannot exhaust memory.
void countLayer(TiledMap& m, const std::string& where, std::int64_t cells, std::int64_t objects) {
    m.cells += cells;
    m.objects += objects;
    if (m.cells > kMaxLayerCells) fail(m.file, where, "the map's layers hold too many cells together");
    if (m.objects > kMaxObjects) fail(m.file, where, "the map's layers hold too many objects together");
}

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// --- Layer data -------------------------------------------------------------------------------------

Bytes fromBase64(const std::string& text, const std::string& file, const std::string& where) {
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int held = 0, padding = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        } else {
            fail(file, where, "the base64 data holds a character that base64 does not use");
        }
        if (padding) fail(file, where, "the base64 data goes on after its end");
        // Each character adds 6 bits; four of them make 24 bits, which are written as three bytes,
        // high byte first.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++held == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            held = 0;
            bits = 0;
        }
    }
    // One leftover character holds only 6 bits and cannot make a byte. The padding must complete
    // the last group of four, so unpadded "QQ" fails while "QQ==" passes. More than two '=' always
    // fails.
    if (held == 1 || (held + padding) % 4 != 0 || padding > 2)
        fail(file, where, "the base64 data is truncated");
    // Two leftover characters hold 12 bits, one byte plus 4 spare bits: "QQ==" gives 16 × 64 + 16
    // = 1040, and 1040 >> 4 = 65. Three leftover characters hold 18 bits, two bytes plus 2 spare
    // bits.
    if (held == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (held == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

// Inflates at most `expected` bytes: anything longer is damage, found without inflating it all.
Bytes inflated(const Bytes& in, bool gzip, std::size_t expected, const std::string& file,
               const std::string& where) {
    z_stream z{};
    if (inflateInit2(&z, gzip ? 15 + 16 : 15) != Z_OK) fail(file, where, "cannot start inflating");
    Bytes out(expected + 1);
    // zlib's input pointer is not const, though inflate only reads through it.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const std::size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    // The size check comes first, because an overlong stream also stops short of Z_STREAM_END and
    // would otherwise be reported as damaged.
    if (produced > expected)
        fail(file, where, "the data inflates beyond the " + std::to_string(expected) + " bytes of the layer");
    if (result != Z_STREAM_END)
        fail(file, where, std::string("the ") + (gzip ? "gzip" : "zlib") + " data is damaged or truncated");
    out.resize(produced);
    return out;
}

// Four little-endian bytes per cell: 05 00 00 80 is 0x80000005, tile number 5 flipped
// horizontally.
std::vector<std::uint32_t> gidsFromBytes(const Bytes& bytes, std::size_t cells, const std::string& file,
                                         const std::string& where) {
    if (bytes.size() != cells * 4)
        fail(file, where,
             "the data holds " + std::to_string(bytes.size() / 4) + " cells, the layer " +
                 std::to_string(cells));
    std::vector<std::uint32_t> gids(cells);
    for (std::size_t i = 0; i < cells; ++i)
        gids[i] = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
                  (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
    return gids;
}

// With no compression the base64 bytes are the cells themselves; zlib or gzip data is inflated to
// exactly cells × 4 bytes first.
std::vector<std::uint32_t> encodedGids(const std::string& text, const std::string& compression,
                                       std::size_t cells, const std::string& file, const std::string& where) {
    const Bytes raw = fromBase64(text, file, where);
    if (compression.empty()) return gidsFromBytes(raw, cells, file, where);
    if (compression == "zlib" || compression == "gzip")
        return gidsFromBytes(inflated(raw, compression == "gzip", cells * 4, file, where), cells, file,
                             where);
    // fail() never returns, so no value follows it.
    fail(file, where,
         "compression " + inQuotes(compression) + " is not supported: save the map with zlib, gzip or none");
}

// Decimal numbers separated by commas, with whitespace allowed around them and one trailing comma
// accepted. An empty field, as in ",,", or a leading comma has no digits and fails.
std::vector<std::uint32_t> csvGids(const std::string& text, std::size_t cells, const std::string& file,
                                   const std::string& where) {
    std::vector<std::uint32_t> gids;
    gids.reserve(cells);
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
        if (i == text.size()) break;
        std::uint64_t v = 0;
        const std::size_t start = i;
        // Digits stop being taken once the value passes 32 bits, so a long run cannot overflow;
        // "4294967296" passes the bound and fails below.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= 0xFFFFFFFFull)
            v = v * 10 + static_cast<std::uint64_t>(text[i++] - '0');
        if (i == start || v > 0xFFFFFFFFull)
            fail(file, where, "the CSV data holds something not a tile number");
        // Checked before each push, so surplus cells fail at the first one beyond the layer.
        if (gids.size() == cells) fail(file, where, "the CSV data holds more cells than the layer");
        gids.push_back(static_cast<std::uint32_t>(v));
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
        if (i < text.size() && text[i] == ',') ++i;
    }
    if (gids.size() != cells)
        fail(file, where,
             "the CSV data holds " + std::to_string(gids.size()) + " cells, the layer " +
                 std::to_string(cells));
    return gids;
}

// --- XML ----------------------------------------------------------------------------------------------

struct XmlNode {
    std::string name, text;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<XmlNode>> children;
    long line = 0;

    // The first attribute of that name, or null.
    const std::string* attribute(const char* key) const {
        for (const auto& [k, v] : attributes)
            if (k == key) return &v;
        return nullptr;
    }
    // Direct children only, in document order.
    std::vector<const XmlNode*> all(const char* childName) const {
        std::vector<const XmlNode*> out;
        for (const auto& c : children)
            if (c->name == childName) out.push_back(c.get());
        return out;
    }
    const XmlNode* first(const char* childName) const {
        for (const auto& c : children)
            if (c->name == childName) return c.get();
        return nullptr;
    }
};

// open is the stack of elements still being filled, with root at its bottom; root only holds the
// document element. problem is set by a handler that stops the parser.
struct XmlBuilder {
    XML_Parser parser = nullptr;
    XmlNode root;
    std::vector<XmlNode*> open{&root};
    std::string problem;
};

std::unique_ptr<XmlNode> parseXml(const Bytes& bytes, const std::string& file) {
    XmlBuilder b;
    b.parser = XML_ParserCreate("UTF-8");
    if (!b.parser) fail(file, "", "cannot start the XML reader");
    // Frees the parser on every way out, including the exceptions fail() throws.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> owner(
        b.parser, &XML_ParserFree);
    XML_SetUserData(b.parser, &b);
    XML_SetElementHandler(
        b.parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& x = *static_cast<XmlBuilder*>(data);
            // The stack includes the holder root, so about 64 nested elements are allowed.
            // Stopping here bounds both the tree's depth and the recursion of anything that later
            // walks it.
            if (x.open.size() > 64) {
                x.problem = "elements nest too deeply";
                XML_StopParser(x.parser, XML_FALSE);
                return;
            }
            auto node = std::make_unique<XmlNode>();
            node->name = name;
            node->line = static_cast<long>(XML_GetCurrentLineNumber(x.parser));
            // Expat passes attributes as name, value pairs ending in a null name.
            for (int i = 0; attributes[i]; i += 2)
                node->attributes.emplace_back(attributes[i], attributes[i + 1]);
            XmlNode* raw = node.get();
            x.open.back()->children.push_back(std::move(node));
            x.open.push_back(raw);
        },
        [](void* data, const XML_Char*) {
            auto& x = *static_cast<XmlBuilder*>(data);
            // The holder root is never popped, so open.back() stays valid for character data.
            if (x.open.size() > 1) x.open.pop_back();
        });
    // Expat can split one element's text over several calls, so each piece is appended.
    XML_SetCharacterDataHandler(b.parser, [](void* data, const XML_Char* s, int length) {
        auto& x = *static_cast<XmlBuilder*>(data);
        x.open.back()->text.append(s, static_cast<std::size_t>(length));
    });
    // Maps need no document type; refusing it leaves entity tricks no way in.
    XML_SetStartDoctypeDeclHandler(b.parser,
                                   [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                                       auto& x = *static_cast<XmlBuilder*>(data);
                                       x.problem = "a document type declaration is not allowed";
                                       XML_StopParser(x.parser, XML_FALSE);
                                   });
    // The whole file is parsed in one call marked as final.
    const auto ok = XML_Parse(b.parser, reinterpret_cast<const char*>(bytes.data()),
                              static_cast<int>(bytes.size()), XML_TRUE);
    const long line = static_cast<long>(XML_GetCurrentLineNumber(b.parser));
    const XML_LChar* reason = XML_ErrorString(XML_GetErrorCode(b.parser));
    // The reason is read even on success, but it is used only when parsing failed without a
    // problem of this code's own.
    const std::string error = reason ? reason : "the document is incomplete";
    // A handler's problem is reported in place of Expat's generic error. A parse that ends well
    // must leave exactly one document element.
    if (ok != XML_STATUS_OK || !b.problem.empty() || b.root.children.size() != 1)
        fail(file, "line " + std::to_string(line),
             "not readable XML: " + (b.problem.empty() ? error : b.problem));
    return std::move(b.root.children.front());
}

std::string whereXml(const XmlNode& n) {
    return "line " + std::to_string(n.line) + " <" + n.name + ">";
}

// An optional '-' followed by digits only, in under 12 characters, so the value always fits in 64
// bits. "-42" gives -42, while "", "-" and "4x" clear ok. The value is returned even then, so
// callers must test ok.
std::int64_t parseWhole(const std::string& text, bool& ok) {
    ok = !text.empty() && text.size() < 12;
    std::int64_t v = 0;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) ok = false;
    for (; ok && i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            ok = false;
        else
            v = v * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -v : v;
}

// strtod must use up the whole text, and infinities and NaN are refused; ok tells the caller which
// case it got.
double parseReal(const std::string& text, bool& ok) {
    ok = false;
    if (text.empty() || text.size() > 40) return 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    ok = end == text.c_str() + text.size() && std::isfinite(v);
    return v;
}

// --- Reading values with their bounds -----------------------------------------------------------------

// A source of named values: a JSON object or an XML element's attributes.
struct Fields {
    const std::string& file;
    std::string where;
    const Json* json = nullptr;
    const XmlNode* xml = nullptr;

    bool has(const char* key) const { return json ? json->contains(key) : xml->attribute(key) != nullptr; }
    // The text of an attribute has() found, looked up again where the compiler can see it is there.
    const std::string& attribute(const char* key) const {
        const std::string* value = xml->attribute(key);
        if (!value) fail(file, where, inQuotes(key) + " is missing");
        return *value;
    }

    // Bounds are inclusive. A missing key yields `otherwise` when given and fails otherwise. In
    // JSON only integer values count, so 3.0 fails.
    std::int64_t whole(const char* key, std::int64_t low, std::int64_t high,
                       std::optional<std::int64_t> otherwise = {}) const {
        if (!has(key)) {
            if (otherwise) return *otherwise;
            fail(file, where, inQuotes(key) + " is missing");
        }
        std::int64_t v = 0;
        bool ok = false;
        if (json) {
            ok = (*json)[key].is_number_integer();
            if (ok) v = (*json)[key].get<std::int64_t>();
        } else {
            v = parseWhole(attribute(key), ok);
        }
        if (!ok) fail(file, where, inQuotes(key) + " must be a whole number");
        if (v < low || v > high)
            fail(file, where,
                 inQuotes(key) + " is " + std::to_string(v) + ", outside " + std::to_string(low) + ".." +
                     std::to_string(high));
        return v;
    }

    // A missing key yields `otherwise`; magnitudes above 1e9 fail with non-numbers. JSON integers
    // are accepted as well.
    double real(const char* key, double otherwise = 0) const {
        if (!has(key)) return otherwise;
        double v = 0;
        bool ok = false;
        if (json) {
            ok = (*json)[key].is_number() && std::isfinite((*json)[key].get<double>());
            if (ok) v = (*json)[key].get<double>();
        } else {
            v = parseReal(attribute(key), ok);
        }
        if (!ok || std::fabs(v) > 1e9) fail(file, where, inQuotes(key) + " must be a number");
        return v;
    }

    // A missing key yields `otherwise`. An XML attribute is always text; a JSON value must be a
    // string.
    std::string text(const char* key, const std::string& otherwise = {}) const {
        if (!has(key)) return otherwise;
        if (xml) return attribute(key);
        if (!(*json)[key].is_string()) fail(file, where, inQuotes(key) + " must be a text");
        return (*json)[key].get<std::string>();
    }

    // Missing is false. XML accepts "1" or "true"; JSON accepts a boolean or the number 1.
    bool flag(const char* key) const {
        if (!has(key)) return false;
        if (xml) return attribute(key) == "1" || attribute(key) == "true";
        return (*json)[key].is_boolean() ? (*json)[key].get<bool>() : (*json)[key] == 1;
    }
};

// Tiled's list of {name, value} entries. Each value is kept as the JSON it was given, and a later
// entry with the same name replaces an earlier one.
Properties jsonProperties(const Json& owner, const std::string& file, const std::string& where) {
    Properties out;
    if (!owner.contains("properties")) return out;
    const Json& list = owner["properties"];
    if (!list.is_array()) fail(file, where + ".properties", "must be a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& p = list[i];
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("value"))
            fail(file, where + ".properties[" + std::to_string(i) + "]", "a property has a name and a value");
        out[p["name"].get<std::string>()] = p["value"];
    }
    return out;
}

// The value comes from the "value" attribute, else the element's text. Types bool, int and float
// are converted; any other type is kept as text. A bool is true only for "true".
Properties xmlProperties(const XmlNode& owner, const std::string& file) {
    Properties out;
    const XmlNode* list = owner.first("properties");
    if (!list) return out;
    for (const XmlNode* p : list->all("property")) {
        const std::string* name = p->attribute("name");
        if (!name) fail(file, whereXml(*p), "a property has a name");
        const std::string* value = p->attribute("value");
        const std::string text = value ? *value : p->text;
        const std::string* type = p->attribute("type");
        bool ok = true;
        if (type && *type == "bool") {
            out[*name] = text == "true";
        } else if (type && *type == "int") {
            out[*name] = parseWhole(text, ok);
        } else if (type && *type == "float") {
            out[*name] = parseReal(text, ok);
        } else {
            out[*name] = text;
        }
        if (!ok) fail(file, whereXml(*p), "property " + inQuotes(*name) + " is not a " + *type);
    }
    return out;
}

// --- Tilesets ---------------------------------------------------------------------------------------

void tilesetFields(Tileset& t, const Fields& f) {
    t.tileWidth = static_cast<int>(f.whole("tilewidth", 1, kMaxTileSize));
    t.tileHeight = static_cast<int>(f.whole("tileheight", 1, kMaxTileSize));
    t.margin = static_cast<int>(f.whole("margin", 0, kMaxTileSize, 0));
    t.spacing = static_cast<int>(f.whole("spacing", 0, kMaxTileSize, 0));
    t.tileCount = static_cast<int>(f.whole("tilecount", 0, kMaxTilesetTiles));
    t.columns = static_cast<int>(f.whole("columns", 0, kMaxTilesetTiles));
    if (t.tileCount > 0 && t.columns == 0)
        fail(f.file, f.where,
             "a tileset of several pictures (an image collection) is not supported: use one picture");
}

// Tile ids are local to the tileset: 0..tileCount-1.
void checkTileId(const Tileset& t, std::int64_t id, const std::string& file, const std::string& where) {
    if (id < 0 || id >= t.tileCount)
        fail(file, where,
             "tile " + std::to_string(id) + " is not in the tileset's " + std::to_string(t.tileCount));
}

// The picture path is resolved against `file`, the map for an embedded tileset and the tileset
// file for an external one.
void jsonTileset(Tileset& t, const Json& j, const std::string& file, const std::string& where) {
    if (!j.is_object()) fail(file, where, "a tileset must be an object");
    const Fields f{file, where, &j};
    tilesetFields(t, f);
    if (!j.contains("image"))
        fail(file, where, "a tileset of several pictures (an image collection) is not supported");
    t.image = joinPath(file, f.text("image"), file + ": " + where + ".image");
    const Json& tiles = j.value("tiles", Json::array());
    if (!tiles.is_array()) fail(file, where + ".tiles", "must be a list");
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::string at = where + ".tiles[" + std::to_string(i) + "]";
        if (!tiles[i].is_object()) fail(file, at, "must be an object");
        const Fields tf{file, at, &tiles[i]};
        const auto id = tf.whole("id", 0, kMaxTilesetTiles);
        checkTileId(t, id, file, at);
        t.tileProperties[static_cast<int>(id)] = jsonProperties(tiles[i], file, at);
        if (tiles[i].contains("animation")) {
            const Json& frames = tiles[i]["animation"];
            if (!frames.is_array()) fail(file, at + ".animation", "must be a list");
            // A second "tiles" entry with the same id replaces its properties but appends to its
            // animation.
            auto& out = t.animations[static_cast<int>(id)];
            for (std::size_t k = 0; k < frames.size(); ++k) {
                const std::string fa = at + ".animation[" + std::to_string(k) + "]";
                if (!frames[k].is_object()) fail(file, fa, "must be an object");
                const Fields ff{file, fa, &frames[k]};
                const auto tile = ff.whole("tileid", 0, kMaxTilesetTiles);
                checkTileId(t, tile, file, fa);
                out.emplace_back(static_cast<int>(tile), static_cast<int>(ff.whole("duration", 1, 3600000)));
            }
        }
    }
}

void xmlTileset(Tileset& t, const XmlNode& n, const std::string& file) {
    const Fields f{file, whereXml(n), nullptr, &n};
    tilesetFields(t, f);
    const XmlNode* image = n.first("image");
    if (!image || !image->attribute("source"))
        fail(file, whereXml(n), "a tileset of several pictures (an image collection) is not supported");
    t.image = joinPath(file, *image->attribute("source"), file + ": " + whereXml(*image));
    for (const XmlNode* tile : n.all("tile")) {
        const Fields tf{file, whereXml(*tile), nullptr, tile};
        const auto id = tf.whole("id", 0, kMaxTilesetTiles);
        checkTileId(t, id, file, whereXml(*tile));
        t.tileProperties[static_cast<int>(id)] = xmlProperties(*tile, file);
        if (const XmlNode* animation = tile->first("animation")) {
            auto& out = t.animations[static_cast<int>(id)];
            for (const XmlNode* frame : animation->all("frame")) {
                const Fields ff{file, whereXml(*frame), nullptr, frame};
                const auto to = ff.whole("tileid", 0, kMaxTilesetTiles);
                checkTileId(t, to, file, whereXml(*frame));
                out.emplace_back(static_cast<int>(to), static_cast<int>(ff.whole("duration", 1, 3600000)));
            }
        }
    }
}

// The extension decides the format, ignoring case, so "Level.TMX" is read as XML. Anything else is
// read as JSON.
bool isXml(const std::string& path) {
    auto ends = [&](const char* e) {
        const std::string s = e;
        return path.size() >= s.size() && std::equal(s.rbegin(), s.rend(), path.rbegin(),
                                                     [](char a, char b) { return a == std::tolower(b); });
    };
    return ends(".tmx") || ends(".tsx") || ends(".xml");
}

// An external tileset file, either format.
void externalTileset(Tileset& t, const std::string& path, const ProjectReader& read) {
    t.file = path;
    const Bytes bytes = read(path);
    if (isXml(path)) {
        const auto root = parseXml(bytes, path);
        if (root->name != "tileset") fail(path, "", "not a Tiled tileset");
        xmlTileset(t, *root, path);
    } else {
        const Json j = parseToolJson(bytes, path);
        jsonTileset(t, j, path, "tileset");
    }
}

// --- Maps -------------------------------------------------------------------------------------------

void mapFields(TiledMap& m, const Fields& f) {
    const std::string orientation = f.text("orientation", "orthogonal");
    if (orientation != "orthogonal")
        fail(m.file, f.where, inQuotes(orientation) + " maps are not supported: only orthogonal ones");
    if (f.flag("infinite"))
        fail(m.file, f.where, "infinite maps are not supported: give the map a fixed size");
    m.width = static_cast<int>(f.whole("width", 1, kMaxSide));
    m.height = static_cast<int>(f.whole("height", 1, kMaxSide));
    if (static_cast<std::int64_t>(m.width) * m.height > kMaxCells)
        fail(m.file, f.where,
             std::to_string(m.width) + " x " + std::to_string(m.height) + " cells are too many");
    m.tileWidth = static_cast<int>(f.whole("tilewidth", 1, kMaxTileSize));
    m.tileHeight = static_cast<int>(f.whole("tileheight", 1, kMaxTileSize));
}

// A layer may leave out its size; a given size must equal the map's exactly.
void layerSize(const TiledMap& m, const Fields& f, const std::string& name) {
    if (f.whole("width", 0, kMaxSide, m.width) != m.width ||
        f.whole("height", 0, kMaxSide, m.height) != m.height)
        fail(m.file, f.where, "layer " + inQuotes(name) + " is not the size of the map");
}

// Groups are flattened into m.layers in file order, and a group's own properties are not kept.
// Only non-group layers count towards kMaxLayers.
void jsonLayers(TiledMap& m, const Json& list, const std::string& where, int depth) {
    if (!list.is_array()) fail(m.file, where, "must be a list");
    if (depth > kMaxDepth) fail(m.file, where, "groups nest too deeply");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& j = list[i];
        if (!j.is_object()) fail(m.file, at, "a layer must be an object");
        const Fields f{m.file, at, &j};
        const std::string type = f.text("type"), name = f.text("name");
        if (type == "group") {
            jsonLayers(m, j.value("layers", Json::array()), at + ".layers", depth + 1);
            continue;
        }
        if (static_cast<std::int64_t>(m.layers.size()) >= kMaxLayers) fail(m.file, at, "too many layers");
        MapLayer layer;
        // e.g. layers[2].layers[0] (layer "Ground"), naming both the JSON path and the name a user
        // sees in Tiled.
        layer.where = at + " (layer " + inQuotes(name) + ")";
        layer.name = name;
        // The layer's class; the builder treats "collision" as a collision layer.
        layer.type = f.text("class");
        layer.properties = jsonProperties(j, m.file, at);
        if (type == "tilelayer") {
            if (j.contains("chunks"))
                fail(m.file, layer.where, "chunked (infinite) layers are not supported");
            layerSize(m, f, name);
            // The cells are counted before the data is decoded, so the total bound holds before
            // any memory is taken.
            countLayer(m, layer.where, static_cast<std::int64_t>(m.width) * m.height, 0);
            const std::size_t cells = static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height);
            const Json& data = j.value("data", Json());
            const std::string encoding = f.text("encoding", "csv");
            if (encoding == "csv") {
                if (!data.is_array()) fail(m.file, layer.where, "\"data\" must be a list of tile numbers");
                if (data.size() != cells)
                    fail(m.file, layer.where,
                         "the data holds " + std::to_string(data.size()) + " cells, the layer " +
                             std::to_string(cells));
                for (const Json& g : data) {
                    // Negative numbers and values beyond 32 bits fail; flip bits are kept for
                    // cellOf.
                    if (!g.is_number_unsigned() || g.get<std::uint64_t>() > 0xFFFFFFFFull)
                        fail(m.file, layer.where, "the data holds something not a tile number");
                    layer.gids.push_back(static_cast<std::uint32_t>(g.get<std::uint64_t>()));
                }
            } else if (encoding == "base64") {
                if (!data.is_string()) fail(m.file, layer.where, "base64 \"data\" must be a text");
                // With no "compression" the text is decoded as uncompressed bytes.
                layer.gids =
                    encodedGids(data.get<std::string>(), f.text("compression"), cells, m.file, layer.where);
            } else {
                fail(m.file, layer.where, "encoding " + inQuotes(encoding) + " is not supported");
            }
        } else if (type == "objectgroup") {
            layer.objects = true;
            const Json& objects = j.value("objects", Json::array());
            if (!objects.is_array()) fail(m.file, layer.where, "\"objects\" must be a list");
            countLayer(m, layer.where, 0, static_cast<std::int64_t>(objects.size()));
            for (std::size_t k = 0; k < objects.size(); ++k) {
                const std::string oat = at + ".objects[" + std::to_string(k) + "]";
                if (!objects[k].is_object()) fail(m.file, oat, "an object must be an object");
                const Fields of{m.file, oat, &objects[k]};
                MapObject o;
                o.name = of.text("name");
                // The class, or for maps from older Tiled versions the type.
                o.type = of.text("class", of.text("type"));
                // The id appears only in messages, and is 0 when it is absent.
                o.where = oat + " (object " + std::to_string(of.whole("id", 0, INT32_MAX, 0)) +
                          (o.name.empty() ? "" : " " + inQuotes(o.name)) + ")";
                o.x = of.real("x");
                o.y = of.real("y");
                o.width = of.real("width");
                o.height = of.real("height");
                if (of.has("gid")) o.gid = static_cast<std::uint32_t>(of.whole("gid", 0, 0xFFFFFFFFll));
                o.properties = jsonProperties(objects[k], m.file, oat);
                layer.placed.push_back(std::move(o));
            }
        } else {
            fail(m.file, layer.where,
                 inQuotes(type) + " layers are not supported: tile, object and group layers are");
        }
        m.layers.push_back(std::move(layer));
    }
}

// Walks every child element of the map or group. Elements other than layers and groups, such as
// <tileset> and <properties>, are skipped. Image layers fail outright.
void xmlLayers(TiledMap& m, const XmlNode& parent, int depth) {
    if (depth > kMaxDepth) fail(m.file, whereXml(parent), "groups nest too deeply");
    for (const auto& child : parent.children) {
        const XmlNode& n = *child;
        const Fields f{m.file, whereXml(n), nullptr, &n};
        const std::string name = f.text("name");
        if (n.name == "group") {
            xmlLayers(m, n, depth + 1);
            continue;
        }
        if (n.name == "imagelayer")
            fail(m.file, f.where, "image layers are not supported: tile, object and group layers are");
        if (n.name != "layer" && n.name != "objectgroup") continue;
        if (static_cast<std::int64_t>(m.layers.size()) >= kMaxLayers)
            fail(m.file, f.where, "too many layers");
        MapLayer layer;
        layer.where = f.where + " (layer " + inQuotes(name) + ")";
        layer.name = name;
        layer.type = f.text("class");
        layer.properties = xmlProperties(n, m.file);
        if (n.name == "layer") {
            layerSize(m, f, name);
            countLayer(m, layer.where, static_cast<std::int64_t>(m.width) * m.height, 0);
            const XmlNode* data = n.first("data");
            if (!data) fail(m.file, layer.where, "the layer has no <data>");
            if (data->first("chunk"))
                fail(m.file, layer.where, "chunked (infinite) layers are not supported");
            const std::size_t cells = static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height);
            const Fields df{m.file, whereXml(*data), nullptr, data};
            // With no encoding, each cell is a <tile> element whose "gid" defaults to 0, an empty
            // cell.
            const std::string encoding = df.text("encoding");
            if (encoding == "csv") {
                layer.gids = csvGids(data->text, cells, m.file, layer.where);
            } else if (encoding == "base64") {
                layer.gids = encodedGids(data->text, df.text("compression"), cells, m.file, layer.where);
            } else if (encoding.empty()) {
                const auto tiles = data->all("tile");
                if (tiles.size() != cells)
                    fail(m.file, layer.where,
                         "the data holds " + std::to_string(tiles.size()) + " cells, the layer " +
                             std::to_string(cells));
                for (const XmlNode* t : tiles)
                    layer.gids.push_back(static_cast<std::uint32_t>(
                        Fields{m.file, whereXml(*t), nullptr, t}.whole("gid", 0, 0xFFFFFFFFll, 0)));
            } else {
                fail(m.file, layer.where, "encoding " + inQuotes(encoding) + " is not supported");
            }
        } else {
            layer.objects = true;
            const auto objects = n.all("object");
            countLayer(m, layer.where, 0, static_cast<std::int64_t>(objects.size()));
            for (const XmlNode* on : objects) {
                const Fields of{m.file, whereXml(*on), nullptr, on};
                MapObject o;
                o.name = of.text("name");
                o.type = of.text("class", of.text("type"));
                o.where = whereXml(*on) + " (object " + std::to_string(of.whole("id", 0, INT32_MAX, 0)) +
                          (o.name.empty() ? "" : " " + inQuotes(o.name)) + ")";
                o.x = of.real("x");
                o.y = of.real("y");
                o.width = of.real("width");
                o.height = of.real("height");
                if (of.has("gid")) o.gid = static_cast<std::uint32_t>(of.whole("gid", 0, 0xFFFFFFFFll));
                o.properties = xmlProperties(*on, m.file);
                layer.placed.push_back(std::move(o));
            }
        }
        m.layers.push_back(std::move(layer));
    }
}

// Tilesets are read before the layers, in file order; which tileset a number belongs to depends on
// that order.
TiledMap readMap(const std::string& path, const ProjectReader& read) {
    TiledMap m;
    m.file = path;
    const Bytes bytes = read(path);
    // firstgid is required in both formats. A "source" means an external tileset, resolved against
    // the map's folder; otherwise `embedded` reads the tileset from the map itself.
    auto addTileset = [&](Tileset t, const Fields& f, const std::string* source, auto&& embedded) {
        t.firstGid = f.whole("firstgid", 1, kGidBits);
        t.where = f.where;
        if (source) {
            externalTileset(t, joinPath(path, *source, path + ": " + f.where + ".source"), read);
        } else {
            t.file = path;
            embedded(t);
        }
        // Tilesets must rise without overlapping: after one at firstgid 1 with 64 tiles, the next
        // must start at 65 or later. cellOf relies on this order.
        if (!m.tilesets.empty() && t.firstGid < m.tilesets.back().firstGid + m.tilesets.back().tileCount)
            fail(path, f.where, "the tileset's first tile number overlaps the tileset before it");
        m.tilesets.push_back(std::move(t));
    };
    if (isXml(path)) {
        const auto root = parseXml(bytes, path);
        if (root->name != "map") fail(path, "", "not a Tiled map");
        mapFields(m, Fields{path, whereXml(*root), nullptr, root.get()});
        for (const XmlNode* ts : root->all("tileset"))
            addTileset(Tileset{}, Fields{path, whereXml(*ts), nullptr, ts}, ts->attribute("source"),
                       [&](Tileset& t) { xmlTileset(t, *ts, path); });
        xmlLayers(m, *root, 0);
    } else {
        const Json j = parseToolJson(bytes, path);
        // A JSON map may leave out "type"; any other type fails.
        if (!j.is_object() || j.value("type", std::string("map")) != "map") fail(path, "", "not a Tiled map");
        mapFields(m, Fields{path, "", &j});
        const Json& tilesets = j.value("tilesets", Json::array());
        if (!tilesets.is_array()) fail(path, "tilesets", "must be a list");
        for (std::size_t i = 0; i < tilesets.size(); ++i) {
            const std::string at = "tilesets[" + std::to_string(i) + "]";
            if (!tilesets[i].is_object()) fail(path, at, "a tileset must be an object");
            const Fields f{path, at, &tilesets[i]};
            // Presence decides: a "source" that is empty text still counts as external.
            const std::string source = f.text("source");
            addTileset(Tileset{}, f, f.has("source") ? &source : nullptr,
                       [&](Tileset& t) { jsonTileset(t, tilesets[i], path, at); });
        }
        jsonLayers(m, j.value("layers", Json::array()), "layers", 0);
    }
    return m;
}

// --- Into the project ---------------------------------------------------------------------------------

constexpr const char* kShapes[] = {"block",     "lowerRise", "lowerFall", "upperRise",
                                   "upperFall", "rise",      "fall"};
constexpr const char* kCellKinds[] = {"solid", "oneWay", "zone"};

// A missing or non-text property yields `otherwise`.
std::string textProperty(const Properties& p, const char* key, const std::string& otherwise) {
    auto it = p.find(key);
    return it == p.end() || !it->second.is_string() ? otherwise : it->second.get<std::string>();
}

// Works on copies of the project's images, tiles and collisions tables. New records are found by
// their JSON text, so a record already in a table is reused, not added again. The copies replace
// the project's tables only at the end of build(). Because every failure throws, a failed map
// leaves the project and the level untouched.
class LevelBuilder {
public:
    LevelBuilder(const TiledMap& map, Json& project, const std::string& imagePrefix)
        : map_(map), project_(project), prefix_(imagePrefix) {
        images_ = tableOf("images");
        tiles_ = tableOf("tiles");
        collisions_ = tableOf("collisions");
        // The key is a whole record's JSON text; an existing record with any extra field never
        // matches a new one.
        for (std::size_t i = 0; i < tiles_.size(); ++i) tileIndex_.emplace(tiles_[i].dump(), i);
        for (std::size_t i = 0; i < collisions_.size(); ++i)
            collisionIndex_.emplace(collisions_[i].dump(), i);
        // Each placed object gets one position per entry of the project's "resolutions".
        resolutions_ = project.contains("resolutions") && project["resolutions"].is_array()
                           ? project["resolutions"].size()
                           : 0;
    }

    // Fills the level; the project's tables change only when all went well.
    void build(Json& level) {
        // Layers already in the level stay first; the map's layers follow in map order.
        Json layers =
            level.contains("layers") && level["layers"].is_array() ? level["layers"] : Json::array();
        Json names = Json::array();
        // placed numbers objects across all of the map's object layers: it becomes each object's
        // levelIndex and the level's object count.
        int placed = 0;
        for (const MapLayer& layer : map_.layers) {
            if (layer.objects) {
                layers.push_back(itemLayer(layer, placed, names));
            } else if (layer.type == "collision" || isTrue(layer.properties, "collision")) {
                layers.push_back(gridLayer(layer, true));
            } else {
                layers.push_back(gridLayer(layer, false));
            }
        }
        // In pixels: 40 × 30 cells of 16 × 16 make 640 × 480.
        level["width"] = map_.width * map_.tileWidth;
        level["height"] = map_.height * map_.tileHeight;
        if (!level.contains("script")) level["script"] = "";
        if (!level.contains("handlers")) level["handlers"] = Json::array();
        if (!names.empty()) nameObjects(level["handlers"], names);
        // objectCount never drops below a count the level already gives.
        const int given = level.contains("objectCount") && level["objectCount"].is_number_integer()
                              ? level["objectCount"].get<int>()
                              : 0;
        level["objectCount"] = std::max(given, placed);
        level["layers"] = std::move(layers);
        project_["images"] = std::move(images_);
        project_["tiles"] = std::move(tiles_);
        project_["collisions"] = std::move(collisions_);
    }

private:
    // A copy, so changes stay local until build() writes it back; anything that is not a list is
    // treated as empty.
    Json tableOf(const char* name) {
        return project_.contains(name) && project_[name].is_array() ? project_[name] : Json::array();
    }

    // The value must be the boolean true or the text "true".
    static bool isTrue(const Properties& p, const char* key) {
        auto it = p.find(key);
        return it != p.end() && (it->second == true || it->second == "true");
    }

    // --- Tiles ---

    struct Cell {
        // tileset points into map_.tilesets; tile is the local id within it.
        const Tileset* tileset = nullptr;
        int tile = 0;
        bool flipX = false, flipY = false;
    };

    // Tile number 0 is an empty cell, whatever flags it carries. For gid 0x80000042 with tilesets
    // at 1 (64 tiles) and 65, number 66 falls in the second tileset as tile 1, flipped
    // horizontally.
    std::optional<Cell> cellOf(std::uint32_t gid, const std::string& where) const {
        if ((gid & kGidBits) == 0) return std::nullopt;
        if (gid & (kFlipDiagonal | kRotateHex))
            fail(map_.file, where,
                 "rotated tiles (flipped diagonally) cannot be drawn: flip or mirror them only");
        const std::int64_t number = gid & kGidBits;
        const Tileset* found = nullptr;
        // Takes the last tileset starting at or below the number, which is correct because readMap
        // keeps them ascending.
        for (const Tileset& t : map_.tilesets)
            if (t.firstGid <= number) found = &t;
        if (!found || number - found->firstGid >= found->tileCount)
            fail(map_.file, where, "tile number " + std::to_string(number) + " is beyond the tilesets");
        return Cell{found, static_cast<int>(number - found->firstGid), (gid & kFlipX) != 0,
                    (gid & kFlipY) != 0};
    }

    // The image of a tileset's picture: one already in the project, else a new one.
    std::size_t imageOf(const Tileset& t) {
        // Each picture file maps to one image per build, whichever tileset uses it.
        if (auto it = imageByFile_.find(t.image); it != imageByFile_.end()) return it->second;
        std::string base = t.image.substr(
            t.image.find_last_of('/') == std::string::npos ? 0 : t.image.find_last_of('/') + 1);
        // With the default prefix, "art/tiles.png" is named "Tiled\\tiles.png".
        const std::string name = prefix_ + base;
        for (std::size_t i = 0; i < images_.size(); ++i) {
            const Json& image = images_[i];
            if (!image.is_object() || image.value("name", Json()) != name) continue;
            const Json& pictures = image.value("pictures", Json());
            // An image with that name is reused only if its single picture is this very file; a
            // name taken by another picture fails.
            if (!pictures.is_array() || pictures.size() != 1 || !pictures[0].is_object() ||
                pictures[0].value("png", Json()) != t.image)
                fail(map_.file, t.where,
                     "the tileset's image would be named " + inQuotes(name) + ", as images[" +
                         std::to_string(i) + "] of another picture is");
            return imageByFile_[t.image] = i;
        }
        // A new image has the frame of tile n at index n; mirrored tiles add frames after them.
        Json frames = Json::array();
        // A new image has the frame of tile n at index n; mirrored frames are added later by
        // frameOf.
        for (int tile = 0; tile < t.tileCount; ++tile) {
            Json frame = {{"index", tile}};
            frame.update(tileRect(t, tile, false, false));
            frames.push_back(std::move(frame));
        }
        images_.push_back(
            {{"name", name},
             {"source", "graphics"},
             {"pictures", Json::array({Json{{"png", t.image}, {"frames", std::move(frames)}}})}});
        return imageByFile_[t.image] = images_.size() - 1;
    }

    // For margin 1, spacing 2, 16 × 16 tiles and 8 columns, tile 10 is in column 2, row 1: left 1
    // + 2 × 18 = 37, top 19, right 52, bottom 34. Mirrored across, left and right become 52 and
    // 37.
    static Json tileRect(const Tileset& t, int tile, bool flipX, bool flipY) {
        const int left = t.margin + (tile % t.columns) * (t.tileWidth + t.spacing);
        const int top = t.margin + (tile / t.columns) * (t.tileHeight + t.spacing);
        const int right = left + t.tileWidth - 1, bottom = top + t.tileHeight - 1;
        return {{"left", flipX ? right : left},
                {"right", flipX ? left : right},
                {"top", flipY ? bottom : top},
                {"bottom", flipY ? top : bottom}};
    }

    // The frame of the image showing a tile (mirrored: its rectangle's edges exchanged).
    int frameOf(std::size_t image, const Tileset& t, int tile, bool flipX, bool flipY) {
        const Json rect = tileRect(t, tile, flipX, flipY);
        // Frames live in the image's first picture, the only one imageOf accepts or creates.
        Json& frames = images_[image]["pictures"][0]["frames"];
        if (!frames.is_array()) frames = Json::array();
        // The image's frames by rectangle, gathered once: a big tileset must not be searched per tile.
        auto [known, fresh] = frameIndex_.try_emplace(image);
        auto& byRect = known->second;
        // Edges missing from a frame count as -1.
        auto key = [](const Json& f) {
            auto edge = [&](const char* k) {
                return f.contains(k) && f[k].is_number_integer() ? f[k].get<int>() : -1;
            };
            return std::array<int, 4>{edge("left"), edge("right"), edge("top"), edge("bottom")};
        };
        if (fresh) {
            nextFrame_[image] = 0;
            for (const Json& f : frames) {
                if (!f.is_object() || !f.contains("index") || !f["index"].is_number_integer()) continue;
                // New frames are numbered after the highest index present, so they never reuse an
                // existing index.
                nextFrame_[image] = std::max(nextFrame_[image], f["index"].get<int>() + 1);
                // Where two frames share a rectangle, the first one is kept.
                byRect.try_emplace(key(f), f["index"].get<int>());
            }
        }
        // Unmirrored tiles of an image made by imageOf match frame n = tile n. A mirrored
        // rectangle is added once and reused after that.
        if (auto it = byRect.find(key(rect)); it != byRect.end()) return it->second;
        const int next = nextFrame_[image]++;
        Json frame = {{"index", next}};
        frame.update(rect);
        frames.push_back(std::move(frame));
        byRect.emplace(key(rect), next);
        return next;
    }

    // A tile record for a cell. An animated tile's frames carry the cell's mirroring and loop with
    // shared timing. The result is the index of an equal existing record, or of a new one.
    std::size_t tileOf(const Cell& c, const std::string& where) {
        const std::size_t image = imageOf(*c.tileset);
        Json view;
        if (auto it = c.tileset->animations.find(c.tile);
            it != c.tileset->animations.end() && !it->second.empty()) {
            std::vector<std::pair<int, int>> shown;
            for (const auto& [tile, ms] : it->second)
                shown.emplace_back(frameOf(image, *c.tileset, tile, c.flipX, c.flipY), ms);
            // Tiled's per-frame times become one frame time, as for Aseprite tags.
            const TimedFrames timed = timedFrames(shown, map_.file + ": " + where);
            view = {{"kind", "animated"},     {"image", image},
                    {"frames", timed.frames}, {"duration", timed.durationMs},
                    {"loop", true},           {"randomStart", false},
                    {"timing", "shared"}};
        } else {
            view = {{"kind", "static"},
                    {"image", image},
                    {"frame", frameOf(image, *c.tileset, c.tile, c.flipX, c.flipY)}};
        }
        Json record = {{"view", std::move(view)}};
        const std::string key = record.dump();
        if (auto it = tileIndex_.find(key); it != tileIndex_.end()) return it->second;
        tiles_.push_back(std::move(record));
        return tileIndex_[key] = tiles_.size() - 1;
    }

    // Cells run row by row: in a map 40 wide, cell 85 is (5, 2).
    std::string cellWhere(const MapLayer& layer, std::size_t i) const {
        return layer.where + ": cell (" + std::to_string(i % static_cast<std::size_t>(map_.width)) + ", " +
               std::to_string(i / static_cast<std::size_t>(map_.width)) + ")";
    }

    // A tile layer, or the collision layer of the same cells.
    Json gridLayer(const MapLayer& layer, bool collision) {
        Json cells = Json::array();
        std::map<std::uint32_t, Json> known;
        for (std::size_t i = 0; i < layer.gids.size(); ++i) {
            const std::uint32_t gid = layer.gids[i];
            if (auto it = known.find(gid); it != known.end()) {
                cells.push_back(it->second);
                continue;
            }
            const std::string where = cellWhere(layer, i);
            const std::optional<Cell> c = cellOf(gid, where);
            const Json cell = !c          ? Json(nullptr)
                              : collision ? collisionCell(*c, where)
                                          : Json(tileOf(*c, where));
            cells.push_back(known[gid] = cell);
        }
        // Tile layers and collision layers differ only in their kind and in the names of the cell
        // size fields.
        return {{"kind", collision ? "collision" : "tile"},
                {"name", layer.name},
                {"handlers", Json::array()},
                {"grid",
                 {{collision ? "cellWidth" : "tileWidth", map_.tileWidth},
                  {collision ? "cellHeight" : "tileHeight", map_.tileHeight},
                  {"cols", map_.width},
                  {"rows", map_.height},
                  {"cells", std::move(cells)}}}};
    }

    // --- Collision ---

    Json collisionCell(const Cell& c, const std::string& where) {
        auto it = c.tileset->tileProperties.find(c.tile);
        // Stands in for a tile without properties.
        static const Properties kNone;
        const Properties& p = it == c.tileset->tileProperties.end() ? kNone : it->second;
        std::string shape = textProperty(p, "shape", "block");
        const std::string kind = textProperty(p, "cellKind", "solid");
        if (std::find(std::begin(kShapes), std::end(kShapes), shape) == std::end(kShapes))
            fail(map_.file, where,
                 "tile property shape " + inQuotes(shape) +
                     ": block, lowerRise, lowerFall, upperRise, upperFall, rise or fall");
        if (std::find(std::begin(kCellKinds), std::end(kCellKinds), kind) == std::end(kCellKinds))
            fail(map_.file, where, "tile property cellKind " + inQuotes(kind) + ": solid, oneWay or zone");
        // Missing is 0; a value must be an integer in 32-bit range.
        auto whole = [&](const char* key) -> std::int64_t {
            auto w = p.find(key);
            if (w == p.end()) return 0;
            if (!w->second.is_number_integer() || w->second.get<std::int64_t>() < INT32_MIN ||
                w->second.get<std::int64_t>() > INT32_MAX)
                fail(map_.file, where, "tile property " + std::string(key) + " must be a whole number");
            return w->second.get<std::int64_t>();
        };
        // A slope mirrored across falls where it rose; upside down it has no shape of its own.
        if (c.flipY && shape != "block")
            fail(map_.file, where, "a slope turned upside down has no collision shape");
        if (c.flipX && shape != "block") {
            const std::size_t s = static_cast<std::size_t>(
                std::find(std::begin(kShapes), std::end(kShapes), shape) - std::begin(kShapes));
            // Odd indices take the next name and even ones the previous: lowerRise (1) becomes
            // lowerFall (2), and fall (6) becomes rise (5). Block is excluded above.
            shape = kShapes[s % 2 == 1 ? s + 1 : s - 1];
        }
        const std::size_t image = imageOf(*c.tileset);
        Json record = {{"image", image},
                       {"frame", frameOf(image, *c.tileset, c.tile, c.flipX, c.flipY)},
                       {"shape", shape},
                       {"cellKind", kind},
                       {"zoneKey", whole("zoneKey")}};
        // The tag is left out of the record, so tiles that differ only in tag share one collision
        // record.
        const std::int64_t tag = whole("tag");
        const std::string key = record.dump();
        std::size_t index = 0;
        if (auto known = collisionIndex_.find(key); known != collisionIndex_.end()) {
            index = known->second;
        } else {
            collisions_.push_back(std::move(record));
            index = collisionIndex_[key] = collisions_.size() - 1;
        }
        // A cell is a bare record index, or {record, tag} when the tag is not 0.
        return tag == 0 ? Json(index) : Json{{"record", index}, {"tag", tag}};
    }

    // --- Objects ---

    std::size_t recordOf(const MapObject& o) {
        const Json* named = nullptr;
        std::string name = o.type;
        if (auto it = o.properties.find("object"); it != o.properties.end()) named = &it->second;
        // Read from the project directly, since the builder does not change the objects table.
        const Json& objects = project_.contains("objects") && project_["objects"].is_array()
                                  ? project_["objects"]
                                  : Json::array();
        if (named && named->is_number_integer()) {
            const auto i = named->get<std::int64_t>();
            if (i < 0 || i >= static_cast<std::int64_t>(objects.size()))
                fail(map_.file, o.where,
                     "object record " + std::to_string(i) + " is not in the objects table");
            return static_cast<std::size_t>(i);
        }
        if (named) {
            if (!named->is_string()) fail(map_.file, o.where, "property object must name an object record");
            name = named->get<std::string>();
        }
        if (name.empty())
            fail(map_.file, o.where,
                 "the object names no object record: give it a class (type) or an \"object\" property");
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i].is_object() && objects[i].value("name", Json()) == name) return i;
        // fail() never returns, so no value follows it.
        fail(map_.file, o.where, "no object record is named " + inQuotes(name));
    }

    Json itemLayer(const MapLayer& layer, int& placed, Json& names) {
        // Level coordinates have their origin at the map's centre, so half the map's pixel size is
        // taken off.
        const double halfWidth = map_.width * map_.tileWidth / 2.0,
                     halfHeight = map_.height * map_.tileHeight / 2.0;
        Json objects = Json::array();
        for (const MapObject& o : layer.placed) {
            // Tile objects hang from their bottom-left corner, shapes from their top-left: both become
            // their centre, in level coordinates (the origin in the middle, y down).
            const double x = o.x + o.width / 2;
            // In a 320 × 240 map, a 16 × 16 tile object at x 32, y 64 has its centre at 40, 56,
            // which becomes position (-120, -64).
            const double y = o.gid ? o.y - o.height / 2 : o.y + o.height / 2;
            Json position = {{"x", static_cast<int>(std::lround(x - halfWidth))},
                             {"y", static_cast<int>(std::lround(y - halfHeight))}};
            Json handlers = Json::array();
            Json init = Json::array();
            // Properties named '%' plus at least one more character become variables set at init.
            // Non-text values are given as their JSON text, so 5 becomes "5". Properties are
            // sorted by name, so the actions follow that order.
            for (const auto& [key, value] : o.properties)
                if (key.size() > 1 && key[0] == '%')
                    init.push_back({{"action", "AddVar"},
                                    {"name", key},
                                    {"value", value.is_string() ? value.get<std::string>() : value.dump()}});
            if (!init.empty())
                handlers.push_back({{"event", "onInit"}, {"merge", "insertBefore"}, {"actions", init}});
            Json entry = {{"record", recordOf(o)},
                          {"levelIndex", placed},
                          {"position", Json::array()},
                          {"box", nullptr},
                          {"handlers", std::move(handlers)}};
            for (std::size_t r = 0; r < resolutions_; ++r) entry["position"].push_back(position);
            if (!o.name.empty()) {
                // Names must be unique across all of the map's object layers, since each becomes
                // one level variable.
                for (const Json& n : names)
                    if (n[0] == o.name)
                        fail(map_.file, o.where, "another object of the map is named " + inQuotes(o.name));
                names.push_back(Json::array({o.name, placed}));
            }
            objects.push_back(std::move(entry));
            ++placed;
        }
        return {{"kind", "item"},
                {"name", layer.name},
                {"handlers", Json::array()},
                {"width", map_.width * map_.tileWidth},
                {"height", map_.height * map_.tileHeight},
                {"objects", std::move(objects)}};
    }

    // Named objects are found through level variables: "#Name" holds the object's level index.
    static void nameObjects(Json& handlers, const Json& names) {
        Json actions = Json::array();
        for (const Json& n : names)
            actions.push_back({{"action", "AddVar"},
                               {"name", "#" + n[0].get<std::string>()},
                               {"value", std::to_string(n[1].get<int>())}});
        for (Json& h : handlers)
            if (h.is_object() && h.value("event", Json()) == "onInit" && h.contains("actions") &&
                h["actions"].is_array()) {
                actions.insert(actions.end(), h["actions"].begin(), h["actions"].end());
                h["actions"] = std::move(actions);
                return;
            }
        handlers.push_back({{"event", "onInit"}, {"merge", "insertBefore"}, {"actions", std::move(actions)}});
    }

    // map_ and project_ are references, so the map and the project must outlive the builder.
    const TiledMap& map_;
    Json& project_;
    std::string prefix_;
    Json images_, tiles_, collisions_;
    // Find an image by its picture path, and tile and collision records by their JSON text.
    std::map<std::string, std::size_t> imageByFile_, tileIndex_, collisionIndex_;
    // Per image, the frame index of each rectangle (left, right, top, bottom).
    std::map<std::size_t, std::map<std::array<int, 4>, int>> frameIndex_;
    // Per image, the index the next new frame takes.
    std::map<std::size_t, int> nextFrame_;
    std::size_t resolutions_ = 0;
};

} // namespace

// The "tiled" value is the map's path or an options object. The level's width and height come from
// the map, so the level may not give them. The default image prefix is "Tiled\\".
void importTiledLevel(Json& level, Json& project, const ProjectReader& read, const std::string& where) {
    Json options = level["tiled"];
    if (!options.is_object()) options = Json{{"map", options}};
    for (const auto& [key, unused] : options.items())
        if (key != "map" && key != "imagePrefix")
            throw ContentError("unknown option \"" + key + "\" (map, imagePrefix)");
    if (!options.contains("map") || !options["map"].is_string())
        throw ContentError("the map's file (.tmj or .tmx)");
    if (!options.value("imagePrefix", Json("")).is_string()) throw ContentError("imagePrefix must be a text");
    for (const char* key : {"width", "height"})
        if (level.contains(key))
            throw ContentError(std::string("the level's ") + key + " comes from the map");
    const TiledMap map =
        readMap(checkedRelativePath(options["map"].get<std::string>(), where + ".map"), read);
    // build() throws before changing the level or the project, so "tiled" is erased only after a
    // map has been fully imported.
    LevelBuilder(map, project, options.value("imagePrefix", std::string("Tiled\\"))).build(level);
    level.erase("tiled");
}

} // namespace bramble::tool::imports
