#pragma once
// Visual-effect actions: how world objects look, without moving them. Rotate and scale over time
// (from the running list, or from the object's own update list), a pulsing scale, flicker and fade,
// particle effects on an object or in an item layer and their control, the animation state and the
// names used for states, parts of a skeletal view, and a filler view's length over time.

#include "script/action_factory.h"

namespace bramble {

// Rotate (15), scale (140), scaling (147), flicker (25), fade (26), show particle (23), show particle
// in a layer (49), set particle (94), set animation state (52) and name (44), skeletal view parts
// (146), filler length (39).
void registerVisualEffectActions(ActionFactory& factory);

} // namespace bramble
