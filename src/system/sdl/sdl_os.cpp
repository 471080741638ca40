/*
 * Provides the Linux OS services for the SDL backend: display detection, message boxes shown by a
 * separate copy of this executable, and a clock that can be held while a session is recorded.
 * messageBox and notify start the box with startBoxProcess, in a process group of its own.
 * runMessageBoxProgram is the code that copy runs, and it recognises itself by argv[0]. messageBox
 * waits on its box. Boxes from notify are kept in boxes_, reaped on later notify calls and killed
 * with their group in the destructor. holdClockBetweenPresents makes performanceCounter, sleep and
 * clockAtPresent use a held clock that moves only on sleeps and presents.
 */
#include "system/sdl/sdl_os.h"

#include "system/linux/quit_signals.h"
#include "system/sdl/sdl_backend.h"
#include "system/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn passes this on, so the box sees the same environment, including SDL_VIDEODRIVER.
extern char** environ;

namespace bramble::sys {

bool sdlDisplayAvailable() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Drivers that show nothing to a user count as no display.
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

bool sdlCanShowWindows() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (sdlDisplayAvailable()) return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    // An invisible driver is accepted only when the environment named it, compared without regard
    // to case.
    return asked != nullptr && driver != nullptr && SDL_strcasecmp(asked, driver) == 0;
}

namespace {

constexpr const char* kBoxProgram = "bramble-message-box";

Uint32 boxFlags(MessageIcon icon) {
    if (icon == MessageIcon::Warning) return SDL_MESSAGEBOX_WARNING;
    if (icon == MessageIcon::Error) return SDL_MESSAGEBOX_ERROR;
    return SDL_MESSAGEBOX_INFORMATION;
}

// Starts this executable again as a message box, in a process group of its own so that the box and
// whatever it starts can be ended together. 0 when it cannot start.
pid_t startBoxProcess(const std::string& text, const std::string& title, MessageIcon icon) {
    std::string program = kBoxProgram;
    std::string flags = std::to_string(boxFlags(icon));
    std::string titleArgument = title;
    std::string textArgument = text;
    // The order of flags, title and text matches argv[1] to argv[3] as runMessageBoxProgram reads
    // them.
    char* argv[] = {program.data(), flags.data(), titleArgument.data(), textArgument.data(), nullptr};
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return 0;
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // /proc/self/exe runs this same executable again. Its argv[0] is kBoxProgram, which is how it
    // knows to act as the box. A process group of 0 gives the child a group whose id is its own
    // pid.
    const int error = ::posix_spawn(&pid, "/proc/self/exe", nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    // 0 stands for failure, because a spawned child never has pid 0.
    return error == 0 ? pid : 0;
}

// Killing -pid ends the whole group, including any child SDL started for the box.
void endBoxProcess(pid_t pid) {
    ::kill(-pid, SIGKILL);
    // waitpid is retried when a signal interrupts it, so the box is reaped and does not linger as
    // a zombie.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Runs as the box's SIGTERM handler: kill(0) ends every process in the box's group, the box
// included.
void endBoxGroup(int) {
    ::kill(0, SIGKILL);
}

} // namespace

int runMessageBoxProgram(int argc, char** argv) {
    // -1 tells the caller this is an ordinary start. A box needs exactly flags, title and text
    // after argv[0].
    if (argc != 4 || argv[0] == nullptr || std::strcmp(argv[0], kBoxProgram) != 0) return -1;
    // The box goes with the program that asked for it, even when that one is killed outright; SDL
    // may show it from a child of its own, which shares this process group.
    std::signal(SIGTERM, &endBoxGroup);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // getppid() is 1 when the parent was already gone before the death signal was armed, so no box
    // is shown.
    if (::getppid() == 1) return 0;
    const Uint32 flags = static_cast<Uint32>(std::strtoul(argv[1], nullptr, 10));
    // When SDL cannot show the box, the text goes to standard error.
    if (SDL_ShowSimpleMessageBox(flags, argv[2], argv[3], nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", argv[2], argv[3]);
    return 0;
}

SdlOs::~SdlOs() {
    // Kills and reaps every box from notify that was still being tracked.
    for (int pid : boxes_) endBoxProcess(pid);
}

void SdlOs::messageBox(const std::string& text, const std::string& title, MessageIcon icon) {
    if (sdlDisplayAvailable()) {
        if (const pid_t box = startBoxProcess(text, title, icon)) {
            waitForChildUnlessQuit(box);
            return;
        }
        // When no box process can be started, SDL shows the box in this process, attached to the
        // game's window.
        if (SDL_ShowSimpleMessageBox(boxFlags(icon), title.c_str(), text.c_str(), windows_.sdlWindow()) == 0)
            return;
    }
    LinuxOs::messageBox(text, title, icon);
}

void SdlOs::notify(const std::string& text, const std::string& title, MessageIcon icon) {
    LinuxOs::messageBox(text, title, icon);
    // Boxes the player closed are reaped here, so none lingers as a zombie.
    std::erase_if(boxes_, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    if (!sdlDisplayAvailable()) return;
    if (const pid_t box = startBoxProcess(text, title, icon)) boxes_.push_back(box);
}

void SdlOs::holdClockBetweenPresents() {
    holding_ = true;
    // Elapsed real time is measured from here, and the held reading starts at 0.
    start_ = LinuxOs::performanceCounter();
    held_ = 0;
}

std::int64_t SdlOs::performanceCounter() {
    return holding_ ? held_ : LinuxOs::performanceCounter();
}

void SdlOs::sleep(int ms) {
    LinuxOs::sleep(ms);
    // The held clock moves by exactly the time asked for: sleep(16) adds 16000.
    if (holding_ && ms > 0) held_ += static_cast<std::int64_t>(ms) * 1000;
}

std::int64_t SdlOs::clockAtPresent() {
    if (!holding_) return LinuxOs::performanceCounter();
    // The held clock catches up but never goes back: a held reading of 16000 with 20000 elapsed
    // becomes 20000, and with 12000 elapsed it stays 16000.
    held_ = std::max(held_, LinuxOs::performanceCounter() - start_);
    return held_;
}

} // namespace bramble::sys
