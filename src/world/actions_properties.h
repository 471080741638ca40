#pragma once
// Object and layer property actions: the set action's operations on an object, the get action, the
// distance between two objects, set points, the action state and collision type, and the switches
// of a layer.

#include "script/action_factory.h"

namespace bramble {

// Set (115), get (104), distance (60), set point (130), action state (18), collision type (7), set
// layer (134).
void registerObjectPropertyActions(ActionFactory& factory);

} // namespace bramble
