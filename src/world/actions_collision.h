#pragma once
// World collision and the collision queries: the behaviour that keeps an object out of the solid
// cells of the level's collision layer and raises the world collision events, the in-place
// blocking test and the pixel test between two objects' hit masks.

#include "script/action_factory.h"

namespace bramble {

// World collision (1), collide in place (55), collide (132).
void registerCollisionActions(ActionFactory& factory);

} // namespace bramble
