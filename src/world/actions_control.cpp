// The character controls that need no helper object: walking, jumping, ladders, creepers, using
// objects and items, looking around, flying over zones and plain input-to-event bindings. The push
// control and the scripted walk share their helper in control_push.cpp.

#include "world/actions_control.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "platform/input.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "world/behaviour.h"
#include "world/camera.h"
#include "world/collision_data.h"
#include "world/control_support.h"
#include "world/layer_collision.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bramble {

// Declared here so that registerControlActions can add the push controls to the same factory after
// its own controls.
void registerPushControls(ActionFactory& factory);

// --- Shared ------------------------------------------------------------------------------------------

void ControlBinding::lookUp(const std::string& name, const char* control, const char* role) {
    // The stored index is cleared first, so a failed lookup never leaves an older binding active.
    // An empty name, or no input singleton, leaves the binding unbound without a log line. When
    // several input events share the name, the first one in the list wins.
    index_.reset();
    if (name.empty() || !singletons().input) return;
    const auto& events = input().events();
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].name == name) {
            index_ = i;
            return;
        }
    log("Control %s: the %s binding names input event %s, which the game does not define", control, role,
        name.c_str());
}

// Each call checks the stored index against the current event list again. An index that is now
// past the end gives null instead of another event, and every query below then reports false or
// zero.
InputEvent* ControlBinding::event() const {
    if (!index_ || !singletons().input) return nullptr;
    auto& events = input().events();
    return *index_ < events.size() ? &events[*index_] : nullptr;
}

bool ControlBinding::held() const {
    InputEvent* e = event();
    return e && e->isDown();
}

bool ControlBinding::wentDown() const {
    InputEvent* e = event();
    return e && e->wentDown();
}

bool ControlBinding::consumed() const {
    const InputEvent* e = event();
    return e && e->isConsumed();
}

void ControlBinding::consume() const {
    if (InputEvent* e = event()) e->consume();
}

// Zero stands for "no press held", both when the binding is unbound and when its event is up. The
// jump control's mode 1 relies on this: a zero stamp always cancels the pending boost.
std::int32_t ControlBinding::pressStamp() const {
    InputEvent* e = event();
    return e && e->isDown() ? e->pressStamp : 0;
}

// Returns null when the object has no level, or when the group is negative or past the level's
// group lists. Callers therefore treat a bad group number as an empty group.
const std::vector<Object*>* groupList(const Object& object, std::int32_t group) {
    const Level* level = object.level();
    if (!level || group < 0 || static_cast<std::size_t>(group) >= level->groupLists.size()) return nullptr;
    return &level->groupLists[static_cast<std::size_t>(group)];
}

// Scans the group in list order and returns the first match. Null entries, the object itself and
// objects that fail present() are skipped. With collidable set, objects whose collisionType is 0
// are skipped as well.
Object* firstOverlapping(const Object& object, std::int32_t group, bool collidable) {
    const std::vector<Object*>* list = groupList(object, group);
    if (!list) return nullptr;
    for (Object* other : *list)
        if (other && other != &object && (!collidable || other->collisionType != 0) && present(other) &&
            other->overlaps(object))
            return other;
    return nullptr;
}

// The level's own camera is used when it has one; otherwise the global current camera. Either can
// be null, and every caller checks for that.
Camera* cameraOf(const Object& object) {
    const Level* level = object.level();
    return level && level->camera ? level->camera.get() : singletons().currentCamera;
}

// The handler is looked up on the other object's script under the event name composed with this
// object's data name. It then runs through this object, with the other object passed in. Nothing
// happens if either side lacks the needed data.
void runQualified(Object& object, Object& other, const char* event) {
    if (!other.scriptData || !object.data) return;
    if (const ScriptGroupData* handler = other.scriptData->findHandlerComposed(event, object.data->name))
        object.runHandler(handler, &other);
}

// Same as runQualified, but the handler is found by the plain event name alone.
void runOthersHandler(Object& object, Object& other, const std::string& event) {
    if (!other.scriptData) return;
    if (const ScriptGroupData* handler = other.scriptData->findHandler(event))
        object.runHandler(handler, &other);
}

namespace {

float dt() {
    return frameDelta();
}

// Reads zero when no game exists, so timing comparisons then never pass.
float gameTime() {
    return singletons().game ? singletons().game->gameTime : 0.0f;
}

// -1 for the first binding held alone, +1 for the second, 0 for none or both.
std::int32_t heldDirection(const ControlBinding& minus, const ControlBinding& plus) {
    // For example, left held with right up gives -1, and both held gives 0. Pressing both keys at
    // once therefore stops the direction instead of favouring one side.
    const bool a = minus.held(), b = plus.held();
    return a == b ? 0 : a ? -1 : 1;
}

// A control: an update behaviour whose step runs only while the object is under control.
template <class Definition>
class Control : public ObjectBehaviour<Definition> {
public:
    // The tag defaults to -1. Controls that another function must find, such as the jump control,
    // pass their own number instead.
    Control(const Definition& definition, Script* other, std::int32_t tag = -1)
        : ObjectBehaviour<Definition>(definition, other, tag) {}

protected:
    // Every control's work is gated on controlEnabled here. The look-around and fly behaviours
    // override step directly, so part of their work still runs while control is off.
    void step(Object& o) override {
        if (o.controlEnabled) control(o);
    }
    virtual void control(Object& o) = 0;
};

template <class Run>
ActionPtr makeRun(const typename Run::Definition& definition, Script* other) {
    return std::make_shared<Run>(definition, other);
}

// --- Move (80) ---------------------------------------------------------------------------------------

constexpr float kRampStart = 40.0f;
// Speed grows by this much per second, starting from kRampStart. At 60 frames a second each frame
// adds 15, so reaching a top speed of 200 from 40 takes 11 frames.
constexpr float kRampRate = 900.0f;

class ActionControlMove;
class ActionDataControlMove : public ActionData {
public:
    // Fields are read in declaration order. The object name comes first, then the left and right
    // input event names.
    explicit ActionDataControlMove(FileStream& s)
        : object(readText(s)), left(readText(s)), right(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, left, right;
};

class ActionControlMove : public Control<ActionDataControlMove> {
public:
    using Definition = ActionDataControlMove;
    using Control::Control;

private:
    bool start(Script&, Object&) override {
        left_.lookUp(data().left, "Move", "left");
        right_.lookUp(data().right, "Move", "right");
        return true;
    }
    void control(Object& o) override {
        // While climbing or hanging (any nonzero actionState) the move control does nothing, and
        // does not integrate either. Those states move the object themselves.
        if (o.actionState != 0) return;
        if (const std::int32_t d = heldDirection(left_, right_); d != 0) {
            // The ramp never passes the object's top speed.
            ramp_ = ramp_ < o.maxSpeedX ? std::min(ramp_ + kRampRate * dt(), o.maxSpeedX) : o.maxSpeedX;
            o.setMotionX(d, ramp_);
            o.setFacing(d);
        } else if (o.speedX == 0.0f) {
            ramp_ = kRampStart;
        }
        // Integration runs every frame under control, whether or not a direction is held, so the
        // object keeps falling and drifting.
        o.integrateX();
        o.integrateFall();
    }
    ControlBinding left_, right_;
    float ramp_ = kRampStart;
};

ActionPtr ActionDataControlMove::createAction(Script* other) const {
    return makeRun<ActionControlMove>(*this, other);
}

// --- Jump (79) ---------------------------------------------------------------------------------------

constexpr float kHoldBeforeBoost = 0.1f;

class ActionDataControlJump : public ActionData {
public:
    explicit ActionDataControlJump(FileStream& s)
        : object(readText(s)), binding(readText(s)), mode(readInt(s)), factor(readFloat(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, binding;
    std::int32_t mode;
    float factor;
};

class ActionControlJump : public Control<ActionDataControlJump> {
public:
    using Definition = ActionDataControlJump;
    // Tag 79 is what setJumpFlag searches for with findUpdate, so this constructor must keep that
    // number.
    ActionControlJump(const Definition& definition, Script* other) : Control(definition, other, 79) {}

    // Flag 0 sets pressed_, and any other value sets used_. Scripts use this to arm or cancel the
    // mode 1 boost or the mode 2 air jump.
    void setFlag(std::int32_t flag, bool value) {
        if (flag == 0)
            pressed_ = value;
        else
            used_ = value;
    }

private:
    bool start(Script&, Object&) override {
        binding_.lookUp(data().binding, "Jump", "jump");
        return true;
    }
    // Direction -1 makes the motion upward, at the given speed.
    static void jump(Object& o, float speed) { o.setMotionY(-1, speed); }

    void control(Object& o) override {
        if (o.actionState != 0) return;
        switch (data().mode) {
        case 0:
            // Mode 0 is a plain jump: one press while on the ground, full speed, no boost.
            if (o.onGround && binding_.wentDown()) jump(o, o.maxSpeedY);
            break;
        case 1:
            // Mode 1 records when and with which press the jump started, so a later frame can tell
            // whether that same press is still held.
            if (o.onGround) {
                if (!binding_.wentDown()) break;
                jump(o, o.maxSpeedY);
                jumpTime_ = gameTime();
                press_ = binding_.pressStamp();
                pressed_ = true;
                used_ = false;
                break;
            }
            // Only the press that started the jump, held on, lifts it once more.
            if (binding_.pressStamp() != press_ || press_ == 0) pressed_ = false;
            // The boost fires once, after more than 0.1 seconds of game time since the takeoff.
            // Its speed adds the current vertical speed: with factor 0.5, maxSpeedY 600 and speedY
            // 200, the jump is set to 500.
            if (!used_ && pressed_ && gameTime() - jumpTime_ > kHoldBeforeBoost) {
                used_ = true;
                jump(o, data().factor * o.maxSpeedY + o.speedY);
            }
            break;
        case 2:
            // Mode 2: standing sets used_ every frame, so walking off a ledge gives no air jump.
            // Only a jump from the ground clears used_, which allows exactly one jump in the air.
            if (o.onGround) {
                used_ = true;
                if (binding_.wentDown()) {
                    used_ = false;
                    jump(o, o.maxSpeedY);
                }
            } else if (!used_ && binding_.wentDown()) {
                used_ = true;
                // The air jump uses factor times maxSpeedY and ignores the current vertical speed,
                // unlike the mode 1 boost.
                jump(o, data().factor * o.maxSpeedY);
                o.fireEvent("onDoubleJump", &o);
            }
            break;
        default:
            break;
        }
    }

    ControlBinding binding_;
    float jumpTime_ = 0;
    std::int32_t press_ = 0;
    bool pressed_ = false;
    // Starts as used, so mode 2 grants no air jump before the first jump from the ground.
    bool used_ = true;
};

ActionPtr ActionDataControlJump::createAction(Script* other) const {
    return makeRun<ActionControlJump>(*this, other);
}

// --- Ladder (81) -------------------------------------------------------------------------------------

constexpr float kClimbSpeed = 200.0f;
constexpr float kClimbLook = 100.0f;
constexpr float kEnterLook = 150.0f;

class ActionDataControlLadder : public ActionData {
public:
    explicit ActionDataControlLadder(FileStream& s)
        : object(readText(s)), group(readInt(s)), topMargin(readInt(s)), jumpOffSpeed(readInt(s)),
          entryDrop(readInt(s)), up(readText(s)), down(readText(s)), exitLeft(readText(s)),
          exitRight(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    // topMargin is the distance from the ladder's top inside which an airborne object cannot grab
    // on and a climber hops off. jumpOffSpeed is the speed of the hop and the side jumps.
    // entryDrop is how far down a standing object is moved when it steps onto a ladder.
    std::int32_t group, topMargin, jumpOffSpeed, entryDrop;
    std::string up, down, exitLeft, exitRight;
};

// Whether a solid object of the object's collision groups overlaps its box.
bool solidObjectOverlaps(const Object& o) {
    // Checks every one of the object's collision groups. An object without data never counts as
    // blocked.
    if (!o.data) return false;
    for (std::int32_t group : o.data->collisionGroups) {
        const std::vector<Object*>* list = groupList(o, group);
        if (!list) continue;
        for (const Object* other : *list)
            if (other && other != &o && other->collisionType == kSolidCollisionType && present(other) &&
                other->overlaps(o))
                return true;
    }
    return false;
}

class ActionControlLadder : public Control<ActionDataControlLadder> {
public:
    using Definition = ActionDataControlLadder;
    using Control::Control;

private:
    bool start(Script&, Object&) override {
        up_.lookUp(data().up, "Ladder", "up");
        down_.lookUp(data().down, "Ladder", "down");
        exitLeft_.lookUp(data().exitLeft, "Ladder", "exit-left");
        exitRight_.lookUp(data().exitRight, "Ladder", "exit-right");
        return true;
    }

    Object* ladder() const { return static_cast<Object*>(ladder_.get()); }

    void control(Object& o) override {
        Object* current = ladder();
        // Climbing is handled only while the object is still in a special state. A nonzero state
        // other than 1 still reaches climb, where only the side exits work.
        if (current && o.actionState != 0) return climb(o, *current);
        // Something else took the object off the ladder (a script, another control): the camera
        // follows as usual again.
        if (current) {
            // The reference is dropped before anything else, so the search below can start a fresh
            // grab on the same frame.
            ladder_ = ScriptRef();
            if (Camera* c = cameraOf(o)) {
                c->offsetY = 0;
                c->platformFollow = true;
            }
        }
        if (o.actionState != 0) return;
        // Ladders are found regardless of their collision type.
        Object* found = firstOverlapping(o, data().group, false);
        if (!found) return;
        const auto margin = static_cast<float>(data().topMargin);
        if (o.onGround) {
            // Down enters a ladder that goes on below the feet; at its foot it would only sink the
            // character into the ground it stands on.
            const float drop = static_cast<float>(data().entryDrop) + 1;
            // Up held together with down blocks entry. The object must also fit over the ladder
            // without touching a solid object once it is centred on it.
            if (!down_.held() || up_.held() || found->bottom <= o.bottom + drop || !fitsOver(o, *found))
                return;
            o.moveByY(static_cast<float>(data().entryDrop));
            enter(o, *found, 0);
        } else if (o.bottom - found->top >= margin) {
            enter(o, *found, -1);
        }
    }

    void climb(Object& o, Object& l) {
        const auto jumpOff = static_cast<float>(data().jumpOffSpeed);
        // The side exits are checked before the state test, so they work as long as a ladder is
        // held. The left exit is tried first.
        for (const std::int32_t side : {-1, 1}) {
            if (!(side < 0 ? exitLeft_ : exitRight_).wentDown()) continue;
            // The sum of the two boxes' halves plus one is how far the object moves aside. A
            // ladder box of 16 and 16 with an object box of 10 and 10 gives a move of 16 + 10 + 1
            // = 27.
            const float halfWidths = static_cast<float>(l.boxLeft + l.boxRight) / 2 +
                                     static_cast<float>(o.boxLeft + o.boxRight) / 2 + 1;
            o.moveByX(static_cast<float>(side) * halfWidths);
            o.setMotionX(side, jumpOff);
            o.setMotionY(-1, jumpOff);
            return leave(o, l, side);
        }
        if (o.actionState != 1) return;
        const std::int32_t d = heldDirection(up_, down_);
        if (d == 0) return;
        // With a jump-off speed set, climbing up while the feet are within topMargin of the
        // ladder's top hops the object off upwards instead of climbing further.
        if (jumpOff != 0 && d < 0 && static_cast<float>(data().topMargin) > o.bottom - l.top) {
            o.setMotionY(-1, jumpOff);
            return leave(o, l, 0);
        }
        // The climber lets go once the ladder no longer overlaps it or is no longer present.
        if (!l.overlaps(o) || !present(&l)) return leave(o, l, 0);
        if (Camera* c = cameraOf(o)) c->offsetY = static_cast<float>(d) * kClimbLook;
        // The moved flag is saved so the clamp at the top can undo a movement that did not really
        // happen.
        const bool movedBefore = o.movedY;
        o.setMotionY(d, kClimbSpeed);
        o.integrateY();
        // The foot of the ladder is as far down as it goes: the character steps off there instead of
        // climbing on into the ground.
        if (d > 0 && o.bottom >= l.bottom) {
            // The object is placed so that its bottom sits exactly on the ladder's bottom before
            // it leaves.
            o.moveToY(l.bottom - static_cast<float>(o.boxDown));
            return leave(o, l, 0);
        }
        // Nothing solid above the ladder's top lets the climber through; being held there is no climb.
        if (d < 0 && l.top + 1 >= o.top && solidObjectOverlaps(o)) {
            o.moveToY(l.top + 1 + static_cast<float>(o.boxUp));
            o.movedY = movedBefore;
        }
    }

    // Whether the object, centred on the ladder, would stand clear of every solid object.
    static bool fitsOver(Object& o, const Object& l) {
        const float dx = l.x - (o.x + o.boxCentreX);
        const float savedX = o.x;
        o.placeX(o.x + dx);
        const bool clear = !solidObjectOverlaps(o);
        o.placeX(savedX);
        return clear;
    }

    void enter(Object& o, Object& l, std::int32_t direction) {
        if (Camera* c = cameraOf(o)) {
            c->platformFollow = false;
            c->offsetY = -kEnterLook * static_cast<float>(direction_);
        }
        // direction_ records how the ladder was entered: 0 from the ground, -1 from the air.
        direction_ = direction;
        ladder_ = ScriptRef(&l);
        // The object is centred on the ladder, loses its ground state and stops moving, so
        // climbing starts from rest.
        o.moveToX(l.x);
        o.actionState = 1;
        o.onGround = o.onWorldGround = false;
        o.groundTag = 0;
        o.stopMotion();
        // An entry from the ground nudges the object one unit down onto the ladder. prevBottom is
        // set to match, so the previous and current bottoms agree after the nudge.
        if (direction == 0) {
            o.moveByY(1);
            o.prevBottom = o.bottom;
        }
        runQualified(o, l, "onLadder");
    }

    // The direction is kept when leaving: -1 or 1 for a side exit, 0 otherwise. The camera goes
    // back to normal following, and onLadderOff is run.
    void leave(Object& o, Object& l, std::int32_t direction) {
        direction_ = direction;
        if (Camera* c = cameraOf(o)) {
            c->offsetY = 0;
            c->platformFollow = true;
        }
        o.actionState = 0;
        ladder_ = ScriptRef();
        runQualified(o, l, "onLadderOff");
    }

    ControlBinding up_, down_, exitLeft_, exitRight_;
    ScriptRef ladder_;
    // Holds the entry or exit direction written by enter and leave.
    std::int32_t direction_ = 0;
};

ActionPtr ActionDataControlLadder::createAction(Script* other) const {
    return makeRun<ActionControlLadder>(*this, other);
}

// --- Creeper (82) ------------------------------------------------------------------------------------

constexpr float kCreepSpeed = 200.0f;
constexpr float kHangLook = 200.0f;

class ActionDataControlCreeper : public ActionData {
public:
    explicit ActionDataControlCreeper(FileStream& s)
        : object(readText(s)), group(readInt(s)), hangOffset(readInt(s)), left(readText(s)),
          right(readText(s)), release(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    // hangOffset is added to the creeper's y to place the hanging object.
    std::int32_t group, hangOffset;
    std::string left, right, release;
};

class ActionControlCreeper : public Control<ActionDataControlCreeper> {
public:
    using Definition = ActionDataControlCreeper;
    using Control::Control;

private:
    bool start(Script&, Object&) override {
        left_.lookUp(data().left, "Creeper", "left");
        right_.lookUp(data().right, "Creeper", "right");
        release_.lookUp(data().release, "Creeper", "release");
        return true;
    }

    void control(Object& o) override {
        auto* creeper = static_cast<Object*>(creeper_.get());
        // A hanging object whose state was reset elsewhere is formally released, which fires
        // onCreeperOff. A free object grabs the first creeper of the group that it overlaps.
        if (o.actionState == 0) {
            if (creeper) return leave(o, *creeper);
            if (Object* found = firstOverlapping(o, data().group, false)) grab(o, *found);
            return;
        }
        // Any other special state, such as climbing, is left alone by the creeper control.
        if (o.actionState != 2) return;
        if (!creeper) {
            // The creeper went away under the object: it lets go.
            o.actionState = 0;
            return;
        }
        if (release_.wentDown()) {
            // Release drops the object so that its top is one unit below the creeper's bottom.
            // With the creeper bottom at 200 and the object top at 180, the object moves 21.
            o.moveByY(creeper->bottom - o.top + 1);
            return leave(o, *creeper);
        }
        const std::int32_t d = heldDirection(left_, right_);
        if (d == 0) return;
        // The creeper is searched for again on every step that moves. Creepers of the same group
        // that touch each other let the object pass from one to the next. Running off the end lets
        // go on the next step that moves.
        Object* still = firstOverlapping(o, data().group, false);
        if (!still) return leave(o, *creeper);
        creeper_ = ScriptRef(still);
        o.setMotionX(d, kCreepSpeed);
        o.setFacing(d);
        o.integrateX();
    }

    void grab(Object& o, Object& creeper) {
        if (Camera* c = cameraOf(o)) {
            c->offsetY = kHangLook;
            c->platformFollow = false;
        }
        // The vertical move lines the object's y up with the creeper's y plus hangOffset. Only
        // vertical speed is cleared.
        o.moveByY(creeper.y - o.y + static_cast<float>(data().hangOffset));
        o.actionState = 2;
        o.speedY = 0;
        creeper_ = ScriptRef(&creeper);
        runQualified(o, creeper, "onCreeper");
    }

    void leave(Object& o, Object& creeper) {
        if (Camera* c = cameraOf(o)) {
            c->offsetY = 0;
            c->platformFollow = true;
        }
        o.actionState = 0;
        creeper_ = ScriptRef();
        runQualified(o, creeper, "onCreeperOff");
    }

    ControlBinding left_, right_, release_;
    ScriptRef creeper_;
};

ActionPtr ActionDataControlCreeper::createAction(Script* other) const {
    return makeRun<ActionControlCreeper>(*this, other);
}

// --- Use object (89) ---------------------------------------------------------------------------------

class ActionDataControlUseObject : public ActionData {
public:
    explicit ActionDataControlUseObject(FileStream& s)
        : object(readText(s)), group(readInt(s)), binding(readText(s)), event(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t group;
    std::string binding, event;
};

class ActionControlUseObject : public Control<ActionDataControlUseObject> {
public:
    using Definition = ActionDataControlUseObject;
    using Control::Control;

private:
    bool start(Script&, Object&) override {
        binding_.lookUp(data().binding, "UseObject", "use");
        return true;
    }
    void control(Object& o) override {
        // A press that another control has already consumed is ignored, so a single press triggers
        // only one use.
        if (o.actionState != 0 || !binding_.wentDown() || binding_.consumed()) return;
        // Only objects with a nonzero collision type can be used.
        Object* used = firstOverlapping(o, data().group, true);
        if (!used) return;
        // The press is consumed before the handler runs, so whatever the handler triggers cannot
        // reuse it.
        binding_.consume();
        runOthersHandler(o, *used, data().event);
    }
    ControlBinding binding_;
};

ActionPtr ActionDataControlUseObject::createAction(Script* other) const {
    return makeRun<ActionControlUseObject>(*this, other);
}

// --- Use item (90) -----------------------------------------------------------------------------------

class ActionDataControlUseItem : public ActionData {
public:
    explicit ActionDataControlUseItem(FileStream& s)
        : object(readText(s)), pickupGroup(readInt(s)), targetGroup(readInt(s)), inventory(readText(s)),
          matchName(readText(s)), binding(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t pickupGroup, targetGroup;
    std::string inventory, matchName, binding;
};

std::string& statusRegister() {
    // Handlers report their result through this register, which is cleared before each event is
    // fired.
    return registers().status;
}

class ActionControlUseItem : public Control<ActionDataControlUseItem> {
public:
    using Definition = ActionDataControlUseItem;
    using Control::Control;

private:
    bool start(Script&, Object&) override {
        binding_.lookUp(data().binding, "UseItem", "use");
        return true;
    }

    void control(Object& o) override {
        // Items are used or picked up only while standing, with no special state, and on a press
        // not yet consumed.
        if (o.actionState != 0 || !o.onGround || !binding_.wentDown() || binding_.consumed()) return;
        Var* inventory = resolveVariable(data().inventory, &o, &o);
        if (!inventory) {
            log("Control UseItem: the inventory variable %s does not exist", data().inventory.c_str());
            return;
        }
        // Tracks whether the object survives the handlers that fire below.
        const ScriptRef alive(&o);
        Object* target = firstOverlapping(o, data().targetGroup, true);
        // With something in the inventory and a target present, using an item takes priority over
        // picking up. No pickup is tried even when no item matches.
        if (!inventory->children().empty() && target) return useOn(o, *inventory, *target);
        Object* pickup = firstOverlapping(o, data().pickupGroup, true);
        if (!pickup) return;
        statusRegister().clear();
        // The pickup's index is read before the event, because the handler may remove the pickup.
        const std::int32_t index = pickup->index;
        pickup->fireEvent("onGetItem", &o);
        // The pickup counts only when the object still exists and the handler set the status
        // register to "Got". Otherwise the press stays unconsumed.
        if (!alive || statusRegister() != "Got") return;
        binding_.consume();
        // The handler may have removed the inventory itself.
        if (Var* still = resolveVariable(data().inventory, &o, &o))
            still->appendChild("item", intToText(index));
    }

    void useOn(Object& o, Var& inventory, Object& target) {
        const Level* level = o.level();
        if (!level) return;
        // The match name is resolved on each object as its own running script ("%key").
        const Var* wanted = resolveVariable(data().matchName, &target, &target);
        for (std::size_t i = 0; i < inventory.children().size(); ++i) {
            const Var& child = *inventory.children()[i];
            // Children whose value names no object in the level are skipped.
            Object* item = level->findObject(textToInt(child.value()));
            const Var* has = item ? resolveVariable(data().matchName, item, item) : nullptr;
            if (!has || !wanted || has->value() != wanted->value()) continue;
            // The value is copied, because the handlers below may change the inventory and leave
            // the child reference invalid.
            const std::string childValue = child.value();
            const ScriptRef itemAlive(item), alive(&o);
            o.stopMotion();
            statusRegister().clear();
            target.fireEvent("onUse", &o);
            // The use goes through only if the object survived and the target's handler set the
            // status to "Used". Only the first matching item is ever tried.
            if (!alive || statusRegister() != "Used") return;
            binding_.consume();
            // The item's own event fires only if the item still exists after the target's handler.
            if (itemAlive) item->fireEvent("onUseItem", &o);
            // Handlers may have changed the list: the child is found again by its value.
            if (Var* still = resolveVariable(data().inventory, &o, &o))
                still->removeChildWithValue(childValue);
            return;
        }
    }

    ControlBinding binding_;
};

ActionPtr ActionDataControlUseItem::createAction(Script* other) const {
    return makeRun<ActionControlUseItem>(*this, other);
}

// --- Look around (111) -------------------------------------------------------------------------------

class ActionDataControlLookAround : public ActionData {
public:
    explicit ActionDataControlLookAround(FileStream& s)
        : object(readText(s)), switchVariable(readText(s)), distance(readInt(s)), hold(readText(s)),
          left(readText(s)), right(readText(s)), up(readText(s)), down(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, switchVariable;
    std::int32_t distance;
    std::string hold, left, right, up, down;
};

class ActionControlLookAround : public ObjectBehaviour<ActionDataControlLookAround> {
public:
    using Definition = ActionDataControlLookAround;
    ActionControlLookAround(const Definition& definition, Script* other)
        : ObjectBehaviour(definition, other, 111) {}

private:
    bool start(Script&, Object&) override {
        hold_.lookUp(data().hold, "LookAround", "hold");
        left_.lookUp(data().left, "LookAround", "left");
        right_.lookUp(data().right, "LookAround", "right");
        up_.lookUp(data().up, "LookAround", "up");
        down_.lookUp(data().down, "LookAround", "down");
        return true;
    }

    // Works while looking even though looking takes the control away.
    void step(Object& o) override {
        // A switch value starting with '0', such as "0" or "00", turns looking off. An empty value
        // counts as on.
        const std::string_view on = resolveValue(data().switchVariable, &o, &o);
        if (!on.empty() && on.front() == '0') {
            // A switch turned off ends the look without giving control back.
            if (looking_) end(o, false);
            return;
        }
        Camera* c = cameraOf(o);
        if (!c) return;
        // Letting go of the hold key ends the look and gives control back.
        if (!hold_.held()) {
            if (looking_) end(o, true);
            return;
        }
        if (!looking_) {
            // Looking can start only while the object is under control. Starting takes control
            // away, which stops every Control step until the look ends.
            if (!o.controlEnabled) return;
            o.controlEnabled = false;
            looking_ = true;
            // The camera's target and mode are saved here and restored by end.
            savedTarget_ = ScriptRef(c->target);
            savedMode_ = c->mode;
            stepX_ = stepY_ = 0;
            // aim reads the saved target, so clearing the camera's target afterwards does not
            // affect it.
            aim(*c);
            c->setTarget(nullptr);
            c->mode = CameraMode::Point;
            o.fireEvent("onLookAroundBegin", &o);
            return;
        }
        // Each press shifts by one step, limited to -1 to 1. From 0, left pressed twice gives -1
        // and then stays at -1; right once then returns to 0.
        const auto stepTowards = [](std::int32_t& s, std::int32_t d) { s = std::clamp(s + d, -1, 1); };
        if (left_.wentDown()) stepTowards(stepX_, -1);
        if (right_.wentDown()) stepTowards(stepX_, 1);
        if (up_.wentDown()) stepTowards(stepY_, -1);
        if (down_.wentDown()) stepTowards(stepY_, 1);
        aim(*c);
    }

    // The point the camera glides to: the remembered target, shifted by whole steps of the distance.
    void aim(Camera& c) const {
        // A saved target that no longer exists leaves the camera point where it was.
        const auto* target = static_cast<const Object*>(savedTarget_.get());
        if (!target) return;
        const auto distance = static_cast<float>(data().distance);
        c.setPointX(target->x + static_cast<float>(stepX_) * distance);
        c.setPointY(target->y + static_cast<float>(stepY_) * distance);
    }

    void end(Object& o, bool giveControlBack) {
        looking_ = false;
        if (giveControlBack) o.controlEnabled = true;
        if (Camera* c = cameraOf(o)) {
            // The camera returns to the saved target, which may be null if that object has gone,
            // and to the saved mode.
            c->setTarget(static_cast<Object*>(savedTarget_.get()));
            c->mode = savedMode_;
        }
        savedTarget_ = ScriptRef();
        o.fireEvent("onLookAroundEnd", &o);
    }

    ControlBinding hold_, left_, right_, up_, down_;
    bool looking_ = false;
    ScriptRef savedTarget_;
    CameraMode savedMode_ = CameraMode::Auto;
    std::int32_t stepX_ = 0, stepY_ = 0;
};

ActionPtr ActionDataControlLookAround::createAction(Script* other) const {
    return makeRun<ActionControlLookAround>(*this, other);
}

// --- Input (77) --------------------------------------------------------------------------------------

class ActionDataControlInput : public ActionData {
public:
    explicit ActionDataControlInput(FileStream& s)
        : object(readText(s)), binding(readText(s)), event(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, binding, event;
};

class ActionControlInput : public Control<ActionDataControlInput> {
public:
    using Definition = ActionDataControlInput;
    using Control::Control;

private:
    bool start(Script&, Object&) override {
        binding_.lookUp(data().binding, "Input", "input");
        return true;
    }
    void control(Object& o) override {
        if (o.actionState == 0 && binding_.wentDown()) o.fireEvent(data().event, &o);
    }
    ControlBinding binding_;
};

ActionPtr ActionDataControlInput::createAction(Script* other) const {
    return makeRun<ActionControlInput>(*this, other);
}

// --- Fly (157) ---------------------------------------------------------------------------------------

class ActionDataControlFly : public ActionData {
public:
    explicit ActionDataControlFly(FileStream& s)
        : object(readText(s)), mode(readInt(s)), riseLimit(readFloat(s)), sinkLimit(readFloat(s)),
          acceleration(readFloat(s)), up(readText(s)), second(readText(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t mode;
    // riseLimit and sinkLimit are the top speeds for rising and sinking. acceleration scales how
    // fast each of those speeds is reached.
    float riseLimit, sinkLimit, acceleration;
    std::string up, second;
    TextList arguments;
};

class ActionControlFly : public ObjectBehaviour<ActionDataControlFly> {
public:
    using Definition = ActionDataControlFly;
    ActionControlFly(const Definition& definition, Script* other) : ObjectBehaviour(definition, other, -1) {}

private:
    bool start(Script& self, Object& o) override {
        up_.lookUp(data().up, "Fly", "up");
        second_.lookUp(data().second, "Fly", "second");
        // Arguments are resolved once, at start, with this script as the running script. Missing
        // arguments resolve as empty text, and the values stay fixed for the life of the
        // behaviour.
        const auto argument = [&](std::size_t i) -> std::string_view {
            return i < data().arguments.size() ? resolveValue(data().arguments[i], &self, &o) : "";
        };
        low_ = textToFloat(argument(0));
        high_ = textToFloat(argument(1));
        zoneKey_ = textToInt(argument(2));
        // Mode 1 with too few arguments is only logged, and the behaviour still runs.
        if (data().mode == 1 && data().arguments.size() < 3)
            log("Control Fly: mode 1 wants a low height, a high height and a zone key; %d given",
                static_cast<int>(data().arguments.size()));
        return true;
    }

    // Mode 0 only integrates and falls. Mode 1 always flies forward at top speed and hovers only
    // under control. Any other mode does nothing.
    void step(Object& o) override {
        if (data().mode == 0) {
            o.integrateX();
            o.integrateFall();
            return;
        }
        if (data().mode != 1) return;
        o.speedX = o.maxSpeedX;
        o.integrateX();
        if (o.controlEnabled) hover(o);
    }

    void hover(Object& o) {
        const Level* level = o.level();
        const LayerCollision* layer = level ? level->collisionLayer : nullptr;
        if (!layer) return;
        // The zone cell for zoneKey_ below the object in its column is looked up. Without such a
        // cell, the height does not change this frame.
        const std::int32_t col = layer->columnOf(o, 1);
        const std::int32_t row = layer->zoneRowBelow(col, layer->rowOf(o, -1), zoneKey_);
        const Collision* cell = layer->zoneCell(col, row, zoneKey_);
        if (!cell) return;
        // The negated slope offset is the height compared against low_ and high_ below.
        const float height = -layer->slopeOffset(o, col, row, *cell);
        // For example, with low 50 and high 100: at height 40, holding up rises by at most 10,
        // towards 50; not holding up rises by at most 60, towards 100. At height 120 the object
        // sinks by at most 20.
        if (height <= low_ && up_.held())
            rise(o, height, low_);
        else if (height <= low_ && high_ > height)
            rise(o, height, high_);
        else
            sink(o, height);
    }

    void rise(Object& o, float height, float limit) {
        // Speed restarts from zero whenever the vertical direction flips. It then grows by
        // acceleration times the limit each second, up to the limit: with acceleration 2 and a
        // limit of 300, full speed takes half a second.
        if (direction_ != -1) speed_ = 0;
        direction_ = -1;
        speed_ = std::min(speed_ + data().acceleration * data().riseLimit * dt(), data().riseLimit);
        // The step is capped at the remaining distance to the limit height, so it never
        // overshoots. The zero floor keeps the object from ever moving downwards here.
        const float step = std::min(speed_ * dt(), std::max(limit - height, 0.0f));
        o.moveByY(-step);
    }

    void sink(Object& o, float height) {
        if (direction_ != 1) speed_ = 0;
        direction_ = 1;
        speed_ = std::min(speed_ + data().acceleration * data().sinkLimit * dt(), data().sinkLimit);
        // Sinking stops at high_, the same way rising stops at its limit.
        const float step = std::min(speed_ * dt(), std::max(height - high_, 0.0f));
        o.moveByY(step);
    }

    ControlBinding up_, second_;
    float low_ = 0, high_ = 0;
    std::int32_t zoneKey_ = 0;
    float speed_ = 0;
    // -1 while rising and 1 while sinking. It is used only to detect a change of direction.
    std::int32_t direction_ = 0;
};

ActionPtr ActionDataControlFly::createAction(Script* other) const {
    return makeRun<ActionControlFly>(*this, other);
}

} // namespace

bool setJumpFlag(Object& object, std::int32_t flag, bool value) {
    // The update tagged 79 is found, and the cast makes sure it really is a jump control. The
    // return value tells the caller whether any flag was set.
    auto* jump = dynamic_cast<ActionControlJump*>(object.findUpdate(79));
    if (jump) jump->setFlag(flag, value);
    return jump != nullptr;
}

// Each code matches the number in its section heading above. The push controls are registered
// last.
void registerControlActions(ActionFactory& factory) {
    factory.add<ActionDataControlInput>(77);
    factory.add<ActionDataControlJump>(79);
    factory.add<ActionDataControlMove>(80);
    factory.add<ActionDataControlLadder>(81);
    factory.add<ActionDataControlCreeper>(82);
    factory.add<ActionDataControlUseObject>(89);
    factory.add<ActionDataControlUseItem>(90);
    factory.add<ActionDataControlLookAround>(111);
    factory.add<ActionDataControlFly>(157);
    registerPushControls(factory);
}

} // namespace bramble
