/*
 * Starts and runs the engine. It refuses to start when another copy of the program runs, creates
 * the singletons in a fixed order and publishes each in the shared table, and initialises them. It
 * then loops over window messages and frames until the game stops, and tears everything down in
 * reverse.
 */
#include "app/application.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/save.h"
#include "platform/audio.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/video.h"
#include "platform/window.h"
#include "system/os.h"
#include "system/system.h"
#include "system/window.h"

#include <memory>

namespace bramble {

// Matches by executable base name, skipping id 0 and itself; the first match gets its window
// activated, and runEngine then returns 0 without starting.
bool findRunningInstance() {
    auto& os = sys::os();
    const std::string self = os.executableBaseName();
    const std::int64_t me = os.currentProcessId();
    for (const sys::ProcessInfo& process : os.runningPrograms()) {
        if (process.id == 0 || process.id == me || process.baseName != self) continue;
        sys::windows().activateWindowOfClass(kWindowClassName);
        return true;
    }
    return false;
}

void runMainLoop(Game& game, Window& window, const std::function<void()>& afterPass) {
    auto& windows = sys::windows();
    while (game.running) {
        while (auto message = windows.peekMessage()) {
            if (message->type == sys::MessageType::Quit) {
                // Quit mode 0 leaves the loop at once, 1 drops each Quit unhandled, and 2 fires
                // "onClosing" once, then switches to 1 and passes that first Quit on to the
                // window.
                if (game.quitMode == 0) return;
                if (game.quitMode == 1) continue;
                if (game.quitMode == 2) {
                    game.quitMode = 1;
                    game.fireEvent("onClosing", &game);
                }
            }
            window.handleMessage(*message);
        }
        if (window.active()) {
            game.update();
            commitSaves(); // the main save file's records of the frame, in one replacement
            game.render();
        } else {
            sys::os().sleep(10);
        }
        // Runs on every pass, including inactive ones.
        if (afterPass) afterPass();
    }
}

int runEngine(const EngineOptions& options) {
    if (!options.allowSecondInstance && findRunningInstance()) return 0;

    Singletons& s = singletons();
    // Created in this order and destroyed in reverse, each pointer cleared as its object goes.
    auto console = std::make_unique<Console>();
    if (options.fatalHandler) console->setFatalHandler(options.fatalHandler);
    s.console = console.get();
    auto data = std::make_unique<Data>(options.contentRoot);
    s.data = data.get();
    auto audio = std::make_unique<Audio>();
    s.audio = audio.get();
    auto game = std::make_unique<Game>();
    s.game = game.get();
    auto window = std::make_unique<Window>();
    s.window = window.get();
    auto input = std::make_unique<Input>();
    s.input = input.get();
    auto cursor = std::make_unique<Cursor>();
    s.cursor = cursor.get();
    s.currentLevel = nullptr;
    s.currentCamera = nullptr;
    // Set before initialise so that the resolution read from the data reaches the window's limits.
    data->setResolutionHandler([](const Resolution& r) { bramble::window().setLimits(r); });
    // Leaving the window freezes a film; its next update resumes it.
    window->hooks().pauseVideo = [] {
        if (Video* video = singletons().game ? bramble::game().currentVideo : nullptr) video->pause();
    };

    data->initialise();
    game->fixedSeed = options.seed;
    // With no opening callback, the game creates what it has queued itself.
    game->createQueued = !options.opening;
    game->overlay = options.overlay;
    game->start();
    window->initialise();
    audio->initialise();
    input->initialise();
    if (options.opening) options.opening();
    runMainLoop(*game, *window, options.afterPass);
    if (options.beforeShutdown) options.beforeShutdown();

    s.cursor = nullptr;
    cursor.reset();
    s.input = nullptr;
    input.reset();
    s.window = nullptr;
    window.reset();
    // The game's destruction fires "onClose" while data (and audio) still exist.
    game.reset();
    commitSaves(); // what "onClose" saved
    // Cleared only after the game is gone, so the handlers run during its destruction still find
    // it.
    s.game = nullptr;
    s.audio = nullptr;
    audio.reset();
    s.data = nullptr;
    data.reset();
    s.console = nullptr;
    console.reset();
    return 0;
}

} // namespace bramble
