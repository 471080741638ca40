/*
 * Implements Gui roots. It covers loading from content, the per-frame update, pointer dispatch,
 * the sparse id table, particle listing, and the resolution of item reference texts. The hooks
 * live in one function-local static that setGuiHooks and guiHooks share. Each Gui constructed
 * reinstalls wide-text hooks, so the wide-variable action can read text inputs and set text
 * parameters and button view texts by reference.
 */
#include "gui/gui.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "gui/gui_button.h"
#include "gui/gui_item.h"
#include "gui/gui_panel.h"
#include "gui/gui_text.h"
#include "gui/gui_text_input.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "script/actions_variables.h"
#include "script/resolve.h"
#include "script/script_data.h"
#include "system/graphics.h"
#include "system/system.h"
#include "view/gui_view.h"

#include <algorithm>

namespace bramble {

namespace {

GuiHooks& hookStore() {
    static GuiHooks hooks;
    return hooks;
}

constexpr int kKeyControl = 17;
constexpr int kKeyC = 67;

// "i" and one or more digits: an item of the level's GUI.
bool isLevelItemReference(std::string_view text) {
    // "i7" qualifies; "i" or "ix" do not and fall through to the later rules of resolveGuiItem.
    if (text.size() < 2 || text[0] != 'i') return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The wide-variable action's way into GUI elements.
void installWideTextGui() {
    WideTextGui hooks;
    hooks.inputText = [](std::string_view element, Script& self) -> std::optional<std::u16string> {
        // nullopt whenever the reference does not resolve to a text input.
        if (auto* entry = dynamic_cast<GuiTextInput*>(resolveGuiItem(element, &self))) return entry->text();
        return std::nullopt;
    };
    hooks.setTextParameter = [](std::string_view element, Script& self, std::int32_t parameter,
                                std::u16string_view value) {
        if (auto* text = dynamic_cast<GuiText*>(resolveGuiItem(element, &self)))
            text->text.setParameter(parameter, value);
    };
    // The view shows the value as it is: a wide text has no template of its own.
    hooks.setButtonViewText = [](std::string_view element, Script& self, std::int32_t view,
                                 std::u16string_view value) {
        auto* button = dynamic_cast<GuiButton*>(resolveGuiItem(element, &self));
        // A button lacking that view, or whose view is not a text view, is left unchanged.
        if (auto* textView = button ? dynamic_cast<GuiViewText*>(button->view(view)) : nullptr)
            textView->text().setComposed(value);
    };
    setWideTextGui(hooks);
}

} // namespace

void setGuiHooks(const GuiHooks& hooks) {
    hookStore() = hooks;
}

GuiHooks& guiHooks() {
    return hookStore();
}

Script* GuiBase::guiScope() {
    return gui;
}

Gui::Gui() {
    gui = this;
    installWideTextGui();
}

Gui::~Gui() {
    // The items still point at the table while they go.
    root.reset();
    items_.clear();
}

void Gui::load(const std::string& name) {
    if (!singletons().data) return;
    auto stream = data().openGui(name);
    if (!stream) return;
    load(*stream);
}

void Gui::load(FileStream& stream) {
    // The script data must exist before "onInit" fires, and the table must be sized before the
    // root loads, since setItem ignores ids outside 0..itemCount-1.
    scriptData = std::make_unique<ScriptData>(stream);
    fireEvent("onInit", this);
    resetTable(stream.readInt32());
    const std::int32_t rootType = stream.readInt32();
    root = createGuiItem(rootType);
    root->gui = this;
    root->loadFrom(stream);
    // "onCreate" is queued rather than fired, unlike "onInit".
    queueEvent("onCreate");
}

void Gui::update() {
    runRunningActions();
    runUpdateActions();
    // Without an input singleton there is no dispatch, so hover and press state stay as they were.
    if (singletons().input) dispatchPointer(input().mouseX(), input().mouseY());
    updateTree();
    // Needs cheats allowed, Control held and C pressed in this frame; each such press flips
    // cheatsOn and fires the matching event.
    if (singletons().game && singletons().input && game().cheatsAllowed && input().isKeyDown(kKeyControl) &&
        input().wasKeyPressed(kKeyC)) {
        game().cheatsOn = !game().cheatsOn;
        fireEvent(game().cheatsOn ? "onCheatsEnable" : "onCheatsDisable", this);
    }
}

void Gui::render() {
    ScopedWorld world(sys::matrixScaling(1, -1, 0));
    if (root) root->render();
}

void Gui::buildFromPanel(const GuiPanel& panel) {
    // The old tree goes before the table is reset, in the same order as the destructor.
    root.reset();
    resetTable(panel.gui ? panel.gui->itemCount : 0);
    auto copy = std::make_unique<GuiPanel>();
    copy->gui = this;
    // The raw pointer outlives the move into root, so copyFrom runs with the copy already
    // installed as root and its gui set.
    GuiPanel* raw = copy.get();
    root = std::move(copy);
    raw->copyFrom(panel);
}

void Gui::updateTree() {
    if (root) root->update();
}

void Gui::drawTree() {
    if (root) root->render();
}

void Gui::drawTree(const sys::Matrix& world) {
    ScopedWorld scope(world);
    drawTree();
}

void Gui::dispatchPointer(float px, float py) {
    // Cleared on every pass, including the early returns, so hasPointer reflects only the latest
    // dispatch.
    releasedOnItem = false;
    if (!pressInput || !root) return;
    if (singletons().cursor && !singletons().cursor->enabled) return;
    GuiItem* previous = hovered;
    hovered = root->findItemAt(px, py);
    // While a press is held, hover changes raise no enter or leave and no new press begins.
    if (!pressed) {
        if (previous != hovered) {
            if (previous) previous->onLeave();
            if (hovered) hovered->onEnter();
        }
        if (pressInput->wentDown()) {
            pressed = hovered;
            if (pressed) pressed->onPress();
        }
    }
    // Both release branches clear hovered. If the pointer stays on the item, the next pass sees
    // previous null and hovered found, so onEnter fires again.
    if (pressed && pressInput->wentUp()) {
        if (pressed == hovered) {
            releasedOnItem = true;
            if (pressed->onRelease()) pressInput->consume();
        } else {
            pressed->onReleaseOutside();
        }
        pressed = nullptr;
        hovered = nullptr;
    }
}

GuiItem* Gui::item(std::int32_t id) const {
    // Ids outside the table size fail before the lookup.
    if (id < 0 || id >= itemCount) return nullptr;
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second;
}

void Gui::setItem(std::int32_t id, GuiItem* entry) {
    if (id < 0 || id >= itemCount) return;
    if (entry)
        items_[id] = entry;
    else
        items_.erase(id);
}

void Gui::forgetItem(const GuiItem* entry) {
    if (hovered == entry) hovered = nullptr;
    if (pressed == entry) pressed = nullptr;
    const auto found = items_.find(entry->index);
    // Erases only when the entry is this item, so a different item stored under the same index
    // stays.
    if (found != items_.end() && found->second == entry) items_.erase(found);
}

void Gui::resetTable(std::int32_t count) {
    items_.clear();
    // A negative count becomes 0, so every id lookup then fails.
    itemCount = std::max(count, 0);
}

void Gui::removeParticle(const GuiParticle* particle) {
    // Removes every occurrence from the list; the particle itself is not deleted here.
    particles.erase(std::remove(particles.begin(), particles.end(), particle), particles.end());
}

// --- References ----------------------------------------------------------------------------------

Gui* guiOf(Script* script) {
    if (!script || script->kind != ScriptKind::Gui) return nullptr;
    return static_cast<GuiBase*>(script)->gui;
}

GuiBase* resolveGuiItem(std::string_view text, Script* script) {
    if (!script) return nullptr;
    const GuiHooks& hooks = guiHooks();
    if (isLevelItemReference(text)) {
        // A level script uses its own GUI, any other script the current level's; "i12" gives item
        // 12 there.
        Script* level = script->kind == ScriptKind::Level ? script : singletons().currentLevelScript;
        Gui* levelGui = level && hooks.levelGui ? hooks.levelGui(*level) : nullptr;
        return levelGui ? levelGui->item(textToInt(text.substr(1))) : nullptr;
    }
    // Any text starting with "p" takes this path, and it finds something only for item scripts
    // with an attached GUI.
    if (!text.empty() && text[0] == 'p') {
        Gui* attached =
            script->kind == ScriptKind::Item && hooks.objectGui ? hooks.objectGui(*script) : nullptr;
        return attached ? attached->root.get() : nullptr;
    }
    if (!text.empty() && text[0] == 't')
        return script->kind == ScriptKind::Gui ? static_cast<GuiBase*>(script) : nullptr;
    Gui* own = guiOf(script);
    if (!own) return nullptr;
    // Otherwise the text's resolved value is the id: text resolving to "5" gives item 5 of the
    // script's own GUI.
    return own->item(textToInt(resolveValue(text, script, script)));
}

} // namespace bramble
