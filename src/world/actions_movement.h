#pragma once
// Movement actions: timed straight moves, placement against another object, teleports with the
// camera, turns, jumps and speed scaling, and the steering programs that drive an object as its
// controller frame after frame (following, coasting flight, flight to a target or along a curve,
// bouncing inside an area, patrolling).

#include "script/action_factory.h"

namespace bramble {

// Move (50), move to (20), move invisibly (149), turn (54), jump (19), multiply move (46),
// follow (139), fly (41), fly to (22), fly to point (159), fly in area (38), patrol (21).
void registerMovementActions(ActionFactory& factory);

} // namespace bramble
