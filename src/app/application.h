#pragma once
// The process entry shared by the game executable and `bramble run`: the single-instance guard,
// the engine singletons created and destroyed in order, and the main loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bramble {

class Game;
class Window;

struct EngineOptions {
    // Folder holding the game's Content (ending with '/'); empty: beside the executable.
    std::string contentRoot;
    // Skip the single-instance guard (tools running several games side by side).
    bool allowSecondInstance = false;
    // Seeds the random generator with this instead of the clock (replays, tests).
    std::optional<std::uint32_t> seed;
    // Runs after the main loop ends, while every singleton still exists (tools dumping state).
    std::function<void()> beforeShutdown;
    // Told of a fatal error before the process ends (tools turn it into their own exit code).
    std::function<void(const std::string& message)> fatalHandler;
    // Opens the game's first screen in place of its "onCreate" handler (tools opening one level or
    // GUI directly); runs once every singleton is initialised, before the main loop.
    std::function<void()> opening;
    // Runs after every pass of the main loop (tools watching their content; a tool may end the
    // loop by clearing the game's `running`).
    std::function<void()> afterPass;
    // Drawn over everything just before each frame is shown (tools' messages to the author).
    std::function<void()> overlay;
};

// True when another process runs an executable of the same base name; that copy is asked to
// bring its window to the front.
bool findRunningInstance();

// Runs the engine on the installed system backend until the game ends; returns the exit code.
int runEngine(const EngineOptions& options);

// Drains the message queue and runs one update and render per pass while the window is active
// (sleeping 10 ms per pass while it is not) until the game stops running or a quit ends it.
// `afterPass`, when given, runs after each pass.
void runMainLoop(Game& game, Window& window, const std::function<void()>& afterPass = {});

} // namespace bramble
