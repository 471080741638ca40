#pragma once
// Object lifecycle actions: create and fire objects, remove them or one of their behaviours, cancel
// what runs on them, ask whether one exists, wait for an animation's end, attach and detach, keep
// group lists and raise events on the visible members of a group or those near the camera.

#include "script/action_factory.h"

namespace bramble {

// Create (97), fire (107), remove (12), remove update (17), clear (67), exist (162), wait for the
// animation's end (68), attach (113), detach (114), group (59), execute on visible (152) and on
// nearby (153) group members.
void registerObjectLifecycleActions(ActionFactory& factory);

} // namespace bramble
