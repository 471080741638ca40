#pragma once
// GUI roots. A Gui is a script (kind 1) loaded by name from the GUI records of the content; it owns
// one root item and a table that reaches every item of its tree by id. Once per update it runs its
// own script steps, dispatches the pointer (hover, press, release, release outside) to the items,
// updates the tree and handles the cheat toggle.
//
// Hosts (levels, processes, objects) own a Gui and drive it directly:
//     Gui gui;  gui.load("menu");  gui.update();  gui.render();
// An object draws its attached copy with drawTree() under a world matrix of its own.

#include "script/script.h"
#include "system/matrix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bramble {

class FileStream;
class Gui;
class GuiItem;
class GuiPanel;
class InputEvent;

// What Gui roots and items share: the owning Gui (a Gui owns itself), which is also the "&" scope.
class GuiBase : public Script {
public:
    GuiBase() : Script(ScriptKind::Gui) {}
    Script* guiScope() override;

    Gui* gui = nullptr;
};

// A particle shown on a GUI panel; the particle code implements it. Panels own theirs, the Gui
// lists them so that scripts reach them by id.
class GuiParticle {
public:
    virtual ~GuiParticle() = default;
    virtual bool finished() const = 0;
    virtual void update() = 0;
    virtual void draw() = 0;
    std::int32_t id = 0;
};

class Gui : public GuiBase {
public:
    Gui();
    ~Gui() override;

    // Opens the GUI record `name` of the content (either layout) and loads it; a name that opens
    // nothing leaves the GUI empty.
    void load(const std::string& name) override;
    // Loads from a stream positioned at the GUI record: the script definition ("onInit" fires),
    // the item count, the root; then "onCreate" is queued.
    void load(FileStream& stream);
    // The GUI's script steps, the pointer dispatch, the tree's update, the cheat toggle.
    void update() override;
    // Sets the world matrix to GUI coordinates (origin at the view centre, y down) and draws.
    void render() override;

    // Makes this GUI an independent deep copy of `panel` (an object's attached GUI): the table has
    // the size of the panel's own GUI's table, so items keep their ids.
    void buildFromPanel(const GuiPanel& panel);
    // Only the root's update and draw (an object's attached GUI, under the object's matrix).
    void updateTree();
    void drawTree();
    // drawTree under `world`; the device's world matrix is restored afterwards.
    void drawTree(const sys::Matrix& world);

    // One pass of the pointer dispatch with the pointer at (px, py) in GUI coordinates. update()
    // calls it with the input's mouse position. Nothing happens without a pointer button, nor
    // while the engine cursor is switched off by scripts.
    void dispatchPointer(float px, float py);

    // The item with this id, or none (an id outside 0..itemCount-1 or an empty entry).
    GuiItem* item(std::int32_t id) const;
    // Stores `item` at `id`, replacing what was there; ids outside 0..itemCount-1 are ignored.
    void setItem(std::int32_t id, GuiItem* item);
    // Forgets `item` wherever the table, hover or press refer to it (an item being destroyed).
    void forgetItem(const GuiItem* item);
    // Sets the table size (nothing stored yet).
    void resetTable(std::int32_t count);

    // Whether the pointer is the GUI's, not the world's below: an item is under it, or the last
    // dispatch released a press on an item.
    bool hasPointer() const { return hovered || releasedOnItem; }

    // A new id for a GUI particle: -2, -3, ...
    std::int32_t takeParticleId() { return --nextParticleId; }
    void removeParticle(const GuiParticle* particle);

    std::unique_ptr<GuiItem> root;
    std::int32_t itemCount = 0;
    // The input event acting as this GUI's pointer button; without one the GUI gets no pointer events.
    InputEvent* pressInput = nullptr;
    GuiItem* hovered = nullptr;
    GuiItem* pressed = nullptr;
    // Set by the dispatch that released a press on the item it began on (which clears `hovered`).
    bool releasedOnItem = false;
    std::int32_t nextParticleId = -1;
    std::vector<GuiParticle*> particles;
    // The world object this GUI is attached to, if any.
    Script* owner = nullptr;

private:
    // Sparse: ids may be far apart, and a damaged count must not allocate a huge table.
    std::unordered_map<std::int32_t, GuiItem*> items_;
};

// --- GUI item references -------------------------------------------------------------------------
// The world installs these once levels and objects exist; until then "i" and "p" references find
// nothing.
struct GuiHooks {
    // The GUI a level script has loaded, or none.
    Gui* (*levelGui)(Script& level) = nullptr;
    // The GUI attached to a world object script, or none (also none when it is no object).
    Gui* (*objectGui)(Script& object) = nullptr;
};
// Each installer sets its own member (guiHooks().levelGui = ...); setGuiHooks replaces them all.
GuiHooks& guiHooks();
void setGuiHooks(const GuiHooks& hooks);

// The item a GUI action's reference text names, with the acting script: "i<n>" item n of the
// current level's GUI (of the script itself when it is a level); "p" the root of the acting
// object's attached GUI; "t" the script itself when it is a GUI item or root; else the text's
// resolved value as an id in the acting script's own GUI. None when nothing matches.
GuiBase* resolveGuiItem(std::string_view text, Script* script);

// The Gui a script belongs to: a Gui root itself, an item's Gui, else none.
Gui* guiOf(Script* script);

} // namespace bramble
