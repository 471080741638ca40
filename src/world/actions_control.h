#pragma once
// Character control: per-frame behaviours that turn the player's input into the motion of an object
// (walking, jumping, ladders, creepers, pushing and pulling, using objects and items, looking
// around with the camera, flying over zones, plain input-to-event bindings), and the scripted walk
// that drives an object without input to a position or another object and signals its arrival.
// Every control acts only while the object's controlEnabled is set; most also wait for its
// actionState to be 0 and set it themselves when they take over (1 ladder, 2 creeper, 3 push).

#include <cstdint>

namespace bramble {

class ActionFactory;
class Object;

// Input (77), jump (79), move (80), ladder (81), creeper (82), push (83), use object (89), use
// item (90), scripted walk (108), look around (111), fly (157).
void registerControlActions(ActionFactory& factory);

// What the set action reaches of the jump control: flag 0 is whether the press that started the
// jump still counts (a longer press jumps higher), flag 1 whether the extra jump is used. False
// when the object has no jump control.
bool setJumpFlag(Object& object, std::int32_t flag, bool value);

} // namespace bramble
