#pragma once
// The OS services of the SDL backend: Linux's, with message boxes shown on screen.

#include "system/linux/linux_os.h"

#include <vector>

namespace bramble::sys {

class SdlWindowSystem;

class SdlOs final : public LinuxOs {
public:
    explicit SdlOs(SdlWindowSystem& windows) : windows_(windows) {}
    // Boxes still up go with the program.
    ~SdlOs() override;

    // On a real display, an SDL message box shown by a process of its own (this executable started
    // again as the box, see runMessageBoxProgram), waited for until it is closed or a quit signal
    // arrives (the box then goes); otherwise (no display, or a driver such as "dummy" that shows
    // nothing) standard error, without waiting.
    void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override;
    // Standard error, and on a real display the same box without waiting for it.
    void notify(const std::string& text, const std::string& title, MessageIcon icon) override;

    // While a session is recorded the clock moves only at presents and sleeps, as the headless
    // clock does, so that the replay reads exactly the times the game read. It starts at 0.
    void holdClockBetweenPresents();
    std::int64_t performanceCounter() override;
    void sleep(int ms) override;
    // At a present: the held clock catches up with real time; returns the new reading.
    std::int64_t clockAtPresent();

private:
    SdlWindowSystem& windows_;
    std::vector<int> boxes_; // process ids of the boxes shown without waiting
    bool holding_ = false;
    std::int64_t start_ = 0;
    std::int64_t held_ = 0;
};

// True when SDL video runs on a driver that shows windows to a user.
bool sdlDisplayAvailable();

// The message box's own program: when this process was started as a box (by SdlOs), shows it and
// returns the exit code; otherwise returns -1 at once. Programs call it first thing in main.
int runMessageBoxProgram(int argc, char** argv);

} // namespace bramble::sys
