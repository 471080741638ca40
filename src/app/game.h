#pragma once
// The game: the root script (kind 0), the frame clock and the quit state. The game script's
// handlers run the whole program: "onInit" at start, "onCreate" in the first update, "onClose" at
// shutdown. Its update list holds the processes — the levels and GUIs it has opened — which it
// updates and draws in list order.

#include "platform/colour.h"
#include "script/script.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace bramble {

class FileStream;
class Video;

class Game : public Script {
public:
    Game();
    // Fires "onClose" (the window, input and cursor are gone by now; audio and data still exist).
    ~Game() override;

    // Loads the game script from the main data file and starts the game: seeds the random
    // generator, pins the thread, starts the clock, fires "onInit" and queues "onCreate".
    void start();
    // The same with the game script read from `gameScript` (none: no handlers).
    void start(FileStream* gameScript);

    // One pass: the clock, then everything that updates, in order. Nothing when tick refuses.
    void update() override;
    // Draws every entry of the update list in order, then the overlays.
    void render() override;

    // Measures the frame; false when it was shorter than 0.0001 s (no update this pass). A frame
    // longer than 0.5 s counts as 0.01 s.
    bool tick();
    // Forgets the time since the last accepted frame (after loading images, sounds or fonts).
    void resyncClock();
    // Restarts the clock with a fresh frequency (on window activation); gameTime and realTime stay.
    void restartClock();
    // Advances realTime by the counter time since the last call and returns it.
    double readRealTime();

    bool running = true;
    std::int32_t quitMode = 0;
    std::int64_t frequency = 0;
    std::int64_t counter = 0;
    std::int64_t startCounter = 0;
    std::int64_t lastCounter = 0;
    // Ticks (low 32 bits) from clock start to the last accepted frame: the current frame's identity.
    std::int32_t frameStamp = 0;
    float frameDelta = 0.0f;
    float gameTime = 0.0f;
    double realTime = 0.0;
    Colour tileColour{1.0f, 1.0f, 1.0f, 1.0f};
    Colour objectHighlightColour{1.0f, 1.0f, 1.0f, 0.5f};
    Colour guiHighlightColour{1.0f, 1.0f, 1.0f, 0.3f};
    Video* currentVideo = nullptr;
    // Replaces the clock as the random seed when set (replays and tests).
    std::optional<std::uint32_t> fixedSeed;
    bool cheatsAllowed = false;
    bool cheatsOn = false;
    // False leaves out "onCreate" at start (a tool opens one level or GUI in its place).
    bool createQueued = true;
    // Drawn over everything, cursor included, just before the frame is shown (a tool's messages).
    std::function<void()> overlay;

private:
    // Ticks since clock start of a counter reading, in 32-bit wrap-around arithmetic.
    std::uint32_t ticksSinceStart(std::int64_t reading) const;
    void startClock();
};

} // namespace bramble
