#pragma once
// The level's actions: the pointer controller (hover, press and click on objects, events on the
// controlling script, drag-pan and wheel-zoom of the camera) and the camera action (target, hard
// lock, bounds, mode, edge margin, follow factors, look-ahead).

#include <cstdint>

namespace bramble {

class ActionFactory;

// Which events the pointer controller fires on its controlling script when the binding goes down
// on empty ground (or up, in DownUp mode).
enum class LevelInputMode : std::int32_t { Down = 0, Click = 1, DownUp = 2, DownWithX = 3 };

// Level input (92) and set camera (11).
void registerLevelActions(ActionFactory& factory);

} // namespace bramble
