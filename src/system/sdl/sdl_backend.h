#pragma once
// The backend for play: SDL2 for the window, input, presentation, sound and joysticks, Linux for the
// rest of the operating system.

#include "system/system.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bramble::sys {

// Never null. Services that cannot start here (no display, no sound output) fail when used, as
// their interfaces describe: creating a window or the device returns false, opening sound too.
std::unique_ptr<Backend> makeSdlBackend();

// The same backend writing down the session for a headless replay (see InputRecorder): the seed
// given, the screen, every present's clock reading and the player's input, into this file.
// Returns null when the file cannot be made.
std::unique_ptr<Backend> makeRecordingSdlBackend(const std::string& recordFile, std::uint32_t seed);

// True, once an SDL backend exists, when its windows reach a user: SDL video runs on a real
// display, or on the driver that SDL_VIDEODRIVER names (an invisible window someone asked for).
// Without one a windowed game would run unseen and unstoppable, so the programs refuse to start.
bool sdlCanShowWindows();

} // namespace bramble::sys
