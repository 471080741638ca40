#pragma once
// The OS services of the SDL backend: Linux's, with message boxes shown on screen.

#include "system/linux/linux_os.h"

namespace bramble::sys {

class SdlWindowSystem;

class SdlOs final : public LinuxOs {
public:
    explicit SdlOs(SdlWindowSystem& windows) : windows_(windows) {}

    // On a real display, an SDL message box over the game's window; otherwise (no display, or a
    // driver such as "dummy" that shows nothing) standard error, without waiting.
    void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override;

private:
    SdlWindowSystem& windows_;
};

// True when SDL video runs on a driver that shows windows to a user.
bool sdlDisplayAvailable();

} // namespace bramble::sys
