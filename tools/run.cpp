#include "run.h"

#include "byte_io.h"
#include "project.h"
#include "system/headless/headless_backend.h"
#include "system/sdl/sdl_backend.h"
#include "system/system.h"

#if __has_include("app/application.h")
#include "app/application.h"
#define BRAMBLE_TOOL_HAS_ENGINE 1
#endif

#include <charconv>
#include <filesystem>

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
    if (options.stepMillis) config.frameStepMicros = static_cast<std::int64_t>(*options.stepMillis) * 1000;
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
        config.screenshots.push_back({number(shot.substr(0, colon), "--screenshot"), shot.substr(colon + 1)});
    }
    return config;
}

int runGame(const RunOptions& options) {
    if (!options.headless && (options.frames || options.stepMillis || !options.inputFile.empty() ||
                              !options.screenshots.empty() || !options.userDir.empty()))
        throw ContentError("--frames, --step, --input, --screenshot and --user-dir need --headless");
#ifdef BRAMBLE_TOOL_HAS_ENGINE
    std::string root = options.gameDir;
    if (root.empty() || root.back() != '/') root += '/';
    EngineOptions engine;
    engine.contentRoot = root;
    engine.allowSecondInstance = true;
    // The engine makes only its own two folders inside the per-user folder.
    if (!options.userDir.empty()) std::filesystem::create_directories(options.userDir);
    sys::ScopedBackend backend(options.headless ? sys::makeHeadlessBackend(headlessConfig(options))
                                                : sys::makeSdlBackend());
    return runEngine(engine);
#else
    if (options.headless) (void)headlessConfig(options);
    throw ContentError("this build has no engine runner yet");
#endif
}

} // namespace bramble::tool
