// The reference and the JSON Schema are walks over the record descriptions (schema.cpp) and the
// engine's tables (engine_facts.cpp): an entry added there appears here without a word more.
#include "reference.h"

#include "check.h"
#include "engine_facts.h"
#include "project.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace bramble::tool {

namespace {

using K = FieldKind;

// Joins each named value as its number, then its name in backticks, separated by commas: {0
// "add"}, {1 "set"} gives "0 `add`, 1 `set`". An empty list gives "", and fieldType checks for
// that before calling.
std::string namesWithValues(NamedValues names) {
    std::string out;
    for (const NamedValue& n : names)
        out += (out.empty() ? "" : ", ") + std::to_string(n.value) + " `" + n.name + "`";
    return out;
}

// Record types get one section each, named by their type name (numbered when two share it).
class RecordIndex {
public:
    // `usedIn` says where a record is first met ("`static` kind of `Object.views`"), so that two
    // records of one type name can be told apart.
    std::string anchorOf(const RecordType* type, const std::string& usedIn = {}) {
        // A type seen before keeps its first id and its first `usedIn`; a later call with another
        // `usedIn` changes nothing. The first sight of a type registers it in `order_`, and that
        // schedules a section for it in recordsSection.
        auto it = ids_.find(type);
        if (it != ids_.end()) return it->second;
        std::string id = type->name;
        // `counts_` counts distinct RecordType objects per name. The first object named "View"
        // keeps the plain name, a second becomes "View2" and a third "View3". Which one gets the
        // plain name depends on which is linked first.
        int n = ++counts_[id];
        if (n > 1) id += std::to_string(n);
        ids_[type] = id;
        usedIn_[type] = usedIn;
        order_.push_back(type);
        return id;
    }
    // Uses operator[], so asking about a type never linked inserts and returns "". recordsSection
    // reads that as "no In ... line".
    const std::string& usedIn(const RecordType* type) { return usedIn_[type]; }
    // Returns the live vector, which anchorOf appends to while sections are being written. Callers
    // must loop by index and re-read size(), since holding an iterator across a write could leave
    // it dangling.
    const std::vector<const RecordType*>& order() const { return order_; }
    // Every list of kinds met, by where it is: "GuiPanel.children" and its kinds.
    std::map<std::string, std::string> kinds;

private:
    // Keyed by pointer, not by name. Two RecordType objects that share a name get different ids,
    // and the same object reached from several fields gets one id and one section.
    std::map<const RecordType*, std::string> ids_, usedIn_;
    std::map<std::string, int> counts_;
    std::vector<const RecordType*> order_;
};

// Registers the type as a side effect, so linking a record is what makes it appear under Records.
// The anchor is the id lower-cased, e.g. "[GuiPanel](#record-guipanel)", matching the id
// recordsSection writes. The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string link(RecordIndex& index, const RecordType* type, const std::string& usedIn = {}) {
    const std::string id = index.anchorOf(type, usedIn);
    std::string anchor = id;
    std::transform(anchor.begin(), anchor.end(), anchor.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return "[" + id + "](#record-" + anchor + ")";
}

// Describes one field's value in Markdown. Record-bearing kinds link their record with a `usedIn`
// of "`Owner.field`", and variant kinds also fill `index.kinds`. After the kind text, any value
// names and any table the field refers to are appended. `siblings` is the whole field list so
// referencedTable can look beside the field.
std::string fieldType(const std::string& owner, const Field& f, std::span<const Field> siblings,
                      RecordIndex& index) {
    std::string out;
    switch (f.kind) {
    case K::Text:
        out = "text";
        break;
    case K::ShortText:
        out = "text (at most 255 bytes)";
        break;
    case K::Path:
        out = "path: a text, or a list of texts (variable, then children)";
        break;
    case K::TextList:
        out = "list of texts";
        break;
    case K::FixedTexts:
        out = std::to_string(f.fixedCount) + " texts";
        break;
    case K::Int:
        out = "int";
        break;
    case K::Flag:
        out = "true or false";
        break;
    case K::Byte:
        out = "0 to 255";
        break;
    case K::Float:
        out = "number";
        break;
    case K::IntList:
        out = "list of ints";
        break;
    case K::ActionList:
        out = "list of [actions](#actions)";
        break;
    case K::Records:
        // The "`Owner.field`" text only sticks if this is the first link to f.record anywhere;
        // otherwise the record keeps where it was first met.
        out = "list of " + link(index, f.record, "`" + owner + "." + f.name + "`");
        break;
    case K::PerResolution:
        out = "one " + link(index, f.record, "`" + owner + "." + f.name + "`") + " per resolution";
        break;
    case K::Optional:
        out = link(index, f.record, "`" + owner + "." + f.name + "`") + " or null";
        break;
    case K::Record:
        out = link(index, f.record, "`" + owner + "." + f.name + "`");
        break;
    case K::TileGrid:
        out = "tile grid `{tileWidth, tileHeight, cols, rows, cells}`: cells row by row, each a tile record "
              "index or null";
        break;
    case K::CollisionGrid:
        out = "collision grid `{cellWidth, cellHeight, cols, rows, cells}`: cells row by row, each a "
              "collision record "
              "index, `{record, tag}` or null";
        break;
    case K::RoadNetwork:
        out = "road network `{points, targets, nextHop}`: nextHop has one row per point, each one point "
              "index per target (the next point on the way to it)";
        break;
    case K::ParticleCurves:
        out = "particle curves (see [Particle curves](#particle-curves))";
        break;
    case K::Variants:
    // Both kinds list every variant as its name and a link whose usedIn tells the kind apart, e.g.
    // "kind `static` of `Object.views`". The same list is kept in `index.kinds` under
    // "`Owner.field`". If a pair is met twice the entry is simply overwritten with the same text.
    case K::Variant: {
        out = f.kind == K::Variants ? "list of `{\"kind\", ...}`: " : "`{\"kind\", ...}`: ";
        std::string kinds;
        for (const Variant& v : f.variants)
            kinds +=
                (kinds.empty() ? "" : ", ") + std::string("`") + v.name + "` " +
                link(index, v.record, "kind `" + std::string(v.name) + "` of `" + owner + "." + f.name + "`");
        index.kinds["`" + owner + "." + f.name + "`"] = kinds;
        out += kinds;
        break;
    }
    case K::Layers:
        out = "list of [layers](#layers)";
        break;
    }
    // Value names come first, then the referenced table, so a field can end in "; names: 0 `a`, 1
    // `b`; a <table>". The table part is added only when referencedTable returns non-null.
    if (!f.names.empty()) out += "; names: " + namesWithValues(f.names);
    if (const char* ref = referencedTable(owner, f, siblings)) out += "; a " + std::string(ref);
    return out;
}

// Writes a two-column Markdown table of a record's or action's fields. With no fields and no
// `firstKey` it writes "No fields." instead of an empty table. Passing the full `fields` span as
// siblings lets each row see its neighbours.
void fieldTable(std::ostringstream& out, const std::string& owner, std::span<const Field> fields,
                RecordIndex& index, const char* firstKey = nullptr) {
    if (fields.empty() && !firstKey) {
        out << "No fields.\n\n";
        return;
    }
    out << "| Field | Value |\n|---|---|\n";
    if (firstKey) out << "| `" << firstKey << "` | the kind's name |\n";
    for (const Field& f : fields)
        out << "| `" << f.name << "` | " << fieldType(owner, f, fields, index) << " |\n";
    out << "\n";
}

// Linear search over actionFieldNotes, comparing both names by content through string_view rather
// than by pointer. The first match wins; nullptr means the field gets no "values" list.
const FieldNotes* notesFor(const char* action, const char* field) {
    for (const FieldNotes& n : actionFieldNotes())
        if (std::string_view(n.action) == action && std::string_view(n.field) == field) return &n;
    return nullptr;
}

// Static prose. Nothing in it is generated, so it must be edited by hand when the engine's rules
// change.
void conventions(std::ostringstream& out) {
    out << R"(## Conventions

- **Coordinates.** World and GUI positions have their origin at the centre (of the level, of the view,
  of the parent item) and y grows downwards: a level of width 2000 runs from x -1000 to 1000. Object
  boxes (`boxLeft`, `boxRight`, `boxUp`, `boxDown`) extend from the object's position. Picture frame
  rectangles are pixels from the picture's top-left corner; `right` and `bottom` are the last pixel
  inside (a 32 x 32 frame at the corner is left 0, right 31, top 0, bottom 31). Console watch lines
  are placed from the view's top-left corner.
- **Times** are milliseconds unless a field says seconds.
- **Indexes** count from 0 in table order; -1 is "none" where a field allows it. Images, fonts,
  sounds, waves, object records and particle effects may be named instead of numbered: an image by
  its `name` (or the name without folder and extension), an object record or wave by its `name`,
  sounds, fonts, cursors, tiles, collision records and particle effects by a `name` label the
  project gives them (the label is the project's own and is not packed), a localized text by its
  words in the first language; `Create`'s `object` (a record index as a text) by the record's name.
  `pack` writes the index.
- **Texts in actions** are resolved when the action runs: a text beginning with `#` (the current
  level), `$` (the game), `%` (the running script), `&` (the running GUI item's GUI) or `@` (the
  other script) names a variable; two-character texts `v0`..`v9`, `vs`, `b0`..`b9`, `x0`..`x9`, `mx`,
  `my` read registers. Anything else is the text itself.
- **Item references** in GUI actions: `t` the running item, `i<n>` item n of the level's GUI, `p` an
  object's GUI, `g` the running script's GUI, a name beginning with `G` the GUI hosted by the process
  of that name; otherwise an item id of the running script's GUI.
- **Names of values** (`"operation": "add"`) may also be given as their numbers.

)";
}

// Writes the project.json table and the fixed import, picture, layer and particle-curve notes.
// Elements of a braced array are evaluated in order, so the link calls here run row by row. That
// makes header, resolution, image and so on the first records registered. They head the Records
// section and win the unnumbered id if a name is shared.
void topTables(std::ostringstream& out, RecordIndex& index) {
    out << "## project.json\n\nThe tables of a project, each a list in index order (`null` for an absent "
           "entry where "
           "the table allows one):\n\n| Key | Entries |\n|---|---|\n";
    const std::pair<const char*, std::string> rows[] = {
        {"layout", "`\"development\"` or `\"packed\"`"},
        {"header", link(index, &records::header) + " and `extra` (hex)"},
        {"resolutions", link(index, &records::resolution)},
        {"groups", "object group names (texts)"},
        {"images",
         link(index, &records::image) + " and `pictures`, `localizedPictures` (see [Pictures](#pictures))"},
        {"waves", link(index, &records::wave) + " and `data`: `{\"file\", \"format\": \"wav\" or \"aac\"}`"},
        {"sounds", link(index, &records::sound)},
        {"fonts",
         link(index, &records::font) + ", or a " + link(index, &records::trueTypeFont) +
             " rendered into an image at pack time: `ttf` a font file or `\"default\"` (DejaVu Sans, "
             "also when left out), `size` in pixels (4 to 256), `spacing` (0), `lineHeight` (the "
             "font's)"},
        {"cursors", link(index, &records::cursor)},
        {"objects", link(index, &records::object)},
        {"tiles", link(index, &records::tile)},
        {"collisions", link(index, &records::collision)},
        {"particles", link(index, &records::particle)},
        {"inputEvents", link(index, &records::inputEvents)},
        {"gameScript", link(index, &records::script)},
        {"scripts", "`name` and a " + link(index, &records::script)},
        {"localization", "`form`, `languages`, `textCount`, `texts`, `separate` (see docs/CONTENT.md)"},
        {"localizedImageNames", link(index, &records::localizedImageName)},
        {"achievements", "`switchA`, `switchB`, `reserved`, `list` of " + link(index, &records::achievement) +
                             ", `switchBSettings`, `reservedRecords`"},
        {"leaderboards", link(index, &records::leaderboard)},
        {"levels", "`name` and a " + link(index, &records::level)},
        {"guis", "`name` and a " + link(index, &records::gui)},
    };
    // Rows print in the array's order, not sorted, so the table follows the order of
    // project.json's keys as listed above.
    for (const auto& [key, what] : rows) out << "| `" << key << "` | " << what << " |\n";
    out << R"(
Any record may instead be given as its bytes, `{"hex": "..."}` or `{"raw": "file"}`.

### Imports

A level may be a Tiled map: `"tiled": "maps/a.tmj"` (or `.tmx`), or `{"map", "imagePrefix"}`; the map
gives `width`, `height` and the layers after the level's own. An image may be an Aseprite sheet:
`"aseprite": "art/a.json"` instead of `pictures`; an object record may take one view per tag of that
sheet: `"aseprite": image` or `{"image", "width", "height", "offsetX", "offsetY"}` (see docs/CONTENT.md).

### Pictures

`{"png": file, "frameCount": n, "frames": [{"index", "left", "right", "top", "bottom"}]}` or
`{"jpeg": file, "alpha": file, "frames": [...]}`; `pictures` holds one picture, or one per resolution;
`localizedPictures` maps `common` and language names to such lists. `frameCount` defaults to the
highest frame index plus one.

### Layers

Each layer of a level is `{"kind", "name", "handlers", ...}` and the kind's own fields:

)";
    // layerKindRecord may return null for a kind with no description. Such a kind still gets a
    // line, telling the reader to give the rest of the level as hex.
    for (const NamedValue& kind : layerKinds()) {
        const RecordType* type = layerKindRecord(kind.value);
        out << "- " << kind.value << " `" << kind.name << "`: "
            << (type ? link(index, type)
                     : std::string("not described yet: the rest of the level as `hex`, with "
                                   "`laterLayers` counting the layers inside it"))
            << "\n";
    }
    out << "\n### Particle curves\n\n`emissionKeys` (seconds of the effect's age) and `lifeKeys` (0 to 1 of "
           "a "
           "particle's life), then one list of values per curve, in this order: ";
    // Builds "`a`, `b`, `c`" from particleCurveNames in their own order, which is the order the
    // text says the value lists must follow.
    std::string curves;
    for (const char* name : particleCurveNames())
        curves += (curves.empty() ? "`" : ", `") + std::string(name) + "`";
    out << curves
        << ". Curves ending in `Life` and the colour curves have one value per life key, the others one per "
           "emission key.\n\n";
}

// Writes an index table of all actions, then one section per action with its field table and any
// value notes. Pointers are sorted so the shared actionTypes table keeps its order. The comparison
// is by string_view, i.e. bytewise, so upper-case names sort before lower-case ones.
void actionsSection(std::ostringstream& out, RecordIndex& index) {
    std::vector<const ActionType*> types;
    for (const ActionType& t : actionTypes()) types.push_back(&t);
    std::sort(types.begin(), types.end(),
              [](const ActionType* a, const ActionType* b) { return std::string_view(a->name) < b->name; });
    out << "## Actions\n\nAn action is `{\"action\": name or index, fields...}`. A type not listed here is "
           "written "
           "by index with its field bytes: `{\"action\": 157, \"hex\": \"...\"}`. Fields left out are empty "
           "texts, "
           "zeros, false and empty lists.\n\n";
    out << "| Action | Index | Fields |\n|---|---|---|\n";
    for (const ActionType* t : types) {
        std::string fields;
        for (const Field& f : t->fields)
            fields += (fields.empty() ? "" : ", ") + std::string("`") + f.name + "`";
        std::string anchor = t->name;
        std::transform(anchor.begin(), anchor.end(), anchor.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        // The link target "#action-<lowercase name>" must match the anchor written at the start of
        // each action section below.
        out << "| [" << t->name << "](#action-" << anchor << ") | " << t->index << " | " << fields << " |\n";
    }
    out << "\n";
    for (const ActionType* t : types) {
        std::string anchor = t->name;
        std::transform(anchor.begin(), anchor.end(), anchor.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        out << "### <a id=\"action-" << anchor << "\"></a>" << t->name << " (" << t->index << ")\n\n";
        // Passing the action's name as owner makes record links from action fields read
        // "`ActionName.field`". Links made here register records before recordsSection runs, so
        // those records get sections too.
        fieldTable(out, t->name, t->fields, index);
        // Each field with notes gets a bullet per documented value and a closing "other values:
        // nothing" line. Fields without notes add nothing.
        for (const Field& f : t->fields) {
            if (const FieldNotes* notes = notesFor(t->name, f.name)) {
                out << "`" << f.name << "` values:\n\n";
                for (const KindNote& note : notes->values)
                    out << "- " << note.value << ": " << note.meaning << "\n";
                out << "- other values: nothing\n\n";
            }
        }
    }
}

void recordsSection(std::ostringstream& out, RecordIndex& index) {
    out << "## Records\n\n";
    // Sections are written in the order records were first linked; writing one may link more.
    for (std::size_t i = 0; i < index.order().size(); ++i) {
        const RecordType* type = index.order()[i];
        // The type is already known, so this only returns its stored id; it cannot renumber it or
        // change its usedIn.
        std::string id = index.anchorOf(type);
        std::string anchor = id;
        std::transform(anchor.begin(), anchor.end(), anchor.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        out << "### <a id=\"record-" << anchor << "\"></a>" << id << "\n\n";
        if (!index.usedIn(type).empty()) out << "In " << index.usedIn(type) << ".\n\n";
        // Writing this table may link records not yet seen. They are appended to `order_` and get
        // their own sections later in this same loop.
        fieldTable(out, type->name, type->fields, index);
    }
}

// Composed events print with a literal "<TypeName>" after the name, telling the reader the name is
// completed per type.
void eventsSection(std::ostringstream& out) {
    out << "## Events the engine raises\n\nHandlers for these run without any action calling them (`onInit` "
           "at "
           "once as a script is created, `onCreate` at its first update). Other event names are raised by "
           "actions: the `call` of Execute actions, and the fields named `event` or `...Event`.\n\n"
           "| Event | Raised |\n|---|---|\n";
    for (const BuiltinEvent& e : builtinEvents())
        out << "| `" << e.name << (e.composed ? "<TypeName>" : "") << "` | " << e.raisedBy << " |\n";
    out << "\n";
}

void inputSection(std::ostringstream& out) {
    out << "## Input\n\nAn input event (`inputEvents.events`) is a `name` and `bindings` of `{device, "
           "code}`.\n\n"
           "Keyboard codes (device `keyboard`), and the virtual-key code a `--input` script presses for each "
           "(`12 key down 0x25` or `12 key down Left`):\n\n| Code | Key | `--input` key code "
           "|\n|---|---|---|\n";
    // "0x%02X" gives at least two upper-case hex digits, e.g. 37 becomes "0x25". The 8-byte buffer
    // holds "0x", up to five digits and the terminator.
    char hex[8];
    for (const KeyCode& k : keyboardCodes()) {
        std::snprintf(hex, sizeof hex, "0x%02X", k.virtualKey);
        out << "| " << k.code << " | " << k.key << " | " << hex << " |\n";
    }
    out << "\nOther keyboard codes bind no key. Mouse codes: 0 left, 1 right, 2 middle button; 3 to 6 the "
           "pointer "
           "beyond the left, right, top or bottom edge while confined. Joystick codes: 0 to 3 buttons 1 to "
           "4; "
           "101 to 104 left, right, up, down.\n\n"
           "A `--input` script has one event per line, `FRAME WHAT ...`: `key down KEY [UNIT]`, `key up KEY` "
           "(a virtual-key code, letters and digits being their capital ASCII codes, `0x41` for A; or a key "
           "name: `Left`, `Right`, `Up`, `Down`, `Space`, `Escape`, `Shift`, `Control`, `Return`, `Tab`, "
           "`Back`, `Alt`, `A`..`Z`, `F1`..`F12`; a number is always a code), `text WORDS`, `mouse move X "
           "Y`, "
           "`mouse down BUTTON X Y`, `mouse up BUTTON X Y` (client pixels), `wheel 1|-1`, `joy move X Y`, "
           "`joy down BITS`, `joy up BITS`, `close`, `activate`, `deactivate`, `minimise`, `restore`. "
           "Numbers "
           "are decimal or 0x hexadecimal; `#` starts a comment line.\n\n";
}

} // namespace

// Assembles the whole reference. The order of calls matters: topTables and actionsSection link
// records before recordsSection lists them. recordsSection also fills `index.kinds` through
// fieldType.
std::string referenceMarkdown() {
    RecordIndex index;
    std::ostringstream out;
    out << "# Content reference\n\nGenerated by `bramble reference` from the tool's own descriptions; do not "
           "edit. "
           "Regenerate with `bramble reference > docs/REFERENCE.md`. How to make a game: docs/CONTENT.md. "
           "`bramble check PROJECT` finds mistakes; `bramble schema` writes a JSON Schema of project.json "
           "for "
           "editors.\n\n";
    conventions(out);
    topTables(out, index);
    // Actions and records are written into buffers of their own because both must run before the
    // Kinds table is printed. The records text still has to appear after Kinds, so it is appended
    // last.
    std::ostringstream actions, records;
    actionsSection(actions, index);
    recordsSection(records, index);
    out << actions.str();
    eventsSection(out);
    inputSection(out);
    out << "## Kinds\n\nThe lists whose entries name their `kind` (view kinds, GUI item kinds, tile views), "
           "and the "
           "kinds each takes:\n\n| List | Kinds |\n|---|---|\n";
    // `index.kinds` is a std::map, so the Kinds table is sorted by its "`Owner.field`" text rather
    // than by where each list was met.
    for (const auto& [where, kinds] : index.kinds) out << "| " << where << " | " << kinds << " |\n";
    out << "\n" << records.str();
    return out.str();
}

// --- JSON Schema ---------------------------------------------------------------------------------

namespace {

// Builds a JSON Schema of project.json. Each record type becomes a definition under $defs, reached
// by $ref, and definitions that refer to themselves are allowed to recurse. `defs_` and `ids_` are
// shared by all the methods and grow as record types are reached from the top-level properties.
// run() is the only entry point and is meant to be called once per writer.
class SchemaWriter {
public:
    Json run() {
        Json root = {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
                     {"title", "BrambleEngine content project (project.json)"},
                     {"type", "object"},
                     {"additionalProperties", false}};
        Json props = Json::object();
        props["format"] = {{"type", "integer"}};
        props["layout"] = {{"enum", {"development", "packed"}}};
        // The second argument lists keys the project accepts beside the record's own fields. The
        // header allows "extra", as the reference's table says.
        props["header"] = recordRef(&records::header, {"extra"});
        props["resolutions"] = listOf(recordRef(&records::resolution));
        props["groups"] = listOf({{"type", "string"}});
        props["images"] =
            listOf(nullable(recordRef(&records::image, {"pictures", "localizedPictures", "aseprite"})));
        props["waves"] = listOf(recordRef(&records::wave, {"data"}));
        props["sounds"] = listOf(nullable(recordRef(&records::sound, {"name"})));
        props["fonts"] =
            listOf(nullable({{"anyOf", Json::array({recordRef(&records::font, {"name"}),
                                                    recordRef(&records::trueTypeFont, {"name"})})}}));
        props["cursors"] = listOf(nullable(recordRef(&records::cursor, {"name"})));
        // Each table in kRawTables becomes a list of nullable entries. Where payloadTableType
        // gives no record type, each entry can only be a {hex, raw} bytes object.
        for (const char* table : kRawTables) {
            const RecordType* type = payloadTableType(table);
            props[table] =
                listOf(nullable(type ? recordRef(type, {"name"}) : Json{{"$ref", "#/$defs/bytes"}}));
        }
        // Object records may take their views from an Aseprite sheet.
        props["objects"] = listOf(nullable(recordRef(&records::object, {"name", "aseprite"})));
        props["inputEvents"] = recordRef(&records::inputEvents);
        props["gameScript"] = recordRef(&records::script);
        props["scripts"] = listOf(recordRef(&records::script, {"name"}));
        props["localization"] = {{"type", "object"}};
        props["localizedImageNames"] = listOf(recordRef(&records::localizedImageName));
        props["achievements"] = {{"type", "object"}};
        props["leaderboards"] = listOf(recordRef(&records::leaderboard));
        props["levels"] = listOf(recordRef(&records::level, {"name", "tiled"}));
        props["guis"] = listOf(recordRef(&records::gui, {"name"}));
        root["properties"] = props;
        // Records never $ref this definition: `object` gives every record its own hex and raw
        // properties. Only the tables with no record type use it.
        defs_["bytes"] = {{"type", "object"},
                          {"properties", {{"hex", {{"type", "string"}}}, {"raw", {{"type", "string"}}}}},
                          {"additionalProperties", false}};
        // Built last, although ActionList fields already point at "#/$defs/action". A $ref is
        // resolved by name, so the definition only has to exist when the schema is used.
        defs_["action"] = actionSchema();
        // Copied into root only after every recordRef and variants call has run, so all
        // definitions they added are included.
        root["$defs"] = defs_;
        return root;
    }

private:
    // Wraps an item schema as a JSON array of such items.
    static Json listOf(Json item) { return {{"type", "array"}, {"items", std::move(item)}}; }
    // Accepts null or the item, as in tables where an index may be empty.
    static Json nullable(Json item) {
        return {{"anyOf", Json::array({Json{{"type", "null"}}, std::move(item)})}};
    }

    // A record as a definition; extra keys the project allows beside its fields.
    Json recordRef(const RecordType* type, std::vector<std::string> extra = {}) {
        // The lookup key is the name plus each extra. A type named "Sound" with {"name"} is keyed
        // "Sound+name". The same type with other extras gets a separate definition, since the set
        // of allowed keys differs.
        std::string id = type->name;
        for (const std::string& e : extra) id += "+" + e;
        auto it = ids_.find({type, id});
        if (it == ids_.end()) {
            std::string unique = id;
            // If that name is already taken by another type's definition, the writer tries "id.2",
            // "id.3" and so on until one is free.
            for (int n = 2; defs_.contains(unique); ++n) unique = id + "." + std::to_string(n);
            ids_[{type, id}] = unique;
            // `ids_` is set before recursing, so a record that contains itself gets a $ref back to
            // this name. The empty placeholder marks the name as taken, so definitions made during
            // the recursion pick other names.
            defs_[unique] = Json::object(); // reserved while recursing
            defs_[unique] = object(type->name, type->fields, extra);
            // `it` was end() before the insert, so it is looked up again to reach the stored name.
            it = ids_.find({type, id});
        }
        return {{"$ref", "#/$defs/" + it->second}};
    }

    // Every record object may also be written as its bytes, so "hex" and "raw" are always allowed.
    // Extras get an empty schema, which accepts any value. Fields are added after the extras, so a
    // field sharing an extra's name replaces it.
    Json object(const std::string& owner, std::span<const Field> fields,
                const std::vector<std::string>& extra) {
        Json props = Json::object();
        for (const std::string& e : extra) props[e] = Json::object();
        props["hex"] = {{"type", "string"}};
        props["raw"] = {{"type", "string"}};
        for (const Field& f : fields) props[f.name] = field(owner, f, fields);
        return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
    }

    // Always allows an integer. Named values add an enum of the names. Otherwise, a field that
    // refers to a table also allows a string, for an entry given by name. Names take precedence,
    // so a named field never also gets a plain string.
    Json integer(const std::string& owner, const Field& f, std::span<const Field> siblings) {
        Json options = Json::array({Json{{"type", "integer"}}});
        if (!f.names.empty()) {
            Json names = Json::array();
            for (const NamedValue& n : f.names) names.push_back(n.name);
            options.push_back({{"enum", names}});
        } else if (referencedTable(owner, f, siblings)) {
            options.push_back({{"type", "string"}});
        }
        // A single option is returned unwrapped, so a plain int field stays {"type": "integer"}
        // rather than a one-member anyOf.
        Json out = options.size() == 1 ? options[0] : Json{{"anyOf", options}};
        if (const char* ref = referencedTable(owner, f, siblings))
            out["description"] = std::string("a ") + ref;
        return out;
    }

    Json field(const std::string& owner, const Field& f, std::span<const Field> siblings) {
        const Json text = {{"type", "string"}};
        switch (f.kind) {
        case K::Text:
        case K::ShortText:
            return text;
        case K::Path:
            return {{"anyOf", Json::array({text, listOf(text)})}};
        case K::TextList:
            return listOf(text);
        case K::FixedTexts:
            // Only maxItems is set, so lists shorter than fixedCount also validate.
            return {{"type", "array"}, {"items", text}, {"maxItems", f.fixedCount}};
        case K::Int:
            return integer(owner, f, siblings);
        case K::Flag:
            // Flags accept true/false or a number, matching the reference's rule that names of
            // values may be given as numbers.
            return {{"anyOf", Json::array({Json{{"type", "boolean"}}, Json{{"type", "integer"}}})}};
        case K::Byte:
            return {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}};
        case K::Float:
            return {{"anyOf", Json::array({Json{{"type", "number"}}, Json{{"type", "object"}}})}};
        case K::IntList:
            return listOf(integer(owner, f, siblings));
        case K::ActionList:
            return listOf({{"$ref", "#/$defs/action"}});
        case K::Records:
            return listOf(recordRef(f.record));
        case K::PerResolution:
            return listOf(recordRef(f.record));
        case K::Optional:
            return nullable(recordRef(f.record));
        case K::Record:
            return recordRef(f.record);
        case K::TileGrid:
        case K::CollisionGrid:
        case K::ParticleCurves:
        case K::RoadNetwork:
            return {{"type", "object"}};
        case K::Layers:
            return listOf({{"type", "object"}, {"required", Json::array({"kind"})}});
        case K::Variants:
            return listOf(variants(f));
        case K::Variant:
            return variants(f);
        }
        // Reached only for a `kind` outside the listed cases. The empty schema accepts anything.
        return Json::object();
    }

    // Each kind is a definition of its own: kinds hold lists of kinds (GUI panels hold panels).
    Json variants(const Field& f) {
        // Each variant is keyed by its record plus "kind <name>", so it is defined apart from any
        // recordRef of the same record. Its definition adds a required "kind" that accepts the
        // variant's name or its number. A clash on "Record.name" appends a number with no dot,
        // e.g. "Panel.panel2".
        Json options = Json::array();
        for (const Variant& v : f.variants) {
            const std::pair<const RecordType*, std::string> key{v.record, std::string("kind ") + v.name};
            if (!ids_.contains(key)) {
                std::string unique = std::string(v.record->name) + "." + v.name;
                for (int n = 2; defs_.contains(unique); ++n)
                    unique = std::string(v.record->name) + "." + v.name + std::to_string(n);
                ids_[key] = unique;
                // The placeholder reserves the name while `object` recurses, so a kind that holds
                // lists of kinds (panels inside panels) refers back to it rather than looping.
                defs_[unique] = Json::object();
                Json schema = object(v.record->name, v.record->fields, {});
                schema["properties"]["kind"] = {{"enum", Json::array({v.name, v.kind})}};
                schema["required"] = Json::array({"kind"});
                defs_[unique] = std::move(schema);
            }
            // The key is in `ids_` here whether it was just added or met before, so operator[]
            // does not insert.
            options.push_back({{"$ref", "#/$defs/" + ids_[key]}});
        }
        return {{"oneOf", options}};
    }

    // One option per action type names it by name or index and allows only its declared fields.
    // The last option lets an undescribed type be given as an integer index with its field bytes
    // as "hex", and both keys are required. The options are combined with oneOf.
    Json actionSchema() {
        Json options = Json::array();
        for (const ActionType& t : actionTypes()) {
            Json props = Json::object();
            props["action"] = {{"enum", Json::array({t.name, t.index})}};
            for (const Field& f : t.fields) props[f.name] = field(t.name, f, t.fields);
            options.push_back({{"type", "object"},
                               {"properties", props},
                               {"required", Json::array({"action"})},
                               {"additionalProperties", false}});
        }
        options.push_back({{"type", "object"},
                           {"properties", {{"action", {{"type", "integer"}}}, {"hex", {{"type", "string"}}}}},
                           {"required", Json::array({"action", "hex"})},
                           {"additionalProperties", false}});
        return {{"oneOf", options}};
    }

    // `defs_` collects every definition made while run() walks the tables. `ids_` maps a (record
    // type, key) pair to its definition name, so repeated uses share one definition.
    Json defs_ = Json::object();
    std::map<std::pair<const RecordType*, std::string>, std::string> ids_;
};

} // namespace

// A fresh writer per call, so definition names and numbering start from empty each time.
Json projectJsonSchema() {
    return SchemaWriter().run();
}

} // namespace bramble::tool
