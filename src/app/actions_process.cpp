/*
 * Reads and runs the script actions that open, change and call processes, and those that run and
 * change timers. Each definition class reads its fields from the stream and makes an action bound
 * to itself; registerProcessActions maps them to their factory indices. A process action loads a
 * level or GUI into its hosted script, then hands itself to detachToUpdateList on the game, where
 * its update and render forward to what it hosts. A timer is handed in the same way to its own
 * script and fires an event each time its elapsed time reaches the interval. Set-process and
 * set-timer actions look up their target by name or identifier on each run and change its fields
 * in place.
 */
#include "app/actions_process.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "gui/gui.h"
#include "script/action_factory.h"
#include "script/actions_flow.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"
#include "world/level.h"

#include <algorithm>
#include <cmath>

namespace bramble {

// --- Definitions -------------------------------------------------------------------------------

class ActionDataProcess final : public ActionData {
public:
    // Members initialise in declaration order, so kind, resource and name are read in that order;
    // reordering the fields would change the record layout read.
    explicit ActionDataProcess(FileStream& stream)
        : kind(readInt(stream)), resource(readText(stream)), processName(readText(stream)) {}
    // Used by openProcess, which has no stream to read from.
    ActionDataProcess(std::int32_t hostKind, std::string resourceName, std::string name)
        : kind(hostKind), resource(std::move(resourceName)), processName(std::move(name)) {}
    ActionPtr createAction(Script* other) const override {
        return std::make_shared<ActionProcess>(*this, other);
    }

    std::int32_t kind;
    std::string resource;
    std::string processName;
};

ActionProcess& openProcess(std::int32_t kind, const std::string& resource, const std::string& processName) {
    // Made alone, as the game's script would make it; the instance keeps its definition alive.
    const auto definition = std::make_shared<ActionDataProcess>(kind, resource, processName);
    // The game is both the other script and the one it runs on, so the resource resolves against
    // the game's variables.
    const ActionPtr action = definition->createAction(&game());
    action->run(game());
    return static_cast<ActionProcess&>(*action);
}

ActionProcess* processNamed(std::string_view name) {
    // Null both when no process has that name and when findProcess returns a non-null match that
    // is not an ActionProcess.
    return dynamic_cast<ActionProcess*>(findProcess(name));
}

namespace {

// Any other kind loads nothing, leaving the process with no hosted script.
constexpr std::int32_t kHostLevel = 0;
constexpr std::int32_t kHostGui = 1;

class ActionDataProcessExecute final : public ActionData {
public:
    explicit ActionDataProcessExecute(FileStream& stream)
        : processName(readText(stream)), call(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string processName;
    TextList call;
};

class ActionProcessExecute final : public ActionOf<ActionDataProcessExecute> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataProcessExecute& d = data();
        // Arguments are written before the lookup, so they are written even when no process
        // matches, nothing is hosted or the call list is empty.
        writeArguments(d.call, self, &self);
        ActionProcess* process = processNamed(d.processName);
        if (process && process->hosted() && !d.call.empty())
            process->hosted()->fireEvent(d.call.front(), process->hosted());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataProcessExecute::createAction(Script* other) const {
    return std::make_shared<ActionProcessExecute>(*this, other);
}

class ActionDataSetProcess final : public ActionData {
public:
    explicit ActionDataSetProcess(FileStream& stream)
        : processName(readText(stream)), kind(readInt(stream)), value(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string processName;
    std::int32_t kind;
    std::string value;
};

class ActionSetProcess final : public ActionOf<ActionDataSetProcess> {
public:
    using ActionOf::ActionOf;
    // The name is resolved on each run, but for kinds 0 and 1 the value is compared literally:
    // only the exact text "true" sets the flag, while "True" or "1" clears it. Kind 2 reloads the
    // current resource, kind 4 loads the resolved value instead, and unknown kinds do nothing.
    ActionResult run(Script& self) override {
        const ActionDataSetProcess& d = data();
        const std::string name(resolveValue(d.processName, &self, &self));
        ActionProcess* p = processNamed(name);
        if (!p) return ActionResult::Finished;
        switch (d.kind) {
        case 0:
            p->active = d.value == "true";
            break;
        case 1:
            p->paused = d.value == "true";
            break;
        case 2:
            p->replaceHosted(p->resourceName());
            break;
        case 3:
            p->cancelled = true;
            break;
        case 4:
            p->replaceHosted(std::string(resolveValue(d.value, &self, &self)));
            break;
        case 5:
            raise(*p);
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }

private:
    // To the end of the game's list: updated and drawn after, so over, every other process. A
    // list splice keeps the game's pass over the list valid.
    static void raise(ActionProcess& p) {
        if (!singletons().game) return;
        ActionQueue& list = game().updateActions;
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const ActionPtr& a) { return a.get() == &p; });
        // Only a process found in the game's own list moves; one absent from it is left where it
        // is.
        if (it != list.end()) list.splice(list.end(), list, it);
    }
};

ActionPtr ActionDataSetProcess::createAction(Script* other) const {
    return std::make_shared<ActionSetProcess>(*this, other);
}

// --- Timers --------------------------------------------------------------------------------------

class ActionDataTimer final : public ActionData {
public:
    explicit ActionDataTimer(FileStream& stream)
        : identifier(readInt(stream)), enabled(readFlag(stream)), interval(readText(stream)),
          eventName(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::int32_t identifier;
    bool enabled;
    std::string interval;
    std::string eventName;
};

class ActionTimer final : public ActionOf<ActionDataTimer> {
public:
    ActionTimer(const ActionDataTimer& definition, Script* other) : ActionOf(definition, other) {
        typeTag = kTimerTypeTag;
    }

    // Fields are copied from the definition on every run, so running the action again restores the
    // definition's settings. The interval uses the unit of frameDelta; set-timer kind 2 treats its
    // value as thousandths of that unit.
    ActionResult run(Script& self) override {
        const ActionDataTimer& d = data();
        enabled = d.enabled;
        interval = textToFloat(resolveValue(d.interval, &self, nullptr));
        eventName = d.eventName;
        owner_ = &self;
        return detachToUpdateList(self);
    }

    // At most one firing per update; the surplus carries over. With interval 0.5 and frames of
    // 0.2, elapsed goes 0.2, 0.4, 0.6, fires, and 0.1 remains. An interval of zero or less fires
    // on every update.
    void update() override {
        if (!enabled || owner_ == nullptr) return;
        elapsed += frameDelta();
        if (elapsed < interval) return;
        elapsed -= interval;
        // The handler may change or cancel this timer; it stays alive through the list's pass.
        owner_->fireEvent(eventName, owner_);
        // repeatsLeft 0 means no limit; 3 fires three times, then disables the timer. The check
        // follows the handler, so a count the handler sets applies to this firing.
        if (repeatsLeft > 0 && --repeatsLeft == 0) enabled = false;
    }

    std::string eventName;
    float interval = 1.0f;
    bool enabled = true;
    float elapsed = 0.0f;
    std::int32_t repeatsLeft = 0;

private:
    // The timer lives in its owner's update list, so the owner outlives it.
    Script* owner_ = nullptr;
};

ActionPtr ActionDataTimer::createAction(Script* other) const {
    return std::make_shared<ActionTimer>(*this, other);
}

class ActionDataSetTimer final : public ActionData {
public:
    explicit ActionDataSetTimer(FileStream& stream)
        : identifier(readInt(stream)), kind(readInt(stream)), value(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::int32_t identifier;
    std::int32_t kind;
    std::string value;
};

class ActionSetTimer final : public ActionOf<ActionDataSetTimer> {
public:
    using ActionOf::ActionOf;
    // valueInt resolves the value each time it is called. report writes the number into the result
    // register, then assigns that register to the variable the value names. Kind 7 lengthens the
    // interval without resetting elapsed, unlike kinds 2 and 3.
    ActionResult run(Script& self) override {
        const ActionDataSetTimer& d = data();
        ActionTimer* t = timerOf(self, d.identifier);
        if (!t) return ActionResult::Finished;
        Script* const o = other();
        auto valueInt = [&] { return textToInt(resolveValue(d.value, &self, o)); };
        auto report = [&](std::int32_t n) {
            Registers& r = registers();
            setRegisterText(r.resultSlot, intToText(n));
            assignText(d.value, r.resultSlot, &self, o);
        };
        switch (d.kind) {
        case 0:
            t->enabled = d.value == "true";
            break;
        case 1:
            t->cancelled = true;
            break;
        case 2:
            t->interval = static_cast<float>(valueInt()) * 0.001f;
            t->elapsed = 0.0f;
            break;
        case 3:
            t->interval = static_cast<float>(valueInt());
            t->elapsed = 0.0f;
            break;
        case 4:
            t->eventName = std::string(resolveValue(d.value, &self, o));
            break;
        case 5:
            t->elapsed = 0.0f;
            break;
        case 6:
            t->repeatsLeft = valueInt();
            break;
        case 7:
            t->interval += static_cast<float>(valueInt()) * 0.001f;
            break;
        case 8:
            // Truncated thousandths: elapsed 1.2345 reports 1234, while kind 9 reports 1.
            report(static_cast<std::int32_t>(t->elapsed * 1000.0f));
            break;
        case 9:
            report(static_cast<std::int32_t>(std::floor(t->elapsed)));
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }

private:
    // The tag check skips most actions cheaply; the cast also guards any other action carrying the
    // same tag. The first live timer with the identifier wins, and cancelled ones are passed over.
    static ActionTimer* timerOf(Script& script, std::int32_t identifier) {
        for (const ActionPtr& action : script.updateActions) {
            if (action->typeTag != kTimerTypeTag || action->cancelled) continue;
            auto* timer = dynamic_cast<ActionTimer*>(action.get());
            if (timer && timer->data().identifier == identifier) return timer;
        }
        return nullptr;
    }
};

ActionPtr ActionDataSetTimer::createAction(Script* other) const {
    return std::make_shared<ActionSetTimer>(*this, other);
}

} // namespace

// --- The process ---------------------------------------------------------------------------------

ActionProcess::ActionProcess(const ActionDataProcess& definition, Script* other)
    : ActionOf(definition, other), hostedKind_(definition.kind) {
    // The name is copied as written, while the resource is resolved later in run.
    typeTag = kProcessTypeTag;
    processName = definition.processName;
}

ActionProcess::~ActionProcess() = default;

ActionResult ActionProcess::run(Script& self) {
    // Whatever script runs the action, the process goes to the game's list, not that script's;
    // with no game it finishes after loading and is never updated.
    resourceName_ = std::string(resolveValue(data().resource, &self, &self));
    loadHosted();
    if (!singletons().game) return ActionResult::Finished;
    return detachToUpdateList(game());
}

void ActionProcess::loadHosted() {
    if (hostedKind_ == kHostLevel)
        hosted_ = std::make_unique<Level>();
    else if (hostedKind_ == kHostGui)
        hosted_ = std::make_unique<Gui>();
    else
        return; // an unknown kind hosts nothing
    hosted_->load(resourceName_);
    // Loading is not a frame.
    resyncGameClock();
}

// Called from inside the hosted script's own update or render, destroying it at once would pull it
// from under its running call, so it is parked in retired_ until the outermost call returns.
void ActionProcess::replaceHosted(const std::string& resource) {
    if (hostedCalls_ > 0)
        retired_ = std::move(hosted_);
    else
        hosted_.reset();
    resourceName_ = resource;
    loadHosted();
}

void ActionProcess::update() {
    // Pausing stops updates only; render still draws a paused process while it is active.
    if (!active || paused || !hosted_) return;
    ++hostedCalls_;
    Script* const running = hosted_.get();
    running->update();
    --hostedCalls_;
    // Only the outermost call frees a retired script, since nested calls leave the counter above
    // zero.
    if (hostedCalls_ == 0) retired_.reset();
}

void ActionProcess::render() {
    if (!active || !hosted_) return;
    ++hostedCalls_;
    hosted_->render();
    --hostedCalls_;
    if (hostedCalls_ == 0) retired_.reset();
}

void registerProcessActions(ActionFactory& factory) {
    // The timer's index, 37, is also the value of kTimerTypeTag that timerOf checks.
    factory.add<ActionDataProcess>(47);
    factory.add<ActionDataProcessExecute>(161);
    factory.add<ActionDataSetProcess>(27);
    factory.add<ActionDataTimer>(37);
    factory.add<ActionDataSetTimer>(64);
}

} // namespace bramble
