/*
 * Assembles the SDL backend from its window system, OS services, graphics device, sound device and
 * joysticks, and can turn it into a recording backend. The window system is handed by reference to
 * the OS and graphics services, and it gets a pointer to the joysticks so that joystick events
 * become window messages. Recording installs a message observer and a present observer that feed
 * an InputRecorder. The destructor detaches the observers and the joystick pointer before any
 * member is destroyed.
 */
#include "system/sdl/sdl_backend.h"

#include "system/input_recorder.h"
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
    ~SdlBackend() override {
        windows_.setJoysticks(nullptr);
        windows_.setMessageObserver({});
        graphics_.setPresentObserver({});
    }

    // The recorder starts with the seed and the monitor's size, for example 1920 by 1080 for a
    // monitor rect of {0, 0, 1920, 1080}. It fails with no observers installed when the recorder
    // reports it cannot write.
    bool record(const std::string& path, std::uint32_t seed) {
        recorder_ = std::make_unique<InputRecorder>(path);
        if (!recorder_->ok()) return false;
        const Rect screen = windows_.monitorRect();
        recorder_->start(seed, screen.right - screen.left, screen.bottom - screen.top);
        os_.holdClockBetweenPresents();
        windows_.setMessageObserver([this](const Message& message) { recorder_->message(message); });
        graphics_.setPresentObserver([this] { recorder_->presented(os_.clockAtPresent()); });
        return true;
    }

    Os& os() override { return os_; }
    WindowSystem& windows() override { return windows_; }
    GraphicsDevice& graphics() override { return graphics_; }
    SoundDevice& sound() override { return sound_; }
    Joysticks& joysticks() override { return joysticks_; }

private:
    // Declared first, so it is destroyed after every service whose observer calls it.
    std::unique_ptr<InputRecorder> recorder_;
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

// Returns null rather than a backend that records nothing; the backend already made is destroyed
// on return.
std::unique_ptr<Backend> makeRecordingSdlBackend(const std::string& recordFile, std::uint32_t seed) {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->record(recordFile, seed)) return nullptr;
    return backend;
}

} // namespace bramble::sys
