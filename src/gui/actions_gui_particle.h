#pragma once
// GUI particle actions: show a particle effect in a plain GUI panel (a looping one gets an id of its
// GUI, −2, −3, …, written to a variable) and control a looping effect by that id.

#include "script/action_factory.h"

namespace bramble {

// Show particle (24) and set particle (71).
void registerGuiParticleActions(ActionFactory& factory);

} // namespace bramble
