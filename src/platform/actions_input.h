#pragma once
// The input actions: per-frame behaviours attached to the running script that fire an event when a
// named input event goes down or when any key is pressed, and edge scrolling of the camera by the
// mouse.

#include <functional>

namespace bramble {

class ActionFactory;

// Edge scrolling asks the current camera for a shift through this hook, which the world installs:
// axis 0 is x, 1 is y, and `pending` is the shift the camera applies in its shift mode. An axis
// the mouse is not near the edge of is not written. Until a hook is installed nothing moves.
using CameraShiftWriter = std::function<void(int axis, float pending)>;
void setCameraShiftWriter(CameraShiftWriter writer);

// Input (91), any key down (72) and mouse move area (40).
void registerInputActions(ActionFactory& factory);

} // namespace bramble
