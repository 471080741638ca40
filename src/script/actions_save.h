#pragma once
// Saving and loading script variables: the save-data and load-data actions over the main save
// file, files named by scripts and the player profiles (file formats in content/save.h).

namespace bramble {

class ActionFactory;

// Save data (14) and load data (43).
void registerSaveActions(ActionFactory& factory);

} // namespace bramble
