#pragma once
// Actions: one step of a script program. A definition (ActionData) is read once from content and
// shared, immutable, by every handler copy that holds it; each run of a handler creates a fresh
// run-time instance (Action) per definition that carries the state of that one run. An instance
// keeps its definition alive, so it may outlive the script whose handler it came from.

#include "script/script_ref.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bramble {

class Action;
class ActionData;
class FileStream;
class Script;

using ActionPtr = std::shared_ptr<Action>;
using ActionDataPtr = std::shared_ptr<const ActionData>;
using ActionList = std::vector<ActionDataPtr>;

// What run() tells the engine.
enum class ActionResult : std::int32_t {
    Finished = 0,   // done; the engine drops it
    Detached = 1,   // it has put itself somewhere else (update list, controller) and lives there
    Continuing = 2, // run again next frame; later actions are not held up
    Waiting = 3,    // run again next frame; everything after it waits
    Return = 4,     // stop the list being run
};

// Definitions are always owned through ActionDataPtr (the factory makes them so), which lets an
// instance hold on to its definition.
class ActionData : public std::enable_shared_from_this<ActionData> {
public:
    ActionData() = default;
    virtual ~ActionData() = default;
    ActionData(const ActionData&) = delete;
    ActionData& operator=(const ActionData&) = delete;

    // A new instance of the type's run-time class; none in the base.
    virtual ActionPtr createAction(Script* other) const;
};

// Instances are always owned through ActionPtr.
class Action : public std::enable_shared_from_this<Action> {
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Called when the action starts and every frame while it sits in a running list; `self` is
    // the script whose list runs it.
    virtual ActionResult run(Script& self);
    // Called every frame while the action sits in an update list (or drives a controller slot).
    virtual void update() {}
    // The game's render calls it for every action in the game's update list.
    virtual void render() {}
    virtual void save(FileStream& stream);

    // The usual ways for run() to hand the action over: `return detachToUpdateList(owner);`.
    ActionResult detachToUpdateList(Script& owner);
    ActionResult detachToController(Script& owner);

    // Lets other actions find instances of certain types in a list (processes, timers, behaviours).
    std::int32_t typeTag = -1;
    // To be destroyed without being run again, at the next pass over its list.
    bool cancelled = false;
};

// The common shape of a run-time class: its definition and the other script it was created with.
template <class Definition>
class ActionOf : public Action {
public:
    ActionOf(const Definition& definition, Script* other)
        : data_(std::static_pointer_cast<const Definition>(definition.shared_from_this())), other_(other) {}

    const Definition& data() const { return *data_; }
    // None once the other script has been destroyed.
    Script* other() const { return other_.get(); }

private:
    std::shared_ptr<const Definition> data_;
    ScriptRef other_;
};

// Runs a list of definitions on `self` with `other` as the other script, synchronously up to its
// first waiting action; the waiting action and fresh instances of every definition after it go to
// self's running list. Returns Return when a return action stopped the list, else Finished. The
// list runs one call level deeper; at the deepest level it is not run at all. A list whose running
// script is destroyed by one of its actions stops there.
ActionResult runList(Script& self, const ActionList& actions, Script* other);

} // namespace bramble
