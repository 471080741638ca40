/*
 * Turns property scripts into changes and queries on the objects and layers of the running level.
 * Each data class reads its fixed fields from the content stream, and createAction builds a
 * runnable action bound to the other script. run resolves the named object or layer at that moment
 * and finishes within the same call. The set action sends an operation number to one field or
 * helper of the object, reading its text arguments through Arguments; get writes a chosen property
 * back as text. registerObjectPropertyActions binds each data class to its action id.
 */
#include "world/actions_properties.h"

#include "app/engine.h"
#include "content/text.h"
#include "gui/gui.h"
#include "gui/gui_panel.h"
#include "platform/input.h"
#include "script/resolve.h"
#include "script/script.h"
#include "view/object_view.h"
#include "world/actions_behaviours.h"
#include "world/actions_control.h"
#include "world/layer_collision.h"
#include "world/layer_item.h"
#include "world/layer_tile.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace bramble {

namespace {

// The level the engine currently runs. When it is null the layer action does nothing.
Level* currentLevel() {
    return singletons().currentLevel;
}

// The argument notation of the set actions: B "true" as written, N the resolved whole number, R the
// resolved text, F the number as written.
struct Arguments {
    // Borrowed from the action data and the running script. An Arguments is built as a temporary
    // in run, so it lasts only for one apply call.
    const TextList& texts;
    Script& self;
    Script* other;

    std::size_t size() const { return texts.size(); }
    bool b(std::size_t i) const { return texts[i] == "true"; }
    // Resolution goes through the running and the other script, so a variable name yields its
    // current value; n is that value read as a whole number.
    std::int32_t n(std::size_t i) const { return textToInt(resolveValue(texts[i], &self, other)); }
    float nf(std::size_t i) const { return static_cast<float>(n(i)); }
    // The resolved text, copied into a string the caller can keep.
    std::string r(std::size_t i) const { return std::string(resolveValue(texts[i], &self, other)); }
    // Unlike nf, this reads the literal text, so a variable name is not looked up here.
    float f(std::size_t i) const { return textToFloat(texts[i]); }
};

// Returns the first extra view whose definition carries this name, or null when none does.
ObjectView* extraViewNamed(Object& o, const std::string& name) {
    for (const auto& extra : o.extraViews)
        if (extra->data.name == name) return extra.get();
    return nullptr;
}

// One argument sets the main view's alpha. With more, the first argument (resolved) names the
// extra view. An unknown name, or a missing main view, changes nothing.
void setAlpha(Object& o, const Arguments& a, float alpha) {
    if (a.size() == 1) {
        if (o.view) o.view->colour.alpha = alpha;
    } else if (ObjectView* extra = extraViewNamed(o, a.r(0))) {
        extra->colour.alpha = alpha;
    }
}

// Moves the object into another item layer of its level, which then owns it.
void moveToLayer(Object& o, const std::string& name) {
    Level* level = o.level();
    auto* target = level ? dynamic_cast<LayerItem*>(level->findLayer(name)) : nullptr;
    auto* current = dynamic_cast<LayerItem*>(o.layer);
    // Nothing moves when the level has no item layer of that name, when it is already the object's
    // layer, or when the object does not sit in an item layer.
    if (!target || target == o.layer || !current) return;
    current->removeItem(&o); // gives the object back
    o.layer = target;
    target->addItem(&o);
}

// Gives the object a GUI of its own: a copy of the panel with this id in the GUI named `name`, placed
// at (x, y) relative to the object. The definition is loaded as any GUI is (its own events run) and
// dropped once copied. The item is found by its id; an id that names no panel attaches nothing.
void attachGui(Object& o, const std::string& name, std::int32_t id, float x, float y, Script& running) {
    // A script of the GUI being replaced is still running: that GUI stays.
    if (o.gui && guiOf(&running) == o.gui.get()) return;
    // Lives only for this call, after buildFromPanel has copied the panel it needs.
    Gui definition;
    definition.load(name);
    const auto* panel = dynamic_cast<const GuiPanel*>(definition.item(id));
    // Returning before the new GUI is made leaves any GUI the object already has in place.
    if (!panel) return;
    auto gui = std::make_unique<Gui>();
    gui->owner = &o;
    gui->buildFromPanel(*panel);
    gui->root->x = x;
    gui->root->y = y;
    // Replaces, and so releases, any earlier GUI of the object.
    o.gui = std::move(gui);
}

// --- Set ------------------------------------------------------------------------------------------

// object, operation, arguments
class ActionDataSet : public ActionData {
public:
    // Fields are read in declaration order, matching the stream: the object's name, the operation
    // number, then the argument texts.
    explicit ActionDataSet(FileStream& s)
        : object(readText(s)), operation(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t operation;
    TextList arguments;
};

// The object is resolved on each run, so the same data addresses whichever object the name means
// at that moment.
class ActionSet : public ActionOf<ActionDataSet> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, other());
        // An unknown object or an empty argument list does nothing, so every case can read
        // argument 0 without checking.
        if (o && !data().arguments.empty()) apply(*o, {data().arguments, self, other()}, data().operation);
        return ActionResult::Finished;
    }

private:
    // Dispatches on the operation number. Numbers with no case, and cases whose count checks fail,
    // leave the object untouched. Several cases fall through, so one number runs a chain of resets
    // that ends in a later case.
    static void apply(Object& o, const Arguments& a, std::int32_t operation) {
        const std::size_t count = a.size();
        switch (operation) {
        case 0:
            o.enabled = a.b(0);
            break;
        case 1:
            // One argument is the main view's alpha. With two or more, the first names the extra
            // view and the second is its alpha, read as a written float; e.g. ("halo", "0.5") sets
            // halo's alpha to 0.5.
            setAlpha(o, a, count == 1 ? a.f(0) : count > 1 ? a.f(1) : 0);
            break;
        case 3:
            o.controlEnabled = a.b(0);
            // After control is toggled, the pointer is centred, but only when input exists and
            // neither mouse coordinate is 0.
            if (singletons().input && input().mouseX() != 0 && input().mouseY() != 0) input().centreMouse();
            break;
        case 4:
            o.decelX = a.nf(0);
            break;
        case 5:
            o.gravity = a.nf(0);
            break;
        case 6:
            // Sets horizontal deceleration and gravity together, and is skipped unless both are
            // given.
            if (count >= 2) {
                o.decelX = a.nf(0);
                o.gravity = a.nf(1);
            }
            break;
        case 7:
            // The box edges come from the texts as written, not resolved, and all four are needed.
            if (count >= 4)
                o.setBox(textToInt(a.texts[0]), textToInt(a.texts[1]), textToInt(a.texts[2]),
                         textToInt(a.texts[3]));
            break;
        case 8:
            // One argument uses the single-value form of setMaxSpeed; two pass both values.
            if (count == 1)
                o.setMaxSpeed(a.nf(0));
            else
                o.setMaxSpeed(a.nf(0), a.nf(1));
            break;
        case 9:
            o.updatesEnabled = a.b(0);
            break;
        case 10:
            o.setViewByName(a.r(0));
            break;
        case 11:
            o.moveToX(a.nf(0));
            break;
        case 12:
            o.moveToY(a.nf(0));
            break;
        case 13:
            o.moveByX(a.nf(0));
            break;
        case 14:
            o.moveByY(a.nf(0));
            break;
        case 15:
        case 16: {
            // Operations 15 and 16 share this code by binding references to either the x or the y
            // direction and speed.
            const bool x = operation == 15;
            std::int32_t& dir = x ? o.dirX : o.dirY;
            float& speed = x ? o.speedX : o.speedY;
            if (count == 1) {
                speed = a.nf(0);
            } else {
                // With two arguments, a direction of 0 keeps the current one. E.g. ("0", "4")
                // keeps the direction and sets speed 4, while ("-1", "4") also turns it.
                if (const std::int32_t d = a.n(0); d != 0) dir = d;
                speed = a.nf(1);
            }
            break;
        }
        case 17:
            o.dirX = a.n(0);
            // With exactly two arguments the facing comes from the second; otherwise it uses the
            // same value as the horizontal direction.
            o.setFacing(a.n(count == 2 ? 1 : 0));
            break;
        case 18:
            o.dirY = a.n(0);
            break;
        case 19:
            if (Level* level = o.level())
                if (Object* ground = level->resolveObject(a.texts[0], &a.self, a.other)) {
                    // Stands the object on the resolved object: its y becomes the ground's top
                    // less the box's downward extent, so top 200 and boxDown 16 give y 184. Motion
                    // is then reset. Without a level or a match nothing changes.
                    o.moveToY(ground->top - static_cast<float>(o.boxDown));
                    o.resetMotion();
                }
            break;
        case 20:
            // Needs exactly four arguments: the GUI name and panel id as written, then the
            // resolved x and y offsets. The running script is passed so attachGui can tell whether
            // it belongs to the GUI being replaced.
            if (count == 4) attachGui(o, a.texts[0], textToInt(a.texts[1]), a.nf(2), a.nf(3), a.self);
            break;
        case 21: {
            // Alpha given as a percentage and capped at 1: 50 gives 0.5, 150 gives 1.0. As in case
            // 1, a second argument carries the value and the first names an extra view.
            const float alpha = std::min(a.nf(count == 1 ? 0 : 1) / 100.0f, 1.0f);
            setAlpha(o, a, alpha);
            break;
        }
        case 22:
            o.addExtraView(a.r(0));
            break;
        case 23:
            o.removeExtraView(a.r(0));
            break;
        case 24:
            // The colour channels are read as written floats; exactly three are needed, and a main
            // view.
            if (count == 3 && o.view) {
                o.view->colour.red = a.f(0);
                o.view->colour.green = a.f(1);
                o.view->colour.blue = a.f(2);
            }
            break;
        case 25:
            o.updating = a.b(0);
            break;
        case 26:
            o.rotation = a.nf(0);
            break;
        case 27:
            if (o.view) o.view->flip = a.n(0); // 0 as authored, 1 mirror x, 2 mirror y, 3 both
            break;
        case 29:
            o.controllerActive = a.b(0);
            break;
        case 30:
            o.highlighted = a.b(0);
            break;
        case 31:
            // 31 clears the contacts and then, falling through, the extra views; 32 clears only
            // the extra views.
            o.clearContacts();
            [[fallthrough]];
        case 32:
            o.clearExtraViews();
            break;
        case 33:
            if (count >= 2 && !a.texts[0].empty()) {
                // Only the first letter of the first argument chooses: a word starting with m sets
                // the moving animation's name, one starting with s the standing one's. The name
                // itself is taken as written.
                if (a.texts[0][0] == 'm') o.moveAnimName = a.texts[1];
                if (a.texts[0][0] == 's') o.standAnimName = a.texts[1];
            }
            break;
        case 34:
            // Swaps in a new view built from the object's definition named by the resolved
            // argument, carrying over the old view's appearance. An unknown name keeps the current
            // view.
            if (const ObjectViewData* definition = o.data ? o.data->findView(a.r(0)) : nullptr) {
                std::unique_ptr<ObjectView> next = createObjectView(definition);
                if (o.view) next->copyAppearance(*o.view);
                o.view = std::move(next);
            }
            break;
        // A cascade: 35 stops motion, clears frame deltas, resets motion and sets scale, and each
        // higher number starts one step later, so 38 only sets scale. The scale pair is read as
        // resolved texts converted to floats and needs two arguments; without them the resets
        // still happen.
        case 35:
            o.stopMotion();
            [[fallthrough]];
        case 36:
            o.clearFrameDeltas();
            [[fallthrough]];
        case 37:
            o.resetMotion();
            [[fallthrough]];
        case 38:
            if (count >= 2) {
                o.scaleX = textToFloat(a.r(0));
                o.scaleY = textToFloat(a.r(1));
            }
            break;
        case 39:
            o.pickMode = a.n(0);
            break;
        case 40:
            o.resetMotion();
            [[fallthrough]];
        case 41:
            o.guiOnTop = a.b(0);
            // Turning the flag on also sets the level's overlay pass; turning it off leaves that
            // pass as it was. Operation 40 resets motion first.
            if (o.guiOnTop)
                if (Level* level = o.level()) level->overlayPass = true;
            break;
        case 43:
            if (count >= 2) {
                o.moveToX(a.nf(0));
                o.moveToY(a.nf(1));
            }
            break;
        case 44:
            // The layer name is taken as written, not resolved.
            moveToLayer(o, a.texts[0]);
            break;
        case 46:
            o.zOffset = a.n(0);
            break;
        case 47:
            o.visible = a.b(0);
            break;
        case 42:
            restartOrthoView(o);
            break;
        case 45:
            if (count >= 1) setOrthoDirection(o, a.r(0));
            break;
        // Both jump flags go through one helper: operation 2 sets flag 0, and 28 sets flag 1.
        case 2:
            setJumpFlag(o, 0, a.b(0));
            break;
        case 28:
            setJumpFlag(o, 1, a.b(0));
            break;
        default:
            break;
        }
    }
};

ActionPtr ActionDataSet::createAction(Script* other) const {
    return std::make_shared<ActionSet>(*this, other);
}

// --- Get ------------------------------------------------------------------------------------------

// object, property, output
class ActionDataGet : public ActionData {
public:
    // Reads the object name, the property number and the name of the output variable, in that
    // order.
    explicit ActionDataGet(FileStream& s) : object(readText(s)), property(readInt(s)), output(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t property;
    std::string output;
};

class ActionGet : public ActionOf<ActionDataGet> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, other());
        // An unknown object writes nothing, leaving the output as it was.
        if (!o) return ActionResult::Finished;
        std::int32_t value = 0;
        switch (data().property) {
        case 0:
            value = o->index;
            break;
        case 1:
            // Positions are truncated toward zero, so x 12.9 gives 12 and -3.5 gives -3.
            value = static_cast<std::int32_t>(o->x);
            break;
        case 2:
            value = static_cast<std::int32_t>(o->y);
            break;
        case 3:
            value = o->dirX;
            break;
        case 4:
            value = o->dirY;
            break;
        case 5: {
            const Level* level = o->level();
            // Without a level or a collision layer the answer is 0; otherwise it is the whole part
            // of the floor found below the object.
            value = level && level->collisionLayer ? wholePart(level->collisionLayer->floorBelow(*o)) : 0;
            break;
        }
        case 9:
            // The orthogonal character behaviour's facing word; without one the output keeps its value.
            if (const char* word = orthoFacingWord(*o)) assignText(data().output, word, &self, other());
            return ActionResult::Finished;
        case 6:
            value = o->onGround ? 1 : 0;
            break;
        case 7:
            value = o->facing;
            break;
        case 8:
            value = o->enabled ? 1 : 0;
            break;
        case 10:
            value = o->zOffset;
            break;
        default:
            // Other properties have no value: the output keeps what it held.
            return ActionResult::Finished;
        }
        // Every numeric case ends here, writing its number as text into the output variable,
        // resolved against the running and the other script.
        assignText(data().output, intToText(value), &self, other());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGet::createAction(Script* other) const {
    return std::make_shared<ActionGet>(*this, other);
}

class ActionDataGetDistance : public ActionData {
public:
    // Two object names, then the output variable's name.
    explicit ActionDataGetDistance(FileStream& s) : a(readText(s)), b(readText(s)), output(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string a, b, output;
};

class ActionGetDistance : public ActionOf<ActionDataGetDistance> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Object* a = resolveCurrentObject(data().a, self, other());
        Object* b = resolveCurrentObject(data().b, self, other());
        if (!a || !b) return ActionResult::Finished;
        const double dx = a->x - b->x, dy = a->y - b->y;
        // The straight-line distance between the two positions, truncated and capped at the
        // largest 32-bit value so the cast cannot overflow. E.g. offsets 3 and 4 give 5, and 7.9
        // gives 7.
        const auto distance = static_cast<std::int32_t>(std::min(std::sqrt(dx * dx + dy * dy), 2147483647.0));
        // The output is resolved with the first object in the other script's place, not the
        // action's other script.
        assignText(data().output, intToText(distance), &self, a);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGetDistance::createAction(Script* other) const {
    return std::make_shared<ActionGetDistance>(*this, other);
}

// object, point (resolved), mode (0 relative, 1 world), x output, y output
class ActionDataGetSetPoint : public ActionData {
public:
    explicit ActionDataGetSetPoint(FileStream& s)
        : object(readText(s)), point(readText(s)), mode(readInt(s)), xOutput(readText(s)),
          yOutput(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, point;
    std::int32_t mode;
    std::string xOutput, yOutput;
};

class ActionGetSetPoint : public ActionOf<ActionDataGetSetPoint> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataGetSetPoint& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        // The set point index is resolved, so it may come from a variable.
        const std::int32_t i = textToInt(resolveValue(d.point, &self, other()));
        // Nothing is written for an object without a definition, an index outside its set points,
        // or a mode other than 0 or 1.
        if (!o || !o->data || i < 0 || static_cast<std::size_t>(i) >= o->data->setPoints.size() ||
            (d.mode != 0 && d.mode != 1))
            return ActionResult::Finished;
        const SetPoint& p = o->data->setPoints[static_cast<std::size_t>(i)];
        // Mode 1 adds the object's truncated position: x 100.7 and a point at 5 give 105, while
        // mode 0 gives 5.
        const std::int32_t baseX = d.mode == 1 ? static_cast<std::int32_t>(o->x) : 0;
        const std::int32_t baseY = d.mode == 1 ? static_cast<std::int32_t>(o->y) : 0;
        assignText(d.xOutput, intToText(baseX + p.x), &self, other());
        assignText(d.yOutput, intToText(baseY + p.y), &self, other());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGetSetPoint::createAction(Script* other) const {
    return std::make_shared<ActionGetSetPoint>(*this, other);
}

// object, value: the action state (18) or the collision type (7).
template <std::int32_t Object::*Field>
class ActionDataSetObjectInt : public ActionData {
public:
    // There is one data class per field: the template parameter picks which integer member of
    // Object receives the stored value.
    explicit ActionDataSetObjectInt(FileStream& s) : object(readText(s)), value(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t value;
};

template <std::int32_t Object::*Field>
class ActionSetObjectInt : public ActionOf<ActionDataSetObjectInt<Field>> {
public:
    using ActionOf<ActionDataSetObjectInt<Field>>::ActionOf;
    ActionResult run(Script& self) override {
        // The value is a fixed number from the stream, written as it is; an unknown object is
        // ignored.
        if (Object* o = resolveCurrentObject(this->data().object, self, this->other()))
            o->*Field = this->data().value;
        return ActionResult::Finished;
    }
};

template <std::int32_t Object::*Field>
ActionPtr ActionDataSetObjectInt<Field>::createAction(Script* other) const {
    return std::make_shared<ActionSetObjectInt<Field>>(*this, other);
}

// --- Layers -----------------------------------------------------------------------------------------

// layer, operation, arguments
class ActionDataSetLayer : public ActionData {
public:
    explicit ActionDataSetLayer(FileStream& s)
        : layer(readText(s)), operation(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string layer;
    std::int32_t operation;
    TextList arguments;
};

class ActionSetLayer : public ActionOf<ActionDataSetLayer> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataSetLayer& d = data();
        Level* level = currentLevel();
        Layer* layer = level ? level->findLayer(d.layer) : nullptr;
        // A missing level, an unknown layer or an empty argument list does nothing; only the first
        // argument is read below.
        if (!layer || d.arguments.empty()) return ActionResult::Finished;
        const std::string& a0 = d.arguments[0];
        auto* items = dynamic_cast<LayerItem*>(layer);
        switch (d.operation) {
        case 0:
            // Flags are compared as written: only "true" enables, and any other text disables.
            layer->enabled = a0 == "true";
            break;
        case 1:
            layer->pickable = a0 == "true";
            break;
        case 2:
            // Only item layers sort: "Down" and "Up" choose the order, and any other word turns
            // sorting off. A layer that holds no items ignores operations 2 and 3.
            if (items)
                items->sortMode = a0 == "Down" ? LayerItem::kDecreasing
                                  : a0 == "Up" ? LayerItem::kIncreasing
                                               : LayerItem::kNoSort;
            break;
        case 3:
            // Anything but "Down" draws reversed, including an unknown word.
            if (items) items->drawReversed = a0 != "Down";
            break;
        case 4:
            // Only a tile layer accepts this, and its argument is resolved before the layer is
            // selected.
            if (auto* tiles = dynamic_cast<LayerTile*>(layer))
                tiles->selectLayer(resolveValue(a0, &self, other()));
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetLayer::createAction(Script* other) const {
    return std::make_shared<ActionSetLayer>(*this, other);
}

} // namespace

// Each id is the number by which the stream names the action. The two integer setters share one
// template but get separate ids.
void registerObjectPropertyActions(ActionFactory& factory) {
    factory.add<ActionDataSet>(115);
    factory.add<ActionDataGet>(104);
    factory.add<ActionDataGetDistance>(60);
    factory.add<ActionDataGetSetPoint>(130);
    factory.add<ActionDataSetObjectInt<&Object::actionState>>(18);
    factory.add<ActionDataSetObjectInt<&Object::collisionType>>(7);
    factory.add<ActionDataSetLayer>(134);
}

} // namespace bramble
