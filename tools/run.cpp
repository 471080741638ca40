#include "run.h"

#include "byte_io.h"
#include "project.h"
#include "system/headless/headless_backend.h"
#include "system/linux/quit_signals.h"
#include "system/sdl/sdl_backend.h"
#include "system/soft/soft_device.h"
#include "system/system.h"

#if __has_include("app/application.h")
#include "app/application.h"
#define BRAMBLE_TOOL_HAS_ENGINE 1
#endif

#include "app/engine.h"
#include "app/game.h"
#include "app/log_echo.h"
#include "script/registers.h"
#include "script/script.h"
#include "script/var.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

namespace bramble::tool {

namespace {

std::int64_t number(std::string_view text, const std::string& what) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        throw ContentError(what + ": \"" + std::string(text) + "\" is not a number");
    return value;
}

} // namespace

sys::HeadlessConfig headlessConfig(const RunOptions& options) {
    sys::HeadlessConfig config;
    if (options.stepMillis) {
        if (!(*options.stepMillis > 0) || *options.stepMillis > 3600000)
            throw ContentError("--step: milliseconds per frame, more than 0");
        config.frameStepMicros = std::max<std::int64_t>(1, std::llround(*options.stepMillis * 1000));
    }
    if (!options.userDir.empty()) {
        config.userDataFolder = options.userDir;
        if (config.userDataFolder.back() != '/') config.userDataFolder += '/';
    }
    if (!options.inputFile.empty()) {
        const Bytes bytes = readFileBytes(options.inputFile);
        const auto parsed = sys::parseInputScript(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!parsed.ok())
            throw ContentError(options.inputFile + ":" + std::to_string(parsed.errors.front().line) + ": " +
                               parsed.errors.front().message);
        config.input = parsed.script;
    }
    // The run ends as a user would end it: the window is closed.
    if (options.frames)
        config.input.push_back(sys::input::simple(*options.frames, sys::InputEventKind::Close));
    for (const std::string& shot : options.screenshots) {
        const auto colon = shot.find(':');
        if (colon == std::string::npos || colon + 1 == shot.size())
            throw ContentError("--screenshot \"" + shot + "\": give FRAME:PNG");
        const std::int64_t frame = number(shot.substr(0, colon), "--screenshot");
        // The window closes at --frames, so a later frame is never drawn.
        if (options.frames && frame > *options.frames)
            throw ContentError("--screenshot \"" + shot + "\": frame " + std::to_string(frame) +
                               " comes after the run ends at --frames " + std::to_string(*options.frames));
        config.screenshots.push_back({frame, shot.substr(colon + 1)});
    }
    return config;
}

namespace {

nlohmann::json variablesOf(const VarList& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& var : list) {
        nlohmann::json entry = {{"name", var->name()}, {"value", var->value()}};
        if (!var->children().empty()) entry["children"] = variablesOf(var->children());
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace

std::string variablesJson() {
    // Content texts are Windows-1252; JSON wants UTF-8, so invalid bytes are replaced.
    nlohmann::json out;
    Singletons& s = singletons();
    out["game"] = s.game ? variablesOf(s.game->variables) : nlohmann::json::array();
    out["level"] = s.currentLevelScript ? variablesOf(s.currentLevelScript->variables) : nlohmann::json();
    const Registers& r = registers();
    nlohmann::json regs;
    for (std::size_t i = 0; i < r.values.size(); ++i) regs["v" + std::to_string(i)] = r.values[i];
    regs["vs"] = r.status;
    for (std::size_t i = 0; i < r.extras.size(); ++i) regs["x" + std::to_string(i)] = r.extras[i];
    out["registers"] = regs;
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<std::uint32_t> runSeed(const RunOptions& options, const sys::HeadlessConfig* config) {
    if (options.seed) return options.seed;
    if (config != nullptr) {
        for (const sys::InputEvent& event : config->input)
            if (event.kind == sys::InputEventKind::Seed) return static_cast<std::uint32_t>(event.value);
    }
    return std::nullopt;
}

std::string notAGameFolder(const std::string& gameDir) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path dir(gameDir);
    if (fs::exists(dir / paths::kPackedData, error) || fs::exists(dir / paths::kDevData, error)) return {};
    if (fs::exists(dir / "project.json", error))
        return gameDir +
               " is a content project, not yet packed: pack it into a game folder with `bramble pack " +
               gameDir + " GAME_DIR`, then run GAME_DIR";
    if (!fs::is_directory(dir, error)) return gameDir + ": no such folder";
    return gameDir + " holds no game content (" + paths::kPackedData + " or " + paths::kDevData +
           "): make it with `bramble pack PROJECT " + gameDir + "`";
}

int runGame(const RunOptions& options) {
    if (options.headless && !options.recordFile.empty())
        throw ContentError("--record records a game played in a window; leave out --headless");
    if (!options.headless && (options.frames || options.stepMillis || !options.inputFile.empty() ||
                              !options.screenshots.empty() || !options.userDir.empty()))
        throw ContentError("--frames, --step, --input, --screenshot and --user-dir need --headless");
    if (const std::string why = notAGameFolder(options.gameDir); !why.empty()) throw ContentError(why);
#ifdef BRAMBLE_TOOL_HAS_ENGINE
    std::string root = options.gameDir;
    if (root.empty() || root.back() != '/') root += '/';
    EngineOptions engine;
    engine.contentRoot = root;
    engine.allowSecondInstance = true;
    std::optional<sys::HeadlessConfig> config;
    if (options.headless) config = headlessConfig(options);
    engine.seed = runSeed(options, config ? &*config : nullptr);
    setLogEcho(options.logEcho);
    struct EchoOff {
        ~EchoOff() { setLogEcho({}); }
    } echoOff;
    // A recorded session needs a seed it can write down.
    if (!options.recordFile.empty() && !engine.seed) engine.seed = std::random_device{}();
    if (!options.dumpVars.empty()) {
        const std::string path = options.dumpVars;
        engine.beforeShutdown = [path] { std::ofstream(path, std::ios::binary) << variablesJson(); };
    }
    // The game executable ends with code 0 on a fatal content error, as the original did; the tool
    // reports it as a failure.
    engine.fatalHandler = [](const std::string&) {
        std::fflush(nullptr);
        std::_Exit(3);
    };
    // A per-user folder that cannot be made is the engine's to report: the game runs without saving.
    std::error_code unmade;
    if (!options.userDir.empty()) std::filesystem::create_directories(options.userDir, unmade);
    if (options.drawThreads) sys::SoftwareDevice::setDefaultDrawThreads(*options.drawThreads);
    std::unique_ptr<sys::Backend> chosen;
    if (config)
        chosen = sys::makeHeadlessBackend(*config);
    else if (!options.recordFile.empty())
        chosen = sys::makeRecordingSdlBackend(options.recordFile, *engine.seed);
    else
        chosen = sys::makeSdlBackend();
    if (!chosen) throw ContentError("cannot write the recording " + options.recordFile);
    sys::ScopedBackend backend(std::move(chosen));
    if (!config && !sys::sdlCanShowWindows())
        throw ContentError("no display to open the game's window on: use --headless to run without one");
    // Headless runs end cleanly on SIGTERM and SIGINT too (the SDL window system has its own).
    std::optional<sys::QuitSignals> quitSignals;
    if (config) quitSignals.emplace();
    return runEngine(engine);
#else
    if (options.headless) (void)headlessConfig(options);
    throw ContentError("this build has no engine runner yet");
#endif
}

} // namespace bramble::tool
