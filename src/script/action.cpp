#include "script/action.h"

#include "script/registers.h"
#include "script/script.h"

namespace bramble {

ActionPtr ActionData::createAction(Script* /*other*/) const {
    return nullptr;
}

ActionResult ActionData::runAtOnce(Script& /*self*/, Script* /*other*/) const {
    return ActionResult::Finished;
}

ActionResult Action::run(Script& /*self*/) {
    return ActionResult::Finished;
}

void Action::save(FileStream& /*stream*/) {}

ActionResult Action::detachToUpdateList(Script& owner) {
    owner.addUpdateAction(shared_from_this());
    return ActionResult::Detached;
}

ActionResult Action::detachToController(Script& owner) {
    owner.setController(shared_from_this());
    return ActionResult::Detached;
}

// One run over a list, registered with the list (innermost first) for as long as it lasts. Runs
// end in the reverse order of their start, so the innermost is always the one that leaves.
struct ListRun {
    explicit ListRun(const ActionList& over) : list(&over), next(over.runs_), items(&over) {
        over.runs_ = this;
    }
    ~ListRun() {
        if (list) list->runs_ = next;
    }
    ListRun(const ListRun&) = delete;
    ListRun& operator=(const ListRun&) = delete;

    const ActionList* list; // none once the list has handed its definitions over
    ListRun* next;
    const ActionDefinitions* items; // the list's definitions, wherever they are
    std::shared_ptr<const ActionDefinitions> kept;
};

ActionList::ActionList(ActionList&& other) noexcept {
    if (other.runs_) {
        // The runs over `other` keep its definitions; this list gets a copy of them.
        ActionDefinitions::operator=(other);
        other.handOverToRuns();
    } else {
        swap(other);
    }
}

ActionList& ActionList::operator=(const ActionList& other) {
    if (this != &other) {
        handOver();
        ActionDefinitions::operator=(other);
    }
    return *this;
}

ActionList& ActionList::operator=(ActionList&& other) noexcept {
    if (this != &other) {
        handOver();
        if (other.runs_) {
            ActionDefinitions::operator=(other);
            other.handOverToRuns();
        } else {
            ActionDefinitions::operator=(std::move(other));
        }
    }
    return *this;
}

void ActionList::handOverToRuns() noexcept {
    auto kept = std::make_shared<const ActionDefinitions>(std::move(static_cast<ActionDefinitions&>(*this)));
    clear();
    for (ListRun* run = runs_; run; run = run->next) {
        run->list = nullptr;
        run->items = kept.get();
        run->kept = kept;
    }
    runs_ = nullptr;
}

ActionResult runList(Script& self, const ActionList& actions, Script* other) {
    const CallLevel level;
    if (!level.entered()) return ActionResult::Finished;
    ListRun run(actions);
    // The running script and the other script may both be destroyed by an action of the list.
    const ScriptRef alive = self.ref();
    const ScriptRef otherRef = other ? other->ref() : ScriptRef();
    for (std::size_t i = 0; i < run.items->size(); ++i) {
        const ActionData& definition = *(*run.items)[i];
        ActionPtr action;
        ActionResult result = ActionResult::Finished;
        if (definition.runsAtOnce()) {
            result = definition.runAtOnce(self, otherRef.get());
        } else {
            action = definition.createAction(otherRef.get());
            if (!action) continue;
            result = action->run(self);
        }
        if (!alive) return result == ActionResult::Return ? ActionResult::Return : ActionResult::Finished;
        switch (result) {
        case ActionResult::Finished:
        case ActionResult::Detached:
            break;
        case ActionResult::Continuing:
            self.addRunningAction(std::move(action));
            break;
        case ActionResult::Waiting:
            self.addRunningAction(std::move(action));
            for (std::size_t j = i + 1; j < run.items->size(); ++j)
                if (ActionPtr rest = (*run.items)[j]->createAction(otherRef.get()))
                    self.addRunningAction(std::move(rest));
            return ActionResult::Finished;
        case ActionResult::Return:
            return ActionResult::Return;
        }
    }
    return ActionResult::Finished;
}

} // namespace bramble
