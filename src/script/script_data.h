#pragma once
// Script definitions: the event handlers of a script. A handler maps an event name to an ordered
// list of action definitions. Definitions are fixed once created and merged.
//
// Stream format: handler count, then per handler its event name (string), merge mode (int32),
// action count (int32) and that many action records. A count of 0 or less means none.

#include "script/action.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class FileStream;

// How a merged handler combines with an existing one of the same name.
enum class MergeMode : std::int32_t { Replace = 0, InsertBefore = 1, Append = 2 };

struct ScriptGroupData {
    std::string eventName;
    std::int32_t mergeMode = 0;
    ActionList actions;

    // Reads one handler: name, mode, actions.
    static ScriptGroupData read(FileStream& stream);
};

class ScriptData {
public:
    ScriptData() = default;
    explicit ScriptData(FileStream& stream);
    // A deep copy. The action definitions are immutable and shared, which is all a copy of them
    // could be.
    ScriptData(const ScriptData& other);
    ScriptData& operator=(const ScriptData&) = delete;

    // The first handler with exactly this name (two of one name: only the first is ever found).
    const ScriptGroupData* findHandler(std::string_view name) const;
    const ScriptGroupData* findHandlerComposed(std::string_view prefix, std::string_view suffix) const;
    // Position of the first handler with that name; -1 for none or an empty name.
    std::int32_t indexOf(std::string_view name) const;
    // Reads handlers in the definition format and merges each: a new name is appended whatever
    // its mode; an existing one is replaced (mode 0), gets the new actions before (1) or after (2)
    // its own, or is left alone (other modes).
    void merge(FileStream& stream);

    std::vector<std::unique_ptr<ScriptGroupData>> handlers;
};

} // namespace bramble
