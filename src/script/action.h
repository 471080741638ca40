#pragma once
// Actions: one step of a script program. A definition (ActionData) is read once from content and
// shared, immutable, by every handler copy that holds it; each run of a handler creates a fresh
// run-time instance (Action) per definition that carries the state of that one run. An instance
// keeps its definition alive, so it may outlive the script whose handler it came from.
//
// Types whose every run finishes at once and keeps nothing from one run to the next (variable
// updates, branches, loops, calls) have nothing for an instance to carry: the list runner runs
// their definitions directly (runAtOnce), which is what their instance's run would do. Such a run
// keeps its state in locals, so a definition started again while it runs (a handler that calls
// itself) gets a state of its own as an instance would. Instances are still made where one must
// wait in a running list (the rest of a list behind a waiting action, queued events). A definition
// run at once is kept alive by its list (see ActionList).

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
using ActionDefinitions = std::vector<ActionDataPtr>;
struct ListRun;

// An ordered list of action definitions. One of its own actions may destroy or replace a list
// while it runs (a level reloaded by its own handler, an object removed while its handler runs on
// another script); the list then hands its definitions over to the runs still going on over it,
// which finish them as if they had held a copy from the start. A list is not otherwise changed
// while it runs.
class ActionList : public ActionDefinitions {
public:
    using ActionDefinitions::ActionDefinitions;
    ActionList() = default;
    ActionList(const ActionList& other) : ActionDefinitions(other) {}
    ActionList(ActionList&& other) noexcept;
    ActionList& operator=(const ActionList& other);
    ActionList& operator=(ActionList&& other) noexcept;
    ~ActionList() { handOver(); }

private:
    friend struct ListRun;
    // Gives the definitions to the runs over this list, leaving it empty.
    void handOver() noexcept {
        if (runs_) handOverToRuns();
    }
    void handOverToRuns() noexcept;

    mutable ListRun* runs_ = nullptr;
};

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

    // True for the types that finish at once and keep no state between runs; runAtOnce then does
    // what createAction(other)->run(self) would.
    bool runsAtOnce() const { return runsAtOnce_; }
    virtual ActionResult runAtOnce(Script& self, Script* other) const;

protected:
    // Set by the constructors of such types.
    bool runsAtOnce_ = false;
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

// The run-time class of a type that runs at once: run() is its definition's runAtOnce.
template <class Definition>
class ActionAtOnce : public ActionOf<Definition> {
public:
    using ActionOf<Definition>::ActionOf;
    ActionResult run(Script& self) override { return this->data().runAtOnce(self, this->other()); }
};

} // namespace bramble
