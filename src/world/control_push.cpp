// Pushing and pulling: the helper that moves a pusher and the object it holds together against the
// collision cells and solid objects, drags chained objects along and lets the pushed object drop
// over an edge; the push control that drives it from input, and the scripted walk, which drives a
// walker to a position or another object (and can push with the same helper).

#include "app/console.h"
#include "app/engine.h"
#include "content/text.h"
#include "platform/image.h"
#include "script/action_factory.h"
#include "script/resolve.h"
#include "view/object_view.h"
#include "world/actions_control.h"
#include "world/behaviour.h"
#include "world/collision_data.h"
#include "world/control_support.h"
#include "world/layer_collision.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <cmath>
#include <optional>
#include <string>

namespace bramble {

void registerPushControls(ActionFactory& factory);

namespace {

constexpr float kSameFloor = 0.001f;
constexpr float kGrabGap = 5.0f;
constexpr float kPushRamp = 900.0f;

const LayerCollision* cellsOf(const Object& o) {
    const Level* level = o.level();
    return level ? level->collisionLayer : nullptr;
}

bool cellExists(const LayerCollision* layer, std::int32_t col, std::int32_t row) {
    return layer && layer->cellAt(col, row) != nullptr;
}

// How far the object's edge on side `dir` reaches into the cell, by the cell's shape.
float sideDepth(const LayerCollision& layer, std::int32_t col, std::int32_t row, const Collision& cell,
                std::int32_t dir, const Object& o) {
    const float w = layer.cellWidth;
    const float s = dir < 0 ? static_cast<float>(col + 1) * w - (o.left + layer.halfWidth)
                            : layer.halfWidth + o.right - w * static_cast<float>(col);
    const float f = o.y + layer.halfHeight - layer.cellHeight * static_cast<float>(row);
    const std::int32_t shape = cell.data ? cell.data->shape : 0;
    if (shape == 0) return s;
    // Slopes that rise towards the pusher are climbed, not run into: they give no correction.
    if (dir > 0) {
        if (shape == 1) return 2 * f - 2 * w;
        if (shape == 3) return 2 * f + s - w;
        if (shape == 5) return f + s - w;
        return 0;
    }
    if (shape == 2) return 2 * f - 2 * w;
    if (shape == 4) return 2 * f + s - w;
    if (shape == 6) return f + s - w;
    return 0;
}

// The correction that takes the object out of what lies ahead on side `dir`: a blocking cell at the
// edge (just above the bottom, else at the top), else a solid object of its collision groups.
std::optional<float> blockedAhead(std::int32_t dir, const Object& o) {
    if (const LayerCollision* layer = cellsOf(o)) {
        const std::int32_t col = layer->columnOf(o, dir < 0 ? -1 : 1);
        std::int32_t row = layer->rowOf(o, 2);
        const Collision* cell = layer->blockingCell(col, row);
        if (!cell) {
            row = layer->rowOf(o, -1);
            cell = layer->blockingCell(col, row);
        }
        if (cell) return -static_cast<float>(dir) * sideDepth(*layer, col, row, *cell, dir, o);
    }
    if (!o.data) return std::nullopt;
    for (std::int32_t group : o.data->collisionGroups) {
        const std::vector<Object*>* list = groupList(o, group);
        if (!list) continue;
        for (const Object* p : *list)
            if (p && p != &o && p->collisionType == kSolidCollisionType && present(p) && p->overlaps(o))
                return dir == 1 ? p->left - o.right : p->right - o.left;
    }
    return std::nullopt;
}

// The pair of a pusher and the object it holds, moved together.
class ControlPush {
public:
    ControlPush(std::int32_t pushGroup, std::int32_t chainGroup, std::int32_t blockGroup)
        : pushGroup_(pushGroup), chainGroup_(chainGroup), blockGroup_(blockGroup) {}

    void setFactor(float f) { factor_ = f; }
    void setPusher(Object& o) { pusher_ = ScriptRef(&o); }
    Object* pusher() const { return static_cast<Object*>(pusher_.get()); }
    Object* pushed() const { return static_cast<Object*>(pushed_.get()); }

    // The first member of the push group on the pusher's floor within a small gap ahead of it.
    bool findPushable() {
        Object* p = pusher();
        const std::vector<Object*>* list = p ? groupList(*p, pushGroup_) : nullptr;
        if (!list) return false;
        for (Object* o : *list) {
            if (!o || o == p || !present(o) || std::fabs(o->prevBottom - p->prevBottom) >= kSameFloor)
                continue;
            const float gap = p->dirX >= 1 ? p->prevRight - o->prevLeft : p->prevLeft - o->prevRight;
            if (std::fabs(gap) > kGrabGap) continue;
            hold(*o);
            return true;
        }
        return false;
    }

    // Takes the object to push (without looking for it) and probes its floor.
    void hold(Object& o) {
        pushed_ = ScriptRef(&o);
        probeFloor();
        prevFloorLeft_ = floorLeft_;
        prevFloorRight_ = floorRight_;
    }

    void grab() {
        Object* p = pusher();
        Object* o = pushed();
        if (!p || !o) return;
        p->actionState = static_cast<std::int32_t>(ActionState::PushPull);
        p->speedX = 0;
        p->moveByX(o->x > p->x ? o->left - p->right : o->right - p->left);
        runQualified(*p, *o, "onPushBegin");
    }

    void release(const char* event) {
        Object* p = pusher();
        Object* o = pushed();
        endMoving();
        if (!p) return;
        p->dirX = p->view && (p->view->flip & kFlipX) != 0 ? 1 : -1;
        p->actionState = 0;
        if (o) runQualified(*p, *o, event);
    }

    // Fires the end of a move when the pusher let go by other means.
    void settle() {
        const Object* p = pusher();
        if (moving_ && (!p || p->actionState != static_cast<std::int32_t>(ActionState::PushPull)))
            endMoving();
    }

    void move(std::int32_t d) {
        Object* p = pusher();
        if (!p) return;
        const ScriptRef alive(p);
        step(*p, d);
        if (alive) p->integrateFall();
    }

private:
    void step(Object& p, std::int32_t d) {
        Object* o = pushed();
        if (!present(o)) {
            // What was held went away: the pusher simply lets go.
            moving_ = false;
            p.actionState = 0;
            return;
        }
        if (std::fabs(o->prevBottom - p.prevBottom) > kSameFloor) return release("onPushDown");
        direction_ = d;
        if (d == 0) {
            ramp_ = 0;
            endMoving();
            return;
        }
        if (!(d > 0 ? o->blockedRight : o->blockedLeft)) {
            const float limit = p.maxSpeedX * factor_;
            ramp_ = ramp_ < limit ? ramp_ + frameDelta() * kPushRamp : limit;
            p.setMotionX(d, ramp_);
        }
        o->resetMotion();
        o->moveByX(p.integrateX());
        relation_ = o->x > p.x ? 1 : -1;
        alignToBlocks(p, *o);
        const ScriptRef alive(&p), heldAlive(o);
        if (p.dirX == relation_) {
            if (auto c = blockedAhead(p.dirX, *o)) shiftBoth(*c);
            chain(p, *o, true);
        } else {
            if (auto c = blockedAhead(p.dirX, p)) shiftBoth(*c);
            chain(p, *o, false);
        }
        if (!alive || !heldAlive) return;
        precipiceCheck(p, *o);
        if (!alive || !heldAlive || pushed() != o) return;
        edgeDropCheck(p, *o);
        if (!alive || !heldAlive) return;
        if (!moving_ && p.actionState == static_cast<std::int32_t>(ActionState::PushPull)) {
            moving_ = true;
            o->fireEvent("onMovingBegin", o);
        }
        if (heldAlive) o->clearFrameDeltas();
    }

    void endMoving() {
        if (!moving_) return;
        moving_ = false;
        if (Object* o = pushed()) o->fireEvent("onMovingEnd", o);
    }

    void shiftBoth(float x) {
        Object* p = pusher();
        Object* o = pushed();
        if (!p || !o) return;
        if (std::fabs(p->frameDX + x) < kSameFloor) x = -p->frameDX;
        p->moveByX(x);
        o->moveByX(x);
        p->speedX = 0;
        o->movedX = false;
    }

    void alignToBlocks(const Object& p, const Object& o) {
        const std::vector<Object*>* list = groupList(o, blockGroup_);
        if (!list) return;
        for (const Object* b : *list)
            if (b && b != &o && b != &p && b->collisionType != 0 && present(b) && b->overlaps(o))
                shiftBoth(p.dirX == 1 ? b->left - o.right : b->right - o.left);
    }

    // Pushing drags what overlaps the held object ahead and squashes it against a wall; pulling
    // carries it along.
    void chain(Object& p, const Object& o, bool pushing) {
        const std::vector<Object*>* list = groupList(o, chainGroup_);
        if (!list) return;
        const std::vector<Object*> members = *list; // handlers may change the list
        for (Object* c : members) {
            if (!c || c == &o || c == &p || c->collisionType == 0 || !present(c) || !c->overlaps(o)) continue;
            const ScriptRef alive(c);
            c->moveByX(p.frameDX);
            c->fireEvent("onPushing", c);
            if (!pushing || !alive) continue;
            if (auto correction = blockedAhead(p.dirX, *c)) {
                c->moveByX(*correction);
                shiftBoth(*correction);
                c->fireEvent("onSquash", c);
            }
        }
    }

    void probeFloor() {
        const Object* o = pushed();
        const LayerCollision* layer = o ? cellsOf(*o) : nullptr;
        if (!layer) return;
        const std::int32_t row = layer->rowOf(*o, 1);
        floorLeft_ = cellExists(layer, layer->columnOf(*o, -1), row);
        floorRight_ = cellExists(layer, layer->columnOf(*o, 1), row);
    }

    // Pulling backwards over the pusher's own edge: it stops at the edge and the held object hears it.
    void precipiceCheck(Object& p, Object& o) {
        if (direction_ == relation_ || (p.supportLeft && p.supportRight)) return;
        const LayerCollision* layer = cellsOf(p);
        if (p.onObject) {
            if (layer && cellExists(layer, layer->columnOf(p, 3), layer->rowOf(p, 1))) return;
            if (!((direction_ == 1 && !p.supportRight) || (direction_ == -1 && !p.supportLeft))) return;
        } else {
            if (!layer) return;
            const std::int32_t col = layer->columnOf(p, 0);
            if (cellExists(layer, col, layer->rowOf(p, 1))) return;
            const float edge = layer->leftEdge(col + (direction_ == 1 ? 0 : 1));
            float e = edge - p.x - p.boxCentreX;
            if (std::fabs(p.frameDX) <= std::fabs(e)) e = p.frameDX;
            shiftBoth(-e);
        }
        runOthersHandler(p, o, "onPushPrecipice");
    }

    // The held object's floor ends under one of its edges: it is set at the cell edge and let go.
    void edgeDropCheck(const Object& p, const Object& o) {
        probeFloor();
        const bool l = floorLeft_, r = floorRight_, pl = prevFloorLeft_, pr = prevFloorRight_;
        prevFloorLeft_ = l;
        prevFloorRight_ = r;
        if (o.onObject) return;
        std::int32_t side = 0;
        if (!l && !r)
            side = pl ? -1 : pr ? 1 : 0;
        else if (!l && r)
            side = pl && !pr ? -1 : 0;
        else if (l && !r)
            side = pr && !pl ? 1 : 0;
        if (side == 0) return;
        snap(p, o, side);
        release("onPushDown");
    }

    void snap(const Object& p, const Object& o, std::int32_t side) {
        const LayerCollision* layer = cellsOf(o);
        if (!layer) return;
        const std::int32_t b = layer->columnOf(o, side);
        const float diff = p.dirX == 1 ? layer->leftEdge(b) - o.left : layer->leftEdge(b + 1) - o.right;
        if (Object* pp = pusher()) pp->moveByX(diff);
        if (Object* po = pushed()) po->moveByX(diff);
    }

    ScriptRef pusher_, pushed_;
    std::int32_t pushGroup_, chainGroup_, blockGroup_;
    float factor_ = 1;
    std::int32_t relation_ = 1, direction_ = 0;
    float ramp_ = 0;
    bool moving_ = false;
    bool floorLeft_ = false, floorRight_ = false, prevFloorLeft_ = false, prevFloorRight_ = false;
};

// --- Push (83) ---------------------------------------------------------------------------------------

class ActionDataControlPush : public ActionData {
public:
    explicit ActionDataControlPush(FileStream& s)
        : object(readText(s)), pushGroup(readInt(s)), chainGroup(readInt(s)), blockGroup(readInt(s)),
          factor(readFloat(s)), grab(readText(s)), left(readText(s)), right(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t pushGroup, chainGroup, blockGroup;
    float factor;
    std::string grab, left, right;
};

class ActionControlPush : public ObjectBehaviour<ActionDataControlPush> {
public:
    using Definition = ActionDataControlPush;
    ActionControlPush(const Definition& definition, Script* other)
        : ObjectBehaviour(definition, other, -1),
          push_(definition.pushGroup, definition.chainGroup, definition.blockGroup) {}

private:
    bool start(Script&, Object& o) override {
        push_.setPusher(o);
        push_.setFactor(data().factor);
        grab_.lookUp(data().grab, "Push", "grab");
        left_.lookUp(data().left, "Push", "left");
        right_.lookUp(data().right, "Push", "right");
        return true;
    }

    void step(Object& o) override {
        push_.settle();
        if (!o.controlEnabled) return;
        constexpr auto kPushing = static_cast<std::int32_t>(ActionState::PushPull);
        if (o.actionState == 0 && o.onGround && grab_.wentDown() && !grab_.consumed() &&
            push_.findPushable()) {
            grab_.consume();
            push_.grab();
            return;
        }
        if (o.actionState != kPushing) return;
        const ScriptRef alive(&o);
        if (grab_.wentDown()) {
            push_.release("onPushEnd");
        } else {
            const bool l = left_.held(), r = right_.held();
            push_.move(l == r ? 0 : l ? -1 : 1);
        }
        if (alive && o.actionState == 0) grab_.consume();
    }

    ControlPush push_;
    ControlBinding grab_, left_, right_;
};

ActionPtr ActionDataControlPush::createAction(Script* other) const {
    return std::make_shared<ActionControlPush>(*this, other);
}

// --- Scripted walk (108) -----------------------------------------------------------------------------

constexpr float kClimbToSpeed = 100.0f;

class ActionDataDo : public ActionData {
public:
    explicit ActionDataDo(FileStream& s)
        : object(readText(s)), mode(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t mode;
    TextList arguments;
};

enum DoMode : std::int32_t { WalkTo = 0, ClimbTo = 1, UseIt = 2, WalkBeside = 3, PushTo = 4 };

// Walks the walker to a position or to the running script's object, then climbs, uses, meets or
// pushes as the mode says, and fires "onDoEnd" once it is done. It is the walker's controller, so
// the walker's update behaviour steps it.
class ActionDo : public ActionOf<ActionDataDo> {
public:
    ActionDo(const ActionDataDo& definition, Script* other)
        : ActionOf(definition, other), push_(-1, -1, -1) {}

    ActionResult run(Script& self) override {
        Object* walker = resolveCurrentObject(data().object, self, other());
        if (!walker) return ActionResult::Finished;
        walker_ = ScriptRef(walker);
        const ActionResult result = detachToController(*walker);
        begin(self, *walker);
        return result;
    }

    void update() override {
        Object* w = walker();
        if (!w || done_) return;
        switch (data().mode) {
        case WalkTo:
            if (walkStep(*w)) finish(*w, nullptr);
            break;
        case ClimbTo:
            climbStep(*w);
            break;
        case UseIt:
        case WalkBeside:
            if (!target()) return stop(*w);
            if (walkStep(*w)) finish(*w, data().mode == UseIt ? "onUse" : "onMoved");
            break;
        case PushTo:
            if (arrived(*w)) return finish(*w, nullptr);
            push_.move(goingRight_ ? 1 : -1);
            if (walker() && w->actionState == 0) finish(*w, nullptr);
            break;
        default:
            break;
        }
    }

private:
    Object* walker() const { return static_cast<Object*>(walker_.get()); }
    Object* target() const {
        auto* t = static_cast<Object*>(target_.get());
        return t && !t->removed ? t : nullptr;
    }

    void begin(Script& self, Object& w) {
        const std::int32_t mode = data().mode;
        if (mode < WalkTo || mode > PushTo) return;
        const auto argument = [&](std::size_t i) -> std::string_view {
            return i < data().arguments.size() ? resolveValue(data().arguments[i], &self, &w) : "";
        };
        const ScriptRef alive(&w);
        w.fireEvent("onDoBegin", &w);
        if (!alive) return;
        if (mode == WalkTo || mode == PushTo) {
            targetX_ = static_cast<float>(textToInt(argument(0)));
            if (mode == PushTo) {
                Object* pushed = resolveCurrentObject(argument(1), self, &w);
                if (!pushed) {
                    log("Do: the object to push (%s) does not exist", std::string(argument(1)).c_str());
                    return stop(w);
                }
                push_.setPusher(w);
                push_.hold(*pushed);
                push_.grab();
            }
            return face(w);
        }
        // Modes 1-3 go to the running script, which must be an object.
        auto* t = self.kind == ScriptKind::Item ? dynamic_cast<Object*>(&self) : nullptr;
        if (!t) {
            log("Do: mode %d walks to the running script, which is not an object", mode);
            return stop(w);
        }
        target_ = ScriptRef(t);
        targetX_ = t->x;
        face(w);
        if (mode == ClimbTo) targetAbove_ = w.y > t->y;
        if (mode == WalkBeside) {
            // Edge to edge: the walker stops short of the target by both box sides.
            if (goingRight_)
                targetX_ -= static_cast<float>(t->boxLeft + w.boxRight);
            else
                targetX_ += static_cast<float>(t->boxRight + w.boxLeft);
        }
    }

    void face(Object& w) {
        goingRight_ = targetX_ > w.x;
        w.dirX = goingRight_ ? 1 : -1;
        w.setFacing(w.dirX);
    }

    bool arrived(const Object& w) const { return goingRight_ ? w.x >= targetX_ : w.x <= targetX_; }

    // One step towards the target; true once there.
    bool walkStep(Object& w) {
        if (arrived(w)) return true;
        w.setMotionX(w.dirX, w.maxSpeedX);
        w.integrateX();
        w.integrateFall();
        return arrived(w);
    }

    void climbStep(Object& w) {
        Object* t = target();
        if (!t) return stop(w);
        if (phase_ == 0) {
            if (!walkStep(w)) return;
            w.moveByY(1);
            w.prevBottom = w.bottom;
            phase_ = 1;
            return;
        }
        w.setMotionY(targetAbove_ ? -1 : 1, kClimbToSpeed);
        w.integrateY();
        if ((targetAbove_ && t->top + 1 >= w.bottom) || (!targetAbove_ && w.onGround)) finish(w, nullptr);
    }

    // Arrival: the target's event (with the walker as other), then "onDoEnd" on the walker, once.
    void finish(Object& w, const char* targetEvent) {
        done_ = true;
        const ScriptRef alive(&w);
        if (Object* t = target(); t && targetEvent) t->fireEvent(targetEvent, &w);
        if (alive) w.fireEvent("onDoEnd", &w);
    }

    // The walk cannot go on: it ends without arriving.
    void stop(Object& w) {
        done_ = true;
        w.controllerActive = false;
    }

    ScriptRef walker_, target_;
    ControlPush push_;
    float targetX_ = 0;
    bool goingRight_ = false, targetAbove_ = false, done_ = false;
    std::int32_t phase_ = 0;
};

ActionPtr ActionDataDo::createAction(Script* other) const {
    return std::make_shared<ActionDo>(*this, other);
}

} // namespace

void registerPushControls(ActionFactory& factory) {
    factory.add<ActionDataControlPush>(83);
    factory.add<ActionDataDo>(108);
}

} // namespace bramble
