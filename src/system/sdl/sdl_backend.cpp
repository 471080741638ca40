#include "system/sdl/sdl_backend.h"

#include "system/sdl/sdl_graphics.h"
#include "system/sdl/sdl_joysticks.h"
#include "system/sdl/sdl_os.h"
#include "system/sdl/sdl_sound.h"
#include "system/sdl/sdl_window.h"

namespace bramble::sys {

namespace {

class SdlBackend final : public Backend {
public:
    SdlBackend() : os_(windows_), graphics_(windows_) { windows_.setJoysticks(&joysticks_); }
    ~SdlBackend() override { windows_.setJoysticks(nullptr); }

    Os& os() override { return os_; }
    WindowSystem& windows() override { return windows_; }
    GraphicsDevice& graphics() override { return graphics_; }
    SoundDevice& sound() override { return sound_; }
    Joysticks& joysticks() override { return joysticks_; }

private:
    // Declared so that everything using the window goes before it.
    SdlWindowSystem windows_;
    SdlOs os_;
    SdlGraphicsDevice graphics_;
    SdlSoundDevice sound_;
    SdlJoysticks joysticks_;
};

} // namespace

std::unique_ptr<Backend> makeSdlBackend() {
    return std::make_unique<SdlBackend>();
}

} // namespace bramble::sys
