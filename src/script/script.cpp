/*
 * Implements the Script base: the life record it shares with ScriptRefs, saving, events, and the
 * passes over its running, update and controller actions. An event looks up its handler in
 * scriptData. The handler is either run at once through runList, or queued as new instances onto
 * the running list for the next runRunningActions pass. Each pass holds a ScriptRef and stops as
 * soon as an action's run destroys the script. It also holds a copy of the current action, so the
 * action outlives its own removal. Cancelling only marks actions and the passes erase them, which
 * keeps a pass's list iterator valid.
 */
#include "script/script.h"

#include "content/file_stream.h"
#include "script/registers.h"

namespace bramble {

// A null script gives a reference to no life record.
ScriptRef::ScriptRef(Script* script) : life_(script ? script->life_ : nullptr) {
    retain();
}

// The record starts with one share, the script's own.
Script::Script(ScriptKind scriptKind) : kind(scriptKind), life_(new ScriptLife{this, 1}) {}

Script::~Script() {
    // Clearing the pointer first makes every outstanding ScriptRef see the script as gone; the
    // record itself lives on until its last share is dropped.
    life_->script = nullptr;
    if (--life_->refs == 0) delete life_;
    variables.clear();
    runningActions.clear();
    updateActions.clear();
    controllerActive = false;
    controller.reset();
    scriptData.reset();
}

void Script::load(const std::string& /*name*/) {}

void Script::update() {}

void Script::render() {}

void Script::renderClipped(float /*left*/, float /*right*/, float /*top*/, float /*bottom*/) {}

void Script::save(FileStream& stream) {
    stream.writeInt32(static_cast<std::int32_t>(variables.size()));
    // Two variables, three running actions and no update actions write 2, two variable records, 3,
    // three tags, then 0.
    for (const auto& var : variables) writeVariable(stream, *var, false);
    for (const ActionQueue* list : {&runningActions, &updateActions}) {
        stream.writeInt32(static_cast<std::int32_t>(list->size()));
        for (const ActionPtr& action : *list) stream.writeInt32(action->typeTag);
    }
}

// --- Events ----------------------------------------------------------------------------------------

ActionResult Script::fireEvent(std::string_view name, Script* other) {
    return runHandler(scriptData ? scriptData->findHandler(name) : nullptr, other);
}

ActionResult Script::fireEventComposed(std::string_view prefix, std::string_view suffix) {
    return runHandler(scriptData ? scriptData->findHandlerComposed(prefix, suffix) : nullptr, this);
}

ActionResult Script::runHandler(const ScriptGroupData* handler, Script* other) {
    // A missing or empty handler counts as finished without runList being called.
    if (!handler || handler->actions.empty()) return ActionResult::Finished;
    return runList(*this, handler->actions, other);
}

void Script::queueEvent(std::string_view name) {
    const ScriptGroupData* handler = scriptData ? scriptData->findHandler(name) : nullptr;
    if (!handler) return;
    for (const ActionDataPtr& definition : handler->actions)
        if (ActionPtr action = definition->createAction(this)) runningActions.push_back(std::move(action));
}

void Script::startScript() {
    // Held across onInit, which may destroy this script; onCreate is queued only if the script
    // survived.
    const ScriptRef alive(this);
    fireEvent("onInit", this);
    if (alive) queueEvent("onCreate");
}

// --- Running, update and controller actions ------------------------------------------------------

void Script::runRunningActions() {
    // A pass started from inside a pass over the same list would unlink actions under the outer one.
    if (runningPass_) return;
    const CallLevel level;
    // When the call level cannot be entered, the pass does nothing and leaves the running flag
    // clear.
    if (!level.entered()) return;
    runningPass_ = true;
    const ScriptRef alive(this);
    // Actions pushed during a run are appended to the std::list without invalidating it, so this
    // same pass reaches them.
    for (auto it = runningActions.begin(); it != runningActions.end();) {
        if ((*it)->cancelled) {
            it = runningActions.erase(it);
            continue;
        }
        // Held for the run, so the action outlives a script that its own run destroys.
        const ActionPtr action = *it;
        const ActionResult result = action->run(*this);
        // The script is gone, so the pass returns without touching any member, its running flag
        // included.
        if (!alive) return;
        if (result == ActionResult::Continuing) {
            ++it;
        } else if (result == ActionResult::Waiting) {
            // Waiting stops the pass: this action and every one after it stay, in order, for the
            // next pass.
            break;
        } else {
            // Finished, detached, or a return whose list no longer exists here: it leaves the list.
            it = runningActions.erase(it);
        }
    }
    runningPass_ = false;
}

void Script::runUpdateActions() {
    // Skipped while updates are disabled or while a pass over this list is already under way.
    if (!updatesEnabled || updatePass_) return;
    updatePass_ = true;
    const ScriptRef alive(this);
    for (auto it = updateActions.begin(); it != updateActions.end();) {
        if ((*it)->cancelled) {
            it = updateActions.erase(it);
            continue;
        }
        const ActionPtr action = *it;
        action->update();
        if (!alive) return;
        ++it;
    }
    updatePass_ = false;
}

void Script::addRunningAction(ActionPtr action) {
    if (action) runningActions.push_back(std::move(action));
}

void Script::addUpdateAction(ActionPtr action) {
    if (action) updateActions.push_back(std::move(action));
}

void Script::setController(ActionPtr action) {
    controller = std::move(action);
    controllerActive = true;
}

void Script::clearController() {
    // With no controller nothing changes, not even controllerActive.
    if (!controller) return;
    controllerActive = false;
    controller.reset();
}

void Script::updateController() {
    if (!controllerActive || !controller) return;
    // Held for the update: the controller may replace or clear itself while it runs.
    const ActionPtr current = controller;
    current->update();
}

void Script::cancelRunningActions() {
    // Marking instead of erasing keeps a running pass's iterator valid; each marked action is
    // erased when a pass reaches it.
    for (const ActionPtr& action : runningActions) action->cancelled = true;
}

void Script::cancelUpdateActions() {
    for (const ActionPtr& action : updateActions) action->cancelled = true;
}

void Script::cancelAllActions() {
    cancelRunningActions();
    cancelUpdateActions();
    // The controller is destroyed at once rather than marked, unlike the two lists; one that is in
    // its own update is kept alive by updateController's copy until that update ends.
    clearController();
}

} // namespace bramble
