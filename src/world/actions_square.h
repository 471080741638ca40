#pragma once
// The grid-match action: the scripts' interface to the level's grid-match layer (filling, setting
// and moving cells, searches for runs and groups, falls, cell positions and queries).

namespace bramble {

class ActionFactory;

// Square (148).
void registerSquareActions(ActionFactory& factory);

} // namespace bramble
