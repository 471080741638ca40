#pragma once
// The backend for play: SDL2 for the window, input, presentation, sound and joysticks, Linux for the
// rest of the operating system.

#include "system/system.h"

#include <memory>

namespace bramble::sys {

// Never null. Services that cannot start here (no display, no sound output) fail when used, as
// their interfaces describe: creating a window or the device returns false, opening sound too.
std::unique_ptr<Backend> makeSdlBackend();

} // namespace bramble::sys
