#pragma once
// The one description of every record and action type the tool reads and writes: each type is a
// list of named fields with their encodings, and one generic codec turns a project's JSON into
// the content's bytes and back. A new action type or record kind is one entry in schema.cpp.

#include "byte_io.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace bramble::tool {

using Json = nlohmann::ordered_json;

// A value of an int field that has a name in project files (both are accepted when packing).
struct NamedValue {
    std::int32_t value;
    const char* name;
};
using NamedValues = std::span<const NamedValue>;

struct RecordType;

// One kind of a Variants field: its number in the content, its name in project files, its fields.
struct Variant {
    std::int32_t kind;
    const char* name;
    const RecordType* record;
};

enum class FieldKind {
    Text,           // length-prefixed 8-bit text
    ShortText,      // one length byte, then the text
    Path,           // count, then texts (a variable path or operand); one part may be written as a string
    TextList,       // count, then texts (arguments, options, pairs)
    FixedTexts,     // `fixedCount` texts, no count
    Int,            // int32, by name where `names` has one
    Flag,           // one byte, true or false
    Byte,           // one byte, a number
    Float,          // IEEE single
    IntList,        // count, then int32s
    ActionList,     // count, then action records
    Records,        // count, then `record`s
    PerResolution,  // one `record` per resolution of the game, no count
    Optional,       // a flag byte, then `record` when it is set (null when not)
    Variants,       // count, then per entry an int32 kind and the fields of that kind's `variants` record
    Layers,         // count, then layers: kind, name, script definition, the kind's own fields (below)
    Variant,        // one entry of Variants without the count: an int32 kind, then that kind's fields
    Record,         // one `record`, no count or flag
    TileGrid,       // cell size, columns, rows, then per cell a presence byte and a tile record index
    CollisionGrid,  // cell size, columns, rows, then per cell a presence byte, a collision record and a tag
    ParticleCurves, // emission and life key times (count, then floats each), then every curve's values
    RoadNetwork,    // road points (count, records), routing targets (count, point indices), then one next
                    // hop per point and target, no count
};

struct Field {
    const char* name;
    FieldKind kind;
    NamedValues names = {};
    const RecordType* record = nullptr;
    int fixedCount = 0;
    std::span<const Variant> variants = {};
};

struct RecordType {
    const char* name;
    std::vector<Field> fields;
};

struct ActionType {
    std::int32_t index;
    const char* name; // the definition class is "ActionData" + name
    std::vector<Field> fields;
};

// What a record's encoding depends on beyond its own bytes.
struct CodecContext {
    int resolutionCount = 1;
};

// --- The description ---------------------------------------------------------------------------
namespace records {
// Object records of the main data file; the objects placed in an item layer (the layer's payload
// after its kind number in a level file).
extern const RecordType object, itemLayer;
// Particle effect records of the main data file.
extern const RecordType particle;
// A GUI file (a loose file of the GUI folder or a named block of the packed main data file): the
// GUI's handlers, the size of its item table and the root item, each item its type first.
extern const RecordType gui;
// Tile records of the main data file: a tile view kind and its fields.
extern const RecordType tile;
// Collision records of the main data file: image, frame, shape, cell kind, zone key.
extern const RecordType collision;
extern const RecordType header, resolution, image, wave, sound, font, inputEvents, script, frameTable,
    localizedImageName, achievement, leaderboard;
// A font record given as a TrueType file and a pixel size, rendered into an image at pack time.
extern const RecordType trueTypeFont;
// A cursor definition: its GUI views and the pressed view's index.
extern const RecordType cursor;
// A level file: size, shared script name, instance handlers, object count, layers. In JSON a layer
// is {"kind", "name", "handlers", own fields...}; a kind whose own fields are not described keeps
// the rest of the level's bytes as "hex", with "laterLayers" counting the layers inside them.
extern const RecordType level;
} // namespace records
// The description of a payload record table (tiles, objects, collisions, particles), or none
// while its records are carried as bytes.
const RecordType* payloadTableType(std::string_view table);
std::span<const ActionType> actionTypes();
const ActionType* findActionType(std::int32_t index);
const ActionType* findActionType(std::string_view name);

// For the checker and the reference: the layer kinds (by number and name), the description of a
// kind (null while its bytes stay bytes), the fields every layer starts with, and the names of the
// particle curves in their order.
NamedValues layerKinds();
const RecordType* layerKindRecord(std::int32_t kind);
std::span<const Field> layerSharedFields();
std::span<const char* const> particleCurveNames();
// The two listed parts of a road network (its next-hop table has one row per point).
const Field& roadPointsField();
const Field& roadTargetsField();

// --- The codec ---------------------------------------------------------------------------------
// Missing fields are written as empty texts, zeros and empty lists.
void encodeRecord(const RecordType& type, const Json& value, ByteWriter& out, const CodecContext& context);
Json decodeRecord(const RecordType& type, ByteReader& in, const CodecContext& context);
// One action record: {"action": name or index, fields...}. An action whose type is not described
// yet may be written with its field bytes as {"action": index, "hex": "..."}.
void encodeAction(const Json& action, ByteWriter& out, const CodecContext& context);
Json decodeAction(ByteReader& in, const CodecContext& context);

Bytes encodeRecordBytes(const RecordType& type, const Json& value, const CodecContext& context);
// Decodes a whole payload; bytes left over are damage.
Json decodeRecordBytes(const RecordType& type, ByteReader in, const CodecContext& context);

// A value for every field of a type (names used where there are some): the sample the engine's
// own readers are checked against.
Json sampleRecord(const RecordType& type, const CodecContext& context);
Json sampleAction(const ActionType& type);

} // namespace bramble::tool
