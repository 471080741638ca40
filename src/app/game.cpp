#include "app/game.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "system/os.h"
#include "system/system.h"

namespace bramble {

namespace {
constexpr float kMinFrame = 0.0001f;
constexpr float kLongestFrame = 0.5f;
// A stall (dragged window, breakpoint, slow load) counts as one hundredth of a second.
constexpr float kStallFrame = 0.01f;
} // namespace

Game::Game() : Script(ScriptKind::Game) {
    // Loaders resynchronise the clock through the engine without knowing the game.
    singletons().resyncClock = [] {
        if (Game* game = singletons().game) game->resyncClock();
    };
}

Game::~Game() {
    fireEvent("onClose", this);
    singletons().resyncClock = nullptr;
}

void Game::start(FileStream* gameScript) {
    scriptData = gameScript ? std::make_unique<ScriptData>(*gameScript) : std::make_unique<ScriptData>();
    sys::Os& os = sys::os();
    seedRandom(static_cast<std::uint32_t>(os.performanceCounter()));
    os.pinToFirstProcessor();
    startClock();
    // Window: hand the current resolution's size limits to the window here, once it exists.
    startScript();
}

std::uint32_t Game::ticksSinceStart(std::int64_t reading) const {
    return static_cast<std::uint32_t>(reading) - static_cast<std::uint32_t>(startCounter);
}

void Game::startClock() {
    sys::Os& os = sys::os();
    frequency = os.performanceFrequency();
    counter = os.performanceCounter();
    startCounter = lastCounter = counter;
    counter = os.performanceCounter();
    frameStamp = static_cast<std::int32_t>(ticksSinceStart(counter));
}

bool Game::tick() {
    counter = sys::os().performanceCounter();
    const std::uint32_t ticks = ticksSinceStart(counter);
    const auto elapsed = static_cast<std::int32_t>(ticks - static_cast<std::uint32_t>(frameStamp));
    // A backend without a frequency would divide by zero; such a clock never accepts a frame.
    frameDelta = frequency > 0 ? static_cast<float>(elapsed) / static_cast<float>(frequency) : 0.0f;
    if (frameDelta < kMinFrame) return false;
    frameStamp = static_cast<std::int32_t>(ticks);
    if (frameDelta > kLongestFrame) frameDelta = kStallFrame;
    gameTime += frameDelta;
    return true;
}

void Game::resyncClock() {
    counter = sys::os().performanceCounter();
    frameStamp = static_cast<std::int32_t>(ticksSinceStart(counter));
}

void Game::restartClock() {
    sys::os().pinToFirstProcessor();
    startClock();
}

double Game::readRealTime() {
    counter = sys::os().performanceCounter();
    if (frequency > 0)
        realTime += static_cast<double>(counter - lastCounter) / static_cast<double>(frequency);
    lastCounter = counter;
    return realTime;
}

void Game::update() {
    if (!tick()) return;
    if (singletons().console) {
        // Input: pass the input singleton's key-down and key-pressed queries once it exists.
        const Console::KeyQuery noKey = [](int) { return false; };
        console().update(noKey, noKey);
    }
    // Input: input().update() goes here.
    runRunningActions();
    runUpdateActions();
    // Cursor: cursor().update() goes here.
    // Audio: audio().update() goes here (music fade, reclaiming finished sounds).
}

void Game::render() {
    // Window: ask the window to begin a frame here and return when it refuses (device lost); then
    // clear the back buffer to opaque black and begin the scene.
    for (const ActionPtr& action : updateActions) action->render();
    // Window: draw the console overlay here (console().draw with the half view size and the
    // window's text drawing), then clear the letterbox or pillarbox bars.
    // Cursor: cursor().draw() goes here.
    // Window: end the scene and present here.
}

} // namespace bramble
