#pragma once
// Road actions: the road follower that walks an object from point to point of the level's road
// layer as its controller (straight or along a connection's curve, "onRoad" at every named point),
// the action that places it and gives it destinations, and the queries and switches of the road
// network (distances, reachability, blocked points). Without a road layer they do nothing.

#include "script/action_factory.h"

#include <cstdint>
#include <string>

namespace bramble {

class Object;
class LayerRoad;
struct RoadConnection;
struct RoadPoint;

// object, offsetX, offsetY, arrival event
class ActionDataMoveRoad : public ActionData {
public:
    explicit ActionDataMoveRoad(FileStream& s);
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t offsetX, offsetY;
    std::string arrivalEvent;
};

// The road follower. Idle until placed and given a destination; it then walks hop by hop and stops
// at the destination (or at the goal of a free walk) until told to go somewhere else.
class ActionMoveRoad : public ActionOf<ActionDataMoveRoad> {
public:
    ActionMoveRoad(const ActionDataMoveRoad& definition, Script* other);

    ActionResult run(Script& self) override;
    // One frame of walking, while moving.
    void update() override;

    // Stands the object on the named point (offsets added) and forgets where it was going.
    void place(std::string_view pointName);
    // Heads for the point along the road; nothing before the follower was placed.
    void goTo(RoadPoint* point);
    // Leaves the road for a straight walk to (x, y); nothing before the follower was placed.
    void walkTo(float x, float y);

    enum WalkMode : std::int32_t { kOnRoad = 0, kFreeWalk = 1, kBackToRoad = 2 };

    RoadPoint* current = nullptr;
    RoadPoint* next = nullptr;
    RoadPoint* destination = nullptr;
    RoadConnection* connection = nullptr;
    std::string arrivalEvent;
    bool moving = false;
    std::int32_t walkMode = kOnRoad;
    float freeX = 0, freeY = 0;
    float segmentLength = 0;
    float travelled = 0;
    float stepX = 0, stepY = 0;

private:
    Object* object() const;
    LayerRoad* road() const;
    void nextHop();
    void setUpSegment(Object& o);
    void arrive(Object& o);
    RoadConnection* layerConnection() const;
    ScriptRef object_;
};

// The road follower driving the object, or none.
ActionMoveRoad* roadFollowerOf(const Object& object);

// Move road (110), set move road (112), set road (143), get road (145).
void registerRoadActions(ActionFactory& factory);

} // namespace bramble
