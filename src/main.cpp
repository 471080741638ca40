// The game executable: the engine on the SDL backend, with the game's content beside it. Like the
// program it stands in for, it takes no arguments; `bramble run` offers the options.

#include "app/application.h"
#include "system/sdl/sdl_backend.h"
#include "system/sdl/sdl_os.h"
#include "system/system.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Message boxes are shown by this executable started again as one.
    if (const int box = bramble::sys::runMessageBoxProgram(argc, argv); box >= 0) return box;
    bramble::sys::ScopedBackend backend(bramble::sys::makeSdlBackend());
    if (!bramble::sys::sdlCanShowWindows()) {
        std::fprintf(stderr, "BrambleEngine: no display: the game needs a desktop (DISPLAY or "
                             "WAYLAND_DISPLAY) to open its window\n");
        return 1;
    }
    return bramble::runEngine({});
}
