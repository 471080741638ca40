#pragma once
// Update behaviours: actions that attach themselves to an object and run every frame from its
// update list. Physics steps (move, run, fly), the controller driver, watchers that raise events
// when the object starts or stops moving, becomes visible, gets bored, covers distance or nears
// a target, AI senses, zone actions, the platform and top-down character animation state
// machines, and collision between objects.

#include "script/action_factory.h"

#include <string_view>

namespace bramble {

class Object;

// Move (0), run (142), fly (13), behaviour (9), moving (106), visibility (154), boring (74),
// distance (151), follow (69), AI (53), collide action (150), character (2), orthogonal character
// (128), collide object (4).
void registerBehaviourActions(ActionFactory& factory);

// --- What the set and get actions reach of the orthogonal character behaviour --------------------
// Each answers false (or none) when the object has no such behaviour.
// Restarts the moving view of the last direction while moving, else the standing view.
bool restartOrthoView(Object& object);
// Sets the last direction and facing code from "Up", "Down", "Left" or "Right"; the view stays.
bool setOrthoDirection(Object& object, std::string_view word);
// "Up", "Left", "Right" or "Down", or none.
const char* orthoFacingWord(const Object& object);

} // namespace bramble
