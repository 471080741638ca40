#pragma once
// `bramble run`: the engine on a game folder or a content project, in a window or headless.

#include "system/headless/headless_config.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bramble::tool {

struct RunOptions {
    std::string gameDir; // a game folder, or a content project packed for the run
    bool headless = false;
    std::optional<std::int64_t> frames;   // headless: the window is closed at this frame
    std::optional<double> stepMillis;     // headless: virtual time per frame (16.667 for 60 a second)
    std::string inputFile;                // headless: input script
    std::vector<std::string> screenshots; // headless: "FRAME:PNG"
    std::string userDir;                  // headless: per-user folder
    std::optional<std::uint32_t> seed;    // the random generator's seed instead of the clock
    std::string dumpVars;                 // JSON file of the variables and registers at exit
    std::string recordFile;               // windowed: the session, written for a headless replay
    std::optional<int> drawThreads;       // threads drawing each frame instead of the automatic count
    // Told each line the game writes to its log (Console.txt), as it is written.
    std::function<void(const std::string& line)> logEcho;
    // A content project: packed again and the game restarted on it when one of its files changes.
    bool watch = false;
    // Opened directly in a process of the same name after the game script's "onInit", in place of
    // its "onCreate" (which would open the game's first screens).
    std::string level;
    std::string gui;
    // Told the tool's messages for the author (errors of a changed project, reloads); empty:
    // standard error.
    std::function<void(const std::string& message)> report;
    // Called after every pass of the main loop with the frames presented so far (headless runs;
    // 0 in a window): tests change a project at a known frame.
    std::function<void(std::int64_t frame)> afterPass;
};

// Why a folder cannot be run as a game ("" when it can: a game folder or a content project): no
// such folder, or a folder without the engine's content files or a project.json.
std::string notAGameFolder(const std::string& gameDir);

// The game's and the current level's variables (with their children) and the registers, as JSON.
std::string variablesJson();

// The headless backend's configuration for the options; throws ContentError for bad options or an
// input script with errors.
sys::HeadlessConfig headlessConfig(const RunOptions& options);

// The seed a run uses: the one given, else a recorded session's, else none (the clock's).
std::optional<std::uint32_t> runSeed(const RunOptions& options, const sys::HeadlessConfig* config);

// Runs the engine; returns its exit code. Throws ContentError when the engine is not available,
// for a project that cannot be packed and for a level or GUI name the game does not have.
int runGame(const RunOptions& options);

} // namespace bramble::tool
