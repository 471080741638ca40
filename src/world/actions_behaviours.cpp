/*
 * Defines the per-frame update behaviours and registers each definition class with the action
 * factory under the same number its runtime action passes as its tag. Each definition reads its
 * fields from the content stream; createAction builds a behaviour that keeps a reference to the
 * definition, and ObjectBehaviour calls the optional start once and then step for the object every
 * frame. The watchers share StateWatch, which turns a boolean seen each frame into a pair of edge
 * events. Timers accumulate frameDelta seconds, and every millisecond field is converted to
 * seconds when read.
 */
#include "world/actions_behaviours.h"

#include "app/engine.h"
#include "content/text.h"
#include "script/resolve.h"
#include "world/behaviour.h"
#include "world/camera.h"
#include "world/collision_data.h"
#include "world/layer_collision.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bramble {

void registerCharacterBehaviours(ActionFactory& factory);
void registerCollideObjectBehaviour(ActionFactory& factory);

namespace {

float seconds(std::int32_t milliseconds) {
    // The product is taken in double before narrowing, so large millisecond counts cannot overflow
    // the int: 1500 becomes 1.5f.
    return static_cast<float>(milliseconds * 0.001);
}

// The definition of every behaviour whose only field is its object.
template <class Run>
class ObjectOnlyData : public ActionData {
public:
    explicit ObjectOnlyData(FileStream& s) : object(readText(s)) {}
    ActionPtr createAction(Script* other) const override {
        // The cast holds because each Run's Definition derives from ObjectOnlyData<Run>, so this
        // object is that definition.
        return std::make_shared<Run>(static_cast<const typename Run::Definition&>(*this), other);
    }
    std::string object;
};

// A behaviour whose definition holds only its object, stepped by `Step`.
template <std::int32_t Tag, void (*Step)(Object&)>
class SimpleBehaviour;

template <std::int32_t Tag, void (*Step)(Object&)>
class SimpleBehaviourData : public ObjectOnlyData<SimpleBehaviour<Tag, Step>> {
public:
    using ObjectOnlyData<SimpleBehaviour<Tag, Step>>::ObjectOnlyData;
};

template <std::int32_t Tag, void (*Step)(Object&)>
class SimpleBehaviour : public ObjectBehaviour<SimpleBehaviourData<Tag, Step>> {
public:
    using Definition = SimpleBehaviourData<Tag, Step>;
    SimpleBehaviour(const Definition& definition, Script* other)
        : ObjectBehaviour<Definition>(definition, other, Tag) {}

private:
    // The step function is a template argument, so each tag gets its own class with no
    // per-instance state.
    void step(Object& o) override { Step(o); }
};

// --- Physics steps -----------------------------------------------------------------------------------

void moveStep(Object& o) {
    o.integrateX();
    o.integrateFall();
}

void runStep(Object& o) {
    // Speed is forced to the maximum every frame before integrating, so whatever set speedX
    // elsewhere is overwritten.
    o.speedX = o.maxSpeedX;
    o.integrateX();
    o.integrateFall();
}

void flyStep(Object& o) {
    const float dt = frameDelta();
    // Flying moves straight by direction times maximum speed with no fall: dirX 1, maxSpeedX 120
    // and a 0.016 s frame move 1.92 to the right.
    o.moveByX(static_cast<float>(o.dirX) * o.maxSpeedX * dt);
    o.moveByY(static_cast<float>(o.dirY) * o.maxSpeedY * dt);
}

// The controller (a steering action) steps only while it is active.
void behaviourStep(Object& o) {
    if (o.controllerActive) o.updateController();
}

using ActionDataUpdateMove = SimpleBehaviourData<0, &moveStep>;
using ActionDataUpdateRun = SimpleBehaviourData<142, &runStep>;
using ActionDataUpdateFly = SimpleBehaviourData<13, &flyStep>;
using ActionDataUpdateBehaviour = SimpleBehaviourData<9, &behaviourStep>;

// --- Watchers ----------------------------------------------------------------------------------------

// Fires `onTrue` or `onFalse` on the object (itself as other script) when a watched state changes.
class StateWatch {
public:
    void watch(Object& o, bool now, const char* onTrue, const char* onFalse) {
        // Only changes fire, and last_ starts false, so a state that is false on the first frame
        // raises nothing while a true one raises onTrue at once.
        if (now == last_) return;
        last_ = now;
        o.fireEvent(now ? onTrue : onFalse, &o);
    }

private:
    bool last_ = false;
};

class ActionUpdateMoving;
class ActionDataUpdateMoving : public ObjectOnlyData<ActionUpdateMoving> {
public:
    using ObjectOnlyData::ObjectOnlyData;
};

class ActionUpdateMoving : public ObjectBehaviour<ActionDataUpdateMoving> {
public:
    using Definition = ActionDataUpdateMoving;
    ActionUpdateMoving(const Definition& definition, Script* other)
        : ObjectBehaviour(definition, other, 106) {}

private:
    void step(Object& o) override {
        // Moving sideways in the air does not count; only a horizontal move while on the ground is
        // moving.
        moving_.watch(o, o.movedX && o.onGround, "onMovingBegin", "onMovingEnd");
    }
    StateWatch moving_;
};

// object, mode (0 on screen, 1 in the camera rectangle)
class ActionDataUpdateVisibility : public ActionData {
public:
    explicit ActionDataUpdateVisibility(FileStream& s) : object(readText(s)), mode(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t mode;
};

class ActionUpdateVisibility : public ObjectBehaviour<ActionDataUpdateVisibility> {
public:
    ActionUpdateVisibility(const ActionDataUpdateVisibility& definition, Script* other)
        : ObjectBehaviour(definition, other, 154) {}

private:
    void step(Object& o) override {
        // Mode 0 uses the object's own onScreen flag; any mode other than 0 or 1 does nothing.
        if (data().mode == 0) return visible_.watch(o, o.onScreen, "onVisible", "onInvisible");
        if (data().mode != 1) return;
        const Level* level = o.level();
        // The level's own camera takes priority; the current camera is the fallback, and with
        // neither the last state is kept and no event fires.
        const Camera* c = level && level->camera ? level->camera.get() : singletons().currentCamera;
        if (!c) return;
        // Closed intervals: a box touching the rectangle's edge counts as inside.
        const bool inside =
            o.left <= c->right && c->left <= o.right && o.top <= c->bottom && c->top <= o.bottom;
        visible_.watch(o, inside, "onVisibleRegion", "onInvisibleRegion");
    }
    StateWatch visible_;
};

ActionPtr ActionDataUpdateVisibility::createAction(Script* other) const {
    return std::make_shared<ActionUpdateVisibility>(*this, other);
}

// object, delay (ms)
class ActionDataUpdateBoring : public ActionData {
public:
    explicit ActionDataUpdateBoring(FileStream& s) : object(readText(s)), delay(seconds(readInt(s))) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    float delay;
};

class ActionUpdateBoring : public ObjectBehaviour<ActionDataUpdateBoring> {
public:
    ActionUpdateBoring(const ActionDataUpdateBoring& definition, Script* other)
        : ObjectBehaviour(definition, other, 74) {}

private:
    void step(Object& o) override {
        if (bored_) {
            // While bored, the behaviour only waits for the animation state to leave 0, then
            // reports the end once.
            if (o.animState == 0) return;
            bored_ = false;
            o.fireEvent("onEndBoring", &o);
            return;
        }
        // Any animation other than state 0, or control being off, restarts the idle count.
        if (o.animState != 0 || !o.controlEnabled) {
            timer_ = 0;
            return;
        }
        timer_ += frameDelta();
        // The idle time must pass the delay strictly: with a 2000 ms delay, onBoring fires on the
        // first frame after 2.0 s of idling.
        if (timer_ <= data().delay) return;
        bored_ = true;
        o.fireEvent("onBoring", &o);
    }
    float timer_ = 0;
    bool bored_ = false;
};

ActionPtr ActionDataUpdateBoring::createAction(Script* other) const {
    return std::make_shared<ActionUpdateBoring>(*this, other);
}

// object, variable, factor, interval (ms)
class ActionDataUpdateDistance : public ActionData {
public:
    explicit ActionDataUpdateDistance(FileStream& s)
        : object(readText(s)), variable(readText(s)), factor(readFloat(s)), interval(seconds(readInt(s))) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, variable;
    float factor;
    float interval;
};

class ActionUpdateDistance : public ObjectBehaviour<ActionDataUpdateDistance> {
public:
    ActionUpdateDistance(const ActionDataUpdateDistance& definition, Script* other)
        : ObjectBehaviour(definition, other, 151) {}

private:
    bool start(Script& self, Object& o) override {
        variable_.set(resolveVariable(data().variable, &self, &o));
        if (!variable_) return false;
        // The counter is seeded from the variable's current value read as an integer, so counting
        // resumes from whatever the script left there.
        accumulator_ = static_cast<float>(textToInt(variable_.get()->value()));
        return true;
    }
    void step(Object& o) override {
        // frameDX is signed, so with a positive factor moving left counts down: factor 0.1 and
        // frameDX -5 subtract 0.5.
        accumulator_ += data().factor * o.frameDX;
        timer_ += frameDelta();
        if (timer_ < data().interval) return;
        // Any overshoot past the interval is dropped here, unlike the follow behaviour, which
        // carries it into the next interval.
        timer_ = 0;
        // A variable removed meanwhile has nothing left to count into.
        if (Var* var = variable_.get()) var->setInt(wholePart(accumulator_));
        // The event fires every interval even when the variable is gone.
        o.fireEvent("onSetDistance", &o);
    }
    VarWatch variable_;
    float accumulator_ = 0;
    float timer_ = 0;
};

ActionPtr ActionDataUpdateDistance::createAction(Script* other) const {
    return std::make_shared<ActionUpdateDistance>(*this, other);
}

// object, target, radius, interval (ms), step
class ActionDataUpdateFollow : public ActionData {
public:
    explicit ActionDataUpdateFollow(FileStream& s)
        : object(readText(s)), target(readText(s)), radius(static_cast<float>(readInt(s))),
          interval(seconds(readInt(s))), step(static_cast<float>(readInt(s))) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, target;
    float radius, interval, step;
};

class ActionUpdateFollow : public ObjectBehaviour<ActionDataUpdateFollow> {
public:
    ActionUpdateFollow(const ActionDataUpdateFollow& definition, Script* other)
        : ObjectBehaviour(definition, other, 69) {}

private:
    bool resolvesWithOther() const override { return true; }
    bool start(Script& self, Object& o) override {
        // The target is resolved once at start; a target that later disappears stops the stepping
        // but does not end the behaviour.
        target_ = ScriptRef(resolveCurrentObject(data().target, self, &o));
        return static_cast<bool>(target_);
    }
    void step(Object& o) override {
        const auto* target = static_cast<const Object*>(target_.get());
        if (!target) return;
        timer_ += frameDelta();
        // A zero interval would never leave this loop; it steps once a frame instead.
        if (timer_ < data().interval) return;
        // The remainder carries over: with a 0.5 s interval and 0.6 s accumulated, the next
        // interval starts at 0.1 s.
        timer_ = data().interval > 0 ? timer_ - data().interval : 0;
        // Only a target strictly inside the radius is followed.
        if (std::hypot(target->x - o.x, target->y - o.y) >= data().radius) return;
        const float stepLength = data().step;
        // A step is taken only when it turns the object: while dirX already points toward the
        // target, neither branch moves it. The target must also be more than one step away, so it
        // does not jitter across the object.
        if (o.dirX != -1 && target->x < o.x - stepLength) {
            o.setFacing(-1);
            o.moveByX(-stepLength);
            o.dirX = -1;
        } else if (o.dirX != 1 && target->x > o.x + stepLength) {
            o.setFacing(1);
            o.moveByX(stepLength);
            o.dirX = 1;
        }
    }
    ScriptRef target_;
    float timer_ = 0;
};

ActionPtr ActionDataUpdateFollow::createAction(Script* other) const {
    return std::make_shared<ActionUpdateFollow>(*this, other);
}

// --- AI senses ---------------------------------------------------------------------------------------

// object, group, state variable, hear, see and lost delays (ms)
class ActionDataUpdateAI : public ActionData {
public:
    explicit ActionDataUpdateAI(FileStream& s)
        : object(readText(s)), group(readInt(s)), stateVariable(readText(s)), hearDelay(seconds(readInt(s))),
          seeDelay(seconds(readInt(s))), lostDelay(seconds(readInt(s))) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t group;
    std::string stateVariable;
    float hearDelay, seeDelay, lostDelay;
};

// The state variable's first character: "n" nothing seen, "s" seen, "h" heard, "w" waiting for the
// script, "a" attack requested by the script, "x" switched off.
class ActionUpdateAI : public ObjectBehaviour<ActionDataUpdateAI> {
public:
    ActionUpdateAI(const ActionDataUpdateAI& definition, Script* other)
        : ObjectBehaviour(definition, other, 53) {}

private:
    bool start(Script& self, Object& o) override {
        state_.set(resolveVariable(data().stateVariable, &self, &o));
        if (!state_) return false;
        // Every start resets the state to nothing seen, whatever the script left in it.
        state_.get()->setValue("n");
        return true;
    }

    void step(Object& o) override {
        Var* state = state_.get();
        // Once the state reads 'x', no timing or sensing happens until the script writes another
        // value.
        if (!state || stateIs('x')) return;
        timer_ += frameDelta();
        Object* quarry = findQuarry(o);
        // The quarry found this frame is remembered, so findQuarry keeps it while it stays on the
        // same ground.
        quarry_ = ScriptRef(quarry);
        if (quarry) {
            if (stateIs('w')) return;
            const bool ahead =
                (o.dirX > 0 && quarry->right > o.right) || (o.dirX < 0 && quarry->left < o.left);
            if (ahead) {
                if (stateIs('a')) {
                    timer_ = 0;
                    pending_ = true;
                    // Waiting state 'w' stops all sensing while a quarry is present, until the
                    // script writes a new state.
                    state->setValue("w");
                    o.fireEvent("onAttack", quarry);
                    return;
                }
                return sense(o, quarry, "s", data().seeDelay, "onSee");
            }
            // A negative hear delay switches hearing off, so a quarry behind counts as lost.
            if (data().hearDelay >= 0) return sense(o, quarry, "h", data().hearDelay, "onHear");
        }
        sense(o, quarry, "n", data().lostDelay, "onLost");
    }

    // A new sense is noted at once and reported once it has lasted its delay (silently for none).
    void sense(Object& o, Object* quarry, const char* mark, float delay, const char* event) {
        // While a report is pending, a different sense neither restarts the timer nor overwrites
        // the mark. When the timer elapses, whichever sense is current then is written and
        // reported.
        if (!pending_ && !stateIs(mark[0])) {
            state_.get()->setValue(mark);
            timer_ = 0;
            pending_ = true;
        }
        if (!pending_ || timer_ < delay) return;
        timer_ = 0;
        pending_ = false;
        state_.get()->setValue(mark);
        // A zero delay writes the mark on the same frame without raising an event: with seeDelay
        // 0.3, the state becomes "s" at once and onSee fires 0.3 s later if still pending.
        if (delay > 0) o.fireEvent(event, quarry);
    }

    // The quarry stands on the same tagged ground as the object: the current one while it does,
    // else the first of the group that does.
    Object* findQuarry(const Object& o) const {
        const auto sameGround = [&](const Object* other) {
            // Ground tag 0 means untagged ground, which never matches, so objects on plain ground
            // are never quarry.
            return other && other != &o && other->groundTag != 0 && other->groundTag == o.groundTag;
        };
        if (auto* current = static_cast<Object*>(quarry_.get()); sameGround(current)) return current;
        const Level* level = o.level();
        const std::int32_t group = data().group;
        // A negative group or one past the level's group lists means no quarry, not a failure.
        if (!level || group < 0 || static_cast<std::size_t>(group) >= level->groupLists.size())
            return nullptr;
        for (Object* member : level->groupLists[static_cast<std::size_t>(group)])
            if (sameGround(member)) return member;
        return nullptr;
    }

    bool stateIs(char mark) const {
        const Var* state = state_.get();
        // An empty value matches no mark.
        return state && !state->value().empty() && state->value()[0] == mark;
    }

    VarWatch state_;
    ScriptRef quarry_;
    float timer_ = 0;
    bool pending_ = false;
};

ActionPtr ActionDataUpdateAI::createAction(Script* other) const {
    return std::make_shared<ActionUpdateAI>(*this, other);
}

// --- Zone actions ------------------------------------------------------------------------------------

// object, zone key, event
class ActionDataUpdateCollideAction : public ActionData {
public:
    explicit ActionDataUpdateCollideAction(FileStream& s)
        : object(readText(s)), zoneKey(readInt(s)), event(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t zoneKey;
    std::string event;
};

class ActionUpdateCollideAction : public ObjectBehaviour<ActionDataUpdateCollideAction> {
public:
    ActionUpdateCollideAction(const ActionDataUpdateCollideAction& definition, Script* other)
        : ObjectBehaviour(definition, other, 150) {}

private:
    // The cells the box moves into: the row ahead vertically across its columns, then, while it
    // moves sideways, the column ahead across its rows. Each zone cell of the key fires once.
    void step(Object& o) override {
        const Level* level = o.level();
        const LayerCollision* layer = level ? level->collisionLayer : nullptr;
        if (!layer) return;
        std::vector<const Collision*> found;
        const auto note = [&](std::int32_t col, std::int32_t row) {
            const Collision* cell = layer->zoneCell(col, row, data().zoneKey);
            // Cells are compared by pointer, so a zone cell met from both scans, or across several
            // columns, is counted once.
            if (cell && std::find(found.begin(), found.end(), cell) == found.end()) found.push_back(cell);
        };
        // The row ahead vertically is the top row only while moving up; a still object checks the
        // row below it.
        const std::int32_t row = layer->rowOf(o, o.frameDY < 0.0f ? -1 : 1);
        for (std::int32_t c = layer->columnOf(o, -1); c <= layer->columnOf(o, 1); ++c) note(c, row);
        if (o.frameDX != 0.0f) {
            const std::int32_t col = layer->columnOf(o, o.frameDX < 0.0f ? -1 : 1);
            for (std::int32_t r = layer->rowOf(o, -1); r <= layer->rowOf(o, 1); ++r) note(col, r);
        }
        const ScriptRef alive(&o);
        // The same event fires once per distinct zone cell. The loop stops as soon as a handler
        // destroys the object.
        for (std::size_t i = 0; i < found.size() && alive; ++i) o.fireEvent(data().event, &o);
    }
};

ActionPtr ActionDataUpdateCollideAction::createAction(Script* other) const {
    return std::make_shared<ActionUpdateCollideAction>(*this, other);
}

} // namespace

void registerBehaviourActions(ActionFactory& factory) {
    factory.add<ActionDataUpdateMove>(0);
    factory.add<ActionDataUpdateRun>(142);
    factory.add<ActionDataUpdateFly>(13);
    factory.add<ActionDataUpdateBehaviour>(9);
    factory.add<ActionDataUpdateMoving>(106);
    factory.add<ActionDataUpdateVisibility>(154);
    factory.add<ActionDataUpdateBoring>(74);
    factory.add<ActionDataUpdateDistance>(151);
    factory.add<ActionDataUpdateFollow>(69);
    factory.add<ActionDataUpdateAI>(53);
    factory.add<ActionDataUpdateCollideAction>(150);
    // The character and collide object behaviours register their own numbers from their own
    // functions, after these.
    registerCharacterBehaviours(factory);
    registerCollideObjectBehaviour(factory);
}

} // namespace bramble
