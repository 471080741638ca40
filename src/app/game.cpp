#include "app/game.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "platform/audio.h"
#include "platform/cursor.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/video.h"
#include "platform/window.h"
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
    // A film still playing goes with the game's processes, after this part of the game is gone.
    if (currentVideo) currentVideo->forgetGame();
}

void Game::start(FileStream* gameScript) {
    scriptData = gameScript ? std::make_unique<ScriptData>(*gameScript) : std::make_unique<ScriptData>();
    sys::Os& os = sys::os();
    seedRandom(fixedSeed ? *fixedSeed : static_cast<std::uint32_t>(os.performanceCounter()));
    os.pinToFirstProcessor();
    startClock();
    if (singletons().data) data().applyResolution();
    if (createQueued)
        startScript();
    else
        fireEvent("onInit", this);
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
    Singletons& s = singletons();
    if (s.console) {
        if (s.input) {
            console().update([](int vk) { return input().isKeyDown(vk); },
                             [](int vk) { return input().wasKeyPressed(vk); });
        } else {
            const Console::KeyQuery noKey = [](int) { return false; };
            console().update(noKey, noKey);
        }
    }
    if (s.input) input().update();
    runRunningActions();
    runUpdateActions();
    if (s.cursor) cursor().update();
    if (s.audio) audio().update();
}

void Game::render() {
    Window* w = singletons().window;
    if (w) {
        if (!w->beginFrame()) return; // the device is lost and not yet reset
        w->clearAndBegin();
    }
    for (const ActionPtr& action : updateActions) action->render();
    // Console: the watch lines over the screens, under the bars and the cursor.
    if (w && singletons().console)
        console().draw(w->halfViewWidth(), w->halfViewHeight(),
                       [](const Font& font, const std::string& text, float x, float y, const Colour& colour) {
                           font.drawText8(x, y, text, colour);
                       });
    if (w) {
        w->drawBars();
        if (singletons().cursor) cursor().draw();
        if (overlay) overlay();
        w->present();
    }
}

} // namespace bramble
