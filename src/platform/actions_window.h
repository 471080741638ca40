#pragma once
// The window actions: scripts request the window's client size, full screen, vertical sync and
// title and apply them, and ask whether a window of some size fits on the monitor.

namespace bramble {

class ActionFactory;

// Set window (76) and check window size (137).
void registerWindowActions(ActionFactory& factory);

} // namespace bramble
