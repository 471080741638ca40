/*
 * Holds fixed tables of engine behaviour that project records do not describe, and hands them out
 * as spans over static arrays, so callers read them without owning or copying anything. Built-in
 * event names are stored with a note on what raises them and a flag for names that take a
 * type-name suffix, and isBuiltinEvent scans that table. Key codes and the meanings of integer
 * kind and operation fields are only exposed for reading, each action's values grouped under its
 * action and field name.
 */
#include "engine_facts.h"

namespace bramble::tool {

namespace {

// Order does not change what isBuiltinEvent answers, because it returns true at the first entry
// that matches. Entries whose third value is true are prefixes, so "onCollision" here covers
// "onCollisionHero". Both "onLeave" and "onLeaveLeft" are composed, so "onLeaveLeftHero" is
// matched by either. The raisedBy texts are prose for readers; no code in this document parses
// them.
constexpr BuiltinEvent kBuiltinEvents[] = {
    {"onInit", "every script as it is created, before it is complete"},
    {"onCreate", "every script at its first update after creation"},
    {"onClosing", "the game, when a quit request arrives while its quit mode is 2"},
    {"onClose", "the game, when it is destroyed"},
    {"onEnd", "a level, when it is destroyed"},
    {"onWindowActivated", "the game script, when the window is activated"},
    {"onFullscreen", "the game script, when the window changes to or from full screen"},
    {"onCheatsEnable", "a GUI root, when cheats are allowed and the cheat keys switch them on"},
    {"onCheatsDisable", "a GUI root, when the cheat keys switch cheats off"},
    {"onOver", "a GUI button or a level object, when the pointer comes over it"},
    {"onOut", "a GUI button or a level object, when the pointer leaves it"},
    {"onDown", "a GUI button or a level object, when the button goes down on it"},
    {"onClick", "a GUI button or a level object, when it is clicked"},
    {"onUp", "a level object, when the button goes up on it"},
    {"onUpOutside", "a GUI button, when the button goes up away from it"},
    {"onInput", "a GUI text input, when a character is typed"},
    {"onReturn", "a GUI text input, when Return is pressed"},
    {"onMoveCloser", "a GUI direction element"},
    {"onMoveAway", "a GUI direction element"},
    {"onExpectation", "a GUI progress element"},
    {"onSignal", "a GUI progress element, at its signal value"},
    {"onDone", "a GUI progress element, when it reaches its target"},
    {"onChangeLines", "a GUI progress element"},
    {"onBeginLeft", "the GUI move-area action"},
    {"onBeginRight", "the GUI move-area action"},
    {"onEndLeft", "the GUI move-area action"},
    {"onEndRight", "the GUI move-area action"},
    {"onFillElement", "the grid-match layer"},
    {"onSquareEmpty", "the grid-match layer"},
    {"onSquareSame", "the grid-match layer"},
    {"onConsolidate", "the grid-match layer"},
    {"onConsolidateCol", "the grid-match layer"},
    {"onConsolidateColDone", "the grid-match layer"},
    {"onMach3Same", "the grid-match layer"},
    {"onMach3SameA", "the grid-match layer"},
    {"onMach3SameB", "the grid-match layer"},
    {"onCollisionWorld", "UpdateCollideWorld (eventMode any), when a contact begins"},
    {"onCollisionWorldL", "UpdateCollideWorld (eventMode side), a wall on the left"},
    {"onCollisionWorldR", "UpdateCollideWorld (eventMode side), a wall on the right"},
    {"onCollisionWorldU", "UpdateCollideWorld (eventMode side), a ceiling"},
    {"onCollisionWorldD", "UpdateCollideWorld (eventMode side), the floor"},
    {"onCollisionWorldH", "UpdateCollideWorld (eventMode axis), a wall"},
    {"onCollisionWorldV", "UpdateCollideWorld (eventMode axis), floor or ceiling"},
    {"onCollisionGround", "UpdateCollideWorld (eventMode ground), landing"},
    {"onCollision", "UpdateCollideObject, on the other object, followed by the mover's type name", true},
    {"onDropOn", "UpdateCollideObject, landing on a platform, followed by the mover's type name", true},
    {"onEnter", "UpdateCollideObject, entering a zone, followed by the mover's type name", true},
    {"onLeave", "UpdateCollideObject, leaving a zone, followed by the mover's type name", true},
    {"onLeaveLeft", "UpdateCollideObject, followed by the mover's type name", true},
    {"onLeaveRight", "UpdateCollideObject, followed by the mover's type name", true},
    {"onLeaveUp", "UpdateCollideObject, followed by the mover's type name", true},
    {"onLeaveDown", "UpdateCollideObject, followed by the mover's type name", true},
    {"onMovingBegin", "UpdateMoving (and pushing), when the object starts moving"},
    {"onMovingEnd", "UpdateMoving (and pushing), when the object stops"},
    {"onVisible", "UpdateVisibility (mode onScreen)"},
    {"onInvisible", "UpdateVisibility (mode onScreen)"},
    {"onVisibleRegion", "UpdateVisibility (mode inCameraRect)"},
    {"onInvisibleRegion", "UpdateVisibility (mode inCameraRect)"},
    {"onBoring", "UpdateBoring, after the delay without input"},
    {"onEndBoring", "UpdateBoring, when input comes again"},
    {"onSetDistance", "UpdateDistance"},
    {"onAttack", "UpdateAI"},
    {"onSee", "UpdateAI"},
    {"onHear", "UpdateAI"},
    {"onLost", "UpdateAI"},
    {"onDoubleJump", "the jump control"},
    {"onLadder", "the ladder control, followed by a type name", true},
    {"onLadderOff", "the ladder control, followed by a type name", true},
    {"onCreeper", "the creeper control, followed by a type name", true},
    {"onCreeperOff", "the creeper control, followed by a type name", true},
    {"onPushBegin", "the push control, followed by the pusher's type name", true},
    {"onPushEnd", "the push control, followed by the pusher's type name", true},
    {"onPushDown", "the push control, followed by the pusher's type name", true},
    {"onPushPrecipice", "the push control"},
    {"onPushing", "the push control"},
    {"onSquash", "the push control"},
    {"onLookAroundBegin", "the look-around control"},
    {"onLookAroundEnd", "the look-around control"},
    {"onGetItem", "the use-item control"},
    {"onUse", "the use-item control and the scripted walk"},
    {"onUseItem", "the use-item control"},
    {"onPatrolMove", "Patrol"},
    {"onPatrolCantMove", "Patrol"},
    {"onPrecipice", "Patrol, at a gap or an edge"},
    {"onRoad", "the road-movement action"},
    {"onDoBegin", "the scripted walk"},
    {"onDoEnd", "the scripted walk"},
    {"onMoved", "the scripted walk"},
};

// Each entry maps an input-event code to a key label and its virtual-key number. Codes 6 and 7
// both give Shift 0x10, and 8 and 9 both give Control 0x11. Going from a virtual key back to a
// code therefore has two candidates for those keys.
constexpr KeyCode kKeyboardCodes[] = {
    {0, "Left", 0x25},   {1, "Right", 0x27}, {2, "Up", 0x26},    {3, "Down", 0x28},    {4, "Space", 0x20},
    {5, "Escape", 0x1B}, {6, "Shift", 0x10}, {7, "Shift", 0x10}, {8, "Control", 0x11}, {9, "Control", 0x11},
};

// Each KindNote table is keyed by its value field, not by position. Values may skip numbers
// (SetGame has no 2, 3 or 13), so a reader must search for a value rather than index the span with
// it.
constexpr KindNote kSetWindowKinds[] = {
    {0, "window client size: arguments width, height"},
    {1, "full screen: \"1\" on, anything else off"},
    {2, "vertical sync: \"1\" on"},
    {3, "apply the chosen mode"},
    {4, "window title: the localized text of index argument 0"},
};
// Kind 11's quit mode 2 is the case that makes the game raise onClosing in kBuiltinEvents, so the
// two texts describe one behaviour and should change together. Kind 10 only resumes what kind 9
// paused.
constexpr KindNote kSetGameKinds[] = {
    {0, "no arguments: delete the save file; one: delete that file of the per-user folder"},
    {1, "end the game (the main loop stops)"},
    {4, "allow cheats"},
    {5, "write the collected error lines to the next LogError_NNN.txt"},
    {6, "start the program named by argument 0"},
    {7, "open argument 0 (a document or web address) with the system's handler"},
    {8, "argument 0 (a variable) := \"1\" when the file argument 1 exists, else \"0\""},
    {9, "pause every active process"},
    {10, "resume the processes paused by kind 9"},
    {11, "quit mode from argument 0: 0 quit, 1 ignore, 2 raise \"onClosing\""},
    {12, "digit separator: the first character of localized text argument 0"},
    {14, "first achievement state variable: the path in the arguments"},
    {15, "second achievement state variable"},
};
// Unlike the Set tables, these kinds describe the value the action produces, derived from its
// operand.
constexpr KindNote kGetGameKinds[] = {
    {0, "length of localized text `operand`"},
    {1, "goal value of achievement `operand`"},
    {2, "game time in milliseconds"},
    {3, "\"1\" when a process named by the operand's first text exists"},
};
// Several kinds here treat argument 0 as a flag that is on only for the exact text "true"; kinds 4
// and 5 read a name and a number instead.
constexpr KindNote kSetLevelKinds[] = {
    {0, "current level's input enabled: argument 0 \"true\" or not"},
    {1, "layers drawn forward: \"true\""},
    {2, "paused: \"true\""},
    {3, "suspended: \"true\""},
    {4, "the level's GUI: argument 0 names a GUI"},
    {5, "pan and zoom enabled: argument 0 a number"},
    {6, "camera zoom back to the level's smallest"},
    {7, "the running script, when a level, becomes the current level"},
};
// Kinds 10 and 11 combine the separate music and sound pairs, 7 with 4 and 8 with 5.
constexpr KindNote kSetAudioKinds[] = {
    {0, "sound volume: argument 0"},
    {1, "music volume: argument 0"},
    {2, "near distance: argument 0"},
    {3, "far distance: argument 0"},
    {4, "resume sounds"},
    {5, "pause sounds"},
    {6, "remove removable sounds"},
    {7, "resume music"},
    {8, "pause music"},
    {9, "fade the music out"},
    {10, "resume music and sounds"},
    {11, "pause music and sounds"},
};
// SaveData and LoadData number matching operations one apart: appending a variable to the main
// file is SaveData kind 1 but reading it back is LoadData kind 0. The offset comes from SaveData
// kind 0 being the delete.
constexpr KindNote kSaveDataKinds[] = {
    {0, "delete the main save file"},
    {1, "append variable argument 0 to the main save file"},
    {2, "append the wide variables to the main save file"},
    {3, "write variable argument 0 to the per-user file argument 1"},
    {4, "write the wide variables to the per-user file argument 0"},
    {5, "profiles: list variable, list file name, old profile count"},
};
constexpr KindNote kLoadDataKinds[] = {
    {0, "read variable argument 0 from the main save file (status register \"Ok\"/\"Failed\")"},
    {1, "read the wide variables from the main save file"},
    {2, "read variable argument 0 from the per-user file argument 1"},
    {3, "read the wide variables from the per-user file argument 0"},
    {4, "profiles: list variable, list file name, profile count"},
};
constexpr KindNote kSetLogKinds[] = {
    {0, "the console overlay's font: font index argument 0"},
    {1, "console overlay available (Ctrl+D shows it): \"true\""},
};
// Values 0 to 47 run without gaps, one entry each. Some meanings point at others: 35, 36 and 37
// end "as 38", and 40 ends "as 41". Renumbering an entry means updating every text that refers to
// it.
constexpr KindNote kSetOperations[] = {
    {0, "enabled: \"true\""},
    {1, "alpha: a0 (or the extra view named a0 gets a1)"},
    {2, "jump control's first flag"},
    {3, "control enabled"},
    {4, "decelX := a0"},
    {5, "gravity := a0"},
    {6, "decelX := a0, gravity := a1"},
    {7, "box: left, right, up, down"},
    {8, "max speed: a0 (both) or a0, a1"},
    {9, "update actions run: \"true\""},
    {10, "view by name a0"},
    {11, "move to x a0"},
    {12, "move to y a0"},
    {13, "move by x a0"},
    {14, "move by y a0"},
    {15, "speedX a0, or dirX a0 and speedX a1"},
    {16, "speedY a0, or dirY a0 and speedY a1"},
    {17, "dirX a0, facing from the last argument"},
    {18, "dirY a0"},
    {19, "stand on the object a0"},
    {20, "attach a GUI: GUI name a0, item id a1, offset a2, a3"},
    {21, "alpha in percent (or the extra view a0 gets a1)"},
    {22, "add extra view a0"},
    {23, "remove extra view a0"},
    {24, "colour red, green, blue"},
    {25, "updating: \"true\""},
    {26, "rotation a0"},
    {27, "flip: 0 none, 1 x, 2 y, 3 both"},
    {28, "jump control's second flag"},
    {29, "controller active"},
    {30, "highlighted"},
    {31, "clear contacts and extra views"},
    {32, "clear extra views"},
    {33, "a0 \"m\": moveAnimName := a1; \"s\": standAnimName := a1"},
    {34, "main view := the record's view named a0"},
    {35, "stop, clear frame deltas, reset motion, then as 38"},
    {36, "clear frame deltas, reset motion, then as 38"},
    {37, "reset motion, then as 38"},
    {38, "scale a0, a1"},
    {39, "pick mode a0"},
    {40, "reset motion, then as 41"},
    {41, "drawn over the GUI: \"true\""},
    {42, "orthogonal character: restart its view"},
    {43, "move to a0, a1"},
    {44, "move to the layer named a0"},
    {45, "orthogonal direction: Up, Down, Left or Right"},
    {46, "zOffset a0"},
    {47, "visible: \"true\""},
};
// Joins each multi-purpose action, by its record name, to the int field whose values its table
// explains. Set is the only action whose field is operation rather than kind. The spans are built
// from the static arrays above, so they stay valid for the program's whole run.
constexpr FieldNotes kActionFieldNotes[] = {
    {"SetWindow", "kind", kSetWindowKinds}, {"SetGame", "kind", kSetGameKinds},
    {"GetGame", "kind", kGetGameKinds},     {"SetLevel", "kind", kSetLevelKinds},
    {"SetAudio", "kind", kSetAudioKinds},   {"SaveData", "kind", kSaveDataKinds},
    {"LoadData", "kind", kLoadDataKinds},   {"SetLog", "kind", kSetLogKinds},
    {"Set", "operation", kSetOperations},
};

} // namespace

// The span carries its own count, so callers need no terminator entry.
std::span<const BuiltinEvent> builtinEvents() {
    return kBuiltinEvents;
}

// Linear scan over every entry. Composed entries match by prefix, so a bare "onCollision" with no
// type name also counts, and so does any name beginning with it, such as "onCollisionWorldX".
// Plain entries need an exact, case-sensitive match. An empty name matches nothing, since every
// entry's name is non-empty.
bool isBuiltinEvent(std::string_view name) {
    for (const BuiltinEvent& event : kBuiltinEvents)
        if (event.composed ? name.starts_with(event.name) : name == event.name) return true;
    return false;
}

// Returns a view of the static key table, in the order the entries are written.
std::span<const KeyCode> keyboardCodes() {
    return kKeyboardCodes;
}

// Returns one FieldNotes entry per multi-purpose action, each pointing at its values table.
std::span<const FieldNotes> actionFieldNotes() {
    return kActionFieldNotes;
}

} // namespace bramble::tool
