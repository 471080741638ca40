#pragma once
// The cursor action: scripts pick the cursor definition and its normal view, switch the engine
// cursor on and off, centre and confine the mouse, read those switches back into variables, and
// hand the pointer to the system cursor.

namespace bramble {

class ActionFactory;

// Set cursor (57).
void registerCursorActions(ActionFactory& factory);

} // namespace bramble
