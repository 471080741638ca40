#pragma once
// What the engine does with content that the record descriptions cannot say: the events it raises
// by itself, the keys behind input-event codes, and the meanings of the kinds of the multi-purpose
// actions. The checker and the reference both read these tables.

#include <cstdint>
#include <span>
#include <string_view>

namespace bramble::tool {

// An event the engine raises by itself; `composed` events are the name followed by an object's
// type name (the record name), for example "onCollisionHero".
struct BuiltinEvent {
    const char* name;
    const char* raisedBy;
    bool composed = false;
};
std::span<const BuiltinEvent> builtinEvents();
// True when a handler of this name can be reached without any script calling it.
bool isBuiltinEvent(std::string_view name);

// The keyboard codes of input-event bindings and the virtual-key codes they become (the numbers
// `--input` scripts give after "key down").
struct KeyCode {
    std::int32_t code;
    const char* key;
    int virtualKey;
};
std::span<const KeyCode> keyboardCodes();

// One value of an int field that has no names in project files, with what it does: the kinds and
// operations of the multi-purpose actions.
struct KindNote {
    std::int32_t value;
    const char* meaning;
};
struct FieldNotes {
    const char* action;
    const char* field;
    std::span<const KindNote> values;
};
std::span<const FieldNotes> actionFieldNotes();

} // namespace bramble::tool
