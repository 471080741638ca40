#pragma once
// A system backend for the lean fuzzers: Linux's services with message boxes that go nowhere (a
// damaged save says so on every read, which would flood the output), and no window, graphics,
// sound or joysticks.

#include "system/linux/linux_os.h"
#include "system/system.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace bramble::fuzz {

class QuietOs final : public sys::LinuxOs {
public:
    void messageBox(const std::string&, const std::string&, sys::MessageIcon) override {}
    std::string userDataFolder() override {
        return userDataFolder_.empty() ? LinuxOs::userDataFolder() : userDataFolder_;
    }
    std::string userDataFolder_;
};

class QuietBackend final : public sys::Backend {
public:
    explicit QuietBackend(std::string userDataFolder = {}) {
        os_.userDataFolder_ = std::move(userDataFolder);
    }
    sys::Os& os() override { return os_; }
    sys::WindowSystem& windows() override { std::abort(); }
    sys::GraphicsDevice& graphics() override { std::abort(); }
    sys::SoundDevice& sound() override { std::abort(); }
    sys::Joysticks& joysticks() override { std::abort(); }

private:
    QuietOs os_;
};

// Installs the backend for the rest of the run; `userDataFolder` replaces the per-user folder.
inline void installQuietBackend(const std::string& userDataFolder = {}) {
    static sys::ScopedBackend scope(std::make_unique<QuietBackend>(userDataFolder));
}

// A folder in memory-backed storage where there is some, for files each run writes anew.
inline std::string scratchFolder() {
    return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

} // namespace bramble::fuzz
