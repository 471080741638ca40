/*
 * Keeps the process-wide backend in a function-local static slot, so the slot exists on first use
 * whatever the order of static initialisation. Every service accessor goes through backend(),
 * which prints a message and aborts when the slot is empty. ScopedBackend swaps a backend in and
 * reinstalls the previous one when it is destroyed.
 */
#include "system/system.h"

#include <cstdio>
#include <cstdlib>

namespace bramble::sys {

namespace {
std::unique_ptr<Backend>& slot() {
    static std::unique_ptr<Backend> current;
    return current;
}
} // namespace

std::unique_ptr<Backend> install(std::unique_ptr<Backend> next) {
    std::unique_ptr<Backend> previous = std::move(slot());
    slot() = std::move(next);
    return previous;
}

bool installed() { return slot() != nullptr; }

Backend& backend() {
    if (!slot()) {
        std::fputs("bramble: no system backend installed\n", stderr);
        std::abort();
    }
    return *slot();
}

Os& os() { return backend().os(); }
WindowSystem& windows() { return backend().windows(); }
GraphicsDevice& graphics() { return backend().graphics(); }
SoundDevice& sound() { return backend().sound(); }
Joysticks& joysticks() { return backend().joysticks(); }

// The raw pointer is taken before the move, because `next` is empty once install has taken it.
ScopedBackend::ScopedBackend(std::unique_ptr<Backend> next) : current_(next.get()) {
    previous_ = install(std::move(next));
}

// The scoped backend comes back from install as a temporary and is destroyed here.
ScopedBackend::~ScopedBackend() { install(std::move(previous_)); }

} // namespace bramble::sys
