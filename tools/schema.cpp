/*
 * Describes the byte layout of the content's records and script actions as tables of typed fields,
 * and converts each between bytes and JSON. Every RecordType and ActionType is an ordered list of
 * Field entries; encodeField and decodeField switch on a field's kind, and the compound kinds
 * (record lists, variants, per-resolution lists, layers, grids, road networks, particle curves)
 * call back into encodeRecord, decodeRecord, encodeAction and decodeAction, so one recursive pair
 * walks a whole level or GUI. Named ints become names in JSON and texts pass through contentToUtf8
 * and utf8ToContent. When encoding, actions and layers the tables do not describe can be given as
 * "hex" bytes; when decoding, only layers fall back to them. sampleRecord and sampleAction build
 * JSON that fills every field with values unlike a default.
 */
#include "schema.h"

#include "content/text.h"
#include "view/particle_data.h"

#include <bit>
#include <cmath>

namespace bramble::tool {

namespace {

using K = FieldKind;

// --- Names of int values ---------------------------------------------------------------------

constexpr NamedValue kImageSources[] = {{0, "graphics"}, {1, "localization"}};
// Each NamedValue table pairs a stored int with the name JSON may use for it. intValue turns a
// known name into its int and namedInt turns the int back into the name, so renaming an entry
// makes JSON that still uses the old name fail with "unknown name". Values missing from a table
// are not errors: they are written and read as plain numbers.
constexpr NamedValue kDevices[] = {{0, "keyboard"}, {1, "mouse"}, {2, "joystick"}};
// Handler.merge reads these names; a handler written with "merge": "append" is stored as 2, and a
// decoded 2 comes back as "append", so the JSON keeps its spelling through a round trip.
constexpr NamedValue kMergeModes[] = {{0, "replace"}, {1, "insertBefore"}, {2, "append"}};
constexpr NamedValue kProcessKinds[] = {{0, "level"}, {1, "gui"}};
// The SetProcess action's kind field. sampleField picks the last entry of a named table, so a
// sample SetProcess reads "toFront", which is the value least like the default 0.
constexpr NamedValue kSetProcessKinds[] = {{0, "active"}, {1, "paused"}, {2, "reload"},
                                           {3, "close"},  {4, "load"},   {5, "toFront"}};
constexpr NamedValue kSetTimerKinds[] = {
    {0, "enabled"}, {1, "cancel"},  {2, "intervalMs"}, {3, "intervalSeconds"}, {4, "event"},
    {5, "restart"}, {6, "repeats"}, {7, "addMs"},      {8, "elapsedMs"},       {9, "elapsedSeconds"}};
// SetVar's operation field. For example {"operation": "subtract"} encodes as the int 2; the number
// 2 is accepted too and decodes back as "subtract", so either spelling writes the same bytes.
constexpr NamedValue kAssignOperations[] = {
    {0, "set"},    {1, "add"},     {2, "subtract"},           {3, "append"},       {4, "multiply"},
    {5, "divide"}, {6, "percent"}, {7, "multipleTowardZero"}, {8, "nextMultiple"}, {9, "remainder"},
};
// Shared by IfVar's comparison and IfVars' comparison1 and comparison2, so a change here changes
// the names all three fields accept and write back.
constexpr NamedValue kComparisons[] = {{0, "equal"},   {1, "notEqual"},    {2, "less"},
                                       {3, "greater"}, {4, "lessOrEqual"}, {5, "greaterOrEqual"}};
constexpr NamedValue kCombines[] = {{0, "both"}, {1, "either"}, {2, "elseAlways"}};
// Clear's kind field. Names are matched by exact, case-sensitive string comparison in intValue, so
// "All" is refused where "all" is accepted.
constexpr NamedValue kClearKinds[] = {{0, "all"},         {1, "running"},    {2, "update"},
                                      {3, "controller"},  {4, "inputReset"}, {5, "registers"},
                                      {6, "pickedObject"}};
constexpr NamedValue kSortKeys[] = {{0, "numberValue"}, {1, "numberName"}, {2, "reverse"}};
constexpr NamedValue kSortOrders[] = {{0, "descending"}, {1, "ascending"}};
constexpr NamedValue kRemoveSubVarKinds[] = {{0, "named"},        {1, "at"},    {2, "all"}, {3, "withValue"},
                                             {4, "allWithValue"}, {5, "first"}, {6, "last"}};
constexpr NamedValue kGetSubVarKinds[] = {
    {0, "smallestValue"}, {1, "smallestName"}, {2, "first"}, {3, "last"}};
constexpr NamedValue kVarUnicodeKinds[] = {
    {0, "add"},           {1, "addFromInput"}, {2, "remove"},     {3, "setTextParameter"},
    {4, "setButtonText"}, {5, "compareInput"}, {6, "compareText"}};
// Math's kind field. intValue and namedInt scan a table linearly and return the first match, so a
// duplicated name or value within one table would make the later entry unreachable in that
// direction.
constexpr NamedValue kMathKinds[] = {{0, "percentOf"},
                                     {1, "percentOfUp"},
                                     {2, "increaseByPercent"},
                                     {3, "increaseByPercentUp"},
                                     {4, "asPercentage"},
                                     {5, "decreaseByPercent"},
                                     {6, "negate"}};
constexpr NamedValue kConvertModes[] = {{0, "groupDigits"}};
constexpr NamedValue kLevelInputModes[] = {{0, "down"}, {1, "click"}, {2, "downUp"}, {3, "downWithX"}};
constexpr NamedValue kCameraOperations[] = {
    {0, "target"},     {1, "hardLock"}, {2, "cellBounds"}, {3, "mode"},       {4, "bounds"},
    {5, "edgeMargin"}, {6, "factors"},  {7, "offsets"},    {8, "lookAheadX"}, {9, "offsetY"}};
constexpr NamedValue kPressInputModes[] = {{0, "bind"}, {1, "consume"}};
// GuiSet's kind names, in value order from 0 to 34. A name is only the JSON spelling of its int,
// so adding an entry here needs no change to the encoder or decoder.
constexpr NamedValue kGuiSetKinds[] = {{0, "enabled"},
                                       {1, "visible"},
                                       {2, "active"},
                                       {3, "position"},
                                       {4, "positionOfItem"},
                                       {5, "positionOfObject"},
                                       {6, "scale"},
                                       {7, "rotation"},
                                       {8, "alpha"},
                                       {9, "view"},
                                       {10, "text"},
                                       {11, "buttonViews"},
                                       {12, "buttonState"},
                                       {13, "progress"},
                                       {14, "counter"},
                                       {15, "direction"},
                                       {16, "elements"},
                                       {17, "clearInput"},
                                       {18, "colour"},
                                       {19, "size"},
                                       {20, "mouseMode"},
                                       {21, "buttonView"},
                                       {22, "localizedText"},
                                       {23, "buttonActive"},
                                       {24, "copyText"},
                                       {25, "x"},
                                       {26, "y"},
                                       {27, "highlight"},
                                       {28, "glow"},
                                       {29, "clip"},
                                       {30, "scrollEnabled"},
                                       {31, "scrollTo"},
                                       {32, "flip"},
                                       {33, "fitToWindow"},
                                       {34, "fillWindow"}};
// GuiGet's kind names. A kind number beyond this table still decodes, as its plain number, and
// encodes back from that number.
constexpr NamedValue kGuiGetKinds[] = {{0, "id"},
                                       {1, "x"},
                                       {2, "y"},
                                       {3, "globalX"},
                                       {4, "globalY"},
                                       {5, "counter"},
                                       {6, "inputFilled"},
                                       {7, "inputText"},
                                       {8, "enabled"},
                                       {9, "percent"},
                                       {10, "progressTarget"},
                                       {11, "progressValue"},
                                       {12, "textHeight"},
                                       {13, "textLength"},
                                       {14, "width"},
                                       {15, "height"}};

// Each helper builds a Field in aggregate order: name, kind, named values, record, fixed count,
// variants. Tables below that spell a Field out in braces use the same order, so {"texts",
// K::FixedTexts, {}, nullptr, 4} means four fixed texts.
Field text(const char* name) {
    return {name, K::Text};
}
// A Path is written like a TextList, a count and that many texts, but in JSON a single text may
// stand alone: "x" encodes as a one-item list and a one-item list decodes back to "x".
Field path(const char* name) {
    return {name, K::Path};
}
Field texts(const char* name) {
    return {name, K::TextList};
}
// Without names the field accepts JSON integers, or null read as 0; with names, the strings of the
// table are accepted as well and decoding prefers them.
Field integer(const char* name, NamedValues names = {}) {
    return {name, K::Int, names};
}
// A flag is one byte; JSON true and false map to 1 and 0, and other byte values survive as
// numbers.
Field flag(const char* name) {
    return {name, K::Flag};
}
// Action lists recurse through encodeAction and decodeAction, and each list opened counts one
// level toward the nesting limit.
Field actions(const char* name) {
    return {name, K::ActionList};
}
// The record is held by pointer, so it must outlive the Field; the records passed here are
// namespace-scope constants defined before their use.
Field list(const char* name, const RecordType& record) {
    return {name, K::Records, {}, &record};
}

// Records only other records use.
const RecordType kBinding{"Binding", {integer("device", kDevices), integer("code")}};
// An input event is a name and a count-prefixed list of Binding records, each a device, by name or
// number, and an int code.
const RecordType kInputEvent{"InputEvent", {text("name"), list("bindings", kBinding)}};
// The shared shape of event scripts: objects, placed objects, layers, levels, GUIs and GUI items
// carry count-prefixed lists of these, and the actions field is where action lists nest inside
// records.
const RecordType kHandler{"Handler", {text("event"), integer("merge", kMergeModes), actions("actions")}};
// Five ints in this order with nothing between them; reordering the fields of any record here
// changes the byte layout, not only the JSON key order.
const RecordType kFrame{
    "Frame", {integer("index"), integer("left"), integer("right"), integer("top"), integer("bottom")}};
const RecordType kFontMetrics{"FontMetrics", {integer("spacing"), integer("lineHeight")}};

} // namespace

namespace records {
// The header's three texts go through ByteWriter::shortText and ByteReader::shortText rather than
// text, unlike the Text fields elsewhere in these tables.
const RecordType header{
    "Header", {{"firstFolder", K::ShortText}, {"secondFolder", K::ShortText}, {"saveFile", K::ShortText}}};
// scale is a 32-bit float: JSON numbers are narrowed to float when encoded, and an infinity or NaN
// is written in JSON as {"floatBits": ...} by floatJson.
const RecordType resolution{"Resolution",
                            {text("name"),
                             integer("maxWidth"),
                             integer("maxHeight"),
                             integer("minWidth"),
                             integer("minHeight"),
                             {"scale", K::Float}}};
// source is named through kImageSources, so "localization" encodes as 1.
const RecordType image{"Image", {text("name"), integer("source", kImageSources)}};
const RecordType wave{"Wave", {text("name"), flag("releaseWhenUnused")}};
// A sound is a count-prefixed list of ints; in JSON a plain array of integers, with null read as
// an empty list.
const RecordType sound{"Sound", {{"waves", K::IntList}}};
// metrics holds one FontMetrics per resolution with no count in the bytes, so the JSON array must
// have exactly context.resolutionCount entries or encoding throws.
const RecordType font{"Font", {integer("image"), {"metrics", K::PerResolution, {}, &kFontMetrics}}};
// A font rendered from a TrueType file at pack time (tools/truetype.h); never in packed content.
const RecordType trueTypeFont{"TrueTypeFont",
                              {text("ttf"), integer("size"), integer("spacing"), integer("lineHeight")}};
// The input event table: a count, then each InputEvent with its own bindings.
const RecordType inputEvents{"InputEvents", {list("events", kInputEvent)}};
// A script is only its handlers, a count-prefixed list of Handler records.
const RecordType script{"Script", {list("handlers", kHandler)}};
// frameCount is an int written beside the frames list; the list carries its own count, and the
// code here does not check one against the other.
const RecordType frameTable{"FrameTable", {integer("frameCount"), list("frames", kFrame)}};
const RecordType localizedImageName{"LocalizedImageName", {integer("image"), text("file")}};
// Achievement and leaderboard texts are four texts with no count: fewer in JSON are padded with
// empty texts, more are refused, and decoding returns all four, so ["a"] comes back as ["a", "",
// "", ""].
const RecordType achievement{
    "Achievement", {integer("threshold"), integer("value"), {"texts", K::FixedTexts, {}, nullptr, 4}}};
const RecordType leaderboard{"Leaderboard", {{"texts", K::FixedTexts, {}, nullptr, 4}}};
} // namespace records

// --- Objects and item layers -----------------------------------------------------------------------
namespace {
// Two ints, shared by set points, placed objects, object view shapes and road points.
const RecordType kPoint{"Point", {integer("x"), integer("y")}};
// A set point is one Point per resolution, so its JSON "at" array follows the context's resolution
// count.
const RecordType kSetPoint{"SetPoint", {{"at", K::PerResolution, {}, &kPoint}}};
// Four ints read in left, right, up, down order; placed objects carry one behind a presence byte.
const RecordType kBox{"Box", {integer("left"), integer("right"), integer("up"), integer("down")}};
// --- Views: object view kinds, skeletons, tile view kinds --------------------------------------------
Field real(const char* name) {
    return {name, K::Float};
}
constexpr NamedValue kViewFlips[] = {{0, "none"}, {1, "mirrorX"}, {2, "mirrorY"}, {3, "both"}};
constexpr NamedValue kFrameTimings[] = {{0, "own"}, {1, "realTime"}, {2, "shared"}};
constexpr NamedValue kFillDirections[] = {
    {0, "towardMinusX"}, {1, "towardPlusX"}, {2, "towardMinusY"}, {3, "towardPlusY"}};
constexpr NamedValue kTextHAligns[] = {{0, "left"}, {1, "right"}, {2, "centre"}};
constexpr NamedValue kTextVAligns[] = {{0, "top"}, {1, "bottom"}, {2, "centre"}};

// One of these per resolution in each object view's sizes.
const RecordType kObjectViewSize{
    "ViewSize", {integer("width"), integer("height"), integer("offsetX"), integer("offsetY")}};
// A shape is a count-prefixed list of Points; object views carry it behind a presence byte, so
// null leaves it out.
const RecordType kObjectViewShape{"Shape", {list("points", kPoint)}};
// The fields every object view starts with, then the kind's own.
std::vector<Field> objectView(std::vector<Field> own) {
    std::vector<Field> fields{text("name"),
                              integer("image"),
                              {"sizes", K::PerResolution, {}, &kObjectViewSize},
                              integer("flip", kViewFlips),
                              {"shape", K::Optional, {}, &kObjectViewShape}};
    // The kind's own fields follow the shared five, so every object view kind reads name, image,
    // sizes, flip and the optional shape first.
    fields.insert(fields.end(), own.begin(), own.end());
    return fields;
}
// Frames, duration in milliseconds, loop, random start, timing mode.
std::vector<Field> frameAnimation(std::vector<Field> before = {}) {
    // The animation fields are appended after the given ones: an animated object view has only
    // these after its shared part, while an animated tile puts image before them.
    before.insert(before.end(), {{"frames", K::IntList},
                                 integer("duration"),
                                 flag("loop"),
                                 flag("randomStart"),
                                 integer("timing", kFrameTimings)});
    return before;
}
// reserved is kept as an int so that its bytes round-trip even though nothing in this file gives
// it meaning.
const RecordType kSkeletonAnimation{"Animation",
                                    {text("name"), integer("reserved"), integer("lengthFactorA"),
                                     integer("lengthFactorB"), flag("randomStart"), flag("loop")}};
// Time in milliseconds; rotation in degrees.
const RecordType kSkeletonKey{
    "Key", {integer("time"), real("x"), real("y"), real("rotation"), real("scaleX"), real("scaleY")}};
// A key list is a count-prefixed list of Keys; a skeleton node holds one per animation.
const RecordType kSkeletonKeyList{"KeyList", {list("keys", kSkeletonKey)}};
// One key list per animation, in animation order; children nest.
const RecordType kSkeletonNode{"Node",
                               {integer("id"), text("name"), integer("frame"), flag("visible"),
                                real("pivotX"), real("pivotY"), real("x"), real("y"), real("rotation"),
                                real("scaleX"), real("scaleY"), list("keyLists", kSkeletonKeyList),
                                list("children", kSkeletonNode)}};
// A static object view adds one frame index to the shared fields.
const RecordType kObjectStaticView{"StaticView", objectView({integer("frame")})};
const RecordType kObjectAnimatedView{"AnimatedView", objectView(frameAnimation())};
// root is a single Node record with no count or presence byte before it; deeper nodes come through
// each node's own children list.
const RecordType kObjectSkeletalView{"SkeletalView", objectView({list("animations", kSkeletonAnimation),
                                                                 {"root", K::Record, {}, &kSkeletonNode},
                                                                 {"drawList", K::IntList}})};
// A filler view adds a frame, a direction named by kFillDirections, and three ints of segment and
// fill size.
const RecordType kObjectFillerView{
    "FillerView", objectView({integer("frame"), integer("direction", kFillDirections),
                              integer("segmentWidth"), integer("segmentHeight"), integer("fillLength")})};
// The colour floats come first, then font, alignments, wrap flag and the text as an int.
const RecordType kObjectTextView{
    "TextView", objectView({real("red"), real("green"), real("blue"), real("alpha"), integer("font"),
                            integer("hAlign", kTextHAligns), integer("vAlign", kTextVAligns), flag("wrap"),
                            integer("text")})};
// Object view kinds, by their number in the content.
const std::vector<Variant> kObjectViewKinds = {{0, "static", &kObjectStaticView},
                                               {1, "animated", &kObjectAnimatedView},
                                               {2, "skeletal", &kObjectSkeletalView},
                                               {3, "filler", &kObjectFillerView},
                                               {4, "text", &kObjectTextView}};

// A named image and frame; a layered tile lists these in drawing order.
const RecordType kTileImageLayer{"TileImageLayer", {text("name"), integer("image"), integer("frame")}};
const RecordType kStaticTile{"StaticTile", {integer("image"), integer("frame")}};
// An animated tile's image comes before the frame animation fields, unlike the animated object
// view whose image sits in the shared part.
const RecordType kAnimatedTile{"AnimatedTile", frameAnimation({integer("image")})};
const RecordType kLayeredTile{"LayeredTile", {list("layers", kTileImageLayer)}};
// Tile view kinds by their number in the content; a tile writes one of these numbers, then that
// kind's fields, with no count before it.
const std::vector<Variant> kTileViewKinds = {
    {0, "static", &kStaticTile}, {1, "animated", &kAnimatedTile}, {2, "layers", &kLayeredTile}};
// A placed object refers to an object record by int, carries per-resolution positions, an optional
// box behind a presence byte, and its own handlers.
const RecordType kPlacedObject{"PlacedObject",
                               {integer("record"),
                                integer("levelIndex"),
                                {"position", K::PerResolution, {}, &kPoint},
                                {"box", K::Optional, {}, &kBox},
                                list("handlers", kHandler)}};
} // namespace

namespace records {
// One of the table payloads (see payloadTableType). views is a count, then for each view its kind
// number from kObjectViewKinds and that kind's fields; JSON gives each view as an object with
// "kind" beside those fields.
const RecordType object{"Object",
                        {integer("boxLeft"),
                         integer("boxRight"),
                         integer("boxUp"),
                         integer("boxDown"),
                         integer("zOffset"),
                         text("name"),
                         integer("group"),
                         list("setPoints", kSetPoint),
                         {"collisionGroups", K::IntList},
                         {"views", K::Variants, {}, nullptr, 0, kObjectViewKinds},
                         list("handlers", kHandler)}};
// One kind number and its fields with no count; the JSON object must carry "kind", since variantOf
// throws for a missing kind.
const RecordType tile{"Tile", {{"view", K::Variant, {}, nullptr, 0, kTileViewKinds}}};
namespace {
// Shapes: a full block, or the slope whose surface rises or falls to the right over the cell's
// lower half, its upper half, or the whole cell. Kinds other than these three are solid too.
constexpr NamedValue kCollisionShapes[] = {{0, "block"},     {1, "lowerRise"}, {2, "lowerFall"},
                                           {3, "upperRise"}, {4, "upperFall"}, {5, "rise"},
                                           {6, "fall"}};
// The cell kinds that have names; a stored 1 has none and decodes as the number 1.
constexpr NamedValue kCellKinds[] = {{0, "solid"}, {2, "oneWay"}, {3, "zone"}};
} // namespace
// shape and cellKind accept the names above or numbers; zoneKey is a plain int.
const RecordType collision{"Collision",
                           {integer("image"), integer("frame"), integer("shape", kCollisionShapes),
                            integer("cellKind", kCellKinds), integer("zoneKey")}};
// The item layer record is also layer kind 3 in kLayerKindTypes, so its fields are what a level
// reads after that kind number, starting with the name and handlers every layer shares.
const RecordType itemLayer{"ItemLayer",
                           {text("name"), list("handlers", kHandler), integer("width"), integer("height"),
                            list("objects", kPlacedObject)}};
} // namespace records

// --- Particle effects ----------------------------------------------------------------------------
namespace {
constexpr NamedValue kParticleAreaModes[] = {
    {0, "point"}, {1, "horizontal"}, {2, "vertical"}, {3, "rectangle"}};
constexpr NamedValue kParticleRotationModes[] = {{0, "fixed"}, {1, "random"}};
// The emitter ends with its curves, whose layout encodeParticleCurves and decodeParticleCurves
// handle: key counts, keys, then the curves.
const RecordType kParticleEmitter{"ParticleEmitter",
                                  {integer("image"),
                                   integer("frame"),
                                   integer("areaWidth"),
                                   integer("areaHeight"),
                                   integer("areaMode", kParticleAreaModes),
                                   integer("rotationMode", kParticleRotationModes),
                                   {"rotation", K::Float},
                                   flag("additive"),
                                   flag("uniformSize"),
                                   flag("burst"),
                                   flag("local"),
                                   {"curves", K::ParticleCurves}}};
} // namespace

namespace records {
// A particle effect: flags and float bounds, then a count-prefixed list of emitters.
const RecordType particle{"Particle",
                          {flag("loop"),
                           {"duration", K::Float},
                           flag("alwaysOnScreen"),
                           {"boundsMinX", K::Float},
                           {"boundsMaxX", K::Float},
                           {"boundsMinY", K::Float},
                           {"boundsMaxY", K::Float},
                           list("emitters", kParticleEmitter)}};
} // namespace records

// --- GUI views and cursors -----------------------------------------------------------------------
namespace {
constexpr NamedValue kFlips[] = {{0, "none"}, {1, "mirrorX"}, {2, "mirrorY"}, {3, "both"}};
constexpr NamedValue kHAligns[] = {{0, "left"}, {1, "right"}, {2, "centre"}};
// SetCursor's kind field; the stored ints 0 to 8 take these names.
constexpr NamedValue kCursorKinds[] = {{0, "definition"},   {1, "normalView"}, {2, "enable"},
                                       {3, "centreMouse"},  {4, "confine"},    {5, "readEnabled"},
                                       {6, "readConfined"}, {7, "systemMode"}, {8, "forceSystemCursor"}};

const RecordType kViewGeometry{"ViewGeometry",
                               {integer("width"), integer("height"), integer("offsetX"), integer("offsetY")}};

// The fields every GUI view kind starts with, then the kind's own.
std::vector<Field> guiViewFields(std::initializer_list<Field> own) {
    // Every GUI view reads id, name, per-resolution geometry and flip, then the fields of its
    // kind.
    std::vector<Field> fields{integer("id"),
                              text("name"),
                              {"geometry", K::PerResolution, {}, &kViewGeometry},
                              integer("flip", kFlips)};
    // own is appended after the shared four, in the order given.
    fields.insert(fields.end(), own);
    return fields;
}

// The static view adds an image and a frame index.
const RecordType kStaticView{"StaticView", guiViewFields({integer("image"), integer("frame")})};
// frameDuration in milliseconds; an empty frame list shows frame 0.
const RecordType kAnimatedView{"AnimatedView", guiViewFields({integer("image"),
                                                              {"frames", K::IntList},
                                                              integer("frameDuration"),
                                                              flag("loop"),
                                                              flag("randomStart")})};
// The colour is four floats, then the font, the horizontal alignment by name and the text as an
// int.
const RecordType kTextView{"TextView", guiViewFields({{"red", K::Float},
                                                      {"green", K::Float},
                                                      {"blue", K::Float},
                                                      {"alpha", K::Float},
                                                      integer("font"),
                                                      integer("hAlign", kHAligns),
                                                      integer("text")})};
// GUI view kinds by number; cursors and GUI image items both draw on this table through guiViews.
const std::vector<Variant> kGuiViewKinds = {
    {0, "static", &kStaticView}, {1, "animated", &kAnimatedView}, {2, "text", &kTextView}};

// A count and that many GUI views, each its kind and fields (cursors; GUI items use it too).
Field guiViews(const char* name) {
    // A Variants field over kGuiViewKinds: a count, then each view's kind number and fields.
    return {name, K::Variants, {}, nullptr, 0, kGuiViewKinds};
}
} // namespace

namespace records {
// A cursor is its views, then pressedView, an int after the list.
const RecordType cursor{"Cursor", {guiViews("views"), integer("pressedView")}};
} // namespace records

// --- Levels and layers -------------------------------------------------------------------------

namespace {

// Names for every layer kind number a level may hold; kinds outside 0 to 6 are written and decoded
// as plain numbers.
constexpr NamedValue kLayerKinds[] = {{0, "background"}, {1, "tile"},  {2, "collision"}, {3, "item"},
                                      {4, "road"},       {5, "plain"}, {6, "square"}};
// Reads and names a layer's kind int; decodeLayers and sampleField use namedInt with it so JSON
// shows "tile" rather than 1.
const Field kLayerKindField{"kind", K::Int, kLayerKinds};
// Has no names, so a layer's laterLayers must be an integer or null.
const Field kLaterLayersField{"laterLayers", K::Int};
// What every layer kind reads first.
const Field kLayerShared[] = {text("name"), list("handlers", kHandler)};

// Layer kinds that are described: everything after the kind, the shared part first.
const RecordType kPlainLayer{"PlainLayer", {text("name"), list("handlers", kHandler)}};
// A tile layer adds one tile grid after the shared fields.
const RecordType kTileLayer{"TileLayer", {text("name"), list("handlers", kHandler), {"grid", K::TileGrid}}};
// A collision layer's grid has tagged cells, see kCollisionGridNames.
const RecordType kCollisionLayer{"CollisionLayer",
                                 {text("name"), list("handlers", kHandler), {"grid", K::CollisionGrid}}};
constexpr NamedValue kScrollRules[] = {{0, "proportional"}, {1, "relative"}, {2, "fixed"}, {3, "drifting"}};
// Each axis has a scroll rule by name, parallax and speed floats, an int offset and a centring
// flag, read in the order X then Y for each pair.
const RecordType kBackgroundLayer{"BackgroundLayer",
                                  {text("name"),
                                   list("handlers", kHandler),
                                   {"grid", K::TileGrid},
                                   integer("modeX", kScrollRules),
                                   integer("modeY", kScrollRules),
                                   {"parallaxX", K::Float},
                                   {"parallaxY", K::Float},
                                   {"speedX", K::Float},
                                   {"speedY", K::Float},
                                   integer("offsetX"),
                                   integer("offsetY"),
                                   flag("centreX"),
                                   flag("centreY")}};
// Road network: points (each position per resolution), routing targets, next hops, connections
// (a curve's control points are offsets from its two ends).
const RecordType kRoadPoint{"RoadPoint",
                            {{"position", K::PerResolution, {}, &kPoint},
                             text("name"),
                             integer("extentUp"),
                             integer("extentDown"),
                             integer("extentLeft"),
                             integer("extentRight"),
                             flag("blocked"),
                             {"links", K::IntList}}};
// Shared with encodeRoadNetwork and decodeRoadNetwork, which read points and targets through the
// ordinary field codec before the next-hop table.
const Field kRoadPointsField = list("points", kRoadPoint);
// Targets are point indices as a plain count-prefixed int list; their count sets the width of each
// next-hop row.
const Field kRoadTargetsField{"targets", K::IntList};
// Four floats, control-point offsets of a curved connection.
const RecordType kRoadCurve{"RoadCurve", {real("c1x"), real("c1y"), real("c2x"), real("c2y")}};
// A connection is two ints and a curve behind a presence byte, so null makes it straight in JSON
// and one zero byte in the content.
const RecordType kRoadConnection{"RoadConnection",
                                 {integer("from"), integer("to"), {"curve", K::Optional, {}, &kRoadCurve}}};
// network sits between height and connections; its bytes are points, targets and the next-hop
// table in that order.
const RecordType kRoadLayer{"RoadLayer",
                            {text("name"),
                             list("handlers", kHandler),
                             integer("width"),
                             integer("height"),
                             {"network", K::RoadNetwork},
                             list("connections", kRoadConnection)}};
// Grid-match layer: cell size and grid size; the cells start empty.
const RecordType kSquareLayer{
    "SquareLayer",
    {text("name"), list("handlers", kHandler), integer("cellSize"), integer("cols"), integer("rows")}};
// Pairs a layer kind number with the record read after that number.
struct LayerKindType {
    std::int32_t kind;
    const RecordType* record;
};
// Lookups scan this table, so its order matters only to sampleField, whose sample levels list
// layers in this order, kind 5 before kind 4. Each of the seven kinds named in kLayerKinds has an
// entry here.
const LayerKindType kLayerKindTypes[] = {
    {0, &kBackgroundLayer}, {1, &kTileLayer}, {2, &kCollisionLayer}, {3, &records::itemLayer},
    {5, &kPlainLayer},      {4, &kRoadLayer}, {6, &kSquareLayer},
};

// Null for a kind this table does not describe; encodeLayers and decodeLayers then fall back to
// bytes.
const LayerKindType* findLayerKind(std::int32_t kind) {
    for (const LayerKindType& type : kLayerKindTypes)
        if (type.kind == kind) return &type;
    return nullptr;
}

// True for a kind kLayerKinds names; such a layer given as bytes still has the shared name and
// handlers written before them.
bool inLayerTable(std::int32_t kind) {
    for (const NamedValue& named : kLayerKinds)
        if (named.value == kind) return true;
    return false;
}

} // namespace

namespace records {
// layers is the last field of a level, which lets decodeLayers keep every remaining byte as "hex"
// when it meets an undescribed layer kind without cutting into another field.
const RecordType level{"Level",
                       {integer("width"),
                        integer("height"),
                        {"script", K::ShortText},
                        list("handlers", kHandler),
                        integer("objectCount"),
                        {"layers", K::Layers}}};
} // namespace records

// --- GUI files -----------------------------------------------------------------------------------
namespace {
// GUI item mouse modes; kGuiItemFields gives every item one.
constexpr NamedValue kGuiMouseModes[] = {{0, "ignore"}, {1, "check"}, {2, "full"}};
constexpr NamedValue kGuiAnchors[] = {{0, "none"},       {1, "left"},     {2, "right"},
                                      {3, "top"},        {4, "bottom"},   {5, "leftTop"},
                                      {6, "leftBottom"}, {7, "rightTop"}, {8, "rightBottom"}};
constexpr NamedValue kGuiVAlignments[] = {{0, "top"}, {1, "bottom"}, {2, "centre"}};
constexpr NamedValue kGuiMoveModes[] = {{0, "absolute"}, {1, "relative"}};
constexpr NamedValue kParticlePlacements[] = {{0, "beforeObject"}, {1, "afterObject"}};
constexpr NamedValue kFireAims[] = {{0, "atTarget"}, {1, "shooterDirections"}};
// RemoveUpdate's behaviour field takes these names.
constexpr NamedValue kBehaviours[] = {{0, "ai"},
                                      {1, "behaviour"},
                                      {2, "boring"},
                                      {3, "character"},
                                      {4, "characterOrtho"},
                                      {5, "collideObject"},
                                      {6, "collideWorld"},
                                      {7, "fly"},
                                      {8, "follow"},
                                      {9, "move"},
                                      {10, "moving"},
                                      {11, "lookAround"},
                                      {12, "jump"},
                                      {13, "scaling"}};
// UpdateCollideWorld's eventMode field.
constexpr NamedValue kWorldEventModes[] = {{0, "none"}, {1, "any"}, {2, "axis"}, {3, "side"}, {4, "ground"}};
constexpr NamedValue kVisibilityModes[] = {{0, "onScreen"}, {1, "inCameraRect"}};
constexpr NamedValue kAnchorsX[] = {{0, "left"}, {1, "centre"}, {2, "right"}, {3, "position"}};
constexpr NamedValue kAnchorsY[] = {{0, "top"}, {1, "centre"}, {2, "bottom"}, {3, "position"}};
constexpr NamedValue kTurnModes[] = {{0, "left"}, {1, "right"}, {2, "about"}};
constexpr NamedValue kFlyTargets[] = {{0, "object"}, {1, "objectNow"}, {2, "point"}};
constexpr NamedValue kAreaAxes[] = {{0, "both"}, {1, "vertical"}, {2, "horizontal"}};
constexpr NamedValue kJumpModes[] = {{0, "single"}, {1, "holdHigher"}, {2, "double"}};
constexpr NamedValue kFlyControlModes[] = {{0, "free"}, {1, "hover"}};
constexpr NamedValue kDoModes[] = {
    {0, "walkTo"}, {1, "climbTo"}, {2, "use"}, {3, "walkBeside"}, {4, "pushTo"}};
constexpr NamedValue kClearObjectKinds[] = {{0, "all"}, {1, "running"}, {2, "updates"}, {3, "controller"}};
constexpr NamedValue kGroupOperations[] = {{0, "add"}, {1, "remove"}};
// Get's property field: the stored ints 0 to 10 take these names.
constexpr NamedValue kObjectProperties[] = {
    {0, "index"},    {1, "x"},      {2, "y"},       {3, "dirX"},        {4, "dirY"},    {5, "floorBelow"},
    {6, "onGround"}, {7, "facing"}, {8, "enabled"}, {9, "orthoFacing"}, {10, "zOffset"}};
constexpr NamedValue kSetPointModes[] = {{0, "relative"}, {1, "world"}};
constexpr NamedValue kMoveRoadOperations[] = {
    {0, "place"}, {1, "goTo"}, {2, "goToPointAt"}, {3, "arrivalEvent"}, {4, "walkTo"}};
constexpr NamedValue kGetRoadOperations[] = {{0, "distance"}};
constexpr NamedValue kSetRoadOperations[] = {{0, "blocked"}, {1, "reachable"}, {2, "reachableFromBlocked"}};
// Square's operation field; the arguments that follow are a text list whatever the operation.
constexpr NamedValue kSquareOperations[] = {
    {0, "fill"},        {1, "setKey"},          {2, "moveCell"},           {3, "setKind"},
    {4, "clear"},       {5, "fireConsolidate"}, {6, "consolidateColumns"}, {7, "cellPosition"},
    {8, "cellOfKey"},   {9, "cellOfIndex"},     {10, "isEmpty"},           {11, "sameGroup"},
    {12, "fallTarget"}, {13, "findMatches"},    {14, "areAdjacent"},       {15, "swapKeys"},
    {16, "fireEmpty"},  {17, "keyAt"}};
// SetLayer's operation field.
constexpr NamedValue kSetLayerOperations[] = {
    {0, "enabled"}, {1, "pickable"}, {2, "sortMode"}, {3, "drawReversed"}, {4, "tileImageLayer"}};
constexpr NamedValue kGuiSetParticleKinds[] = {{0, "loop"}, {1, "emitting"}, {2, "remove"}};
constexpr NamedValue kSetParticleKinds[] = {{0, "detach"}, {1, "loop"}, {2, "emitting"}, {3, "remove"}};
// The mode of a GuiProgress item.
constexpr NamedValue kGuiProgressModes[] = {
    {0, "segments"}, {1, "bar"},      {2, "barFromRight"},      {3, "barUp"},
    {4, "barDown"},  {5, "repeated"}, {6, "repeatedFromRight"}, {7, "radial"}};

// Builds a float field, the same as real above.
Field number(const char* name) {
    return {name, K::Float};
}

// Fields of a kind: the shared ones, then its own.
std::vector<Field> joined(std::vector<Field> shared, std::initializer_list<Field> own) {
    // shared is taken by value, so the lists built from kGuiItemFields and kGuiImageFields are
    // copies and adding to one does not change another.
    shared.insert(shared.end(), own);
    return shared;
}

// Eight values per resolution, the last two floats.
const RecordType kGuiItemGeometry{"GuiItemGeometry",
                                  {integer("x"), integer("y"), integer("pivotX"), integer("pivotY"),
                                   integer("width"), integer("height"), number("scaleX"), number("scaleY")}};
// The fields every GUI item kind starts with, in this order.
const std::vector<Field> kGuiItemFields{integer("id"),
                                        flag("enabled"),
                                        integer("mouseMode", kGuiMouseModes),
                                        {"geometry", K::PerResolution, {}, &kGuiItemGeometry},
                                        number("red"),
                                        number("green"),
                                        number("blue"),
                                        number("alpha"),
                                        list("handlers", kHandler)};
// Image items add a GUI view list and the current view's index to the shared fields; buttons,
// progress bars, directions, elements, touch areas and touch pads build on this list in turn.
const std::vector<Field> kGuiImageFields = joined(kGuiItemFields, {guiViews("views"), integer("current")});
// Text items add font, alignments, wrap flag and text; counters build on this list.
const std::vector<Field> kGuiTextFields =
    joined(kGuiItemFields, {integer("font"), integer("hAlign", kHAligns), integer("vAlign", kGuiVAlignments),
                            flag("wrap"), integer("text")});

// Panels hold items of every kind, panels among them.
extern const Variant kGuiItemKinds[16];
// children refers to kGuiItemKinds, which is declared above and defined below, so panels can hold
// any item kind, panels included.
const RecordType kGuiPanel{
    "GuiPanel", joined(kGuiItemFields, {flag("clip"),
                                        integer("anchor", kGuiAnchors),
                                        {"children", K::Variants, {}, nullptr, 0, kGuiItemKinds}})};
const RecordType kGuiImage{"GuiImage", kGuiImageFields};
// A button reads the image item's fields, then five view ints, five extra lists and two flags.
const RecordType kGuiButton{"GuiButton", joined(kGuiImageFields, {integer("normalView"),
                                                                  integer("glowView"),
                                                                  integer("downView"),
                                                                  integer("lockedView"),
                                                                  integer("disabledView"),
                                                                  {"normalExtras", K::IntList},
                                                                  {"overExtras", K::IntList},
                                                                  {"downExtras", K::IntList},
                                                                  {"lockedExtras", K::IntList},
                                                                  {"disabledExtras", K::IntList},
                                                                  flag("overUsesNormalExtras"),
                                                                  flag("stayDown")})};
const RecordType kGuiText{"GuiText", kGuiTextFields};
// A counter is a text item with an interval in milliseconds and a flag.
const RecordType kGuiCounter{"GuiCounter", joined(kGuiTextFields, {integer("intervalMs"), flag("fast")})};
const RecordType kGuiProgress{
    "GuiProgress",
    joined(kGuiImageFields, {integer("mode", kGuiProgressModes), integer("reverse"), integer("segments"),
                             integer("max"), number("fullAlpha"), number("emptyAlpha"), flag("invert"),
                             number("speedUp"), number("speedDown")})};
// A plain item has only the shared fields; its JSON name is "GuiItem".
const RecordType kGuiPlain{"GuiItem", kGuiItemFields};
// Framed, scrolling and special items, and the film item.
constexpr NamedValue kTextInputAlignments[] = {{0, "left"}, {1, "right"}, {2, "centred"}};
constexpr NamedValue kDirectionModes[] = {{0, "turning"}, {1, "edge"}};
const RecordType kGuiTextInput{
    "GuiTextInput", joined(kGuiItemFields, {integer("font"), integer("alignment", kTextInputAlignments),
                                            integer("maxWidth")})};
const RecordType kGuiDirection{
    "GuiDirection",
    joined(kGuiImageFields, {integer("mode", kDirectionModes), integer("reserved"), integer("turnSpeed"),
                             integer("distance"), integer("closeDistance")})};
const RecordType kGuiElements{"GuiElements", joined(kGuiImageFields, {integer("spacing")})};
// kGuiPanel is defined earlier in this file, so its fields are built by the time this copy is
// made; a window reads all panel fields, children included, before its frame pieces.
const RecordType kGuiWindow{
    "GuiWindow",
    joined(kGuiPanel.fields,
           {integer("image"), integer("topLeft"), integer("top"), integer("topRight"), integer("left"),
            integer("centre"), integer("right"), integer("bottomLeft"), integer("bottom"),
            integer("bottomRight"), integer("leftWidth"), integer("rightWidth"), integer("topHeight"),
            integer("bottomHeight"), integer("sizeX"), integer("sizeY")})};
const RecordType kGuiTouch{"GuiTouch", joined(kGuiImageFields, {integer("key")})};
const RecordType kGuiTouchPad{
    "GuiTouchPad",
    joined(kGuiImageFields, {integer("mode"), integer("radius"), integer("threshold"), integer("knobView")})};
const RecordType kGuiLevel{"GuiLevel", joined(kGuiItemFields, {text("level")})};
// A scroll panel also reads the panel's fields, children included, before its own two ints.
const RecordType kGuiPanelScroll{"GuiPanelScroll",
                                 joined(kGuiPanel.fields, {integer("dragFactor"), integer("deceleration")})};
// A video item has only the shared item fields.
const RecordType kGuiVideo{"GuiVideo", kGuiItemFields};
// The 16 kinds cover the numbers 0 to 15 once each, in no particular order. Lookups scan the whole
// table; sampleField uses its first entry, the panel, for a single Variant and all entries in this
// order for a list.
constexpr Variant kGuiItemKinds[16] = {
    {0, "panel", &kGuiPanel},        {1, "image", &kGuiImage},         {2, "button", &kGuiButton},
    {3, "text", &kGuiText},          {5, "counter", &kGuiCounter},     {6, "progress", &kGuiProgress},
    {15, "item", &kGuiPlain},        {4, "textInput", &kGuiTextInput}, {7, "direction", &kGuiDirection},
    {8, "elements", &kGuiElements},  {9, "window", &kGuiWindow},       {10, "touch", &kGuiTouch},
    {11, "touchPad", &kGuiTouchPad}, {12, "level", &kGuiLevel},        {13, "scrollPanel", &kGuiPanelScroll},
    {14, "video", &kGuiVideo}};
} // namespace

namespace records {
// The GUI's root is a single item variant, so its JSON object needs "kind"; itemCount is an int
// beside it.
const RecordType gui{
    "Gui",
    {list("handlers", kHandler), integer("itemCount"), {"root", K::Variant, {}, nullptr, 0, kGuiItemKinds}}};
} // namespace records

namespace {

// Action types by family, as their definitions read them after the type index.
const ActionType kActionTypes[] = {
    // Flow control.
    {6, "Execute", {text("target"), text("source"), texts("call")}},
    {116, "ExecuteSwitch", {text("target"), text("source"), texts("call"), text("selector")}},
    {125, "ExecuteWait", {text("target"), text("source"), text("delay"), flag("blocking"), texts("call")}},
    {144, "ExecuteList", {texts("objects"), texts("call")}},
    {124, "For", {path("count"), actions("body")}},
    {33,
     "IfVar",
     {path("left"), integer("comparison", kComparisons), text("right"), actions("then"), actions("else")}},
    {126,
     "IfVars",
     {path("left1"), integer("comparison1", kComparisons), text("right1"), integer("combine", kCombines),
      path("left2"), integer("comparison2", kComparisons), text("right2"), actions("then"), actions("else")}},
    {5, "Wait", {path("duration")}},
    {96, "WaitFrame", {}},
    {61, "WaitVar", {text("variable"), text("expected")}},
    {42, "Return", {}},
    {48, "Clear", {integer("kind", kClearKinds)}},
    // Variables.
    {32, "SetVar", {path("target"), integer("operation", kAssignOperations), path("source")}},
    {31, "AddVar", {text("name"), text("value")}},
    {84, "RemoveVar", {text("name")}},
    {101, "CopyVar", {text("destination"), path("source")}},
    {102, "SortVar", {text("variable"), integer("key", kSortKeys), integer("order", kSortOrders)}},
    {73, "AddSubVar", {path("parent"), texts("pairs")}},
    {120, "AddSubVarBuffer", {integer("reference"), path("parent"), text("name"), text("value")}},
    {16, "RemoveSubVar", {path("parent"), integer("kind", kRemoveSubVarKinds), text("text")}},
    {3, "GetVar", {integer("reference"), path("variable")}},
    {123, "GetVarName", {path("target"), path("variable")}},
    {122, "GetVarObject", {integer("reference"), path("object"), text("variable")}},
    {65, "GetSubVar", {integer("reference"), integer("kind", kGetSubVarKinds), path("parent")}},
    {70, "GetSubVarAt", {integer("reference"), path("parent"), path("position")}},
    {66, "GetSubVarCount", {integer("register"), path("parent")}},
    {129, "ExistSubVar", {integer("register"), path("parent"), text("name")}},
    {8, "ForeachSubVar", {integer("reference"), path("parent"), actions("body")}},
    {119, "RandomSubVar", {integer("reference"), path("parent"), text("exclude"), integer("compareValues")}},
    {138, "VarUnicode", {integer("kind", kVarUnicodeKinds), texts("texts")}},
    {121, "Math", {text("target"), integer("kind", kMathKinds), texts("operands")}},
    {135, "Convert", {text("target"), integer("mode", kConvertModes), path("source")}},
    {109, "Random", {path("target"), path("minimum"), path("maximum")}},
    {118, "RandomEnum", {text("target"), texts("options"), flag("different")}},
    {58, "GenUnique", {text("target")}},
    // Game and level control, saved data, achievements and loading.
    {103, "SetGame", {integer("kind"), texts("arguments")}},
    {156, "GetGame", {integer("kind"), texts("operand"), text("target")}},
    {131, "SetLevel", {integer("kind"), texts("arguments")}},
    {14, "SaveData", {integer("kind"), texts("arguments")}},
    {43, "LoadData", {integer("kind"), texts("arguments")}},
    {141, "SetAchievement", {integer("index"), texts("operand"), text("event")}},
    {98,
     "SetAchievements",
     {integer("index1"), integer("index2"), integer("index3"), texts("operand"), text("event1"),
      text("event2"), text("event3")}},
    {105, "GetLoadingData", {text("target")}},
    {93, "LoadingData", {text("itemEvent"), text("doneEvent")}},
    // Processes and timers.
    {47, "Process", {integer("kind", kProcessKinds), text("resource"), text("name")}},
    {161, "ProcessExecute", {text("name"), texts("call")}},
    {27, "SetProcess", {text("name"), integer("kind", kSetProcessKinds), text("value")}},
    {37, "Timer", {integer("identifier"), flag("enabled"), text("interval"), text("event")}},
    {64, "SetTimer", {integer("identifier"), integer("kind", kSetTimerKinds), text("value")}},
    // Logging and the console's watch lines.
    {78, "SetLog", {integer("kind"), texts("arguments")}},
    {30, "Log", {integer("kind"), integer("x"), integer("y")}},
    {36, "LogObject", {text("object"), integer("x"), integer("y")}},
    {95, "LogVar", {text("variable"), flag("children"), integer("x"), integer("y"), text("format")}},
    {10, "LogInfo", {text("first"), text("second")}},
    {56, "LogGlobal", {text("first"), text("second")}},
    // Window, input and audio.
    {76, "SetWindow", {integer("kind"), texts("arguments")}},
    {137, "CheckWindowSize", {integer("register"), text("width"), text("height")}},
    {91, "Input", {text("input"), text("event")}},
    {72, "AnyKeyDown", {text("event")}},
    {40, "MouseMoveArea", {}},
    {51, "PlaySound", {integer("sound"), flag("looping"), text("idVariable")}},
    {62, "PlaySoundObject", {text("object"), integer("sound"), flag("looping"), text("idVariable")}},
    {75, "SetAudio", {integer("kind"), texts("arguments")}},
    {87, "SetSoundObject", {text("soundId"), integer("kind")}},
    {88, "PlayMusic", {texts("tracks")}},
    {136, "SetSound", {text("soundId"), integer("kind")}},
    // Cursor.
    {57, "SetCursor", {integer("kind", kCursorKinds), texts("arguments")}},
    // GUI animation.
    {85,
     "GuiMove",
     {text("item"), flag("wait"), integer("durationMs"), integer("mode", kGuiMoveModes), text("x"), text("y"),
      text("endEvent")}},
    {133,
     "GuiFly",
     {text("item"), flag("wait"), integer("durationMs"), text("x"), text("y"), number("bendA"),
      number("bendB"), number("spreadX"), number("spreadY"), text("endEvent")}},
    {99, "GuiFade", {text("item"), flag("wait"), integer("durationMs"), number("alpha"), text("endEvent")}},
    {34,
     "GuiScale",
     {text("item"), flag("wait"), integer("durationMs"), number("scaleX"), number("scaleY"),
      text("endEvent")}},
    {35,
     "GuiRotate",
     {text("item"), flag("wait"), text("durationMs"), text("angle"), integer("easing"), text("endEvent")}},
    {155,
     "GuiMoveArea",
     {text("item"), integer("viewWidth"), integer("viewHeight"), integer("speed"), integer("unused"),
      text("commandVariable"), text("itemVariable")}},
    {100,
     "GuiFlicker",
     {text("item"), integer("durationMs"), integer("periodMs"), number("alphaA"), number("alphaB")}},
    {63,
     "GuiLogos",
     {integer("fadeMs"), integer("showMs"), text("folder"), text("baseName"), flag("reverse"),
      text("endEvent")}},
    // Visual effects on objects.
    {15,
     "Rotate",
     {text("object"), flag("wait"), text("durationMs"), text("angle"), integer("easing"), text("endEvent")}},
    {140,
     "Scale",
     {text("object"), flag("wait"), text("durationMs"), text("scaleX"), text("scaleY"), integer("easing"),
      text("endEvent")}},
    {147,
     "Scaling",
     {text("object"), flag("wait"), number("durationMs"), number("periodMs"), number("scaleXA"),
      number("scaleYA"), number("scaleXB"), number("scaleYB"), text("unused")}},
    {25,
     "Flicker",
     {text("object"), flag("wait"), integer("durationMs"), integer("periodMs"), number("alphaA"),
      number("alphaB"), text("view")}},
    {26,
     "Fade",
     {text("object"), flag("wait"), integer("durationMs"), number("startAlpha"), number("targetAlpha")}},
    {23,
     "ShowParticle",
     {text("object"), integer("particle"), integer("mode", kParticlePlacements), text("x"), text("y"),
      flag("attach"), text("idVariable")}},
    {49,
     "ShowParticleLayer",
     {text("object"), integer("particle"), text("layer"), integer("x"), integer("y"), text("idVariable")}},
    {94, "SetParticle", {text("effect"), integer("kind", kSetParticleKinds), texts("arguments")}},
    {52, "SetAnim", {text("object"), integer("state")}},
    {44, "SetAnimName", {text("object"), integer("state"), text("name")}},
    {146, "SetViewAnimation", {text("object"), integer("mode"), texts("arguments")}},
    {39, "SetViewFiller", {text("object"), flag("wait"), integer("msPer100"), text("length")}},
    // Object lifecycle.
    {97,
     "Create",
     {text("reference"), text("object"), text("layer"), text("x"), text("y"), flag("reload"),
      text("result")}},
    {107,
     "Fire",
     {text("shooter"), text("target"), integer("object"), integer("insert", kParticlePlacements),
      integer("offsetX"), integer("offsetY"), integer("aim", kFireAims)}},
    {12, "Remove", {text("object")}},
    {17, "RemoveUpdate", {text("object"), integer("behaviour", kBehaviours)}},
    {67, "ClearObject", {text("object"), integer("what", kClearObjectKinds)}},
    {162, "ExistObject", {text("index"), text("output")}},
    {68, "WaitEndAnim", {text("object")}},
    {113, "Attach", {text("parent"), text("child"), integer("offsetX"), integer("offsetY")}},
    {114, "Dettach", {text("parent"), text("child")}},
    {59, "Group", {text("object"), integer("operation", kGroupOperations), integer("group")}},
    {152, "ExecuteVisible", {integer("group"), text("event")}},
    {153,
     "ExecuteArea",
     {integer("group"), text("left"), text("right"), text("up"), text("down"), text("event")}},
    // World collision and update behaviours.
    {1, "UpdateCollideWorld", {text("object"), integer("eventMode", kWorldEventModes)}},
    {55,
     "CollideInPlace",
     {text("object"), integer("dirX"), integer("distanceX"), integer("dirY"), integer("distanceY"),
      text("output")}},
    {132, "Collide", {text("a"), text("b"), integer("register")}},
    {0, "UpdateMove", {text("object")}},
    {142, "UpdateRun", {text("object")}},
    {13, "UpdateFly", {text("object")}},
    {9, "UpdateBehaviour", {text("object")}},
    {106, "UpdateMoving", {text("object")}},
    {154, "UpdateVisibility", {text("object"), integer("mode", kVisibilityModes)}},
    {74, "UpdateBoring", {text("object"), integer("delayMs")}},
    {151, "UpdateDistance", {text("object"), text("variable"), number("factor"), integer("intervalMs")}},
    {69,
     "UpdateFollow",
     {text("object"), text("target"), integer("radius"), integer("intervalMs"), integer("step")}},
    {53,
     "UpdateAI",
     {text("object"), integer("group"), text("stateVariable"), integer("hearDelayMs"), integer("seeDelayMs"),
      integer("lostDelayMs")}},
    {150, "UpdateCollideAction", {text("object"), integer("zoneKey"), text("event")}},
    {2, "UpdateCharacter", {text("object")}},
    {128, "UpdateCharacterOrtho", {text("object"), integer("baseAngle"), integer("tolerance")}},
    {4, "UpdateCollideObject", {text("object")}},
    // Movement.
    {50,
     "Move",
     {text("object"), flag("wait"), text("durationMs"), integer("dirX"), integer("distanceX"),
      integer("dirY"), integer("distanceY"), text("endEvent")}},
    {20,
     "MoveTo",
     {text("object"), text("target"), integer("anchorX", kAnchorsX), integer("anchorY", kAnchorsY),
      integer("offsetX"), integer("offsetY")}},
    {149, "MoveInvisibly", {text("object"), text("from"), text("to")}},
    {54, "Turn", {text("object"), integer("mode", kTurnModes)}},
    {19, "Jump", {text("object"), text("speed")}},
    {46, "MultiplyMove", {text("object"), number("factorX"), number("factorY")}},
    {139,
     "Follow",
     {text("object"), text("target"), flag("followX"), flag("followY"), integer("offsetX"),
      integer("offsetY"), integer("factor")}},
    {41, "Fly", {text("object"), text("endEvent")}},
    {22,
     "FlyTo",
     {text("object"), integer("target", kFlyTargets), texts("arguments"), flag("turn"), text("endEvent")}},
    {159,
     "FlyToPoint",
     {text("object"), integer("durationMs"), text("x"), text("y"), number("bend1"), number("bend2"),
      number("spanX"), number("spanY"), text("endEvent")}},
    {38,
     "FlyInArea",
     {text("object"), text("area"), integer("axes", kAreaAxes), flag("bounce"), flag("turnAtEdges")}},
    {21,
     "Patrol",
     {text("object"), text("stateVariable"), text("edgeEvent"), flag("turnAtGap"),
      flag("turnAtUntaggedGround"), flag("turnAtObjectEdge")}},
    // Character control.
    {80, "ControlMove", {text("object"), text("left"), text("right")}},
    {79, "ControlJump", {text("object"), text("jump"), integer("mode", kJumpModes), number("factor")}},
    {81,
     "ControlLadder",
     {text("object"), integer("ladderGroup"), integer("topMargin"), integer("jumpOffSpeed"),
      integer("entryDrop"), text("up"), text("down"), text("exitLeft"), text("exitRight")}},
    {82,
     "ControlCreeper",
     {text("object"), integer("creeperGroup"), integer("hangOffset"), text("left"), text("right"),
      text("release")}},
    {83,
     "ControlPush",
     {text("object"), integer("pushGroup"), integer("chainGroup"), integer("blockGroup"),
      number("speedFactor"), text("grab"), text("left"), text("right")}},
    {89, "ControlUseObject", {text("object"), integer("group"), text("use"), text("event")}},
    {90,
     "ControlUseItem",
     {text("object"), integer("pickupGroup"), integer("targetGroup"), text("inventoryVariable"),
      text("matchVariable"), text("use")}},
    {111,
     "ControlLookAround",
     {text("object"), text("switchVariable"), integer("distance"), text("hold"), text("left"), text("right"),
      text("up"), text("down")}},
    {77, "ControlInput", {text("object"), text("input"), text("event")}},
    {157,
     "ControlFly",
     {text("object"), integer("mode", kFlyControlModes), number("riseLimit"), number("sinkLimit"),
      number("acceleration"), text("up"), text("second"), texts("arguments")}},
    {108, "Do", {text("object"), integer("mode", kDoModes), texts("arguments")}},
    // Object and layer properties.
    {115, "Set", {text("object"), integer("operation"), texts("arguments")}},
    {104, "Get", {text("object"), integer("property", kObjectProperties), text("output")}},
    {60, "GetDistance", {text("a"), text("b"), text("output")}},
    {130,
     "GetSetPoint",
     {text("object"), text("point"), integer("mode", kSetPointModes), text("xOutput"), text("yOutput")}},
    {18, "SetAction", {text("object"), integer("value")}},
    {7, "SetCollision", {text("object"), integer("value")}},
    {134, "SetLayer", {text("layer"), integer("operation", kSetLayerOperations), texts("arguments")}},
    // Road network and grid-match layer.
    {110, "MoveRoad", {text("object"), integer("offsetX"), integer("offsetY"), text("arrivalEvent")}},
    {112, "SetMoveRoad", {text("object"), integer("operation", kMoveRoadOperations), texts("arguments")}},
    {145, "GetRoad", {integer("operation", kGetRoadOperations), texts("arguments"), text("result")}},
    {143, "SetRoad", {integer("operation", kSetRoadOperations), texts("arguments")}},
    {148, "Square", {integer("operation", kSquareOperations), texts("arguments")}},
    // Level and camera.
    {92, "LevelInput", {text("binding"), integer("mode", kLevelInputModes)}},
    {11, "SetCamera", {integer("operation", kCameraOperations), texts("arguments")}},
    // GUI pointer and control.
    {127, "GuiPressInput", {integer("mode", kPressInputModes), text("input")}},
    {86, "GuiExecute", {text("target"), texts("call")}},
    {117, "GuiExecuteSwitch", {text("target"), texts("call"), text("selector")}},
    {45, "GuiSet", {text("item"), integer("kind", kGuiSetKinds), texts("arguments")}},
    {28, "GuiGet", {text("item"), integer("kind", kGuiGetKinds), text("target")}},
    {29, "GuiMouseDown", {text("input"), text("event")}},
    {24, "GuiShowParticle", {text("panel"), integer("particle"), text("x"), text("y"), text("idVariable")}},
    {71, "GuiSetParticle", {text("id"), integer("kind", kGuiSetParticleKinds), texts("arguments")}},
    {160, "GuiVideo", {text("video"), text("endEvent")}},
};

// Action lists nest; content that nests deeper than this is damaged (the engine refuses it too).
constexpr int kMaxNesting = 64;
// thread_local, so encoding or decoding on different threads keeps separate depths.
thread_local int nesting = 0;

// Counts one level of action list or variant for as long as it lives; encodeField and decodeField
// open one per action list, decodeVariant one per variant entry.
struct Nested {
    Nested() {
        if (++nesting > kMaxNesting) {
            // Reset to 0 before throwing: this object's destructor does not run, and the enclosing
            // ones skip decrementing below 0, so the counter is 0 for the next call. With 64
            // levels open the 65th throws and the count stays 0 while the stack unwinds.
            nesting = 0;
            throw ContentError("action lists nested deeper than " + std::to_string(kMaxNesting));
        }
    }
    ~Nested() {
        if (nesting > 0) --nesting;
    }
};

// --- Values --------------------------------------------------------------------------------------

std::string fieldWhere(const char* type, const Field& field) {
    return std::string(type) + "." + field.name;
}

// Reads a JSON value as the stored int: null gives 0, an integer is range-checked, a string is
// looked up among the field's names.
std::int32_t intValue(const Json& v, const Field& field, const char* type) {
    if (v.is_null()) return 0;
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        // Accepts INT32_MIN up to UINT32_MAX, so unsigned 32-bit values can be written too:
        // 4294967295 is stored as the int -1 and decodes back as -1.
        if (n < INT32_MIN || n > UINT32_MAX) throw ContentError(fieldWhere(type, field) + ": out of range");
        return static_cast<std::int32_t>(n);
    }
    // A name matches only a name of this field's own table; for comparison fields "less" gives 2.
    if (v.is_string()) {
        for (const NamedValue& named : field.names)
            if (v.get<std::string>() == named.name) return named.value;
        // The message lists every accepted name, comma-separated, or none when the field has no
        // names.
        std::string known;
        for (const NamedValue& named : field.names)
            known += std::string(known.empty() ? "" : ", ") + named.name;
        throw ContentError(fieldWhere(type, field) + ": unknown name \"" + v.get<std::string>() + "\"" +
                           (known.empty() ? "" : " (one of " + known + ")"));
    }
    throw ContentError(fieldWhere(type, field) + ": expected a number");
}

// Turns a stored int back into its table name when it has one; otherwise the number itself, so
// unknown values survive a round trip.
Json namedInt(std::int32_t value, const Field& field) {
    for (const NamedValue& named : field.names)
        if (named.value == value) return named.name;
    return value;
}

// Null is the empty text; a JSON string is converted with utf8ToContent, anything else throws with
// where.
std::string textValue(const Json& v, const std::string& where) {
    if (v.is_null()) return {};
    if (!v.is_string()) throw ContentError(where + ": expected a text");
    return utf8ToContent(v.get<std::string>());
}

// With oneAsString a lone string is a one-item list; otherwise it must be an array, each item read
// by textValue.
std::vector<std::string> textsValue(const Json& v, const std::string& where, bool oneAsString) {
    std::vector<std::string> out;
    if (v.is_null()) return out;
    if (oneAsString && v.is_string()) return {utf8ToContent(v.get<std::string>())};
    if (!v.is_array()) throw ContentError(where + ": expected a list of texts");
    for (const Json& item : v) out.push_back(textValue(item, where));
    return out;
}

// Floats that JSON cannot carry (infinities, NaNs) travel as their bits.
Json floatJson(float f) {
    // Finite floats become JSON numbers; NaNs and infinities become an object carrying their bit
    // pattern.
    if (std::isfinite(f)) return static_cast<double>(f);
    return Json{{"floatBits", std::bit_cast<std::uint32_t>(f)}};
}

// The inverse of floatJson: null is 0, a JSON number is narrowed to float, {"floatBits": n}
// restores the exact bits.
float floatValue(const Json& v, const std::string& where) {
    if (v.is_null()) return 0.0f;
    // get<float> narrows a JSON double: 0.1 is stored as the nearest float and decodes as that
    // float's double value, 0.10000000149011612.
    if (v.is_number()) return v.get<float>();
    if (v.is_object() && v.contains("floatBits"))
        return std::bit_cast<float>(v["floatBits"].get<std::uint32_t>());
    throw ContentError(where + ": expected a number");
}

// A missing member, or any member of a non-object, is a shared static null, which every field
// codec treats as its default.
const Json& member(const Json& object, const char* name) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(name);
    return it == object.end() ? kNull : *it;
}

void encodeFields(const char* type, std::span<const Field> fields, const Json& value, ByteWriter& out,
                  const CodecContext& context);
Json decodeFields(std::span<const Field> fields, ByteReader& in, const CodecContext& context);
void encodeLayers(const Json& v, ByteWriter& out, const CodecContext& context, const std::string& where);
Json decodeLayers(ByteReader& in, const CodecContext& context);

// The kind of one entry of a Variants field, by name or by number.
const Variant& variantOf(const Field& field, const Json& kind, const std::string& where) {
    // Matches a kind given by name or number; a number outside the table, an unknown name or a
    // missing kind throws.
    for (const Variant& variant : field.variants)
        if ((kind.is_string() && kind.get<std::string>() == variant.name) ||
            (kind.is_number_integer() && kind.get<std::int64_t>() == variant.kind))
            return variant;
    throw ContentError(where + ": kind " + kind.dump() + " is not described yet; give the record as bytes");
}

// One entry of a Variants field (or a Variant field): its kind and that kind's fields.
Json decodeVariant(const Field& field, ByteReader& in, const CodecContext& context) {
    // Kinds nest (GUI panels hold panels); damaged content must not recurse without bound.
    const Nested nested;
    // The kind number comes before the kind's fields, so it is read first and looked up before any
    // field.
    const std::int32_t kind = in.i32();
    const Variant* variant = nullptr;
    for (const Variant& v : field.variants)
        if (v.kind == kind) variant = &v;
    // The fields of an unknown kind have no known length, so nothing after it can be found.
    if (!variant) in.fail("kind " + std::to_string(kind) + " is not described yet");
    Json item = Json::object();
    item["kind"] = variant->name;
    item.update(decodeRecord(*variant->record, in, context));
    return item;
}

// A tile grid: {"tileWidth", "tileHeight", "cols", "rows", "cells"}, the cells row by row, each a tile
// record index or null for an empty cell.
std::int64_t gridCells(std::int32_t cols, std::int32_t rows) {
    // Non-positive sizes give no cells; the product is 64-bit, so 65536 x 65536 gives 4294967296
    // cells instead of overflowing.
    return cols > 0 && rows > 0 ? std::int64_t{cols} * rows : 0;
}

// What a grid's JSON calls its cell size, and whether its cells carry a tag beside the record.
struct GridNames {
    // The JSON names of a grid's two size values and whether each present cell is followed by an
    // int tag.
    const char* width;
    const char* height;
    bool tagged;
};
constexpr GridNames kTileGridNames{"tileWidth", "tileHeight", false};
// A collision grid's cells are a collision record index (tag 0) or {"record", "tag"}.
constexpr GridNames kCollisionGridNames{"cellWidth", "cellHeight", true};

// Unlike intValue, accepts no names and only the signed 32-bit range; null is 0.
std::int32_t wholeNumber(const Json& x, const std::string& where) {
    if (x.is_null()) return 0;
    if (!x.is_number_integer() || x.get<std::int64_t>() < INT32_MIN || x.get<std::int64_t>() > INT32_MAX)
        throw ContentError(where + ": expected a whole number");
    return x.get<std::int32_t>();
}

// Writes the two sizes, cols and rows, then one byte per cell for presence and, when present, the
// record index and, for tagged grids, the tag.
void encodeGrid(const Json& v, ByteWriter& out, const std::string& where, const GridNames& names) {
    if (!v.is_null() && !v.is_object()) throw ContentError(where + ": expected an object");
    auto number = [&](const char* name) { return wholeNumber(member(v, name), where + "." + name); };
    const std::int32_t cols = number("cols"), rows = number("rows");
    out.i32(number(names.width)).i32(number(names.height)).i32(cols).i32(rows);
    const Json& cells = member(v, "cells");
    const std::int64_t count = gridCells(cols, rows);
    // cells may be left out only when the grid has no cells; otherwise it must be an array of
    // exactly cols x rows entries, so cols 3, rows 2 needs six.
    if (!(cells.is_null() && count == 0) &&
        (!cells.is_array() || static_cast<std::int64_t>(cells.size()) != count))
        throw ContentError(where + ".cells: expected cols x rows = " + std::to_string(count) + " cells");
    if (!cells.is_array()) return;
    // Example in a collision grid: null writes 00; 4 writes 01, 4, 0; {"record": 4, "tag": 9}
    // writes 01, 4, 9.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Json& cell = cells[i];
        const std::string at = where + ".cells[" + std::to_string(i) + "]";
        if (cell.is_null()) {
            out.u8(0);
        } else if (cell.is_number_integer()) {
            out.u8(1).i32(wholeNumber(cell, at));
            if (names.tagged) out.i32(0);
        } else if (names.tagged && cell.is_object()) {
            out.u8(1).i32(wholeNumber(member(cell, "record"), at + ".record"));
            out.i32(wholeNumber(member(cell, "tag"), at + ".tag"));
        } else {
            throw ContentError(at + (names.tagged
                                         ? ": a collision record index, {\"record\", \"tag\"} or null"
                                         : ": a tile index or null"));
        }
    }
}

// Reads the four ints written by encodeGrid, then count cells.
Json decodeGrid(ByteReader& in, const GridNames& names) {
    Json grid = Json::object();
    grid[names.width] = in.i32();
    grid[names.height] = in.i32();
    const std::int32_t cols = in.i32(), rows = in.i32();
    grid["cols"] = cols;
    grid["rows"] = rows;
    const std::int64_t count = gridCells(cols, rows);
    // Every cell takes at least its presence byte.
    if (count > static_cast<std::int64_t>(in.left()))
        in.fail(std::to_string(cols) + " x " + std::to_string(rows) + " cells claimed");
    Json cells = Json::array();
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t present = in.u8();
        // Only 0 and 1 are presence values; anything else means the bytes are not a grid.
        if (present > 1) in.fail("a presence flag of " + std::to_string(present));
        if (!present) {
            cells.push_back(nullptr);
            continue;
        }
        const std::int32_t record = in.i32();
        const std::int32_t tag = names.tagged ? in.i32() : 0;
        // A tag of 0 decodes as the bare record index, so {"record": 3, "tag": 0} round-trips to
        // 3, which encodes to the same bytes.
        cells.push_back(tag == 0 ? Json(record) : Json{{"record", record}, {"tag", tag}});
    }
    grid["cells"] = std::move(cells);
    return grid;
}

void encodeField(const char* type, const Field& field, const Json& v, ByteWriter& out,
                 const CodecContext& context);
Json decodeField(const Field& field, ByteReader& in, const CodecContext& context);

// A road network: {"points", "targets", "nextHop"}, nextHop one row per point of one entry per target.
void encodeRoadNetwork(const Json& v, ByteWriter& out, const CodecContext& context,
                       const std::string& where) {
    // Writes points and targets with their own counts, then the next-hop table row by row: 3
    // points and 2 targets give 6 ints after them.
    if (!v.is_null() && !v.is_object()) throw ContentError(where + ": expected an object");
    const Json& points = member(v, "points");
    const Json& targets = member(v, "targets");
    encodeField("RoadLayer", kRoadPointsField, points, out, context);
    encodeField("RoadLayer", kRoadTargetsField, targets, out, context);
    const std::size_t p = points.is_array() ? points.size() : 0;
    const std::size_t t = targets.is_array() ? targets.size() : 0;
    const Json& hops = member(v, "nextHop");
    // nextHop may be left out only when the table is empty, when there are no points or no
    // targets.
    if (hops.is_null() && p * t == 0) return;
    if (!hops.is_array() || hops.size() != p)
        throw ContentError(where + ".nextHop: expected one row per point (" + std::to_string(p) + ")");
    // Each row belongs to one point and holds one int per target, in target order.
    for (std::size_t i = 0; i < p; ++i) {
        const std::string at = where + ".nextHop[" + std::to_string(i) + "]";
        if (!hops[i].is_array() || hops[i].size() != t)
            throw ContentError(at + ": expected one next point per target (" + std::to_string(t) + ")");
        for (std::size_t j = 0; j < t; ++j)
            out.i32(wholeNumber(hops[i][j], at + "[" + std::to_string(j) + "]"));
    }
}

// Reads back in the order encodeRoadNetwork wrote: points, targets, then the table whose size
// those two lists set.
Json decodeRoadNetwork(ByteReader& in, const CodecContext& context) {
    Json network = Json::object();
    network["points"] = decodeField(kRoadPointsField, in, context);
    network["targets"] = decodeField(kRoadTargetsField, in, context);
    const std::size_t p = network["points"].size(), t = network["targets"].size();
    // Each entry is four bytes, so a table larger than what is left is refused before any row is
    // read: 1000 points and 50 targets need 200000 bytes.
    if (p * t > in.left() / 4)
        in.fail("a next-hop table of " + std::to_string(p) + " x " + std::to_string(t) + " entries");
    Json hops = Json::array();
    for (std::size_t i = 0; i < p; ++i) {
        Json row = Json::array();
        for (std::size_t j = 0; j < t; ++j) row.push_back(in.i32());
        hops.push_back(std::move(row));
    }
    network["nextHop"] = std::move(hops);
    return network;
}

// Particle curves: {"emissionKeys": [...], "lifeKeys": [...], "<curve>": [...], ...}; each curve has
// one value per key of its kind, in the engine's curve order.
constexpr const char* kParticleCurveNames[kParticleCurveCount] = {"lifetimeBase",
                                                                  "lifetimeVariation",
                                                                  "emissionBase",
                                                                  "emissionVariation",
                                                                  "sizeXBase",
                                                                  "sizeXVariation",
                                                                  "sizeXLife",
                                                                  "sizeYBase",
                                                                  "sizeYVariation",
                                                                  "sizeYLife",
                                                                  "speedFactorBase",
                                                                  "speedFactorVariation",
                                                                  "speedFactorLife",
                                                                  "spinBase",
                                                                  "spinVariation",
                                                                  "spinLife",
                                                                  "accelXBase",
                                                                  "accelXVariation",
                                                                  "accelXLife",
                                                                  "accelYBase",
                                                                  "accelYVariation",
                                                                  "accelYLife",
                                                                  "jitterBase",
                                                                  "jitterVariation",
                                                                  "jitterLife",
                                                                  "speedBase",
                                                                  "speedVariation",
                                                                  "directionBase",
                                                                  "directionVariation",
                                                                  "spreadBase",
                                                                  "spreadVariation",
                                                                  "red",
                                                                  "green",
                                                                  "blue",
                                                                  "alpha"};

// Null is an empty list; each item goes through floatValue, so {"floatBits": n} items are accepted
// too.
std::vector<float> floatsValue(const Json& v, const std::string& where) {
    if (v.is_null()) return {};
    if (!v.is_array()) throw ContentError(where + ": expected a list of numbers");
    std::vector<float> values;
    for (const Json& item : v) values.push_back(floatValue(item, where));
    return values;
}

// Writes the emission key list, the life key list, each with its count, then every curve's values
// without a count, since their lengths follow from the key counts.
void encodeParticleCurves(const Json& v, ByteWriter& out, const std::string& where) {
    if (!v.is_null() && !v.is_object()) throw ContentError(where + ": expected an object");
    const auto emission = floatsValue(member(v, "emissionKeys"), where + ".emissionKeys");
    const auto life = floatsValue(member(v, "lifeKeys"), where + ".lifeKeys");
    // Emission keys first, then life keys; decodeParticleCurves reads them in the same order into
    // counts[0] and counts[1].
    for (const auto* keys : {&emission, &life}) {
        out.i32(static_cast<std::int32_t>(keys->size()));
        for (float key : *keys) out.f32(key);
    }
    for (std::int32_t c = 0; c < kParticleCurveCount; ++c) {
        const std::string at = where + "." + kParticleCurveNames[c];
        const auto values = floatsValue(member(v, kParticleCurveNames[c]), at);
        // isLifeCurve decides which key list sets the curve's length: with 2 emission keys and 3
        // life keys, an emission curve needs 2 values and a life curve 3.
        const std::size_t expected = isLifeCurve(c) ? life.size() : emission.size();
        if (values.size() != expected)
            throw ContentError(at + ": expected " + std::to_string(expected) + " values, one per " +
                               (isLifeCurve(c) ? "life" : "emission") + " key");
        for (float value : values) out.f32(value);
    }
}

// Reads both key lists, then each curve in kParticleCurveNames order with as many values as its
// key list.
Json decodeParticleCurves(ByteReader& in) {
    Json curves = Json::object();
    std::int32_t counts[2] = {};
    for (int k = 0; k < 2; ++k) {
        // The argument to count is the smallest size of one entry in bytes, four for a float, as
        // decodeLayers' nine for a layer shows.
        counts[k] = in.count(4);
        Json keys = Json::array();
        for (std::int32_t i = 0; i < counts[k]; ++i) keys.push_back(floatJson(in.f32()));
        curves[k == 0 ? "emissionKeys" : "lifeKeys"] = std::move(keys);
    }
    for (std::int32_t c = 0; c < kParticleCurveCount; ++c) {
        const std::int32_t n = counts[isLifeCurve(c) ? 1 : 0];
        // The curves carry no counts of their own, so each is checked against the bytes left
        // before its n floats are read.
        if (static_cast<std::size_t>(n) * 4 > in.left())
            in.fail(std::string(kParticleCurveNames[c]) + " is cut off");
        Json values = Json::array();
        for (std::int32_t i = 0; i < n; ++i) values.push_back(floatJson(in.f32()));
        curves[kParticleCurveNames[c]] = std::move(values);
    }
    return curves;
}

// Two emission keys and three life keys; each curve ends with its own index c, so a curve written
// under the wrong name shows in the output.
Json sampleParticleCurves() {
    Json curves =
        Json{{"emissionKeys", Json::array({0.0, 0.5})}, {"lifeKeys", Json::array({0.0, 0.25, 1.0})}};
    for (std::int32_t c = 0; c < kParticleCurveCount; ++c)
        curves[kParticleCurveNames[c]] =
            isLifeCurve(c) ? Json::array({1.0, -2.5, c * 1.0}) : Json::array({-2.5, c * 1.0});
    return curves;
}

// where names the record type and field, such as "Font.metrics", for every error this field
// throws.
void encodeField(const char* type, const Field& field, const Json& v, ByteWriter& out,
                 const CodecContext& context) {
    const std::string where = fieldWhere(type, field);
    switch (field.kind) {
    case K::Text:
        out.text(textValue(v, where));
        break;
    case K::ShortText:
        out.shortText(textValue(v, where));
        break;
    // Both kinds write a count and that many texts; they differ only in whether a lone JSON string
    // is accepted.
    case K::Path:
    case K::TextList: {
        const auto items = textsValue(v, where, field.kind == K::Path);
        out.i32(static_cast<std::int32_t>(items.size()));
        for (const std::string& item : items) out.text(item);
        break;
    }
    // No count is written: exactly fixedCount texts follow, empty ones filling the gap.
    case K::FixedTexts: {
        const auto items = textsValue(v, where, false);
        if (items.size() > static_cast<std::size_t>(field.fixedCount))
            throw ContentError(where + ": at most " + std::to_string(field.fixedCount) + " texts");
        for (int i = 0; i < field.fixedCount; ++i)
            out.text(static_cast<std::size_t>(i) < items.size() ? items[i] : std::string());
        break;
    }
    case K::Int:
        out.i32(intValue(v, field, type));
        break;
    // Booleans map to 0 and 1, numbers and names go through intValue before becoming one byte.
    case K::Flag:
        // Flags other than 0 and 1 keep their byte.
        out.u8(v.is_boolean() ? (v.get<bool>() ? 1 : 0)
                              : static_cast<std::uint8_t>(intValue(v, field, type)));
        break;
    case K::Byte:
        out.u8(static_cast<std::uint8_t>(intValue(v, field, type)));
        break;
    case K::Float:
        out.f32(floatValue(v, where));
        break;
    // Items go through intValue with this field, which has no names, so each must be an integer or
    // null.
    case K::IntList: {
        if (!v.is_null() && !v.is_array()) throw ContentError(where + ": expected a list of numbers");
        out.i32(v.is_null() ? 0 : static_cast<std::int32_t>(v.size()));
        if (v.is_array())
            for (const Json& item : v) out.i32(intValue(item, field, type));
        break;
    }
    // Opens one nesting level before writing the count, so a list nested too deep throws before
    // any of its actions.
    case K::ActionList: {
        if (!v.is_null() && !v.is_array()) throw ContentError(where + ": expected a list of actions");
        const Nested nested;
        out.i32(v.is_null() ? 0 : static_cast<std::int32_t>(v.size()));
        if (v.is_array())
            for (const Json& item : v) encodeAction(item, out, context);
        break;
    }
    case K::Records: {
        if (!v.is_null() && !v.is_array()) throw ContentError(where + ": expected a list");
        out.i32(v.is_null() ? 0 : static_cast<std::int32_t>(v.size()));
        if (v.is_array())
            for (const Json& item : v) encodeRecord(*field.record, item, out, context);
        break;
    }
    // No count is written, so the entry count must match the context exactly; the same count is
    // assumed when decoding.
    case K::PerResolution: {
        if (!v.is_array() || v.size() != static_cast<std::size_t>(context.resolutionCount))
            throw ContentError(where + ": expected one entry per resolution (" +
                               std::to_string(context.resolutionCount) + ")");
        for (const Json& item : v) encodeRecord(*field.record, item, out, context);
        break;
    }
    // A presence byte, 0 for null and 1 otherwise, then the record only when present.
    case K::Optional:
        out.u8(v.is_null() ? 0 : 1);
        if (!v.is_null()) encodeRecord(*field.record, v, out, context);
        break;
    // A missing record is encoded as an empty object, every field at its default.
    case K::Record:
        encodeRecord(*field.record, v.is_null() ? Json::object() : v, out, context);
        break;
    case K::TileGrid:
        encodeGrid(v, out, where, kTileGridNames);
        break;
    case K::CollisionGrid:
        encodeGrid(v, out, where, kCollisionGridNames);
        break;
    case K::RoadNetwork:
        encodeRoadNetwork(v, out, context, where);
        break;
    case K::ParticleCurves:
        encodeParticleCurves(v, out, where);
        break;
    // A count, then for each entry its kind number and that kind's fields; the entry's "kind" key
    // is not itself a field, so it is not written twice.
    case K::Variants: {
        if (!v.is_null() && !v.is_array()) throw ContentError(where + ": expected a list");
        out.i32(v.is_null() ? 0 : static_cast<std::int32_t>(v.size()));
        if (!v.is_array()) break;
        for (const Json& item : v) {
            const Variant& variant = variantOf(field, member(item, "kind"), where);
            out.i32(variant.kind);
            encodeRecord(*variant.record, item, out, context);
        }
        break;
    }
    case K::Layers:
        encodeLayers(v, out, context, where);
        break;
    // One kind number and its fields, with neither count nor presence byte.
    case K::Variant: {
        const Variant& variant = variantOf(field, member(v, "kind"), where);
        out.i32(variant.kind);
        encodeRecord(*variant.record, v, out, context);
        break;
    }
    }
}

// Mirrors encodeField kind by kind, reading the bytes in the order they were written.
Json decodeField(const Field& field, ByteReader& in, const CodecContext& context) {
    switch (field.kind) {
    case K::Text:
        return contentToUtf8(in.text());
    case K::ShortText:
        return contentToUtf8(in.shortText());
    case K::Path:
    case K::TextList: {
        const std::int32_t n = in.count(1);
        Json items = Json::array();
        for (std::int32_t i = 0; i < n; ++i) items.push_back(contentToUtf8(in.text()));
        // A Path of exactly one text decodes as that text; zero or several stay a list, matching
        // what encodeField accepts.
        if (field.kind == K::Path && n == 1) return items[0];
        return items;
    }
    case K::FixedTexts: {
        Json items = Json::array();
        for (int i = 0; i < field.fixedCount; ++i) items.push_back(contentToUtf8(in.text()));
        return items;
    }
    case K::Int:
        return namedInt(in.i32(), field);
    case K::Flag: {
        const std::uint8_t b = in.u8();
        // 0 and 1 become false and true; other bytes stay numbers, so a flag stored as 2 encodes
        // back as 2.
        return b <= 1 ? Json(b == 1) : Json(b);
    }
    case K::Byte:
        return in.u8();
    case K::Float:
        return floatJson(in.f32());
    case K::IntList: {
        const std::int32_t n = in.count(4);
        Json items = Json::array();
        for (std::int32_t i = 0; i < n; ++i) items.push_back(in.i32());
        return items;
    }
    case K::ActionList: {
        const Nested nested;
        // A count of 0 or less is an empty list to the engine; only 0 is written back.
        const std::int32_t claimed = in.i32();
        // Each action is at least its four-byte type index, so a count larger than a quarter of
        // the bytes left is refused before reading.
        if (claimed > 0 && static_cast<std::size_t>(claimed) > in.left() / 4)
            in.fail("an action count of " + std::to_string(claimed) + " exceeds the bytes left");
        if (claimed < 0) in.fail("a negative action count");
        Json items = Json::array();
        for (std::int32_t i = 0; i < claimed; ++i) {
            // Each action is read inside a scope named by the list and position, such as "actions
            // action 3".
            const ByteReader::Scope scope(in, std::string(field.name) + " action " + std::to_string(i));
            items.push_back(decodeAction(in, context));
        }
        return items;
    }
    case K::Records: {
        const std::int32_t n = in.count(1);
        Json items = Json::array();
        for (std::int32_t i = 0; i < n; ++i) {
            const ByteReader::Scope scope(in, std::string(field.record->name) + " " + std::to_string(i));
            items.push_back(decodeRecord(*field.record, in, context));
        }
        return items;
    }
    // As many records as the context's resolution count; nothing in the bytes says how many.
    case K::PerResolution: {
        Json items = Json::array();
        for (int i = 0; i < context.resolutionCount; ++i)
            items.push_back(decodeRecord(*field.record, in, context));
        return items;
    }
    case K::Optional: {
        const std::uint8_t present = in.u8();
        if (present > 1) in.fail("a presence flag of " + std::to_string(present));
        return present ? decodeRecord(*field.record, in, context) : Json(nullptr);
    }
    case K::Record:
        return decodeRecord(*field.record, in, context);
    case K::TileGrid:
        return decodeGrid(in, kTileGridNames);
    case K::CollisionGrid:
        return decodeGrid(in, kCollisionGridNames);
    case K::RoadNetwork:
        return decodeRoadNetwork(in, context);
    case K::ParticleCurves:
        return decodeParticleCurves(in);
    case K::Variants: {
        // Each entry's kind is read by decodeVariant, which adds it to the JSON as "kind".
        const std::int32_t n = in.count(4);
        Json items = Json::array();
        for (std::int32_t i = 0; i < n; ++i) {
            const ByteReader::Scope scope(in, std::string(field.name) + " " + std::to_string(i));
            items.push_back(decodeVariant(field, in, context));
        }
        return items;
    }
    case K::Layers:
        return decodeLayers(in, context);
    case K::Variant:
        return decodeVariant(field, in, context);
    }
    return nullptr;
}

// A null value is allowed and gives every field its default; any other non-object throws.
void encodeFields(const char* type, std::span<const Field> fields, const Json& value, ByteWriter& out,
                  const CodecContext& context) {
    if (!value.is_null() && !value.is_object())
        throw ContentError(std::string(type) + ": expected an object");
    for (const Field& field : fields) encodeField(type, field, member(value, field.name), out, context);
}

// Each field is read in table order under a scope named by the field, and stored under its name.
Json decodeFields(std::span<const Field> fields, ByteReader& in, const CodecContext& context) {
    Json out = Json::object();
    for (const Field& field : fields) {
        const ByteReader::Scope scope(in, field.name);
        out[field.name] = decodeField(field, in, context);
    }
    return out;
}

// A described kind is its record. A kind of the table without a description has the shared part,
// then bytes; a kind outside the table has nothing anyone could read after its number. Either way
// the rest of the level stays bytes ("hex"), with "laterLayers" counting the layers inside them.
void encodeLayers(const Json& v, ByteWriter& out, const CodecContext& context, const std::string& where) {
    if (!v.is_null() && !v.is_array()) throw ContentError(where + ": expected a list of layers");
    // The count written is the sum of 1 + laterLayers per JSON layer, because a layer kept as
    // bytes holds the layers decoded after it.
    std::int32_t count = 0;
    if (v.is_array())
        for (const Json& layer : v)
            count += 1 + intValue(member(layer, "laterLayers"), kLaterLayersField, "Layer");
    out.i32(count);
    if (!v.is_array()) return;
    for (const Json& layer : v) {
        const std::int32_t kind = intValue(member(layer, "kind"), kLayerKindField, "Layer");
        out.i32(kind);
        const LayerKindType* type = findLayerKind(kind);
        // A described kind is written field by field unless it carries "hex", in which case the
        // bytes path below is taken.
        if (type && !layer.contains("hex")) {
            encodeFields(type->record->name, type->record->fields, layer, out, context);
            continue;
        }
        // For a kind named in kLayerKinds, the shared name and handlers come before the bytes, as
        // decodeLayers reads them.
        if (inLayerTable(kind)) encodeFields("Layer", kLayerShared, layer, out, context);
        if (!layer.contains("hex"))
            throw ContentError(where + ": layer kind " + std::to_string(kind) +
                               " is not described: give its \"hex\" bytes");
        // The bytes are written as they are, with no length, so they must end exactly where the
        // layer data ends.
        out.raw(fromHex(textValue(layer["hex"], where + ".hex")));
    }
}

// Reads layers until the count runs out or an undescribed kind is met; after that layer nothing
// has a known layout.
Json decodeLayers(ByteReader& in, const CodecContext& context) {
    // A layer is at least its kind, a name and a handler count.
    const std::int32_t n = in.count(9);
    Json layers = Json::array();
    for (std::int32_t i = 0; i < n; ++i) {
        const ByteReader::Scope scope(in, "layer " + std::to_string(i));
        const std::int32_t kind = in.i32();
        Json layer = Json::object();
        layer["kind"] = namedInt(kind, kLayerKindField);
        // A described kind is read as its record's fields; its JSON has "kind" and those fields,
        // and reading goes on with the next layer.
        if (const LayerKindType* type = findLayerKind(kind)) {
            layer.update(decodeFields(type->record->fields, in, context));
            layers.push_back(std::move(layer));
            continue;
        }
        if (inLayerTable(kind)) layer.update(decodeFields(kLayerShared, in, context));
        // Every byte left is kept as hex; this is the level's last field, so it takes only the
        // remaining layers.
        layer["hex"] = toHex(in.raw(in.left()));
        // Counts the layers inside those bytes: with n 5 and i 2, laterLayers is 2.
        layer["laterLayers"] = n - i - 1;
        layers.push_back(std::move(layer));
        break;
    }
    return layers;
}

Json sampleField(const Field& field, const CodecContext& context, int depth);

// Builds one sample object with every field by name; depth limits records and variants that
// contain themselves.
Json sampleFields(std::span<const Field> fields, const CodecContext& context, int depth) {
    Json out = Json::object();
    for (const Field& field : fields) out[field.name] = sampleField(field, context, depth);
    return out;
}

// Values unlike a default so that a misplaced field shows: non-empty texts, several parts,
// negative numbers, the last name of a table.
Json sampleField(const Field& field, const CodecContext& context, int depth) {
    // Each kind gets a value encodeField accepts and that differs from what a missing field would
    // give.
    switch (field.kind) {
    case K::Text:
        // "%" plus the field's name, so every text field in a sample is distinct.
        return std::string("%") + field.name;
    case K::ShortText:
        return field.name;
    case K::Path:
    case K::TextList:
        // Three parts including an empty one, so a sample exercises counts above one and empty
        // texts.
        return Json::array({std::string("$") + field.name, "b0", ""});
    case K::FixedTexts: {
        Json items = Json::array();
        for (int i = 0; i < field.fixedCount; ++i) items.push_back(field.name + std::to_string(i));
        return items;
    }
    case K::Int:
        // -7 for plain ints; for named ones the last name, a name different from the table's usual
        // default 0 entry.
        return field.names.empty() ? Json(-7) : Json(field.names.back().name);
    case K::Flag:
        return true;
    case K::Byte:
        return 3;
    case K::Float:
        return -2.5;
    case K::IntList:
        return Json::array({4, -1, 9});
    case K::ActionList:
        // A nested list holds an action with fields and one without, once.
        return depth > 1
                   ? Json::array()
                   : Json::array(
                         {Json{{"action", "SetVar"}, {"target", "%x"}, {"operation", "add"}, {"source", "1"}},
                          Json{{"action", "Return"}}});
    case K::Records:
        // Records that nest themselves (skeleton nodes) end in an empty list.
        if (depth > 6) return Json::array();
        // Two entries per list, so the count and the boundary between records are both exercised.
        return Json::array({sampleFields(field.record->fields, context, depth + 1),
                            sampleFields(field.record->fields, context, depth + 1)});
    case K::Record:
        return sampleFields(field.record->fields, context, depth + 1);
    case K::ParticleCurves:
        return sampleParticleCurves();
    case K::TileGrid:
        // 3 x 2 grid with six cells, matching gridCells, mixing record indices and empty cells.
        return Json{{"tileWidth", 64},
                    {"tileHeight", 32},
                    {"cols", 3},
                    {"rows", 2},
                    {"cells", Json::array({0, nullptr, 2, 1, nullptr, 0})}};
    case K::CollisionGrid:
        // The third cell has a non-zero tag, so it stays an object after decoding instead of
        // collapsing to a number.
        return Json{{"cellWidth", 32},
                    {"cellHeight", 32},
                    {"cols", 3},
                    {"rows", 2},
                    {"cells", Json::array({0, nullptr, Json{{"record", 2}, {"tag", 7}}, 1, nullptr, 0})}};
    case K::RoadNetwork: {
        // Three points in a row, routed to both ends.
        Json points = Json::array();
        for (int i = 0; i < 3; ++i) {
            // The sample point fields get a unique name and a single link: point 0 links to 1,
            // points 1 and 2 to 0.
            Json point = sampleFields(kRoadPoint.fields, context, depth + 1);
            point["name"] = std::string("P") + std::to_string(i);
            point["links"] = Json::array({i == 0 ? 1 : 0});
            points.push_back(std::move(point));
        }
        // Two targets, points 0 and 2; each next-hop row has one entry per target, three rows for
        // three points.
        return Json{
            {"points", std::move(points)},
            {"targets", Json::array({0, 2})},
            {"nextHop", Json::array({Json::array({0, 1}), Json::array({0, 2}), Json::array({1, 2})})}};
    }
    // The context's resolution count of entries, each a full sample of the record.
    case K::PerResolution: {
        Json items = Json::array();
        for (int i = 0; i < context.resolutionCount; ++i)
            items.push_back(sampleFields(field.record->fields, context, depth + 1));
        return items;
    }
    // Optional samples are always present, so the presence byte is 1 and the record's fields are
    // exercised.
    case K::Optional:
        return sampleFields(field.record->fields, context, depth + 1);
    case K::Variant: {
        // The first kind; its nested entries end after a few levels.
        const Variant& variant = field.variants.front();
        Json item = Json::object();
        item["kind"] = variant.name;
        item.update(sampleFields(variant.record->fields, context, depth + 1));
        return item;
    }
    case K::Variants: {
        Json items = Json::array();
        if (depth > 3) return items; // kinds that hold themselves (panels) end here
        for (const Variant& variant : field.variants) {
            Json item = Json::object();
            item["kind"] = variant.name;
            item.update(sampleFields(variant.record->fields, context, depth + 1));
            items.push_back(std::move(item));
        }
        return items;
    }
    case K::Layers: {
        // Every described kind, then one outside the table whose bytes (and a later layer) stay bytes.
        Json layers = Json::array();
        // Every kind in kLayerKindTypes, in that table's order, each with its named kind and its
        // record's fields.
        for (const LayerKindType& type : kLayerKindTypes) {
            Json layer = Json{{"kind", namedInt(type.kind, kLayerKindField)}};
            layer.update(sampleFields(type.record->fields, context, depth + 1));
            layers.push_back(std::move(layer));
        }
        // Kind 9 is outside kLayerKinds, so no shared fields precede its fixed hex bytes, and it
        // claims one later layer.
        Json unknown = Json{{"kind", 9}};
        unknown["hex"] = "0102030405000000";
        unknown["laterLayers"] = 1;
        layers.push_back(std::move(unknown));
        return layers;
    }
    }
    return nullptr;
}

} // namespace

// Maps a table name to the record its entries are encoded with; any other name gives null.
const RecordType* payloadTableType(std::string_view table) {
    if (table == "objects") return &records::object;
    if (table == "tiles") return &records::tile;
    if (table == "collisions") return &records::collision;
    if (table == "particles") return &records::particle;
    return nullptr;
}

// The whole action table, in the order of its definition.
std::span<const ActionType> actionTypes() {
    return kActionTypes;
}

// Linear search by type index; null for an index not in the table.
const ActionType* findActionType(std::int32_t index) {
    for (const ActionType& type : kActionTypes)
        if (type.index == index) return &type;
    return nullptr;
}

// Linear search by exact, case-sensitive name; null for an unknown name.
const ActionType* findActionType(std::string_view name) {
    for (const ActionType& type : kActionTypes)
        if (name == type.name) return &type;
    return nullptr;
}

// The kind names of every layer kind, as a span over the table.
NamedValues layerKinds() {
    return kLayerKinds;
}

// The record read after a layer kind, or null for one that is not described.
const RecordType* layerKindRecord(std::int32_t kind) {
    const LayerKindType* type = findLayerKind(kind);
    return type ? type->record : nullptr;
}

// The name and handlers every layer kind reads first.
std::span<const Field> layerSharedFields() {
    return kLayerShared;
}

// The curve names in the order the curves are stored.
std::span<const char* const> particleCurveNames() {
    return kParticleCurveNames;
}

// The field road networks read their points through.
const Field& roadPointsField() {
    return kRoadPointsField;
}

// The field road networks read their targets through.
const Field& roadTargetsField() {
    return kRoadTargetsField;
}

// A record is its fields; the record's name is only used in error messages.
void encodeRecord(const RecordType& type, const Json& value, ByteWriter& out, const CodecContext& context) {
    encodeFields(type.name, type.fields, value, out, context);
}

// A record's bytes decode to an object of its fields; whether all bytes were used is the caller's
// check.
Json decodeRecord(const RecordType& type, ByteReader& in, const CodecContext& context) {
    return decodeFields(type.fields, in, context);
}

// "action" is a type name or an index; writes the index, then either raw hex bytes or the type's
// fields.
void encodeAction(const Json& action, ByteWriter& out, const CodecContext& context) {
    const Json& kind = member(action, "action");
    const ActionType* type = nullptr;
    std::int32_t index = 0;
    if (kind.is_string()) {
        type = findActionType(kind.get<std::string>());
        if (!type) throw ContentError("unknown action type \"" + kind.get<std::string>() + "\"");
        index = type->index;
    } else if (kind.is_number_integer()) {
        // An integer index need not be described; it then needs "hex" below.
        index = kind.get<std::int32_t>();
        type = findActionType(index);
    } else {
        throw ContentError("an action needs \"action\": its type name or index");
    }
    out.i32(index);
    // Given hex bytes replace the fields even for a described type, and no keys are checked.
    if (action.contains("hex")) {
        out.raw(fromHex(action["hex"].get<std::string>()));
        return;
    }
    if (!type)
        throw ContentError("action type " + std::to_string(index) +
                           " is not described: give its \"hex\" bytes");
    // Keys other than "action" and the type's field names are refused, so a misspelt field throws
    // instead of silently encoding its default.
    for (const auto& [key, unused] : action.items()) {
        bool known = key == "action";
        for (const Field& field : type->fields) known = known || key == field.name;
        if (!known) throw ContentError(std::string(type->name) + " has no field \"" + key + "\"");
    }
    encodeFields(type->name, type->fields, action, out, context);
}

// Decodes one action: its index, then its fields; an undescribed index fails with the byte offset
// where it began.
Json decodeAction(ByteReader& in, const CodecContext& context) {
    const std::size_t start = in.position();
    const std::int32_t index = in.i32();
    const ActionType* type = findActionType(index);
    if (!type) {
        // The field layout is unknown, so nothing after it can be found.
        in.fail("action type " + std::to_string(index) + " at offset " + std::to_string(start) +
                " is not described yet");
    }
    Json out = Json::object();
    // The JSON carries the type's name, never the index, so encodeAction finds the type again by
    // name.
    out["action"] = type->name;
    out.update(decodeFields(type->fields, in, context));
    return out;
}

// Encodes a whole record into a fresh buffer and hands its bytes over.
Bytes encodeRecordBytes(const RecordType& type, const Json& value, const CodecContext& context) {
    ByteWriter out;
    encodeRecord(type, value, out, context);
    return std::move(out.out);
}

// Like decodeRecord, but every byte must belong to the record.
Json decodeRecordBytes(const RecordType& type, ByteReader in, const CodecContext& context) {
    Json value = decodeRecord(type, in, context);
    // Bytes left over are an error, naming how many remain and the record's type.
    if (!in.atEnd()) in.fail(std::to_string(in.left()) + " bytes after the " + type.name + " record");
    return value;
}

// Depth starts at 0, so nested lists, records and variants stop at the limits sampleField sets.
Json sampleRecord(const RecordType& type, const CodecContext& context) {
    return sampleFields(type.fields, context, 0);
}

// A sample action: its name under "action", then each field's sample; PerResolution fields get the
// default context's resolution count of entries.
Json sampleAction(const ActionType& type) {
    Json out = Json::object();
    out["action"] = type.name;
    out.update(sampleFields(type.fields, CodecContext{}, 0));
    return out;
}

} // namespace bramble::tool
