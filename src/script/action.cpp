#include "script/action.h"

#include "script/registers.h"
#include "script/script.h"

namespace bramble {

ActionPtr ActionData::createAction(Script* /*other*/) const {
    return nullptr;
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

ActionResult runList(Script& self, const ActionList& actions, Script* other) {
    const CallLevel level;
    if (!level.entered()) return ActionResult::Finished;
    // Held for the run: an action may destroy the definition that holds this list (reloading the
    // process that hosts the running script) or the running script itself.
    const ActionList list = actions;
    const ScriptRef alive(&self);
    for (std::size_t i = 0; i < list.size(); ++i) {
        ActionPtr action = list[i]->createAction(other);
        if (!action) continue;
        const ActionResult result = action->run(self);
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
            for (std::size_t j = i + 1; j < list.size(); ++j)
                if (ActionPtr rest = list[j]->createAction(other)) self.addRunningAction(std::move(rest));
            return ActionResult::Finished;
        case ActionResult::Return:
            return ActionResult::Return;
        }
    }
    return ActionResult::Finished;
}

} // namespace bramble
