#pragma once
// Script: everything that reacts to events — the game, levels, layers, objects and particles, GUI
// roots and elements. A script owns its definition (the event handlers), its variables, the
// actions still running from earlier events, the per-frame actions attached to it and at most one
// controller action.

#include "script/action.h"
#include "script/script_data.h"
#include "script/var.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

namespace bramble {

class FileStream;

enum class ScriptKind : std::int32_t {
    Game = 0,
    Gui = 1, // GUI roots and GUI elements
    Level = 2,
    Layer = 3,
    Item = 4, // objects and particles
};

using ActionQueue = std::list<ActionPtr>;

class Script {
public:
    explicit Script(ScriptKind kind);
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Destroys, in this order, the variables, the running actions, the update actions, the
    // controller and the definition, without running any action again.
    virtual ~Script();
    // Levels and GUIs load themselves from the named resource.
    virtual void load(const std::string& name);
    virtual void update();
    virtual void render();
    // GUI elements draw themselves clipped to the rectangle.
    virtual void renderClipped(float left, float right, float top, float bottom);
    // Writes the script state record: the variables (plain records) and the type tags of the
    // running and update actions. Levels and layers append their own data.
    virtual void save(FileStream& stream);
    // The script whose variables the "&" scope reaches: a GUI element's root, a GUI root itself.
    // Only GUI scripts have one.
    virtual Script* guiScope() { return nullptr; }
    // A reference to this script (as ScriptRef(this), without a call).
    ScriptRef ref() const { return ScriptRef::fromLife(life_); }

    // --- Events ----------------------------------------------------------------------------------
    // Runs the handler for `name` on this script with `other` as the other script; Finished when
    // there is none, else the list's result.
    ActionResult fireEvent(std::string_view name, Script* other);
    // The handler named prefix + suffix, with this script as the other script.
    ActionResult fireEventComposed(std::string_view prefix, std::string_view suffix);
    // Runs a handler from any definition (also another script's) on this script.
    ActionResult runHandler(const ScriptGroupData* handler, Script* other);
    // Instances of the handler's actions (with this script as the other script) join the running
    // list without starting; they start at this script's next update.
    void queueEvent(std::string_view name);
    // The creation steps every scriptable thing shares once its definition is in place: fire
    // "onInit" with this script as the other script, then queue "onCreate".
    void startScript();

    // --- Running, update and controller actions ------------------------------------------------
    // One pass over the running list, one call level deeper.
    void runRunningActions();
    // One pass over the update list while updates are enabled: cancelled actions go, the others
    // are updated.
    void runUpdateActions();
    void addRunningAction(ActionPtr action);
    void addUpdateAction(ActionPtr action);
    // Destroys the current controller (once it is no longer updating), stores `action`, activates.
    void setController(ActionPtr action);
    // Deactivates and destroys the controller, if any.
    void clearController();
    // The controller's update for this frame while it is active (what the script's controlling
    // update behaviour calls). A controller replaced or cleared during its own update finishes
    // that update first.
    void updateController();
    void cancelRunningActions();
    void cancelUpdateActions();
    void cancelAllActions();

    std::int32_t index = -1;
    const ScriptKind kind;
    std::unique_ptr<ScriptData> scriptData;
    VarList variables;
    ActionQueue runningActions;
    ActionQueue updateActions;
    bool updatesEnabled = true;
    bool controllerActive = false;
    ActionPtr controller;

private:
    friend class ScriptRef;
    // Shared with the ScriptRefs to this script; cleared when the script is destroyed.
    ScriptLife* life_;
    bool runningPass_ = false;
    bool updatePass_ = false;
};

} // namespace bramble
