// The game executable: the engine on the SDL backend, with the game's content beside it. Like the
// program it stands in for, it takes no arguments; `bramble run` offers the options.

#include "app/application.h"
#include "system/sdl/sdl_backend.h"
#include "system/system.h"

int main() {
    bramble::sys::ScopedBackend backend(bramble::sys::makeSdlBackend());
    return bramble::runEngine({});
}
