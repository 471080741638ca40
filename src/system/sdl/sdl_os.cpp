#include "system/sdl/sdl_os.h"

#include "system/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstring>

namespace bramble::sys {

bool sdlDisplayAvailable() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

void SdlOs::messageBox(const std::string& text, const std::string& title, MessageIcon icon) {
    if (sdlDisplayAvailable()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        if (icon == MessageIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;
        if (icon == MessageIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
        if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), windows_.sdlWindow()) == 0) return;
    }
    LinuxOs::messageBox(text, title, icon);
}

void SdlOs::holdClockBetweenPresents() {
    holding_ = true;
    start_ = LinuxOs::performanceCounter();
    held_ = 0;
}

std::int64_t SdlOs::performanceCounter() {
    return holding_ ? held_ : LinuxOs::performanceCounter();
}

void SdlOs::sleep(int ms) {
    LinuxOs::sleep(ms);
    if (holding_ && ms > 0) held_ += static_cast<std::int64_t>(ms) * 1000;
}

std::int64_t SdlOs::clockAtPresent() {
    if (!holding_) return LinuxOs::performanceCounter();
    held_ = std::max(held_, LinuxOs::performanceCounter() - start_);
    return held_;
}

} // namespace bramble::sys
