#pragma once
// The action factory: turns the type index at the head of an action record into a definition
// read from the stream, and the field readers every definition reads its fields with.
//
// Every type index of the content format is listed here with its name, whether or not its family
// is built yet; a family registers its definition classes in one function (registerXxxActions,
// called from the factory's family list), and the tool enumerates actionTypes().

#include "script/action.h"
#include "script/resolve.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bramble {

class FileStream;

// --- Field readers -------------------------------------------------------------------------------
inline constexpr int kMaxActionListDepth = 64;

std::string readText(FileStream& stream);
// A count, then that many texts (variable paths, operands, argument lists); the count is bounded
// by the bytes left.
TextList readTextList(FileStream& stream);
std::int32_t readInt(FileStream& stream);
bool readFlag(FileStream& stream);
float readFloat(FileStream& stream);
// A count, then that many action records; a count of 0 or less is an empty list. Lists nested
// deeper than kMaxActionListDepth are damaged content and fatal.
ActionList readActionList(FileStream& stream);

// --- Types ---------------------------------------------------------------------------------------
using ActionDataReader = ActionDataPtr (*)(FileStream& stream);

struct ActionTypeInfo {
    std::int32_t index;
    // The type's name: its definition class is "ActionData" + name, its run-time class "Action" + name.
    const char* name;
};

// Every type index of the format, ascending (158 is not one).
std::span<const ActionTypeInfo> actionTypes();
const ActionTypeInfo* findActionType(std::int32_t index);

class ActionFactory {
public:
    static constexpr std::int32_t kIndexCount = 163;

    ActionFactory();

    // Registers the reader of a type index of the table; registering an unknown index or one twice
    // is a programming error and aborts.
    void add(std::int32_t index, ActionDataReader reader);
    template <class Definition>
    void add(std::int32_t index) {
        add(index, [](FileStream& stream) -> ActionDataPtr { return std::make_shared<Definition>(stream); });
    }
    bool has(std::int32_t index) const;

    // Reads the definition of type `index` from the stream; an index outside the table or of a type
    // not built is fatal ("Can't create action with index[%d]!").
    ActionDataPtr create(std::int32_t index, FileStream& stream) const;

private:
    std::vector<ActionDataReader> readers_;
};

// The engine's factory, with every built family registered.
const ActionFactory& actionFactory();

// Reads a type index and the definition after it, with the factory in use.
ActionDataPtr createActionData(FileStream& stream);
ActionDataPtr createActionData(std::int32_t index, FileStream& stream);

// Puts another factory in use for the scope (tools that read content with their own types, tests).
class ScopedActionFactory {
public:
    explicit ScopedActionFactory(const ActionFactory& factory);
    ~ScopedActionFactory();
    ScopedActionFactory(const ScopedActionFactory&) = delete;
    ScopedActionFactory& operator=(const ScopedActionFactory&) = delete;

private:
    const ActionFactory* previous_;
};

} // namespace bramble
