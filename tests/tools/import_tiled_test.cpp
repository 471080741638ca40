// Tiled maps as levels: the same small map in every layer encoding and tileset form gives the same
// records; flips, objects and collision layers; damaged and hostile maps are errors naming the file
// and the place, never a crash or a blow-up.
#include "check.h"
#include "import.h"

#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using namespace bramble::tool;

// Copies each character into a byte, so map and tileset texts can be served by the in-memory
// reader.
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Standard base64 with '=' padding: three input bytes become four characters, so the 24 bytes of
// kGids give 32 characters.
std::string base64(const Bytes& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // Packs up to three bytes into the low 24 bits of n, taking missing bytes as zero.
        const std::uint32_t n =
            (in[i] << 16) | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        // A last group of one byte gives two characters and "==", a group of two gives three
        // characters and "=".
        out += i + 1 < in.size() ? k[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? k[n & 63] : '=';
    }
    return out;
}

// Compresses in one deflate call with Z_FINISH: windowBits 15 writes a zlib stream and 31 (15 +
// 16) a gzip one, matching the two compression values a layer may name.
Bytes deflated(const Bytes& in, bool gzip) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus a margin leaves room for the whole output in one call; the vector is cut
    // to total_out afterwards.
    Bytes out(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Writes each tile number as four little-endian bytes, the layout base64 layer data carries, so 4
// becomes 04 00 00 00.
Bytes gidBytes(const std::vector<std::uint32_t>& gids) {
    Bytes out;
    for (std::uint32_t g : gids)
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(g >> (8 * b)));
    return out;
}

// A 3 x 2 map of 16-pixel tiles: a tileset of 4 tiles (first number 1) in a 2 x 2 picture.
const std::vector<std::uint32_t> kGids = {1, 2, 0, 4, 0, 3};

// The tileset as a JSON file: four 16-pixel tiles in two columns of a 32 x 32 picture, found at
// art/ground.png from the tilesets folder; tile 3 animates between itself for 200 ms and tile 2
// for 100 ms.
const char* kTsj = R"({"name": "ground", "image": "../art/ground.png", "imagewidth": 32, "imageheight": 32,
    "tilewidth": 16, "tileheight": 16, "tilecount": 4, "columns": 2,
    "tiles": [{"id": 3, "animation": [{"tileid": 3, "duration": 200}, {"tileid": 2, "duration": 100}]}]})";
// The same tileset as an XML file; the tests expect either form to give identical tiles and
// frames.
const char* kTsx = R"(<?xml version="1.0"?>
<tileset name="ground" tilewidth="16" tileheight="16" tilecount="4" columns="2">
 <image source="../art/ground.png" width="32" height="32"/>
 <tile id="3"><animation><frame tileid="3" duration="200"/><frame tileid="2" duration="100"/></animation></tile>
</tileset>)";

// A 3 x 2 JSON map of 16-pixel tiles with one tile layer named Ground; layerData supplies the
// layer's data members and tileset the single tilesets entry.
std::string tmj(const std::string& layerData, const std::string& tileset) {
    return R"({"type": "map", "orientation": "orthogonal", "width": 3, "height": 2, "tilewidth": 16, "tileheight": 16,
        "tilesets": [)" +
           tileset + R"(], "layers": [{"type": "tilelayer", "name": "Ground", "width": 3, "height": 2, )" +
           layerData + "}]}";
}

std::string tmx(const std::string& data, const std::string& tileset) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" width="3" height="2" tilewidth="16" tileheight="16" infinite="0">
 )" + tileset +
           R"(
 <layer id="1" name="Ground" width="3" height="2">)" +
           data + R"(</layer>
</map>)";
}

struct Imported {
    Json project;
    std::vector<ImportProblem> problems;
};

// Stores the map under maps/ beside both tileset files, names the level Meadow and expands a
// project holding just that level.
Imported import(const std::string& mapFile, const std::string& map, Json level = Json::object(),
                Json project = Json::object()) {
    FileSet files = {{"maps/" + mapFile, bytesOf(map)},
                     {"tilesets/ground.tsj", bytesOf(kTsj)},
                     {"tilesets/ground.tsx", bytesOf(kTsx)}};
    level["name"] = "Meadow";
    // A level that already names its map keeps it; otherwise it points at the stored map file.
    if (!level.contains("tiled")) level["tiled"] = "maps/" + mapFile;
    project["levels"] = Json::array({level});
    // A caller's resolutions are kept; otherwise one empty resolution is given.
    if (!project.contains("resolutions")) project["resolutions"] = Json::array({Json::object()});
    Imported out;
    out.project = expandImports(project, memoryReader(files), out.problems);
    return out;
}

TEST(TiledImport, EveryEncodingAndTilesetFormGivesTheSameLevel) {
    // Line breaks around and inside the CSV are expected to be ignored, leaving six numbers.
    const std::string csv = "\n1,2,0,\n4,0,3\n";
    const std::string b64 = base64(gidBytes(kGids));
    const std::string zlib = base64(deflated(gidBytes(kGids), false));
    const std::string gzip = base64(deflated(gidBytes(kGids), true));
    const std::string external = R"({"firstgid": 1, "source": "../tilesets/ground.tsj"})";
    // kTsj + 1 skips the tileset's opening brace, so its members follow firstgid inside one
    // object.
    const std::string embedded = std::string(R"({"firstgid": 1, )") + (kTsj + 1);
    const std::string tsxExternal = R"(<tileset firstgid="1" source="../tilesets/ground.tsx"/>)";
    // The end of the XML declaration line plus 10 skips the newline and "<tileset ", keeping the
    // attributes, child elements and closing tag after the new opening with firstgid.
    const std::string tsxEmbedded = std::string(R"(<tileset firstgid="1" )") + (std::strchr(kTsx, '\n') + 10);
    // Five JSON and five XML maps cross every data encoding (array, CSV, plain, zlib and gzip
    // base64, one <tile> per cell) with embedded and external tilesets, including a JSON map using
    // the XML tileset and the reverse.
    const std::pair<std::string, std::string> maps[] = {
        {"m.tmj", tmj(R"("data": [1, 2, 0, 4, 0, 3])", external)},
        {"m.tmj", tmj(R"("encoding": "base64", "data": ")" + b64 + "\"", embedded)},
        {"m.tmj", tmj(R"("encoding": "base64", "compression": "zlib", "data": ")" + zlib + "\"", external)},
        {"m.tmj", tmj(R"("encoding": "base64", "compression": "gzip", "data": ")" + gzip + "\"", external)},
        {"m.tmj",
         tmj(R"("data": [1, 2, 0, 4, 0, 3])", R"({"firstgid": 1, "source": "../tilesets/ground.tsx"})")},
        {"m.tmx", tmx("<data encoding=\"csv\">" + csv + "</data>", tsxExternal)},
        {"m.tmx",
         tmx("<data encoding=\"base64\" compression=\"zlib\">\n   " + zlib + "\n  </data>", tsxEmbedded)},
        {"m.tmx", tmx("<data encoding=\"base64\" compression=\"gzip\">" + gzip + "</data>", tsxExternal)},
        {"m.tmx", tmx("<data encoding=\"base64\">" + b64 + "</data>",
                      R"(<tileset firstgid="1" source="../tilesets/ground.tsj"/>)")},
        {"m.tmx", tmx("<data><tile gid=\"1\"/><tile gid=\"2\"/><tile/><tile gid=\"4\"/><tile/><tile "
                      "gid=\"3\"/></data>",
                      tsxExternal)},
    };
    for (std::size_t i = 0; i < std::size(maps); ++i) {
        SCOPED_TRACE("map " + std::to_string(i));
        const Imported got = import(maps[i].first, maps[i].second);
        ASSERT_TRUE(got.problems.empty()) << got.problems[0].message;
        const Json& level = got.project["levels"][0];
        EXPECT_FALSE(level.contains("tiled"));
        // Three columns and two rows of 16-pixel tiles make a 48 x 32 level.
        EXPECT_EQ(level["width"], 48);
        EXPECT_EQ(level["height"], 32);
        const Json& grid = level["layers"][0]["grid"];
        EXPECT_EQ(level["layers"][0]["kind"], "tile");
        EXPECT_EQ(grid["cols"], 3);
        EXPECT_EQ(grid["tileWidth"], 16);
        // Tiles are made in the order first met: 1, 2, 4 (animated), 3; frame n shows tile n.
        EXPECT_EQ(grid["cells"], Json::parse("[0, 1, null, 2, null, 3]"));
        const Json& image = got.project["images"][0];
        // The image is named after the tileset's picture file under Tiled\, and its path is
        // resolved from tilesets/ to art/ground.png.
        EXPECT_EQ(image["name"], "Tiled\\ground.png");
        EXPECT_EQ(image["pictures"][0]["png"], "art/ground.png");
        // Tile number 3, made last, is static and shows frame 2, its place in the tileset counted
        // from 0.
        EXPECT_EQ(got.project["tiles"][3]["view"],
                  Json::parse(R"({"kind": "static", "image": 0, "frame": 2})"));
        // Tile 4 shows itself for 200 ms and tile 3 for 100: one frame time of 100 ms.
        const Json& animated = got.project["tiles"][2]["view"];
        // Frame 3 appears twice for its 200 ms and frame 2 once for its 100 ms.
        EXPECT_EQ(animated["frames"], Json::parse("[3, 3, 2]"));
        EXPECT_EQ(animated["duration"], 100);
        // Tile 3 sits in column 1, row 1 of the two-column picture: left 16, right 16 + 16 - 1 =
        // 31, and the same vertically.
        EXPECT_EQ(image["pictures"][0]["frames"][3],
                  Json::parse(R"({"index": 3, "left": 16, "right": 31, "top": 16, "bottom": 31})"));
    }
}

TEST(TiledImport, MirroredTilesAreFramesWithTheirEdgesExchangedAndRotatedOnesAreRefused) {
    const std::string external = R"({"firstgid": 1, "source": "../tilesets/ground.tsj"})";
    // Tile number 1 with high bits set: 2147483649 is 2^31 + 1, 1073741825 is 2^30 + 1 and
    // 3221225473 carries both bits; the fourth cell is plain tile 1.
    const Imported got =
        import("m.tmj", tmj(R"("data": [2147483649, 1073741825, 3221225473, 1, 0, 0])", external));
    ASSERT_TRUE(got.problems.empty()) << got.problems[0].message;
    const Json& frames = got.project["images"][0]["pictures"][0]["frames"];
    // Follows a cell through its tile record to the frame index, then finds that frame in the
    // picture; a missing frame gives null JSON, which fails the comparison.
    auto frameOfCell = [&](int cell) {
        const int tile = got.project["levels"][0]["layers"][0]["grid"]["cells"][cell].get<int>();
        const int frame = got.project["tiles"][tile]["view"]["frame"].get<int>();
        for (const Json& f : frames)
            if (f["index"] == frame) return f;
        return Json();
    };
    // Each mirrored cell gets a new frame after the four plain ones: bit 31 exchanges left and
    // right, bit 30 top and bottom, and both bits exchange both.
    EXPECT_EQ(frameOfCell(0), Json::parse(R"({"index": 4, "left": 15, "right": 0, "top": 0, "bottom": 15})"));
    EXPECT_EQ(frameOfCell(1), Json::parse(R"({"index": 5, "left": 0, "right": 15, "top": 15, "bottom": 0})"));
    EXPECT_EQ(frameOfCell(2), Json::parse(R"({"index": 6, "left": 15, "right": 0, "top": 15, "bottom": 0})"));
    // The plain tile keeps the tileset's own frame 0 rather than a new one.
    EXPECT_EQ(frameOfCell(3)["index"], 0);

    // Tile 1 with 2^29 set is refused as rotated: one problem, filed at the level's "tiled" entry,
    // naming the file, the layer and the cell at column 0, row 0.
    const Imported rotated = import("m.tmj", tmj(R"("data": [536870913, 0, 0, 0, 0, 0])", external));
    ASSERT_EQ(rotated.problems.size(), 1u);
    EXPECT_EQ(rotated.problems[0].where, "levels[0].tiled");
    EXPECT_NE(rotated.problems[0].message.find("maps/m.tmj: layers[0] (layer \"Ground\"): cell (0, 0)"),
              std::string::npos)
        << rotated.problems[0].message;
    EXPECT_NE(rotated.problems[0].message.find("rotated"), std::string::npos);
}

TEST(TiledImport, ObjectLayersPlaceTheNamedRecordsAtTheirCentresInLevelCoordinates) {
    // A 4 x 2 map of 16-pixel tiles, so a 64 x 32 level; Hero is a 16 x 16 rectangle, Coin a point
    // and Lamp a tile object with an "object" property and a custom %speed property.
    const std::string map = R"({"type": "map", "width": 4, "height": 2, "tilewidth": 16, "tileheight": 16,
      "tilesets": [{"firstgid": 1, "source": "../tilesets/ground.tsj"}],
      "layers": [{"type": "objectgroup", "name": "Things", "objects": [
        {"id": 1, "name": "Hero", "type": "Hero", "x": 8, "y": 8, "width": 16, "height": 16},
        {"id": 2, "name": "", "class": "Coin", "x": 40, "y": 30, "point": true},
        {"id": 3, "name": "Lamp", "gid": 2, "x": 48, "y": 32, "width": 16, "height": 16,
         "properties": [{"name": "object", "type": "string", "value": "Coin"},
                        {"name": "%speed", "type": "int", "value": 200}]}]}]})";
    // Hero and Coin are the object records the map's types name; two resolutions give two
    // positions for each placed object.
    Json project = {{"objects", Json::parse(R"([{"name": "Hero"}, {"name": "Coin"}])")},
                    {"resolutions", Json::array({Json::object(), Json::object()})}};
    // The level's own onInit handler and an object count of 1 let the test see how imported
    // objects join what the level already has.
    Json level = {{"handlers", Json::parse(R"([{"event": "onInit", "actions": [{"action": "Return"}]}])")},
                  {"objectCount", 1}};
    const Imported got = import("m.tmj", map, level, project);
    ASSERT_TRUE(got.problems.empty()) << got.problems[0].message;
    const Json& out = got.project["levels"][0];
    // The three placed objects take level indices 0, 1 and 2 and the count is 3, not 1 + 3.
    EXPECT_EQ(out["objectCount"], 3);
    const Json& objects = out["layers"][0]["objects"];
    EXPECT_EQ(out["layers"][0]["kind"], "item");
    ASSERT_EQ(objects.size(), 3u);
    // Level 64 x 32: the origin is at (32, 16) of the map.
    EXPECT_EQ(objects[0]["record"], 0);
    // Hero's centre is (8 + 8, 8 + 8) = (16, 16); less the origin (32, 16) that is (-16, 0), the
    // same in both resolutions.
    EXPECT_EQ(objects[0]["position"], Json::parse(R"([{"x": -16, "y": 0}, {"x": -16, "y": 0}])"));
    EXPECT_EQ(objects[1]["record"], 1);
    // Coin is found by its "class"; a point has no size, so (40, 30) less the origin gives (8,
    // 14).
    EXPECT_EQ(objects[1]["position"][0], Json::parse(R"({"x": 8, "y": 14})"));
    // Lamp has no type or class; its "object" property picks the Coin record.
    EXPECT_EQ(objects[2]["record"], 1);
    EXPECT_EQ(objects[2]["levelIndex"], 2);
    // A tile object's y is its bottom: 16 x 16 at (48, 32) has its centre at (56, 24), which less
    // the origin gives (24, 8).
    EXPECT_EQ(objects[2]["position"][0], Json::parse(R"({"x": 24, "y": 8})"))
        << "a tile object hangs from its bottom";
    // A custom property becomes an AddVar action in the object's handler, with the number turned
    // into text.
    EXPECT_EQ(objects[2]["handlers"][0]["actions"][0],
              Json::parse(R"({"action": "AddVar", "name": "%speed", "value": "200"})"));
    // Named objects are reached through level variables, set before the level's own onInit actions.
    EXPECT_EQ(out["handlers"][0]["actions"],
              Json::parse(R"([{"action": "AddVar", "name": "#Hero", "value": "0"},
                              {"action": "AddVar", "name": "#Lamp", "value": "2"}, {"action": "Return"}])"));
}

TEST(TiledImport, ACollisionLayerTakesShapesKindsAndTagsFromTileProperties) {
    // An embedded tileset whose tile 1 (number 2) sets a lowerRise shape and tag 3, and whose tile
    // 2 (number 3) makes a zone cell with key 7.
    const std::string tileset =
        R"({"firstgid": 1, "name": "solid", "image": "../art/ground.png", "tilewidth": 16,
        "tileheight": 16, "tilecount": 4, "columns": 2, "tiles": [
        {"id": 1, "properties": [{"name": "shape", "type": "string", "value": "lowerRise"},
                                 {"name": "tag", "type": "int", "value": 3}]},
        {"id": 2, "properties": [{"name": "cellKind", "type": "string", "value": "zone"},
                                 {"name": "zoneKey", "type": "int", "value": 7}]}]})";
    // The layer's collision property makes it a collision layer; 2147483650 is tile number 2 with
    // bit 31 set, mirrored left to right.
    const std::string map = R"({"type": "map", "width": 3, "height": 2, "tilewidth": 16, "tileheight": 16,
      "tilesets": [)" + tileset +
                            R"(], "layers": [
       {"type": "tilelayer", "name": "Solid", "width": 3, "height": 2, "data": [1, 2, 2147483650, 3, 0, 0],
        "properties": [{"name": "collision", "type": "bool", "value": true}]}]})";
    // The project already has one collision record, so imported ones are appended from index 1.
    const Imported got =
        import("m.tmj", map, Json::object(), {{"collisions", Json::parse(R"([{"image": 5}])")}});
    ASSERT_TRUE(got.problems.empty()) << got.problems[0].message;
    const Json& layer = got.project["levels"][0]["layers"][0];
    EXPECT_EQ(layer["kind"], "collision");
    EXPECT_EQ(layer["grid"]["cellWidth"], 16);
    // A cell is a bare record index unless its tile has a tag, then an object holding both; the
    // mirrored tile needs its own record 3 but keeps tag 3.
    EXPECT_EQ(layer["grid"]["cells"],
              Json::parse(R"([1, {"record": 2, "tag": 3}, {"record": 3, "tag": 3}, 4, null, null])"));
    const Json& records = got.project["collisions"];
    ASSERT_EQ(records.size(), 5u) << "the project's own record stays first";
    EXPECT_EQ(
        records[1],
        Json::parse(R"({"image": 0, "frame": 0, "shape": "block", "cellKind": "solid", "zoneKey": 0})"));
    EXPECT_EQ(records[2]["shape"], "lowerRise");
    EXPECT_EQ(records[3]["shape"], "lowerFall") << "mirrored, the slope falls";
    EXPECT_EQ(records[4]["cellKind"], "zone");
    EXPECT_EQ(records[4]["zoneKey"], 7);
}

// Two levels, one JSON map with the JSON tileset and one XML map with the XML tileset, both
// describing the same tileset and picture.
TEST(TiledImport, TwoMapsOfOneTilesetShareItsImageAndTiles) {
    const std::string external = R"({"firstgid": 1, "source": "../tilesets/ground.tsj"})";
    FileSet files = {
        {"maps/a.tmj", bytesOf(tmj(R"("data": [1, 2, 0, 0, 0, 0])", external))},
        {"maps/b.tmx", bytesOf(tmx("<data encoding=\"csv\">2,1,0,0,0,0</data>",
                                   R"(<tileset firstgid="1" source="../tilesets/ground.tsx"/>)"))},
        {"tilesets/ground.tsj", bytesOf(kTsj)},
        {"tilesets/ground.tsx", bytesOf(kTsx)}};
    // Level B gives "tiled" as an object whose "map" names the file; no resolutions are given.
    const Json project = {{"levels", Json::parse(R"([{"name": "A", "tiled": "maps/a.tmj"},
                                                     {"name": "B", "tiled": {"map": "maps/b.tmx"}}])")}};
    const Json out = expandImports(project, memoryReader(files));
    // Only tile numbers 1 and 2 are used, and the second map reuses both tiles and the one image
    // made for the first.
    EXPECT_EQ(out["images"].size(), 1u);
    EXPECT_EQ(out["tiles"].size(), 2u);
    // B's first cell is number 2, which became tile 1 while importing A.
    EXPECT_EQ(out["levels"][1]["layers"][0]["grid"]["cells"][0], 1);
}

TEST(TiledImport, DamagedAndHostileMapsAreErrorsNamingTheFileAndPlace) {
    const std::string external = R"({"firstgid": 1, "source": "../tilesets/ground.tsj"})";
    // 8 MiB of zeros compresses to a short stream; the 3 x 2 layer needs 6 x 4 = 24 bytes, so
    // inflating must stop once past that.
    const std::string bomb = base64(deflated(Bytes(8 * 1024 * 1024, 0), false));
    // A hundred nested, never closed <group> elements; the expected message is about depth, not
    // about the unreadable end.
    std::string deepXml = "<map>";
    for (int i = 0; i < 100; ++i) deepXml += "<group>";
    // Each map is paired with text its single problem must contain: number 9, fourth in a 3-wide
    // layer, is at cell (0, 1), and base64 cut to 13 characters leaves an incomplete
    // four-character group.
    const struct {
        std::string file, map, expected;
    } cases[] = {
        {"m.tmj",
         tmj(R"("encoding": "base64", "data": ")" + base64(gidBytes(kGids)).substr(0, 13) + "\"", external),
         "maps/m.tmj: layers[0] (layer \"Ground\"): the base64 data is truncated"},
        {"m.tmj", tmj(R"("encoding": "base64", "data": ")" + base64(gidBytes({1, 2})) + "\"", external),
         "the data holds 2 cells, the layer 6"},
        {"m.tmj", tmj(R"("encoding": "base64", "compression": "zlib", "data": ")" + bomb + "\"", external),
         "layers[0] (layer \"Ground\"): the data inflates beyond the 24 bytes of the layer"},
        {"m.tmj",
         tmj(R"("encoding": "base64", "compression": "zlib", "data": ")" + base64(gidBytes(kGids)) + "\"",
             external),
         "the zlib data is damaged or truncated"},
        {"m.tmj", tmj(R"("encoding": "base64", "compression": "zstd", "data": "AAAA")", external),
         "compression \"zstd\" is not supported"},
        {"m.tmj", tmj(R"("data": [1, 2, 0, 9, 0, 3])", external),
         "layers[0] (layer \"Ground\"): cell (0, 1): tile number 9 is beyond the tilesets"},
        {"m.tmj", tmj(R"("data": [1, 2, 0])", external), "the data holds 3 cells, the layer 6"},
        {"m.tmj", tmj(R"("data": [1, 2, 0, 1, 0, 3])", R"({"firstgid": 1, "source": "../../../etc/passwd"})"),
         "leaves the project folder"},
        {"m.tmj", R"({"type": "map", "width": 100000, "height": 100000, "tilewidth": 16, "tileheight": 16})",
         "maps/m.tmj: 100000 x 100000 cells are too many"},
        {"m.tmj",
         R"({"type": "map", "width": 3, "height": 2, "tilewidth": 16, "tileheight": 16, "infinite": true})",
         "infinite maps are not supported"},
        {"m.tmj",
         R"({"type": "map", "orientation": "isometric", "width": 3, "height": 2, "tilewidth": 16, "tileheight": 16})",
         "\"isometric\" maps are not supported"},
        {"m.tmj",
         R"({"type": "map", "width": 3, "height": 2, "tilewidth": 16, "tileheight": 16, "layers": [{"type": "imagelayer", "name": "Sky"}]})",
         "layers[0] (layer \"Sky\"): \"imagelayer\" layers are not supported"},
        {"m.tmj",
         R"({"type": "map", "width": 3, "height": 2, "tilewidth": 16, "tileheight": 16, "layers": [{"type": "objectgroup", "name": "T", "objects": [{"id": 4, "type": "Ghost", "x": 0, "y": 0}]}]})",
         "layers[0].objects[0] (object 4): no object record is named \"Ghost\""},
        {"m.tmj", "{\"type\": \"map\", \"width\": 3,", "maps/m.tmj: not readable JSON"},
        {"m.tmj", "{\"layers\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         "maps/m.tmj: nested more than 64 deep"},
        {"m.tmx", deepXml, "elements nest too deeply"},
        {"m.tmx",
         tmx("<data encoding=\"csv\">1,2,0,4,0,x</data>",
             R"(<tileset firstgid="1" source="../tilesets/ground.tsx"/>)"),
         "maps/m.tmx: line 4 <layer> (layer \"Ground\"): the CSV data holds something not a tile number"},
        {"m.tmx", tmx("<data><chunk x=\"0\" y=\"0\"/></data>", ""),
         "chunked (infinite) layers are not supported"},
        {"m.tmx", "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY a \"aaaa\">]><map>&a;</map>",
         "a document type declaration is not allowed"},
        {"m.tmx", "<map width=\"3\" height=\"2\" tilewidth=\"16\" tileheight=\"16\"><layer",
         "maps/m.tmx: line 1: not readable XML"},
        {"m.tmx",
         tmx("<data encoding=\"csv\">1,2,0,4,0,3</data>", R"(<tileset firstgid="1" source="missing.tsx"/>)"),
         "maps/missing.tsx: not in the project"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const Imported got = import(c.file, c.map);
        // Exactly one problem per case, filed at the level's "tiled" entry whatever the place
        // inside the file.
        ASSERT_EQ(got.problems.size(), 1u);
        EXPECT_EQ(got.problems[0].where, "levels[0].tiled");
        EXPECT_NE(got.problems[0].message.find(c.expected), std::string::npos) << got.problems[0].message;
        EXPECT_FALSE(got.project["levels"][0].contains("tiled")) << "the failed import is dropped";
        EXPECT_FALSE(got.project.contains("images")) << "nothing of a failed import stays";
    }
}

// A map with width 0 is reported by checkProject as an error at the level's "tiled" entry, and
// pack throws ContentError on the same project.
TEST(TiledImport, CheckReportsAFailedImportWhereTheProjectNamesIt) {
    FileSet files = {{"maps/m.tmj", bytesOf(R"({"type": "map", "width": 0})")}};
    const Json project = {{"levels", Json::parse(R"([{"name": "A", "tiled": "maps/m.tmj"}])")}};
    const CheckReport report = checkProject(project, memoryReader(files), Layout::Packed);
    ASSERT_GE(report.errors(), 1u);
    EXPECT_EQ(report.findings[0].text(),
              "error: levels[0].tiled: maps/m.tmj: \"width\" is 0, outside 1..100000");
    // The (void) discards pack's result; only the throw matters here.
    EXPECT_THROW((void)pack(project, memoryReader(files), Layout::Packed), ContentError);
}

} // namespace
