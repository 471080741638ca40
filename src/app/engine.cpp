/*
 * Holds the process-wide singleton pointers in one function-local static and returns references
 * that abort when the requested object is missing.
 */
#include "app/engine.h"

#include "app/game.h"

#include <cstdio>
#include <cstdlib>

namespace bramble {

Singletons& singletons() {
    static Singletons instance;
    return instance;
}

namespace {
// Prints the missing singleton's name to standard error and aborts, so no accessor returns a
// reference through null.
template <typename T>
T& require(T* pointer, const char* name) {
    if (!pointer) {
        std::fprintf(stderr, "bramble: the %s singleton does not exist\n", name);
        std::abort();
    }
    return *pointer;
}
} // namespace

Console& console() {
    return require(singletons().console, "Console");
}
Data& data() {
    return require(singletons().data, "Data");
}
Audio& audio() {
    return require(singletons().audio, "Audio");
}
Game& game() {
    return require(singletons().game, "Game");
}
// Tests the pointer directly, so this never aborts.
float frameDelta() {
    return singletons().game ? singletons().game->frameDelta : 0.0f;
}
Window& window() {
    return require(singletons().window, "Window");
}
Input& input() {
    return require(singletons().input, "Input");
}
Cursor& cursor() {
    return require(singletons().cursor, "Cursor");
}

void resyncGameClock() {
    if (singletons().resyncClock) singletons().resyncClock();
}

} // namespace bramble
