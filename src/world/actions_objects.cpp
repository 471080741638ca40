/*
 * Implements the script actions that create and fire objects, remove or cancel them, test whether
 * an index exists, wait for an animation to end, attach and detach items, edit group lists, and
 * fire events on group members. Each data class reads its fields from the stream in its
 * constructor, and createAction builds the matching ActionOf subclass, whose run works on the
 * current level. Names are resolved against the running script and its other script. ScriptRef
 * guards are taken before steps that could run other code and are checked afterwards.
 * registerObjectLifecycleActions binds each data class to its number in the factory.
 */
#include "world/actions_objects.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/text.h"
#include "script/resolve.h"
#include "script/script.h"
#include "view/object_view.h"
#include "world/camera.h"
#include "world/layer_item.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

namespace {

// The result may be null when no level is loaded, so each caller checks it before use.
Level* currentLevel() {
    return singletons().currentLevel;
}

// The object made at run time by create and fire: its record (one use of it), its layer and the
// level's next created index.
std::unique_ptr<Object> newObject(Level& level, std::int32_t record, LayerItem& layer) {
    // The counter is decremented before it is read: with nextCreatedIndex at -5 the object takes
    // -6 and the counter is left at -6. The data record is null when no data manager exists.
    auto object = std::make_unique<Object>();
    object->layer = &layer;
    object->index = --level.nextCreatedIndex;
    object->setData(singletons().data ? data().object(record) : nullptr);
    return object;
}

// --- Create and fire -----------------------------------------------------------------------------

// position reference, object record (resolved), layer, x, y (resolved), reload, result ("none": no
// result)
class ActionDataCreate : public ActionData {
public:
    // Members initialise in declaration order, and that order matches the stream order here, so
    // reordering the fields would change what each one reads.
    explicit ActionDataCreate(FileStream& s)
        : reference(readText(s)), record(readText(s)), layer(readText(s)), x(readText(s)), y(readText(s)),
          reload(readFlag(s)), result(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string reference, record, layer, x, y;
    bool reload;
    std::string result;
};

class ActionCreate : public ActionOf<ActionDataCreate> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataCreate& d = data();
        Level* level = currentLevel();
        // A null reference is allowed and makes x and y absolute below.
        Object* ref = resolveCurrentObject(d.reference, self, other());
        // Objects live in item layers only: another kind could not own one.
        auto* layer = level ? dynamic_cast<LayerItem*>(level->findLayer(d.layer)) : nullptr;
        if (!layer) return ActionResult::Finished;
        // Taken before the object is made and added, so a reference that goes meanwhile falls back
        // to absolute coordinates.
        const ScriptRef refAlive(ref);
        auto owned = newObject(*level, textToInt(resolveValue(d.record, &self, other())), *layer);
        Object& object = *owned;
        // Read before release, because ownership then passes to the layer, while the level's list
        // keeps only a raw pointer.
        const std::int32_t index = object.index;
        level->createdObjects.push_back(&object);
        layer->addItem(owned.release());
        if (ref && refAlive) {
            // Relative placement: if x resolves to "10" and the reference stands at x 100, the
            // object goes to 110.
            object.setX(static_cast<float>(textToInt(resolveValue(d.x, &self, other()))) + ref->x);
            object.setY(static_cast<float>(textToInt(resolveValue(d.y, &self, other()))) + ref->y);
        } else {
            // With no live reference, x and y are resolved with the running script as both self
            // and other.
            object.setX(static_cast<float>(textToInt(resolveValue(d.x, &self, &self))));
            object.setY(static_cast<float>(textToInt(resolveValue(d.y, &self, &self))));
        }
        // Runs only after x and y are set.
        object.initObject();
        if (d.reload && singletons().data) {
            bramble::data().loadAllImages();
            bramble::data().loadAllSounds();
        }
        // Stores the new index as text, for example "-6", so a later action can find the object by
        // it.
        if (d.result != "none") assignText(d.result, intToText(index), &self, other());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataCreate::createAction(Script* other) const {
    return std::make_shared<ActionCreate>(*this, other);
}

// shooter, target, object record (one use held by the definition), insert mode (0 before the
// shooter, 1 after it), offsetX, offsetY, aim mode (0 at the target, 1 the shooter's directions)
class ActionDataFire : public ActionData {
public:
    explicit ActionDataFire(FileStream& s)
        : shooter(readText(s)), target(readText(s)), record(readInt(s)), insertMode(readInt(s)),
          offsetX(static_cast<float>(readInt(s))), offsetY(static_cast<float>(readInt(s))),
          aimMode(readInt(s)) {
        // The record pointer is kept so the destructor can give back this definition's use.
        if (singletons().data) held_ = data().object(record);
    }
    // The guards skip the release when there is no data manager, when the index is out of range or
    // when another record now fills that slot.
    ~ActionDataFire() override {
        // The record table outlives content only while its manager does.
        if (held_ && singletons().data && record >= 0 &&
            static_cast<std::size_t>(record) < data().objects.size() &&
            data().objects[static_cast<std::size_t>(record)].get() == held_)
            --held_->useCount;
    }
    ActionPtr createAction(Script* other) const override;
    std::string shooter, target;
    std::int32_t record, insertMode;
    float offsetX, offsetY;
    std::int32_t aimMode;

private:
    ObjectData* held_ = nullptr;
};

class ActionFire : public ActionOf<ActionDataFire> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataFire& d = data();
        Level* level = currentLevel();
        Object* shooter = resolveCurrentObject(d.shooter, self, other());
        Object* target = resolveCurrentObject(d.target, self, other());
        // The projectile joins the shooter's own layer, which must be an item layer.
        auto* layer = shooter ? dynamic_cast<LayerItem*>(shooter->layer) : nullptr;
        // A projectile in no layer would never move, draw or go: other insert modes make none.
        if (!level || !shooter || !layer || (d.aimMode == 0 && !target) ||
            (d.insertMode != 0 && d.insertMode != 1))
            return ActionResult::Finished;
        // These guards let later steps detect a shooter or target that has been removed.
        const ScriptRef shooterAlive(shooter), targetAlive(target);
        auto owned = newObject(*level, d.record, *layer);
        Object& p = *owned;
        const ScriptRef alive(&p);
        // The projectile is placed just before or just after the shooter in the layer's item
        // order.
        if (d.insertMode == 0)
            layer->insertItemBefore(shooter, owned.release());
        else
            layer->insertItemAfter(shooter, owned.release());
        p.initObject();
        // initObject and runRunningActions may remove the projectile or the shooter, so both are
        // checked after each call before they are used.
        if (!alive || !shooterAlive) return ActionResult::Finished;
        p.setFacing(shooter->dirX);
        // The x offset is mirrored by the shooter's direction: an offset of 20 with dirX -1 puts
        // the projectile 20 to the shooter's left.
        p.setX(d.offsetX * static_cast<float>(shooter->dirX) + shooter->x);
        p.setY(d.offsetY + shooter->y);
        p.runRunningActions();
        if (!alive || !shooterAlive) return ActionResult::Finished;
        if (d.aimMode == 0) {
            if (!targetAlive) return ActionResult::Finished;
            // Worked example: dx 30.7 and dy -10.2 give w 30, v 10 and m 30; with maxSpeedX 6 this
            // sets maxSpeedX 6 and maxSpeedY 2, dirX 1 and dirY -1.
            const float dx = target->x - p.x, dy = target->y - p.y;
            // Truncation makes distances under 1 count as 0, so a target less than one unit away
            // on both axes leaves the speeds unchanged.
            const float w = std::trunc(std::fabs(dx)), v = std::trunc(std::fabs(dy));
            const float m = std::max(w, v);
            // A target on the projectile itself gives no direction: the speeds stay.
            if (m > 0) {
                const float s = p.maxSpeedX;
                p.maxSpeedX = s * w / m;
                p.maxSpeedY = s * v / m;
            }
            // A difference of exactly 0 gives direction -1.
            p.dirX = dx > 0 ? 1 : -1;
            p.dirY = dy > 0 ? 1 : -1;
        } else if (d.aimMode == 1) {
            p.dirX = shooter->dirX;
            p.dirY = shooter->dirY;
        }
        // Called last, after directions and speeds are final, in every aim mode including ones
        // that set no direction.
        p.resetMotion();
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataFire::createAction(Script* other) const {
    return std::make_shared<ActionFire>(*this, other);
}

// --- Removing and cancelling ---------------------------------------------------------------------

class ActionDataRemove : public ActionData {
public:
    explicit ActionDataRemove(FileStream& s) : object(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
};

class ActionRemove : public ActionOf<ActionDataRemove> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        // Effects given an index are removed like objects; their layer deletes them alike.
        if (Item* item = resolveCurrentItem(data().object, self, other())) item->removed = true;
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataRemove::createAction(Script* other) const {
    return std::make_shared<ActionRemove>(*this, other);
}

// The type index of each behaviour number; any other number selects 0.
std::int32_t behaviourTypeTag(std::int32_t behaviour) {
    // Behaviour 3 selects 2, while 14 or -1 fall outside the table and select 0.
    static constexpr std::int32_t kTags[] = {53, 9, 74, 2, 128, 4, 1, 13, 69, 0, 106, 111, 79, 147};
    return behaviour >= 0 && behaviour < static_cast<std::int32_t>(std::size(kTags)) ? kTags[behaviour] : 0;
}

class ActionDataRemoveUpdate : public ActionData {
public:
    explicit ActionDataRemoveUpdate(FileStream& s) : object(readText(s)), behaviour(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t behaviour;
};

class ActionRemoveUpdate : public ActionOf<ActionDataRemoveUpdate> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        if (Object* o = resolveCurrentObject(data().object, self, other()))
            if (Action* update = o->findUpdate(behaviourTypeTag(data().behaviour))) update->cancelled = true;
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataRemoveUpdate::createAction(Script* other) const {
    return std::make_shared<ActionRemoveUpdate>(*this, other);
}

// object, what (0 all actions, 1 running, 2 update, 3 the controller)
class ActionDataClearObject : public ActionData {
public:
    explicit ActionDataClearObject(FileStream& s) : object(readText(s)), what(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t what;
};

class ActionClearObject : public ActionOf<ActionDataClearObject> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, other());
        if (!o) return ActionResult::Finished;
        // Any other value of what does nothing.
        switch (data().what) {
        case 0:
            o->cancelAllActions();
            break;
        case 1:
            o->cancelRunningActions();
            break;
        case 2:
            o->cancelUpdateActions();
            break;
        case 3:
            o->clearController();
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataClearObject::createAction(Script* other) const {
    return std::make_shared<ActionClearObject>(*this, other);
}

// level index (resolved), output
class ActionDataExistObject : public ActionData {
public:
    explicit ActionDataExistObject(FileStream& s) : index(readText(s)), output(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string index, output;
};

class ActionExistObject : public ActionOf<ActionDataExistObject> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Level* level = currentLevel();
        // Looping effects given an index count as existing too: scripts keep their index to stop them.
        const bool exists =
            level && level->findItem(textToInt(resolveValue(data().index, &self, other()))) != nullptr;
        assignText(data().output, exists ? "1" : "0", &self, other());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataExistObject::createAction(Script* other) const {
    return std::make_shared<ActionExistObject>(*this, other);
}

class ActionDataWaitEndAnim : public ActionData {
public:
    explicit ActionDataWaitEndAnim(FileStream& s) : object(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
};

// Holds up its list until the object's view reports its end; an object that goes ends the wait.
class ActionWaitEndAnim : public ActionOf<ActionDataWaitEndAnim> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        // The object is resolved only on the first run, with the running script as other; later
        // frames reuse the reference.
        if (!started_) {
            started_ = true;
            object_ = ScriptRef(resolveCurrentObject(data().object, self, &self));
        }
        auto* o = static_cast<Object*>(object_.get());
        // Missing view counts as ended, so an object without one never blocks its list.
        if (!o || !o->view || o->view->isAtEnd()) return ActionResult::Finished;
        return ActionResult::Waiting;
    }

private:
    bool started_ = false;
    ScriptRef object_;
};

ActionPtr ActionDataWaitEndAnim::createAction(Script* other) const {
    return std::make_shared<ActionWaitEndAnim>(*this, other);
}

// --- Attachment and groups -----------------------------------------------------------------------

// parent, child, offsetX, offsetY
class ActionDataAttach : public ActionData {
public:
    explicit ActionDataAttach(FileStream& s)
        : parent(readText(s)), child(readText(s)), offsetX(static_cast<float>(readInt(s))),
          offsetY(static_cast<float>(readInt(s))) {}
    ActionPtr createAction(Script* other) const override;
    std::string parent, child;
    float offsetX, offsetY;
};

class ActionAttach : public ActionOf<ActionDataAttach> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataAttach& d = data();
        Item* parent = resolveCurrentItem(d.parent, self, other());
        // The child is resolved with the running script as other, while the parent uses the
        // action's other script.
        Item* child = resolveCurrentItem(d.child, self, &self);
        if (!parent || !child) return ActionResult::Finished;
        // The box centre is measured the way the child faces; an effect has neither box nor facing,
        // so with one on either side the offset is taken as it is.
        auto* parentObject = dynamic_cast<Object*>(parent);
        auto* childObject = dynamic_cast<Object*>(child);
        float extraX = 0.0f;
        if (parentObject && childObject) {
            // c is the negated facing. Overall extraX equals boxCentreX + (c - 1) * offsetX: with
            // boxCentreX 16 and offsetX 10, facing 1 gives c -1 and extraX -4, while facing -1
            // gives c 1 and extraX 16.
            const float c = static_cast<float>(-childObject->facing);
            extraX = c * (parentObject->boxCentreX * c + d.offsetX) - d.offsetX;
        }
        child->attachTo(*parent, d.offsetX, d.offsetY, extraX);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataAttach::createAction(Script* other) const {
    return std::make_shared<ActionAttach>(*this, other);
}

class ActionDataDettach : public ActionData {
public:
    explicit ActionDataDettach(FileStream& s) : parent(readText(s)), child(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string parent, child;
};

class ActionDettach : public ActionOf<ActionDataDettach> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Item* parent = resolveCurrentItem(data().parent, self, other());
        if (!parent) return ActionResult::Finished;
        // The child is resolved with the parent as other script, and nothing happens when either
        // of them is missing.
        if (Item* child = resolveCurrentItem(data().child, self, parent)) child->detach();
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataDettach::createAction(Script* other) const {
    return std::make_shared<ActionDettach>(*this, other);
}

// Null for a missing level or an out-of-range group, so callers can skip the work.
std::vector<Object*>* groupList(std::int32_t group) {
    Level* level = currentLevel();
    if (!level || group < 0 || static_cast<std::size_t>(group) >= level->groupLists.size()) return nullptr;
    return &level->groupLists[static_cast<std::size_t>(group)];
}

// object, operation (0 add, 1 remove), group
class ActionDataGroup : public ActionData {
public:
    explicit ActionDataGroup(FileStream& s) : object(readText(s)), operation(readInt(s)), group(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t operation, group;
};

class ActionGroup : public ActionOf<ActionDataGroup> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        // Group lists hold objects only: an effect with an index stays out of them.
        Object* o = resolveCurrentObject(data().object, self, other());
        Level* level = currentLevel();
        if (!o || !level) return ActionResult::Finished;
        // Operations other than 0 and 1 are ignored.
        if (data().operation == 0)
            level->addToGroup(data().group, *o);
        else if (data().operation == 1)
            level->removeFromGroup(data().group, *o);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGroup::createAction(Script* other) const {
    return std::make_shared<ActionGroup>(*this, other);
}

// Fires `event` on each object of the group that `chosen` picks, each with itself as other script.
// Handlers may change the group meanwhile: the objects are taken first and skipped once gone.
template <class Choose>
void fireOnGroup(std::int32_t group, const std::string& event, Choose chosen) {
    const std::vector<Object*>* list = groupList(group);
    if (!list) return;
    // Weak references are collected first so that handlers which remove objects or edit the list
    // cannot break the loop.
    std::vector<ScriptRef> targets;
    for (Object* o : *list)
        if (o && chosen(*o)) targets.emplace_back(o);
    for (const ScriptRef& ref : targets)
        if (auto* o = static_cast<Object*>(ref.get())) o->fireEvent(event, o);
}

class ActionDataExecuteVisible : public ActionData {
public:
    explicit ActionDataExecuteVisible(FileStream& s) : group(readInt(s)), event(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t group;
    std::string event;
};

class ActionExecuteVisible : public ActionOf<ActionDataExecuteVisible> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script&) override {
        // Only members flagged onScreen receive the event.
        fireOnGroup(data().group, data().event, [](const Object& o) { return o.onScreen; });
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataExecuteVisible::createAction(Script* other) const {
    return std::make_shared<ActionExecuteVisible>(*this, other);
}

// group, left, right, up, down (resolved distances from the camera), event
class ActionDataExecuteArea : public ActionData {
public:
    explicit ActionDataExecuteArea(FileStream& s)
        : group(readInt(s)), left(readText(s)), right(readText(s)), up(readText(s)), down(readText(s)),
          event(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t group;
    std::string left, right, up, down, event;
};

class ActionExecuteArea : public ActionOf<ActionDataExecuteArea> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataExecuteArea& d = data();
        Level* level = currentLevel();
        if (!level || !level->camera) return ActionResult::Finished;
        auto distance = [&](const std::string& text) {
            return static_cast<float>(textToInt(resolveValue(text, &self, other())));
        };
        // y grows downward here: up is subtracted from the camera and down is added. With the
        // camera at x 400, left 100 and right 200 give a span of 300 to 600.
        const float cx = level->camera->x, cy = level->camera->y;
        const float l = cx - distance(d.left), r = cx + distance(d.right);
        const float u = cy - distance(d.up), b = cy + distance(d.down);
        fireOnGroup(d.group, d.event, [&](const Object& o) {
            // The overlap test includes the edges: an object with left 590 and right 620 touches
            // that span and fires.
            return o.left <= r && o.right >= l && o.top <= b && o.bottom >= u;
        });
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataExecuteArea::createAction(Script* other) const {
    return std::make_shared<ActionExecuteArea>(*this, other);
}

} // namespace

// Each data class is bound to the action number that selects it in the factory.
void registerObjectLifecycleActions(ActionFactory& factory) {
    factory.add<ActionDataCreate>(97);
    factory.add<ActionDataFire>(107);
    factory.add<ActionDataRemove>(12);
    factory.add<ActionDataRemoveUpdate>(17);
    factory.add<ActionDataClearObject>(67);
    factory.add<ActionDataExistObject>(162);
    factory.add<ActionDataWaitEndAnim>(68);
    factory.add<ActionDataAttach>(113);
    factory.add<ActionDataDettach>(114);
    factory.add<ActionDataGroup>(59);
    factory.add<ActionDataExecuteVisible>(152);
    factory.add<ActionDataExecuteArea>(153);
}

} // namespace bramble
