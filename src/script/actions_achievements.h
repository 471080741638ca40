#pragma once
// Achievements and loading progress. The achievement actions unlock an achievement when a computed
// value reaches its threshold: the state variable the set-game action chose holds one character per
// achievement, '0' while open and '1' once unlocked, and is saved with the other variables. The
// loading actions count what is still to be loaded and load it one resource per frame with an
// event after each, so a loading screen can show progress.

namespace bramble {

class ActionFactory;

// Set achievement (141), set achievements (98), get loading data (105) and loading data (93).
void registerAchievementActions(ActionFactory& factory);

} // namespace bramble
