#pragma once
// The system layer: the services that stand in for the Windows services the engine was written
// against. A backend (SDL2 for play, headless for tests and tools) provides every service; the
// program installs one backend at start-up and the engine reaches its services through the
// accessors below. Nothing outside src/system knows which backend is installed.

#include <memory>

namespace bramble::sys {

class Os;
class WindowSystem;
class GraphicsDevice;
class SoundDevice;
class Joysticks;

// Owns one implementation of every service.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Os& os() = 0;
    virtual WindowSystem& windows() = 0;
    virtual GraphicsDevice& graphics() = 0;
    virtual SoundDevice& sound() = 0;
    virtual Joysticks& joysticks() = 0;
};

// Installs `backend` as the process-wide one and returns the previous one (or none).
std::unique_ptr<Backend> install(std::unique_ptr<Backend> backend);
// True while a backend is installed.
bool installed();
// The installed backend; calling these with none installed is a programming error (aborts).
Backend& backend();
Os& os();
WindowSystem& windows();
GraphicsDevice& graphics();
SoundDevice& sound();
Joysticks& joysticks();

// Installs a backend for the lifetime of a scope and restores the previous one after it.
class ScopedBackend {
public:
    explicit ScopedBackend(std::unique_ptr<Backend> backend);
    ~ScopedBackend();
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;
    Backend& get() { return *current_; }

private:
    Backend* current_;
    std::unique_ptr<Backend> previous_;
};

} // namespace bramble::sys
