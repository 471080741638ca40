/*
 * Defines the script actions that move objects. The instant ones (move to, move invisibly, turn,
 * jump, multiply move) change the object and finish in the same run. The timed move steps either
 * through reruns while its script waits or from the object's update list. The steering actions
 * share Steering: their first run resolves their objects, then installs the action as the object's
 * controller, whose update calls steer each frame until arrive clears controllerActive and fires
 * the end event. Objects kept across frames are held as ScriptRefs and read through liveObject, so
 * an object destroyed in the meantime reads as null and the action stops acting on it.
 */
#include "world/actions_movement.h"

#include "app/engine.h"
#include "content/text.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "world/camera.h"
#include "world/collision_data.h"
#include "world/layer_collision.h"
#include "world/level.h"
#include "world/object.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bramble {

namespace {

Object* liveObject(const ScriptRef& ref) {
    // Null once the referenced object is gone; callers treat that as "stop".
    return static_cast<Object*>(ref.get());
}

float sign(float v) {
    // Zero counts as negative, so a zero distance still gives a step of -1 times its speed.
    return v > 0 ? 1.0f : -1.0f;
}

// Brings a signed velocity towards 0 by `amount`, stopping there.
float decay(float v, float amount) {
    // For example, decay(-3, 1) gives -2, decay(0.5, 1) gives 0, and decay(0, x) stays 0.
    if (v > 0) return std::max(0.0f, v - amount);
    return std::min(0.0f, v + amount);
}

void fireOn(Object& o, const std::string& event, Script* other) {
    // An empty event name means "no event", so nothing fires.
    if (!event.empty()) o.fireEvent(event, other);
}

// --- Move ----------------------------------------------------------------------------------------------

// object, wait, duration (ms, resolved), dirX, distanceX, dirY, distanceY, end event
class ActionDataMove : public ActionData {
public:
    explicit ActionDataMove(FileStream& s)
        : object(readText(s)), wait(readFlag(s)), duration(readText(s)), dirX(readInt(s)),
          distanceX(readInt(s)), dirY(readInt(s)), distanceY(readInt(s)), endEvent(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    bool wait;
    std::string duration;
    std::int32_t dirX, distanceX, dirY, distanceY;
    std::string endEvent;
};

// A timed straight move: the share of the distance the elapsed time gives, the rest at the end.
class ActionMove : public ActionOf<ActionDataMove> {
public:
    ActionMove(const ActionDataMove& definition, Script* other) : ActionOf(definition, other) {
        // The tag equals the id the move is registered under in registerMovementActions.
        typeTag = 50;
    }

    ActionResult run(Script& self) override {
        // Later runs happen only in wait mode, where the script reruns this action every frame
        // until step reports the move done.
        if (started_) return step() ? ActionResult::Finished : ActionResult::Waiting;
        started_ = true;
        const ActionDataMove& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        if (!o) return ActionResult::Finished;
        object_ = ScriptRef(o);
        // The duration is resolved as milliseconds and stored as seconds: "1500" gives 1.5.
        duration_ = static_cast<float>(textToInt(resolveValue(d.duration, &self, &self)) * 0.001);
        // A direction of 0 takes the object's current facing. For example, distance 100 with dirX
        // 0 on an object facing -1 gives totalX_ -100.
        totalX_ = static_cast<float>(d.distanceX) * static_cast<float>(d.dirX != 0 ? d.dirX : o->dirX);
        totalY_ = static_cast<float>(d.distanceY) * static_cast<float>(d.dirY != 0 ? d.dirY : o->dirY);
        if (d.wait) return ActionResult::Waiting;
        // Without wait, the script goes on at once and the object's update list steps the move.
        return detachToUpdateList(*o);
    }

    void update() override {
        // Setting cancelled drops the action from the update list once the move is done.
        if (step()) cancelled = true;
    }

private:
    // One frame of the move; true once it is done (or its object is gone).
    bool step() {
        Object* o = liveObject(object_);
        if (!o) return true;
        elapsed_ += frameDelta();
        // This check comes before the division, so a duration of 0 ends the move on the first
        // frame.
        if (elapsed_ >= duration_) {
            // Moving by whatever is left lands exactly on the total despite rounding in the frame
            // steps.
            o->moveByX(totalX_ - movedX_);
            o->moveByY(totalY_ - movedY_);
            fireOn(*o, data().endEvent, other());
            return true;
        }
        const float f = elapsed_ / duration_;
        // Each frame moves only the difference between the share due and the distance already
        // moved. For example, total 100 over 2 s at elapsed 0.5 gives f 0.25, and the object has
        // been moved 25 in all.
        o->moveByX(f * totalX_ - movedX_);
        o->moveByY(f * totalY_ - movedY_);
        movedX_ = f * totalX_;
        movedY_ = f * totalY_;
        return false;
    }

    bool started_ = false;
    ScriptRef object_;
    float duration_ = 0, elapsed_ = 0;
    float totalX_ = 0, totalY_ = 0, movedX_ = 0, movedY_ = 0;
};

ActionPtr ActionDataMove::createAction(Script* other) const {
    return std::make_shared<ActionMove>(*this, other);
}

// --- Instant members -------------------------------------------------------------------------------------

// object, target, anchorX, anchorY, offsetX, offsetY
class ActionDataMoveTo : public ActionData {
public:
    explicit ActionDataMoveTo(FileStream& s)
        : object(readText(s)), target(readText(s)), anchorX(readInt(s)), anchorY(readInt(s)),
          offsetX(readInt(s)), offsetY(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, target;
    std::int32_t anchorX, anchorY, offsetX, offsetY;
};

class ActionMoveTo : public ActionOf<ActionDataMoveTo> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataMoveTo& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        const Object* target = resolveCurrentObject(d.target, self, other());
        if (!o || !target) return ActionResult::Finished;
        // anchorX picks which point of the object lands on the target's x: 0 the box's left edge,
        // 1 its centre, 2 its right edge, 3 the origin. For example, target x 300, left 120 and
        // offset 10 give a move of 190, so left ends at 310.
        const float ax = d.anchorX == 0   ? o->left
                         : d.anchorX == 1 ? o->x + o->boxCentreX
                         : d.anchorX == 2 ? o->right
                         : d.anchorX == 3 ? o->x
                                          : 0.0f;
        const float ay = d.anchorY == 0   ? o->top
                         : d.anchorY == 1 ? o->y + o->boxCentreY
                         : d.anchorY == 2 ? o->bottom
                         : d.anchorY == 3 ? o->y
                                          : 0.0f;
        o->moveByX(target->x - ax + static_cast<float>(d.offsetX));
        o->moveByY(target->y - ay + static_cast<float>(d.offsetY));
        // The object arrives at rest.
        o->stopMotion();
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataMoveTo::createAction(Script* other) const {
    return std::make_shared<ActionMoveTo>(*this, other);
}

// object, from object, to object
class ActionDataMoveInvisibly : public ActionData {
public:
    explicit ActionDataMoveInvisibly(FileStream& s)
        : object(readText(s)), from(readText(s)), to(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, from, to;
};

// A teleport the player does not see: the object and the camera move together.
class ActionMoveInvisibly : public ActionOf<ActionDataMoveInvisibly> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataMoveInvisibly& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        const Object* from = resolveCurrentObject(d.from, self, other());
        const Object* to = resolveCurrentObject(d.to, self, other());
        if (!o || !from || !to) return ActionResult::Finished;
        // The object and the camera move by the same amount, so the object keeps its place on the
        // screen.
        const float dx = to->x - from->x, dy = to->y - from->y;
        o->shiftX(dx);
        o->shiftY(dy);
        if (Camera* camera = singletons().currentCamera) camera->moveBy(dx, dy);
        if (Level* level = o->level())
            for (const auto& layer : level->layers)
                if (layer) layer->computeVisibleRange();
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataMoveInvisibly::createAction(Script* other) const {
    return std::make_shared<ActionMoveInvisibly>(*this, other);
}

// object, mode (0 left, 1 right, 2 about)
class ActionDataTurn : public ActionData {
public:
    explicit ActionDataTurn(FileStream& s) : object(readText(s)), mode(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t mode;
};

class ActionTurn : public ActionOf<ActionDataTurn> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, other());
        if (!o) return ActionResult::Finished;
        // Any other mode leaves dirX unchanged but still reapplies the facing.
        if (data().mode == 0) o->dirX = -1;
        if (data().mode == 1) o->dirX = 1;
        if (data().mode == 2) o->dirX = -o->dirX;
        o->setFacing(o->dirX);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataTurn::createAction(Script* other) const {
    return std::make_shared<ActionTurn>(*this, other);
}

// object, speed (resolved)
class ActionDataJump : public ActionData {
public:
    explicit ActionDataJump(FileStream& s) : object(readText(s)), speed(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, speed;
};

class ActionJump : public ActionOf<ActionDataJump> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, other());
        if (!o) return ActionResult::Finished;
        // The gravity integrator does the rest.
        o->dirY = -1;
        // The speed is resolved with the action's other script, unlike the object-only actions
        // that use self.
        o->speedY = static_cast<float>(textToInt(resolveValue(data().speed, &self, other())));
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataJump::createAction(Script* other) const {
    return std::make_shared<ActionJump>(*this, other);
}

// object (self as both scripts), factorX, factorY
class ActionDataMultiplyMove : public ActionData {
public:
    explicit ActionDataMultiplyMove(FileStream& s)
        : object(readText(s)), factorX(readFloat(s)), factorY(readFloat(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    float factorX, factorY;
};

class ActionMultiplyMove : public ActionOf<ActionDataMultiplyMove> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, &self);
        if (!o) return ActionResult::Finished;
        // A factor of 0 stops that axis; a negative factor reverses it.
        o->speedX *= data().factorX;
        o->speedY *= data().factorY;
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataMultiplyMove::createAction(Script* other) const {
    return std::make_shared<ActionMultiplyMove>(*this, other);
}

// --- Controllers -----------------------------------------------------------------------------------------

// A steering program: its first run makes it the object's controller, which the object's behaviour
// driver then steps every frame while the object's controller is active. It ends by deactivating it.
template <class Definition>
class Steering : public ActionOf<Definition> {
public:
    using ActionOf<Definition>::ActionOf;

    // Does nothing once the object is gone, and the controller is left where it is.
    void update() final {
        if (Object* o = object()) steer(*o);
    }

protected:
    ActionResult takeOver(Object& o) {
        // The object must be stored before detaching, because update reaches the object only
        // through object_.
        object_ = ScriptRef(&o);
        return this->detachToController(o);
    }
    Object* object() const { return liveObject(object_); }
    virtual void steer(Object& o) = 0;
    // The flight is over: the controller stays in its slot, inactive.
    static void arrive(Object& o, const std::string& event) {
        o.controllerActive = false;
        fireOn(o, event, &o);
    }

private:
    ScriptRef object_;
};

// object, target (resolved with the object as other script), followX, followY, offsetX, offsetY, factor
class ActionDataFollow : public ActionData {
public:
    explicit ActionDataFollow(FileStream& s)
        : object(readText(s)), target(readText(s)), followX(readFlag(s)), followY(readFlag(s)),
          offsetX(readInt(s)), offsetY(readInt(s)), factor(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, target;
    bool followX, followY;
    std::int32_t offsetX, offsetY, factor;
};

class ActionFollow : public Steering<ActionDataFollow> {
public:
    using Steering::Steering;
    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, other());
        if (!o) return ActionResult::Finished;
        target_ = ScriptRef(resolveCurrentObject(data().target, self, o));
        if (!target_) return ActionResult::Finished;
        return takeOver(*o);
    }

private:
    // Closes a share of the distance between the boxes' centres every frame; it never ends by itself.
    void steer(Object& o) override {
        const Object* t = liveObject(target_);
        if (!t) return;
        // Each frame closes factor times dt of the gap between the box centres, plus the offset.
        // For example, a 100 px gap with factor 5 and dt 0.02 gives a 10 px move. The controller
        // stays active while the target lives; a dead target only freezes the object.
        const float rate = static_cast<float>(data().factor) * frameDelta();
        if (data().followX)
            o.moveByX((t->x + t->boxCentreX - o.x - o.boxCentreX + static_cast<float>(data().offsetX)) *
                      rate);
        if (data().followY)
            o.moveByY((t->y + t->boxCentreY - o.y - o.boxCentreY + static_cast<float>(data().offsetY)) *
                      rate);
    }
    ScriptRef target_;
};

ActionPtr ActionDataFollow::createAction(Script* other) const {
    return std::make_shared<ActionFollow>(*this, other);
}

// object (self as both scripts), end event
class ActionDataFly : public ActionData {
public:
    explicit ActionDataFly(FileStream& s) : object(readText(s)), endEvent(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, endEvent;
};

// Coasting: the object's max speeds serve as signed velocities that decay to 0.
class ActionFly : public Steering<ActionDataFly> {
public:
    using Steering::Steering;
    ActionResult run(Script& self) override {
        // The object is resolved with this script as both scripts.
        Object* o = resolveCurrentObject(data().object, self, &self);
        return o ? takeOver(*o) : ActionResult::Finished;
    }

private:
    void steer(Object& o) override {
        const float dt = frameDelta();
        const float maxStep = levelMaxStep(o);
        if (o.maxSpeedX != 0) {
            // The speed is applied first and decayed after it; X decays by decelX and Y by
            // gravity. For example, maxSpeedX 200 with decelX 100 and dt 0.1 moves 20 and leaves
            // 190.
            o.moveByX(std::min(o.maxSpeedX * dt, maxStep));
            o.maxSpeedX = decay(o.maxSpeedX, o.decelX * dt);
        }
        if (o.maxSpeedY != 0) {
            o.moveByY(std::min(o.maxSpeedY * dt, maxStep));
            o.maxSpeedY = decay(o.maxSpeedY, o.gravity * dt);
        }
        // The flight ends only when both velocities have decayed to exactly 0, which decay
        // guarantees in the end.
        if (o.maxSpeedX == 0 && o.maxSpeedY == 0) arrive(o, data().endEvent);
    }
};

ActionPtr ActionDataFly::createAction(Script* other) const {
    return std::make_shared<ActionFly>(*this, other);
}

// object, target kind (0 an object followed, 1 an object's position now, 2 a point), arguments,
// turn, end event
class ActionDataFlyTo : public ActionData {
public:
    explicit ActionDataFlyTo(FileStream& s)
        : object(readText(s)), kind(readInt(s)), arguments(readTextList(s)), turn(readFlag(s)),
          endEvent(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t kind;
    TextList arguments;
    bool turn;
    std::string endEvent;
};

class ActionFlyTo : public Steering<ActionDataFlyTo> {
public:
    using Steering::Steering;
    ActionResult run(Script& self) override {
        const ActionDataFlyTo& d = data();
        const auto argument = [&](std::size_t i) {
            // A missing argument reads as 0.
            return i < d.arguments.size() ? textToInt(resolveValue(d.arguments[i], &self, other())) : 0;
        };
        if (d.kind == 0 || d.kind == 1) {
            const Level* level = singletons().currentLevel;
            // For kinds 0 and 1, the first argument is the target's object number in the current
            // level.
            Object* target = level ? level->findObject(argument(0)) : nullptr;
            if (!target) return ActionResult::Finished;
            if (d.kind == 0) target_ = ScriptRef(target);
            // The start point is cut to whole pixels. Kind 0 replaces it every frame while its
            // target lives.
            pointX_ = static_cast<float>(std::trunc(target->x));
            pointY_ = static_cast<float>(std::trunc(target->y));
        } else if (d.kind == 2) {
            pointX_ = static_cast<float>(argument(0));
            pointY_ = static_cast<float>(argument(1));
        } else {
            return ActionResult::Finished;
        }
        // The destination is resolved before the object, so a missing target ends the action
        // without touching the object.
        Object* o = resolveCurrentObject(d.object, self, other());
        return o ? takeOver(*o) : ActionResult::Finished;
    }

private:
    void steer(Object& o) override {
        // A target that goes away mid-flight leaves its last position to fly to.
        if (const Object* t = liveObject(target_)) {
            pointX_ = t->x;
            pointY_ = t->y;
        }
        const float tx = pointX_, ty = pointY_;
        const float dt = frameDelta();
        const float vX = std::fabs(o.maxSpeedX), vY = std::fabs(o.maxSpeedY);
        float remaining = 0;
        // Single-axis mode runs when either speed is 0. With both at 0, vertical is chosen and the
        // step is 0.
        if (vX == 0 || vY == 0) {
            // One axis: the one whose speed is set (vertical when neither is).
            const bool vertical = vX == 0;
            const float d = vertical ? ty - o.y : tx - o.x;
            const float c = (vertical ? vY : vX) * dt * sign(d);
            if (vertical)
                o.moveByY(c);
            else
                o.moveByX(c);
            // The distance left on that axis after this step. Zero or less means the step reached
            // or passed the target.
            remaining = std::fabs(d) - std::fabs(c);
        } else {
            // The dominant axis moves at vX; vY only selects this mode.
            const float dx = tx - o.x, dy = ty - o.y;
            const float ax = std::fabs(dx), ay = std::fabs(dy);
            float stepX = 0, stepY = 0;
            // The larger gap moves at vX and the other in proportion. For example, dx 300, dy
            // -100, vX 150 and dt 0.1 give steps of 15 and -5.
            if (ay < ax) {
                stepX = vX * sign(dx) * dt;
                stepY = vX * (ay / ax) * sign(dy) * dt;
            } else {
                // Here ay >= ax, so ay 0 means the object is already on the point; then stepX is 0
                // and remaining goes negative, which ends the flight.
                stepX = (ay != 0 ? ax / ay : ax) * vX * sign(dx) * dt;
                stepY = vX * sign(dy) * dt;
            }
            o.moveByX(stepX);
            o.moveByY(stepY);
            // remaining is the sum of both gaps minus the step lengths.
            remaining = ax + ay - std::fabs(stepX) - std::fabs(stepY);
        }
        if (remaining <= 0) {
            // Snaps only the axes that had a speed, correcting any overshoot from the last step.
            if (vX != 0) o.moveToX(tx);
            if (vY != 0) o.moveToY(ty);
            return arrive(o, data().endEvent);
        }
        // Facing follows the target's side of the object while the flight goes on.
        if (data().turn) o.setFacing(tx > o.x ? 1 : -1);
    }

    ScriptRef target_;
    float pointX_ = 0, pointY_ = 0;
};

ActionPtr ActionDataFlyTo::createAction(Script* other) const {
    return std::make_shared<ActionFlyTo>(*this, other);
}

// object, duration (ms), destination x, y (resolved), bend1, bend2, spanX, spanY, end event
class ActionDataFlyToPoint : public ActionData {
public:
    // The duration is stored in milliseconds and converted to seconds here. Destination
    // coordinates stay text and are resolved when the action runs.
    explicit ActionDataFlyToPoint(FileStream& s)
        : object(readText(s)), duration(static_cast<float>(readInt(s) * 0.001)), x(readText(s)),
          y(readText(s)), bend1(readFloat(s)), bend2(readFloat(s)), spanX(readFloat(s)), spanY(readFloat(s)),
          endEvent(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    float duration;
    std::string x, y;
    float bend1, bend2, spanX, spanY;
    std::string endEvent;
};

struct Point {
    float x = 0, y = 0;
};

// A timed flight along a cubic curve from the object's position to the destination; the bends
// push the two control points off the straight line.
class ActionFlyToPoint : public Steering<ActionDataFlyToPoint> {
public:
    using Steering::Steering;
    ActionResult run(Script& self) override {
        const ActionDataFlyToPoint& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        if (!o) return ActionResult::Finished;
        const Point p0{o->x, o->y};
        // The destination is resolved with the moved object as the other script.
        const Point p3{static_cast<float>(textToInt(resolveValue(d.x, &self, o))),
                       static_cast<float>(textToInt(resolveValue(d.y, &self, o)))};
        buildCurve(p0, p3);
        return takeOver(*o);
    }

private:
    void buildCurve(Point p0, Point p3) {
        const ActionDataFlyToPoint& d = data();
        end_ = p3;
        const float ux = p3.x - p0.x, uy = p3.y - p0.y;
        // Bends are measured in units of half the straight length.
        const float half = std::sqrt(ux * ux + uy * uy) / 2;
        // span places the control points along the straight line: c1 at span/2 of the way and c2
        // at 1 - span/2. Span 0 puts them at the two ends, and span 1 puts both at the midpoint.
        Point c1{p0.x + ux * d.spanX / 2, p0.y + uy * d.spanY / 2};
        Point c2{p0.x + ux * (1 - d.spanX / 2), p0.y + uy * (1 - d.spanY / 2)};
        const float h1 = d.bend1 * half, h2 = d.bend2 * half;
        // A vertical path has no finite slope, so its bends shift the control points sideways in
        // x. A horizontal path shifts them in y. For example, from (0,0) to (200,0) with bend1
        // 0.5, c1.y grows by 50.
        if (p0.x == p3.x) {
            c1.x += h1;
            c2.x += h2;
        } else if (p0.y == p3.y) {
            c1.y += h1;
            c2.y += h2;
        } else {
            // Each control point moves along the perpendicular through it onto the line parallel to
            // the straight path at distance h.
            const float k = uy / ux, q = std::sqrt(k * k + 1), p = -1 / k, b0 = p0.y - p0.x * k;
            const auto shifted = [&](Point c, float h) {
                // Where the perpendicular through c meets the parallel line, from k·nx + b0 + hq =
                // p·(nx − c.x) + c.y.
                const float nx = (b0 + h * q - c.y + p * c.x) / (p - k);
                return Point{nx, k * nx + b0 + h * q};
            };
            c1 = shifted(c1, h1);
            c2 = shifted(c2, h2);
        }
        const auto coefficients = [](float a0, float a1, float a2, float a3, float* out) {
            // Turns the four control values into cubic coefficients for at. For example, 0, 100,
            // 200, 300 gives c 300, b 0 and a 0, which is x = 300t, a straight line at even speed.
            const float c = 3 * (a1 - a0), b = 3 * (a2 - a1) - c;
            out[0] = (a3 - a0) - c - b;
            out[1] = b;
            out[2] = c;
            out[3] = a0;
        };
        coefficients(p0.x, c1.x, c2.x, p3.x, cx_);
        coefficients(p0.y, c1.y, c2.y, p3.y, cy_);
    }

    // Horner's form of k0·t³ + k1·t² + k2·t + k3; t 0 gives the start and t 1 the destination.
    static float at(const float* k, float t) { return ((k[0] * t + k[1]) * t + k[2]) * t + k[3]; }

    void steer(Object& o) override {
        elapsed_ += frameDelta();
        // Checked before the division, so a duration of 0 lands on the destination in the first
        // frame.
        if (elapsed_ >= data().duration) {
            // Placed rather than moved, as a teleport; the box and attached items come along.
            o.setX(end_.x);
            o.setY(end_.y);
            return arrive(o, data().endEvent);
        }
        const float t = elapsed_ / data().duration;
        o.moveToX(at(cx_, t));
        o.moveToY(at(cy_, t));
    }

    Point end_;
    float cx_[4] = {}, cy_[4] = {};
    float elapsed_ = 0;
};

ActionPtr ActionDataFlyToPoint::createAction(Script* other) const {
    return std::make_shared<ActionFlyToPoint>(*this, other);
}

// object, area object index (resolved), axes (0 both, 1 vertical only, 2 horizontal only), bounce,
// turn at edges
class ActionDataFlyInArea : public ActionData {
public:
    explicit ActionDataFlyInArea(FileStream& s)
        : object(readText(s)), area(readText(s)), axes(readInt(s)), bounce(readFlag(s)),
          turnAtEdges(readFlag(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, area;
    std::int32_t axes;
    bool bounce, turnAtEdges;
};

class ActionFlyInArea : public Steering<ActionDataFlyInArea> {
public:
    using Steering::Steering;
    ActionResult run(Script& self) override {
        const Level* level = singletons().currentLevel;
        Object* area =
            level ? level->findObject(textToInt(resolveValue(data().area, &self, other()))) : nullptr;
        Object* o = resolveCurrentObject(data().object, self, other());
        if (!area || !o) return ActionResult::Finished;
        area_ = ScriptRef(area);
        // Starts each axis in a direction of -1 or 1 taken from randomUpTo(1).
        o->dirX = randomUpTo(1) == 0 ? -1 : 1;
        o->dirY = randomUpTo(1) == 0 ? -1 : 1;
        o->setFacing(o->dirX);
        return takeOver(*o);
    }

private:
    void steer(Object& o) override {
        const Object* area = liveObject(area_);
        if (!area) return;
        const float dt = frameDelta(), maxStep = levelMaxStep(o);
        if (data().bounce) {
            // Bouncing reverses the direction of any axis whose movement is blocked, before the
            // area's edges are checked.
            if (o.blockedRight || o.blockedLeft) {
                o.dirX = -o.dirX;
                o.setFacing(o.dirX);
            }
            if (o.blockedUp || o.onGround) o.dirY = -o.dirY;
        }
        if (data().axes != 1) {
            // Reverses once the object's box reaches or passes the area's edge in the direction of
            // travel. It reverses before moving, so the same frame steps back inside.
            if ((o.dirX < 0 && area->left >= o.left) || (o.dirX > 0 && area->right <= o.right)) {
                o.dirX = -o.dirX;
                if (data().turnAtEdges) o.setFacing(o.dirX);
            }
            // The step is capped at the level's maximum step; axes 1 leaves x alone.
            o.moveByX(std::min(o.maxSpeedX * dt, maxStep) * static_cast<float>(o.dirX));
        }
        if (data().axes != 2) {
            if ((o.dirY < 0 && area->top >= o.top) || (o.dirY > 0 && area->bottom <= o.bottom))
                o.dirY = -o.dirY;
            o.moveByY(std::min(o.maxSpeedY * dt, maxStep) * static_cast<float>(o.dirY));
        }
    }
    ScriptRef area_;
};

ActionPtr ActionDataFlyInArea::createAction(Script* other) const {
    return std::make_shared<ActionFlyInArea>(*this, other);
}

// --- Patrol ----------------------------------------------------------------------------------------------

// object (self as both scripts), state variable, edge event, turn at a gap, turn at untagged ground,
// turn at the edge of an object stood on
class ActionDataPatrol : public ActionData {
public:
    explicit ActionDataPatrol(FileStream& s)
        : object(readText(s)), stateVariable(readText(s)), edgeEvent(readText(s)), turnAtGap(readFlag(s)),
          turnAtUntaggedGround(readFlag(s)), turnAtObjectEdge(readFlag(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object, stateVariable, edgeEvent;
    bool turnAtGap, turnAtUntaggedGround, turnAtObjectEdge;
};

// Walks back and forth on the ground. The state variable's first character: "n" patrolling, "s"
// and digits a stop of that many milliseconds asked for by the script, "w" waiting.
class ActionPatrol : public Steering<ActionDataPatrol> {
public:
    using Steering::Steering;
    ActionResult run(Script& self) override {
        Object* o = resolveCurrentObject(data().object, self, &self);
        if (!o) return ActionResult::Finished;
        // The variable is resolved with this script as both scripts; without it there is no way to
        // stop or restart the patrol, so the action ends.
        state_.set(resolveVariable(data().stateVariable, &self, &self));
        if (!state_) return ActionResult::Finished;
        state_.get()->setValue("n");
        // Half the box's width, which is both how far tryMove probes and how far the object must
        // walk between turns. Starting walked_ there lets the first turn happen without a check.
        turnDistance_ = walked_ = static_cast<float>(o->boxRight + o->boxLeft) / 2;
        return takeOver(*o);
    }

private:
    void steer(Object& o) override {
        const ScriptRef alive(&o);
        // Fires once, on the frame the object leaves the ground. A handler that destroys the
        // object ends the frame here.
        if (!o.onGround && wasOnGround_) {
            o.fireEvent("onPrecipice", &o);
            if (!alive) return;
        }
        wasOnGround_ = o.onGround;
        Var* state = state_.get();
        const char mark = state && !state->value().empty() ? state->value()[0] : '\0';
        switch (mark) {
        case 's': {
            std::string text = state->value();
            // Swapping the 's' for '0' leaves a number to parse: "s1500" gives 1.5 s. The value
            // then reads "w1500", so the following frames count down the wait.
            text[0] = '0';
            wait_ = static_cast<float>(textToInt(text) * 0.001);
            text[0] = 'w';
            state->setValue(text);
            return;
        }
        case 'w':
            if (!o.onGround) o.integrateFall();
            wait_ -= frameDelta();
            // When the wait runs out, tryMove sets "n" to walk on, or "w" with another second to
            // wait.
            if (wait_ <= 0) tryMove(o);
            return;
        case 'n':
            break;
        default:
            // Any other first character, or an empty value, freezes the object where it is.
            return;
        }
        if (!o.onGround) {
            // In the air, the object keeps its horizontal motion and falls, with no turn rules.
            o.integrateX();
            o.integrateFall();
            return;
        }
        // On the ground, the object always walks at its full speed.
        o.speedX = o.maxSpeedX;
        walkRules(o);
        if (!alive) return;
        // walked_ grows by the length of this frame's step, whichever way it went.
        walked_ += std::fabs(o.integrateX());
        o.integrateFall();
    }

    void walkRules(Object& o) {
        const bool hasEdgeEvent = !data().edgeEvent.empty();
        // Standing on an object whose support ends on the side of travel. Without an edge event,
        // it turns there only if turnAtObjectEdge is set.
        if (o.onObject && ((o.dirX > 0 && !o.supportRight) || (o.dirX < 0 && !o.supportLeft))) {
            if (hasEdgeEvent)
                edge(o, "x");
            else if (data().turnAtObjectEdge)
                turn(o);
            return;
        }
        // A wall always stops the walk: an edge event if one is set, otherwise a turn.
        if (o.blockedRight || o.blockedLeft) {
            if (hasEdgeEvent)
                edge(o, "w");
            else
                turn(o);
            return;
        }
        const Level* level = o.level();
        const LayerCollision* cells = level ? level->collisionLayer : nullptr;
        // Without solid ground to look at there is no gap to turn at.
        if (o.onObject || !cells) return;
        // Looks at the column ahead on the side of travel and the row under the object.
        const std::int32_t col = cells->columnOf(o, o.dirX > 0 ? 1 : -1);
        const std::int32_t row = cells->rowOf(o, 1);
        const auto sloped = [&](std::int32_t r) {
            const Collision* cell = cells->blockingCell(col, r);
            return cell && cell->data->isSlope() ? cell : nullptr;
        };
        // Sloped cells one row up or one row down count as ground first, so walking onto a rising
        // or falling slope is no gap. Then comes the flat cell below, and on a slope the cell one
        // row further down.
        const Collision* ground = sloped(row - 1);
        if (!ground) ground = sloped(row + 1);
        if (!ground) ground = cells->blockingCell(col, row);
        if (!ground && o.onSlope) ground = cells->blockingCell(col, row + 1);
        // Found ground turns the patrol only if it is untagged and turnAtUntaggedGround is set; no
        // ground turns it only if turnAtGap is set.
        const bool turnHere = ground ? ground->tag == 0 && data().turnAtUntaggedGround : data().turnAtGap;
        if (!turnHere) return;
        // Back to the last column with ground before turning.
        if (o.dirX < 0)
            o.moveToX(cells->leftEdge(col + 1) + static_cast<float>(o.boxLeft));
        else
            o.moveToX(cells->leftEdge(col) - static_cast<float>(o.boxRight));
        if (hasEdgeEvent)
            edge(o, "x");
        else
            turn(o);
    }

    void edge(Object& o, const char* status) {
        // Value register 10 gets "x" for a gap or object edge and "w" for a wall before the event
        // fires. The event replaces the turn, so the object keeps its direction.
        setValueRegister(10, status);
        o.fireEvent(data().edgeEvent, &o);
    }

    void turn(Object& o) {
        // If the object has walked less than the turn distance since its last turn, tryMove
        // decides first. When it finds both sides closed, the state becomes "w" and there is no
        // turn, which stops flipping back and forth in a spot too narrow to walk.
        if (walked_ < turnDistance_ && !tryMove(o)) return;
        walked_ = 0;
        o.dirX = -o.dirX;
        o.setFacing(o.dirX);
    }

    // Whether the patrol can go on from here: a side free of walls and, on the ground, of gaps; on
    // an object, a side the object reaches under.
    bool tryMove(Object& o) {
        // Probes turnDistance_ to each side for walls.
        bool left = o.blockedAt(-turnDistance_, 0);
        bool right = o.blockedAt(turnDistance_, 0);
        bool open = false;
        if (!left || !right) {
            if (o.onObject) {
                // On an object, the patrol can go on if the object reaches under both sides, or
                // under a side free of walls.
                open = (o.supportLeft && o.supportRight) || (!left && o.supportLeft) ||
                       (!right && o.supportRight);
            } else {
                // On the ground, a gap ahead blocks a side the same way a wall does.
                left = left || o.gapAhead(-turnDistance_, -1);
                right = right || o.gapAhead(turnDistance_, 1);
                open = !left || !right;
            }
        }
        if (Var* state = state_.get()) state->setValue(open ? "n" : "w");
        // A blocked patrol waits 1 s in "w" and then tries again through the 'w' case in steer.
        wait_ = open ? 0.0f : 1.0f;
        o.fireEvent(open ? "onPatrolMove" : "onPatrolCantMove", &o);
        return open;
    }

    VarWatch state_;
    float wait_ = 0, walked_ = 0, turnDistance_ = 0;
    bool wasOnGround_ = false;
};

ActionPtr ActionDataPatrol::createAction(Script* other) const {
    return std::make_shared<ActionPatrol>(*this, other);
}

} // namespace

// The numbers are the action type ids that script data uses to pick these definitions. 50 matches
// ActionMove's typeTag.
void registerMovementActions(ActionFactory& factory) {
    factory.add<ActionDataMove>(50);
    factory.add<ActionDataMoveTo>(20);
    factory.add<ActionDataMoveInvisibly>(149);
    factory.add<ActionDataTurn>(54);
    factory.add<ActionDataJump>(19);
    factory.add<ActionDataMultiplyMove>(46);
    factory.add<ActionDataFollow>(139);
    factory.add<ActionDataFly>(41);
    factory.add<ActionDataFlyTo>(22);
    factory.add<ActionDataFlyToPoint>(159);
    factory.add<ActionDataFlyInArea>(38);
    factory.add<ActionDataPatrol>(21);
}

} // namespace bramble
