/*
 * Defines the script actions that drive GUI items: firing an event at a GUI or item, setting one
 * property of an item, reading one value of an item into the result register, and waiting for an
 * input event. Each action has a data class, which reads its fields from the content stream in a
 * fixed order in its constructor and builds the runtime action in createAction. Each run class
 * reads those fields through data(). The set and get actions switch on a numeric kind and act only
 * when the item found has the type that kind needs; otherwise nothing changes. The execute, set
 * and get actions finish within the run call that starts them.
 */
#include "gui/actions_gui.h"

#include "app/actions_process.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_item.h"
#include "gui/gui_panel.h"
#include "gui/gui_progress.h"
#include "gui/gui_special.h"
#include "gui/gui_text.h"
#include "gui/gui_text_input.h"
#include "gui/gui_window.h"
#include "platform/actions_input.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/action_factory.h"
#include "script/actions_flow.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"
#include "view/gui_view.h"
#include "world/level.h"
#include "world/object.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

namespace {

// Only the exact lowercase text "true" counts; "True" and "1" both give false.
bool isTrue(std::string_view text) {
    return text == "true";
}

// An empty text gives '\0', which matches no case letter, so every switch on it falls to its
// default.
char firstLetter(std::string_view text) {
    return text.empty() ? '\0' : text.front();
}

// Gives null both when nothing was found and when the object found is not a GuiItem.
GuiItem* asItem(GuiBase* found) {
    return dynamic_cast<GuiItem*>(found);
}

// The item as class T when its type is one of `types`; none otherwise.
template <class T, class Item>
T* itemOf(Item& item, std::initializer_list<GuiItemType> types) {
    for (GuiItemType type : types)
        if (item.type == static_cast<std::int32_t>(type)) return dynamic_cast<T*>(&item);
    return nullptr;
}

// x, y plus those of every ancestor; scale, rotation, pivots and anchors are not considered.
void globalPosition(const GuiItem& item, float& gx, float& gy) {
    gx = 0;
    gy = 0;
    for (const GuiItem* i = &item; i; i = i->parent) {
        gx += i->x;
        gy += i->y;
    }
}

// --- Execute -----------------------------------------------------------------------------------

// The script a GUI execute addresses by its target text: "G" the GUI hosted by the process of that
// whole name, "g" the GUI of the running script, else the item the reference finds.
Script* executeTarget(const std::string& target, Script& self) {
    switch (firstLetter(target)) {
    case 'G': {
        ActionProcess* process = processNamed(target);
        return process && process->hostedKind() == 1 ? process->hosted() : nullptr;
    }
    case 'g':
        return guiOf(&self);
    default:
        return resolveGuiItem(target, &self);
    }
}

class ActionDataGuiExecute final : public ActionData {
public:
    // The fields are read in declaration order (target, then the call list), and this order must
    // match the layout of the stream.
    explicit ActionDataGuiExecute(FileStream& stream)
        : target(readText(stream)), call(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string target;
    TextList call; // the event name, then the arguments
};

class ActionGuiExecute final : public ActionOf<ActionDataGuiExecute> {
public:
    using ActionOf::ActionOf;
    // The arguments are written before the target is looked up. An unresolved target or an empty
    // call list then fires nothing, but the arguments are written anyway. The target script is
    // passed as the event's own argument.
    ActionResult run(Script& self) override {
        const ActionDataGuiExecute& d = data();
        writeArguments(d.call, self, &self);
        Script* target = executeTarget(d.target, self);
        if (target && !d.call.empty()) target->fireEvent(d.call.front(), target);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGuiExecute::createAction(Script* other) const {
    return std::make_shared<ActionGuiExecute>(*this, other);
}

class ActionDataGuiExecuteSwitch final : public ActionData {
public:
    // The fields are read in the order target, call list, selector.
    explicit ActionDataGuiExecuteSwitch(FileStream& stream)
        : target(readText(stream)), call(readTextList(stream)), selector(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string target;
    TextList call; // the event-name prefix, then the arguments
    std::string selector;
};

class ActionGuiExecuteSwitch final : public ActionOf<ActionDataGuiExecuteSwitch> {
public:
    using ActionOf::ActionOf;
    // This works like the plain execute, except that the event is fired through fireEventComposed
    // with the call's first entry and the resolved selector text.
    ActionResult run(Script& self) override {
        const ActionDataGuiExecuteSwitch& d = data();
        writeArguments(d.call, self, &self);
        // A copy: the handler about to run may change the variable the view points into.
        const std::string suffix(resolveValue(d.selector, &self, &self));
        Script* target = executeTarget(d.target, self);
        if (target && !d.call.empty()) target->fireEventComposed(d.call.front(), suffix);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGuiExecuteSwitch::createAction(Script* other) const {
    return std::make_shared<ActionGuiExecuteSwitch>(*this, other);
}

// --- Set -----------------------------------------------------------------------------------------

class ActionDataGuiSet final : public ActionData {
public:
    // The fields are read in the order item name, kind number, argument list.
    explicit ActionDataGuiSet(FileStream& stream)
        : item(readText(stream)), kind(readInt(stream)), arguments(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string item;
    std::int32_t kind;
    TextList arguments;
};

class ActionGuiSet final : public ActionOf<ActionDataGuiSet> {
public:
    using ActionOf::ActionOf;
    // self_ and other_ are stored for the helpers below, which resolve arguments against them for
    // the rest of this run. The item name is itself resolved first, so a variable can name the
    // item.
    ActionResult run(Script& self) override {
        self_ = &self;
        other_ = other();
        GuiItem* item = asItem(resolveGuiItem(resolved(data().item), &self));
        // The kinds that edit texts and button views resolve with the running script for both.
        const std::int32_t kind = data().kind;
        if (kind == 10 || kind == 11 || kind == 21 || kind == 22) other_ = &self;
        // The empty check means every case may read arg(0) without checking count(); cases that
        // read further arguments check count() themselves.
        if (item && !data().arguments.empty()) apply(*item);
        return ActionResult::Finished;
    }

private:
    // Copies the resolved text into a string of its own, so the result stays valid after later
    // resolutions.
    std::string resolved(std::string_view text) const {
        return std::string(resolveValue(text, self_, other_));
    }
    // Resolves the text and then parses it. Cases that call textToFloat or textToInt on arg()
    // directly parse the text as written and do not resolve variables.
    std::int32_t integer(std::string_view text) const { return textToInt(resolved(text)); }
    float number(std::string_view text) const { return textToFloat(resolved(text)); }
    std::string_view arg(std::size_t i) const { return data().arguments[i]; }
    std::size_t count() const { return data().arguments.size(); }
    GuiItem* itemNamed(std::string_view text) const { return asItem(resolveGuiItem(resolved(text), self_)); }

    void apply(GuiItem& item);
    void setPositionFromItem(GuiItem& item) const;
    void setPositionFromObject(GuiItem& item) const;
    void setScale(GuiItem& item) const;
    void setButtonViews(GuiButton& button) const;
    void showPictureFile(GuiButton& button) const;
    void editButtonView(GuiButton& button) const;
    void setProgress(GuiProgress& progress) const;
    void setCounter(GuiCounter& counter) const;
    void setColour(GuiItem& item) const;
    void setFlip(GuiImage& image) const;
    void setDirectionObject(GuiDirection& direction) const;
    void setElements(GuiElements& row) const;
    static void fitToWindow(GuiImage& image);
    static void fillWindow(GuiImage& image);

    Script* self_ = nullptr;
    Script* other_ = nullptr;
};

// Kinds 0..2 take "true" or anything else. The position, size, mouse-mode and colour kinds apply
// to any item. The other kinds check the item's type, and a mismatch changes nothing.
void ActionGuiSet::apply(GuiItem& item) {
    using T = GuiItemType;
    switch (data().kind) {
    case 0:
        item.enabled = isTrue(arg(0));
        break;
    case 1:
        item.visible = isTrue(arg(0));
        break;
    case 2:
        item.active = isTrue(arg(0));
        break;
    case 3:
        // Two arguments are required. Both are resolved and read as integers, so a position given
        // as text is stored without a fraction.
        if (count() == 2) {
            item.x = static_cast<float>(integer(arg(0)));
            item.y = static_cast<float>(integer(arg(1)));
        }
        break;
    case 4:
        setPositionFromItem(item);
        break;
    case 5:
        setPositionFromObject(item);
        break;
    case 6:
        setScale(item);
        break;
    case 7:
        if (count() == 1) item.rotation = textToFloat(arg(0));
        break;
    case 8:
        item.colour.alpha = textToFloat(arg(0));
        break;
    case 9:
        // One argument selects the view by that id. With two or more, a first argument starting
        // with 'i' takes the id from the second, and one starting with 'n' takes the name from the
        // second. Any other letter does nothing.
        if (auto* image = itemOf<GuiImage>(item, {T::Image, T::Progress, T::Direction, T::Touch})) {
            if (count() == 1)
                image->selectViewById(integer(arg(0)));
            else if (firstLetter(arg(0)) == 'i')
                image->selectViewById(integer(arg(1)));
            else if (firstLetter(arg(0)) == 'n')
                image->selectViewByName(resolved(arg(1)));
        }
        break;
    case 10:
        // One argument replaces the template text. Two set parameter number a0 to the resolved
        // text a1.
        if (auto* text = itemOf<GuiText>(item, {T::Text})) {
            if (count() == 1)
                text->text.setTemplateText(resolved(arg(0)));
            else
                text->text.setParameterText(integer(arg(0)), resolved(arg(1)));
        }
        break;
    case 11:
        if (auto* button = itemOf<GuiButton>(item, {T::Button})) setButtonViews(*button);
        break;
    case 12:
        if (auto* button = itemOf<GuiButton>(item, {T::Button})) {
            // The first letter picks the state: "pressed" finds 'p' at index 2, so it sets state
            // 2. A letter not in the list leaves the state unchanged.
            constexpr std::string_view kStates = "nspldx"; // the letters of states 0..5
            const std::size_t state = kStates.find(firstLetter(arg(0)));
            if (!arg(0).empty() && state != std::string_view::npos)
                button->setState(static_cast<std::int32_t>(state));
        }
        break;
    case 13:
        if (auto* progress = itemOf<GuiProgress>(item, {T::Progress})) setProgress(*progress);
        break;
    case 14:
        if (auto* counter = itemOf<GuiCounter>(item, {T::Counter})) setCounter(*counter);
        break;
    case 18:
        setColour(item);
        break;
    case 19:
        if (count() == 2)
            item.setSize(static_cast<float>(integer(arg(0))), static_cast<float>(integer(arg(1))));
        break;
    case 20:
        // The comparison is case-sensitive: "Check" and "Full" select those modes, and any other
        // text selects kMouseIgnore.
        item.mouseMode = arg(0) == "Check" ? kMouseCheck : arg(0) == "Full" ? kMouseFull : kMouseIgnore;
        break;
    case 21:
        if (auto* button = itemOf<GuiButton>(item, {T::Button})) editButtonView(*button);
        break;
    case 22:
        if (auto* text = itemOf<GuiText>(item, {T::Text})) {
            if (count() == 1)
                text->text.setTemplate(integer(arg(0)));
            else
                text->text.setParameterFromText(integer(arg(0)), integer(arg(1)));
        }
        break;
    case 23:
        if (auto* button = itemOf<GuiButton>(item, {T::Button})) {
            const bool flag = isTrue(arg(0));
            // The state is reset only when the flag changes, so repeating the current value keeps
            // whatever state the button is in.
            if (flag != button->active) {
                button->active = flag;
                button->state = flag ? kButtonNormal : kButtonDisabled;
            }
        }
        break;
    case 24:
        if (auto* text = itemOf<GuiText>(item, {T::Text})) {
            GuiItem* source = itemNamed(arg(0));
            if (auto* from = source ? itemOf<GuiText>(*source, {T::Text}) : nullptr) {
                const std::u16string composed = from->text.composed(); // the source may be the item
                text->text.setComposed(composed);
            }
        }
        break;
    case 25:
        item.x = static_cast<float>(integer(arg(0)));
        break;
    case 26:
        item.y = static_cast<float>(integer(arg(0)));
        break;
    case 27:
        if (auto* button = itemOf<GuiButton>(item, {T::Button})) button->highlight = isTrue(arg(0));
        break;
    case 28:
        if (auto* button = itemOf<GuiButton>(item, {T::Button})) {
            // One argument sets only the glow alpha, four set red, green, blue and alpha, and any
            // other count does nothing.
            if (count() == 1)
                button->glowColour.alpha = textToFloat(arg(0));
            else if (count() == 4)
                button->glowColour = {textToFloat(arg(0)), textToFloat(arg(1)), textToFloat(arg(2)),
                                      textToFloat(arg(3))};
        }
        break;
    case 15:
        // The first argument's letter picks the end to set, and the second names the object; fewer
        // than two arguments do nothing.
        if (auto* direction = itemOf<GuiDirection>(item, {T::Direction}); direction && count() >= 2)
            setDirectionObject(*direction);
        break;
    case 16:
        if (auto* row = itemOf<GuiElements>(item, {T::Elements})) setElements(*row);
        break;
    case 17:
        // Only a first argument starting with 'c' does anything; other letters leave the entry as
        // it is.
        if (auto* entry = itemOf<GuiTextInput>(item, {T::TextInput}); entry && firstLetter(arg(0)) == 'c') {
            entry->clearText();
            // A key pressed before the entry was cleared is not typed into it.
            if (singletons().input) input().clearPendingKey();
        }
        break;
    case 29:
        // Clipping applies to plain panels, windows and scrolling panels alike.
        if (auto* panel = itemOf<GuiPanel>(item, {T::Panel, T::Window, T::PanelScroll}))
            panel->clip = isTrue(arg(0));
        break;
    case 30:
        if (auto* scroll = itemOf<GuiPanelScroll>(item, {T::PanelScroll}))
            scroll->scrollEnabled = isTrue(arg(0));
        break;
    case 31:
        if (auto* scroll = itemOf<GuiPanelScroll>(item, {T::PanelScroll}))
            if (const GuiItem* shown = asItem(resolveGuiItem(arg(0), self_))) scroll->scrollTo(*shown);
        break;
    case 32:
        if (auto* image = itemOf<GuiImage>(item, {T::Image, T::Button})) setFlip(*image);
        break;
    case 33:
        if (auto* image = itemOf<GuiImage>(item, {T::Image})) fitToWindow(*image);
        break;
    case 34:
        if (auto* image = itemOf<GuiImage>(item, {T::Image})) fillWindow(*image);
        break;
    default:
        break;
    }
}

// Only 'b' (the source) and 'd' (the target) are used. The reference is stored even when no level
// exists or the object was not found.
void ActionGuiSet::setDirectionObject(GuiDirection& direction) const {
    const Level* level = singletons().currentLevel;
    Object* object = level ? level->resolveObject(arg(1), self_, other_) : nullptr;
    switch (firstLetter(arg(0))) {
    case 'b':
        direction.source = ScriptRef(object);
        break;
    case 'd':
        direction.target = ScriptRef(object);
        break;
    default:
        break;
    }
}

// 'c' clears the row, while 'h' removes and 's' appends the element numbered by the resolved
// second argument. The last two need exactly two arguments.
void ActionGuiSet::setElements(GuiElements& row) const {
    switch (firstLetter(arg(0))) {
    case 'c':
        row.clearElements();
        break;
    case 'h':
        if (count() == 2) row.removeElement(integer(arg(1)));
        break;
    case 's':
        if (count() == 2) row.appendElement(integer(arg(1)));
        break;
    default:
        break;
    }
}

// With one argument, the named item's local x and y are copied. With more, 'g' takes the sum over
// its ancestors and 'l' the local values; any other letter leaves the position as it was, but
// offsets are still added. For example, 'g' with an item at (10, 5) in a panel at (100, 40) and
// offsets 2 and 3 gives (112, 48).
void ActionGuiSet::setPositionFromItem(GuiItem& item) const {
    if (count() == 1) {
        if (const GuiItem* r = itemNamed(arg(0))) {
            item.x = r->x;
            item.y = r->y;
        }
        return;
    }
    const GuiItem* r = itemNamed(arg(1));
    if (!r) return;
    switch (firstLetter(arg(0))) {
    case 'g':
        globalPosition(*r, item.x, item.y);
        break;
    case 'l':
        item.x = r->x;
        item.y = r->y;
        break;
    default:
        break;
    }
    if (count() >= 4) {
        item.x += static_cast<float>(integer(arg(2)));
        item.y += static_cast<float>(integer(arg(3)));
    }
}

// Both script roles resolve to the running script here, unlike the other kinds, which pass other_.
// Offsets are applied only when both are given.
void ActionGuiSet::setPositionFromObject(GuiItem& item) const {
    const Level* level = singletons().currentLevel;
    const Object* object = level ? level->resolveObject(resolved(arg(0)), self_, self_) : nullptr;
    if (!object) return;
    item.x = object->x;
    item.y = object->y;
    if (count() >= 3) {
        item.x += static_cast<float>(integer(arg(1)));
        item.y += static_cast<float>(integer(arg(2)));
    }
}

// The values are parsed as written, without resolving. One value scales both axes, two scale them
// separately, and any other count does nothing.
void ActionGuiSet::setScale(GuiItem& item) const {
    if (count() == 1) {
        item.scaleX = item.scaleY = textToFloat(arg(0));
    } else if (count() == 2) {
        item.scaleX = textToFloat(arg(0));
        item.scaleY = textToFloat(arg(1));
    }
}

void ActionGuiSet::setColour(GuiItem& item) const {
    // Three values leave the alpha as it was; four set it too. Any other count does nothing.
    if (count() != 3 && count() != 4) return;
    item.colour.red = textToFloat(arg(0));
    item.colour.green = textToFloat(arg(1));
    item.colour.blue = textToFloat(arg(2));
    if (count() == 4) item.colour.alpha = textToFloat(arg(3));
}

// The first letter of the first argument picks the operation. 'n', 's', 'p', 'l' and 'd' set the
// matching view id, where 's' stands for the glow view (index 1 in both arrays). 'i' edits an
// entry of the extra-view lists: "ia" sets entry 0 in every non-empty list, and "ip3" sets
// downExtras[3]. An index past a list's end is ignored.
void ActionGuiSet::setButtonViews(GuiButton& button) const {
    if (count() < 2) return;
    const std::string_view code = arg(0);
    const std::int32_t value = integer(arg(1));
    std::vector<std::int32_t>* const extras[] = {&button.normalExtras, &button.overExtras, &button.downExtras,
                                                 &button.lockedExtras, &button.disabledExtras};
    std::int32_t* const views[] = {&button.normalView, &button.glowView, &button.downView, &button.lockedView,
                                   &button.disabledView};
    constexpr std::string_view kStates = "nspld"; // normal, over, down, locked, disabled
    switch (firstLetter(code)) {
    case 'n':
    case 's':
    case 'p':
    case 'l':
    case 'd':
        *views[kStates.find(code.front())] = value;
        return;
    case 'i': {
        if (code.size() < 2) return;
        std::size_t k = 0;
        if (code.size() > 2) {
            // A third character that is not a digit cancels the whole edit. Without one, entry 0
            // is used.
            if (code[2] < '0' || code[2] > '9') return;
            k = static_cast<std::size_t>(code[2] - '0');
        }
        const auto setEntry = [k, value](std::vector<std::int32_t>& list) {
            if (k < list.size()) list[k] = value;
        };
        if (code[1] == 'a') {
            for (std::vector<std::int32_t>* list : extras)
                if (!list->empty()) setEntry(*list);
        } else if (const std::size_t state = kStates.find(code[1]); state != std::string_view::npos) {
            setEntry(*extras[state]);
        }
        return;
    }
    case 'x':
        // 'x' resets the button's normal view when it exists.
        if (GuiView* view = button.view(button.normalView)) view->reset();
        return;
    case 'e':
        showPictureFile(button);
        return;
    default:
        return;
    }
}

// "e" and a digit k: the picture file a1 (as written) in static view k, sized as the picture; view 0
// gives the button its size too. The picture shown before is released with its last view.
void ActionGuiSet::showPictureFile(GuiButton& button) const {
    const std::string_view code = arg(0);
    if (code.size() < 2 || code[1] < '0' || code[1] > '9' || !singletons().data) return;
    const std::int32_t k = code[1] - '0';
    // Only a static view can show a loaded picture. The frame is reset to 0 and the view takes the
    // picture's frame-0 size before taking ownership of the image.
    auto* view = dynamic_cast<GuiViewStatic*>(button.view(k));
    const std::string file(arg(1));
    if (!view || file.empty() || !fileExists(bramble::data().modulePath(file))) return;
    auto picture = std::make_unique<Image>();
    picture->loadFromFile(file);
    view->frame = 0;
    view->width = picture->frameWidth(0);
    view->height = picture->frameHeight(0);
    view->showRuntimeImage(std::move(picture));
    if (k == 0) button.setSize(view->width, view->height);
}

// The view number a0 is parsed as written. a1's letter picks the operation: 'f' sets a static
// view's frame and 'l' a text view's template id. 't' on a text view sets the template text with
// three arguments, a parameter with four and the colour with six; other counts do nothing.
void ActionGuiSet::editButtonView(GuiButton& button) const {
    if (count() < 3) return;
    GuiView* view = button.view(textToInt(arg(0)));
    if (!view) return;
    auto* textView = dynamic_cast<GuiViewText*>(view);
    switch (firstLetter(arg(1))) {
    case 'f':
        if (auto* image = dynamic_cast<GuiViewStatic*>(view)) image->frame = integer(arg(2));
        break;
    case 'l':
        if (textView) textView->text().setTemplate(integer(arg(2)));
        break;
    case 't':
        if (!textView) break;
        if (count() == 3)
            textView->text().setTemplateText(resolved(arg(2)));
        else if (count() == 4)
            textView->text().setParameterText(integer(arg(2)), resolved(arg(3)));
        else if (count() == 6)
            textView->colour = {number(arg(2)), number(arg(3)), number(arg(4)), number(arg(5))};
        break;
    default:
        break;
    }
}

// Most codes use a1 resolved as an integer. 'd' instead compares a1 as written: only "Up" clears
// the reverse flag, and any other text sets it. 'p' stores the integer straight into the value
// field, while 'v' goes through setValue.
void ActionGuiSet::setProgress(GuiProgress& progress) const {
    if (count() < 2) return;
    const std::string_view code = arg(0);
    const std::int32_t v = integer(arg(1));
    switch (firstLetter(code)) {
    case 'c':
        progress.setSegments(v);
        break;
    case 'd':
        progress.setReverse(arg(1) != "Up");
        break;
    case 'e':
        progress.setTarget(static_cast<float>(v));
        break;
    case 'm':
        progress.setMax(static_cast<float>(v));
        break;
    case 'p':
        progress.value = v;
        break;
    case 's':
        progress.setSignal(static_cast<float>(v));
        break;
    case 'v':
        progress.setValue(static_cast<float>(v));
        break;
    case 't': {
        // "t" alone sets both speeds, "td…" the downward and "tu…" the upward one; other codes none.
        const float seconds = number(arg(1));
        const char direction = code.size() > 1 ? code[1] : '\0';
        if (direction == '\0' || direction == 'd' || direction == 'u')
            progress.setSpeed(direction == 'd' ? 1 : direction == 'u' ? 2 : 0, seconds);
        break;
    }
    default:
        break;
    }
}

// 'v' sets the counter's target, 'c' the number shown and 'b' both; other letters and fewer than
// two arguments do nothing.
void ActionGuiSet::setCounter(GuiCounter& counter) const {
    if (count() < 2) return;
    const std::int32_t v = integer(arg(1));
    switch (firstLetter(arg(0))) {
    case 'v':
        counter.setTarget(v);
        break;
    case 'c':
        counter.setShown(v);
        break;
    case 'b':
        counter.setBoth(v);
        break;
    default:
        break;
    }
}

// Exactly two arguments are required: a view number, then "X", "Y" or "XY", compared
// case-sensitively. Any other axis text removes the flip.
void ActionGuiSet::setFlip(GuiImage& image) const {
    if (count() != 2) return;
    GuiView* view = image.view(textToInt(arg(0)));
    if (!view) return;
    const std::string_view axes = arg(1);
    view->flip = axes == "X" ? kFlipX : axes == "Y" ? kFlipY : axes == "XY" ? kFlipBoth : kFlipNone;
}

// Every view that exists gets the same size as the image.
void setImageSize(GuiImage& image, float w, float h) {
    image.setSize(w, h);
    for (const auto& view : image.views)
        if (view) {
            view->width = w;
            view->height = h;
        }
}

// Scaled with its proportions to the window's width, or to its height when that would be too tall.
// A proportional fit: the picture takes the window's width at its own proportions, or the window's
// height when that is too tall. The ratio is W / w whichever is larger; taking w / W for a window
// narrower than the picture would grow the picture past the window instead of fitting it.
void ActionGuiSet::fitToWindow(GuiImage& image) {
    if (!singletons().window) return;
    const double w = image.width, h = image.height;
    const double W = window().viewWidth(), H = window().viewHeight();
    // A picture or window without an area has no proportions to keep.
    if (!(w > 0 && h > 0 && W > 0 && H > 0)) return;
    // Example: a 200x100 picture in an 800x600 window gives fitH = ceil(800 / 200 * 100) = 400, so
    // the result is 800x400. In an 800x300 window 400 is too tall, so fitW = ceil(300 / 100 * 200)
    // = 600 and the result is 600x300.
    double fitW = W, fitH = std::ceil(W / w * h);
    if (H < fitH) {
        fitW = std::ceil(H / h * w);
        fitH = H;
    }
    setImageSize(image, static_cast<float>(fitW), static_cast<float>(fitH));
}

// Stretches the image to the window's size, whatever the picture's proportions.
void ActionGuiSet::fillWindow(GuiImage& image) {
    if (singletons().window) setImageSize(image, window().viewWidth(), window().viewHeight());
}

ActionPtr ActionDataGuiSet::createAction(Script* other) const {
    return std::make_shared<ActionGuiSet>(*this, other);
}

// --- Get -----------------------------------------------------------------------------------------

class ActionDataGuiGet final : public ActionData {
public:
    explicit ActionDataGuiGet(FileStream& stream)
        : item(readText(stream)), kind(readInt(stream)), target(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string item;
    std::int32_t kind;
    std::string target;
};

class ActionGuiGet final : public ActionOf<ActionDataGuiGet> {
public:
    using ActionOf::ActionOf;
    // The item name is used as written, without resolving. Kinds 6 and 7 read a text entry: 6
    // gives "1" when the text has any character other than a space, and "0" when it is empty or
    // only spaces; 7 gives the text converted to Windows-1252. The other kinds from 0 to 15 go
    // through read().
    ActionResult run(Script& self) override {
        GuiItem* item = asItem(resolveGuiItem(data().item, &self));
        if (!item) return ActionResult::Finished;
        Registers& r = registers();
        if (data().kind == 6 || data().kind == 7) {
            const auto* entry = itemOf<const GuiTextInput>(*item, {GuiItemType::TextInput});
            if (!entry) return ActionResult::Finished;
            const std::u16string& text = entry->text();
            if (data().kind == 6)
                setRegisterText(r.resultSlot,
                                text.find_first_not_of(u' ') == std::u16string::npos ? "0" : "1");
            else
                setRegisterText(r.resultSlot, toNarrow(text));
        } else if (data().kind >= 0 && data().kind <= 15) {
            const std::optional<std::int32_t> value = read(*item);
            // An item of the wrong type for its kind leaves the target variable untouched.
            if (!value) return ActionResult::Finished;
            setRegisterText(r.resultSlot, intToText(*value));
        }
        assignText(data().target, r.resultSlot, &self, other());
        return ActionResult::Finished;
    }

private:
    // The value of the kind, none when the item is not of the kind's type.
    std::optional<std::int32_t> read(const GuiItem& item) const {
        using T = GuiItemType;
        // Kinds 1..4, 14 and 15 pass through wholePart, so fractional positions and sizes are
        // truncated toward zero and saturated to the int32 range.
        float gx = 0, gy = 0;
        switch (data().kind) {
        case 0:
            return item.index;
        case 1:
            return wholePart(item.x);
        case 2:
            return wholePart(item.y);
        case 3:
            globalPosition(item, gx, gy);
            return wholePart(gx);
        case 4:
            globalPosition(item, gx, gy);
            return wholePart(gy);
        case 5:
            if (const auto* counter = itemOf<const GuiCounter>(item, {T::Counter})) return counter->shown;
            return std::nullopt;
        case 8:
            return item.enabled ? 1 : 0;
        case 9:
            if (const auto* progress = itemOf<const GuiProgress>(item, {T::Progress}))
                return progress->percent();
            return std::nullopt;
        case 10:
            if (const auto* progress = itemOf<const GuiProgress>(item, {T::Progress}))
                return progress->targetInt();
            return std::nullopt;
        case 11:
            if (const auto* progress = itemOf<const GuiProgress>(item, {T::Progress}))
                return progress->valueInt();
            return std::nullopt;
        case 12:
            if (const auto* text = itemOf<const GuiText>(item, {T::Text})) return text->text.height();
            return std::nullopt;
        case 13:
            if (const auto* text = itemOf<const GuiText>(item, {T::Text}))
                return static_cast<std::int32_t>(text->text.composed().size());
            return std::nullopt;
        case 14:
            return wholePart(item.width);
        case 15:
            return wholePart(item.height);
        default:
            return std::nullopt;
        }
    }
};

ActionPtr ActionDataGuiGet::createAction(Script* other) const {
    return std::make_shared<ActionGuiGet>(*this, other);
}

// --- Mouse down ----------------------------------------------------------------------------------

class ActionDataGuiMouseDown final : public ActionData {
public:
    explicit ActionDataGuiMouseDown(FileStream& stream)
        : inputEvent(readText(stream)), event(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string inputEvent;
    std::string event;
};

// Any input event works, also outside GUIs: the GUI's pointer state is not consulted.
class ActionGuiMouseDown final : public InputDownAction<ActionDataGuiMouseDown> {
public:
    using InputDownAction::InputDownAction;
};

ActionPtr ActionDataGuiMouseDown::createAction(Script* other) const {
    return std::make_shared<ActionGuiMouseDown>(*this, other);
}

} // namespace

void registerGuiControlActions(ActionFactory& factory) {
    factory.add<ActionDataGuiExecute>(86);
    factory.add<ActionDataGuiExecuteSwitch>(117);
    factory.add<ActionDataGuiSet>(45);
    factory.add<ActionDataGuiGet>(28);
    factory.add<ActionDataGuiMouseDown>(29);
}

} // namespace bramble
