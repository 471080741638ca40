/*
 * Moves an object along the points of its level's road layer, and lets scripts direct it and query
 * the network. ActionMoveRoad becomes the object's controller when run. update then advances it
 * each frame at the object's horizontal top speed, and arrive moves it from hop to hop, with
 * nextHop asking the layer's routing tables for the next point towards the destination. Its state
 * is the point reached, the next point, the destination, the walk mode and the progress on the
 * current segment, which place, goTo and walkTo must leave consistent before update runs. The set
 * and get actions below use the current level's road layer.
 */
#include "world/actions_road.h"

#include "app/engine.h"
#include "content/text.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "world/layer_road.h"
#include "world/level.h"
#include "world/object.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// The current level's road layer, or null when there is no level or no road. The follower itself
// uses its object's level instead.
LayerRoad* currentRoad() {
    const Level* level = singletons().currentLevel;
    return level ? level->roadLayer : nullptr;
}

// Returns -1, 0 or 1.
float signOf(float v) {
    return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f;
}

// The distance to the nearest whole number, an exact half going down.
float toNearest(float v) {
    // E.g. 3.7 gives 0.3, 2.5 gives -0.5 so it lands on 2, and -1.2 gives 0.2.
    return std::ceil(v - 0.5f) - v;
}

} // namespace

// --- The road follower ----------------------------------------------------------------------------

ActionDataMoveRoad::ActionDataMoveRoad(FileStream& s)
    : object(readText(s)), offsetX(readInt(s)), offsetY(readInt(s)), arrivalEvent(readText(s)) {}

ActionPtr ActionDataMoveRoad::createAction(Script* other) const {
    return std::make_shared<ActionMoveRoad>(*this, other);
}

// The arrival event is copied for each instance, so operation 3 of the set action can change it
// without touching the shared data. The type tag is the same number the factory registers.
ActionMoveRoad::ActionMoveRoad(const ActionDataMoveRoad& definition, Script* other)
    : ActionOf(definition, other), arrivalEvent(definition.arrivalEvent) {
    typeTag = 110;
}

// The object is held through a ScriptRef, the same kind of reference arrive checks after firing
// events. detachToController's result decides how this run ends.
ActionResult ActionMoveRoad::run(Script& self) {
    Object* o = resolveCurrentObject(data().object, self, other());
    if (!o) return ActionResult::Finished;
    object_ = ScriptRef(o);
    return detachToController(*o);
}

Object* ActionMoveRoad::object() const {
    return static_cast<Object*>(object_.get());
}

// Taken from the followed object's level. With no object there is no road, and nextHop then walks
// straight to the destination.
LayerRoad* ActionMoveRoad::road() const {
    const Object* o = object();
    const Level* level = o ? o->level() : nullptr;
    return level ? level->roadLayer : nullptr;
}

// Null when the object's controller is not a road follower.
ActionMoveRoad* roadFollowerOf(const Object& object) {
    return dynamic_cast<ActionMoveRoad*>(object.controller.get());
}

// Null without a road or without a connection between the current and next point. A null
// connection means update walks the segment in a straight line.
RoadConnection* ActionMoveRoad::layerConnection() const {
    const LayerRoad* layer = road();
    return layer ? layer->findConnection(current, next) : nullptr;
}

void ActionMoveRoad::nextHop() {
    walkMode = kOnRoad;
    const LayerRoad* layer = road();
    // targetIndex gives the destination's routing column, or -1 when it has none.
    const std::int32_t column = layer ? layer->targetIndex(destination) : -1;
    // A destination that is no routing target, or one the tables give no route to, is walked to
    // straight from where the follower stands.
    RoadPoint* hop = column >= 0 ? layer->nextPoint(current, column) : nullptr;
    next = hop ? hop : destination;
}

// Sets up a straight segment from the object's position to the goal plus the offsets. Its length
// is the sum of both axis distances, the same measure update uses for travel.
void ActionMoveRoad::setUpSegment(Object& o) {
    const float goalX = walkMode == kFreeWalk ? freeX : next->x;
    const float goalY = walkMode == kFreeWalk ? freeY : next->y;
    const float dx = goalX - o.x + static_cast<float>(data().offsetX);
    const float dy = goalY - o.y + static_cast<float>(data().offsetY);
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    segmentLength = ax + ay;
    // The longer axis moves at full speed, the other in proportion; a tie counts as vertical.
    if (ay >= ax) {
        stepY = signOf(dy);
        // Here ay equals ax only when both are 0: the steps are 0, and the zero-length segment
        // ends on the next update.
        stepX = ay > 0 ? dx / ay : 0.0f;
    } else {
        // E.g. dx 6 and dy -3: x is longer, so stepX is 1, stepY is -0.5 and the length is 9.
        stepX = signOf(dx);
        stepY = dy / ax;
    }
    travelled = 0;
}

// Puts the follower at the named point at once and clears any route. An unknown point leaves it
// with no current point, and goTo and walkTo then do nothing.
void ActionMoveRoad::place(std::string_view pointName) {
    LayerRoad* layer = road();
    Object* o = object();
    walkMode = kOnRoad;
    RoadPoint* point = layer ? layer->findPoint(pointName) : nullptr;
    current = point;
    if (!point || !o) return;
    next = destination = nullptr;
    connection = nullptr;
    // A walk under way has nowhere left to go.
    moving = false;
    o->setX(point->x + static_cast<float>(data().offsetX));
    o->setY(point->y + static_cast<float>(data().offsetY));
}

// Sets a new destination and needs a current point. The cases below are tried in order and each
// returns, so only a follower resting on the road reaches the last lines, which start a fresh
// walk.
void ActionMoveRoad::goTo(RoadPoint* point) {
    Object* o = object();
    if (!point || !current || !o) return;
    destination = point;
    if (walkMode != kOnRoad) {
        // Off the road (walking or standing at a free goal): back to the point it was left at first.
        connection = nullptr;
        moving = true;
        walkMode = kBackToRoad;
        setUpSegment(*o);
        return;
    }
    if (point == current && !moving) {
        // Already there: it arrives on the next frame.
        moving = true;
        connection = nullptr;
        stepX = stepY = 0;
        next = point;
        segmentLength = 0;
        travelled = 0;
        return;
    }
    if (moving) {
        RoadPoint* const oldNext = next;
        if (point != current) {
            nextHop();
            // The next hop is unchanged, so the walk carries on as it was.
            if (next == oldNext) return;
        }
        // The way lies back where it came from: turn round on the segment.
        stepX = -stepX;
        stepY = -stepY;
        next = current;
        current = oldNext;
        // E.g. 3 travelled of a 10-long segment leaves 7 to go back.
        travelled = segmentLength - travelled;
        return;
    }
    moving = true;
    nextHop();
    connection = layerConnection();
    setUpSegment(*o);
}

void ActionMoveRoad::walkTo(float x, float y) {
    Object* o = object();
    if (!current || !o) return;
    // next is set to the point being left. A later goTo then walks back to it in back-to-road
    // mode, and arrive resumes the route from there.
    next = current;
    freeX = x;
    freeY = y;
    moving = true;
    walkMode = kFreeWalk;
    connection = nullptr;
    setUpSegment(*o);
}

// Runs each frame and does nothing while the follower rests or has no next point.
void ActionMoveRoad::update() {
    Object* o = object();
    if (!o || !moving || !next) return;
    // maxSpeedX is the speed on both axes. travelled grows by |stepX| plus |stepY| times v times
    // dt, the same measure as segmentLength, so steps 1 and 0.5 add 1.5 times v times dt per
    // frame.
    const float v = o->maxSpeedX;
    const float dt = frameDelta();
    travelled += std::fabs(stepY * v * dt) + std::fabs(stepX * v * dt);
    const float offsetX = static_cast<float>(data().offsetX);
    const float offsetY = static_cast<float>(data().offsetY);
    if (connection && connection->curved && walkMode == kOnRoad) {
        // On a curved connection the position comes from the curve at the fraction travelled; e.g.
        // 5 of 20 gives 0.25. A zero-length segment takes the end, at 1.
        const float f = segmentLength > 0 ? std::clamp(travelled / segmentLength, 0.0f, 1.0f) : 1.0f;
        o->moveByX(LayerRoad::curveX(*connection, current, f) - o->x + offsetX);
        o->moveByY(LayerRoad::curveY(*connection, current, f) - o->y + offsetY);
    } else {
        o->moveByX(dt * v * stepX);
        o->moveByY(stepY * v * dt);
    }
    // Any overshoot is dropped, because arrive snaps to the point and setUpSegment restarts
    // travelled at 0.
    if (travelled < segmentLength) return;
    arrive(*o);
}

// Ends a segment. A free walk snaps to its goal and stops. Otherwise the next point becomes
// current; at the destination the follower stops, and elsewhere the next hop starts at once. Each
// named point reached then fires onRoad with its name as argument 0, unless the object has gone
// meanwhile.
void ActionMoveRoad::arrive(Object& o) {
    const float offsetX = static_cast<float>(data().offsetX);
    const float offsetY = static_cast<float>(data().offsetY);
    // Taken before any event runs, so the object's survival can be checked afterwards.
    const ScriptRef alive(&o);
    const auto stopAndAnnounce = [&] {
        moving = false;
        // Rounds the position to whole numbers on top of the exact placement just made.
        o.moveByX(toNearest(o.x));
        o.moveByY(toNearest(o.y));
        // A copy: the handler may replace the event name.
        const std::string event = arrivalEvent;
        if (!event.empty()) o.fireEvent(event, &o);
    };
    if (walkMode == kFreeWalk) {
        o.moveToX(freeX + offsetX);
        o.moveToY(freeY + offsetY);
        stopAndAnnounce();
        return;
    }
    // Offsets apply on the road as they did when the follower was placed and while it walked.
    o.moveToX(next->x + offsetX);
    o.moveToY(next->y + offsetY);
    current = next;
    next = nullptr;
    walkMode = kOnRoad;
    // Held apart from current, so onRoad names this point even if the arrival event redirects the
    // follower.
    RoadPoint* const reached = current;
    if (current == destination) {
        stopAndAnnounce();
    } else {
        nextHop();
        connection = layerConnection();
        setUpSegment(o);
    }
    // onRoad comes after the arrival event, and only for named points.
    if (!alive || reached->name.empty()) return;
    setArgument(0, reached->name);
    o.fireEvent("onRoad", &o);
}

// --- Placing and directing the follower ---------------------------------------------------------------

// object, operation, arguments
class ActionDataSetMoveRoad : public ActionData {
public:
    explicit ActionDataSetMoveRoad(FileStream& s)
        : object(readText(s)), operation(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t operation;
    TextList arguments;
};

class ActionSetMoveRoad : public ActionOf<ActionDataSetMoveRoad> {
public:
    using ActionOf::ActionOf;
    // Acts only on an object whose controller is active and is a road follower, in a level that
    // has a road.
    ActionResult run(Script& self) override {
        const ActionDataSetMoveRoad& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        ActionMoveRoad* follower = o && o->controllerActive ? roadFollowerOf(*o) : nullptr;
        const LayerRoad* layer = currentRoad();
        if (!follower || !layer) return ActionResult::Finished;
        // A missing argument reads as empty text instead of failing.
        const auto text = [&](std::size_t i) {
            return i < d.arguments.size() ? std::string(resolveValue(d.arguments[i], &self, other()))
                                          : std::string();
        };
        const auto number = [&](std::size_t i) { return static_cast<float>(textToInt(text(i))); };
        switch (d.operation) {
        case 0:
            follower->place(text(0));
            break;
        case 1:
            follower->goTo(layer->findPoint(text(0)));
            break;
        case 2:
            // Uses the point the layer finds at these coordinates; goTo ignores a null point.
            follower->goTo(layer->pointAt(number(0), number(1)));
            break;
        case 3:
            // Changes only this follower's copy; the next arrival announces the new name, and
            // empty text announces nothing.
            follower->arrivalEvent = text(0);
            break;
        case 4:
            // Leaves the road for the given position; the offsets still apply.
            follower->walkTo(number(0), number(1));
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetMoveRoad::createAction(Script* other) const {
    return std::make_shared<ActionSetMoveRoad>(*this, other);
}

// --- The network: distances, reachability, blocked points -----------------------------------------

// operation, arguments, result
class ActionDataGetRoad : public ActionData {
public:
    explicit ActionDataGetRoad(FileStream& s)
        : operation(readInt(s)), arguments(readTextList(s)), result(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t operation;
    TextList arguments;
    std::string result;
};

class ActionGetRoad : public ActionOf<ActionDataGetRoad> {
public:
    using ActionOf::ActionOf;
    // Writes the layer's distance between two resolved point names into the result variable.
    ActionResult run(Script& self) override {
        const ActionDataGetRoad& d = data();
        const LayerRoad* layer = currentRoad();
        // Operation 0 is the only query; others write nothing.
        if (!layer || d.operation != 0 || d.arguments.size() < 2) return ActionResult::Finished;
        const std::string from(resolveValue(d.arguments[0], &self, other()));
        const std::string to(resolveValue(d.arguments[1], &self, other()));
        assignText(d.result, intToText(layer->distance(from, to)), &self, other());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGetRoad::createAction(Script* other) const {
    return std::make_shared<ActionGetRoad>(*this, other);
}

// operation, arguments
class ActionDataSetRoad : public ActionData {
public:
    explicit ActionDataSetRoad(FileStream& s) : operation(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t operation;
    TextList arguments;
};

class ActionSetRoad : public ActionOf<ActionDataSetRoad> {
public:
    using ActionOf::ActionOf;
    // Operation 0 blocks or unblocks the point with the resolved name. Operations 1 and 2 check
    // reachability between the second and third resolved names, with the last argument to
    // isReachable telling them apart, and write "1" or "0".
    ActionResult run(Script& self) override {
        const ActionDataSetRoad& d = data();
        LayerRoad* layer = currentRoad();
        if (!layer) return ActionResult::Finished;
        const auto text = [&](std::size_t i) {
            return std::string(resolveValue(d.arguments[i], &self, other()));
        };
        if (d.operation == 0 && d.arguments.size() >= 2) {
            // The flag is taken as written.
            layer->setBlocked(text(0), d.arguments[1] == "true");
        } else if ((d.operation == 1 || d.operation == 2) && d.arguments.size() >= 3) {
            const bool reachable = layer->isReachable(text(1), text(2), d.operation == 1);
            // The first argument, taken as written, names the variable that receives the answer.
            assignText(d.arguments[0], reachable ? "1" : "0", &self, other());
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetRoad::createAction(Script* other) const {
    return std::make_shared<ActionSetRoad>(*this, other);
}

// Each id is the number by which the stream names the action; 110 matches the follower's type tag.
void registerRoadActions(ActionFactory& factory) {
    factory.add<ActionDataMoveRoad>(110);
    factory.add<ActionDataSetMoveRoad>(112);
    factory.add<ActionDataSetRoad>(143);
    factory.add<ActionDataGetRoad>(145);
}

} // namespace bramble
