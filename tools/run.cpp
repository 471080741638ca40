#include "run.h"

#include "byte_io.h"
#include "message_overlay.h"
#include "project.h"
#include "project_run.h"
#include "system/files.h"
#include "system/headless/headless_backend.h"
#include "system/linux/quit_signals.h"
#include "system/sdl/sdl_backend.h"
#include "system/soft/soft_device.h"
#include "system/system.h"

#if __has_include("app/application.h")
#include "app/application.h"
#define BRAMBLE_TOOL_HAS_ENGINE 1
#endif

#include "app/actions_process.h"
#include "app/engine.h"
#include "app/game.h"
#include "app/log_echo.h"
#include "content/data.h"
#include "script/registers.h"
#include "script/script.h"
#include "script/var.h"

#include <algorithm>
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
    if (isContentProject(dir)) return {};
    if (fs::exists(dir / paths::kPackedData, error) || fs::exists(dir / paths::kDevData, error)) return {};
    if (!fs::is_directory(dir, error)) return gameDir + ": no such folder";
    return gameDir + " holds no game content (" + paths::kPackedData + " or " + paths::kDevData +
           ") and no project.json: make a project (see docs/CONTENT.md), or pack one into it with " +
           "`bramble pack PROJECT " + gameDir + "`";
}

#ifdef BRAMBLE_TOOL_HAS_ENGINE
namespace {

// The names of the running game's levels or GUIs: the packed tables, or the files of the
// development folder (as content names them, '/'-separated).
std::vector<std::string> engineNames(bool levels) {
    namespace fs = std::filesystem;
    Data& d = data();
    std::vector<std::string> names;
    if (d.packed()) {
        if (levels)
            for (const auto& level : d.levels) names.push_back(level->name);
        else
            for (const auto& gui : d.guis) names.push_back(gui->name);
        return names;
    }
    const fs::path folder = sys::resolvePath(levels ? d.levelFolder() : d.guiFolder());
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            names.push_back(it->path().lexically_relative(folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

bool engineHas(bool levels, const std::string& name) {
    Data& d = data();
    if (d.packed()) return levels ? d.levelData(name) != nullptr : d.guiData(name) != nullptr;
    std::error_code error;
    return std::filesystem::is_regular_file(
        sys::resolvePath((levels ? d.levelFolder() : d.guiFolder()) + name), error);
}

// "" when the levels and GUIs to open exist; otherwise why not.
std::string missingOpening(const RunOptions& options,
                           const std::function<bool(bool, const std::string&)>& has,
                           const std::function<std::vector<std::string>(bool)>& names) {
    if (!options.level.empty() && !has(true, options.level))
        return unknownNameError("--level", "level", options.level, names(true));
    if (!options.gui.empty() && !has(false, options.gui))
        return unknownNameError("--gui", "GUI", options.gui, names(false));
    return {};
}

// The game folder the engine runs on and, for a project, what watches it.
class Session {
public:
    explicit Session(const RunOptions& options) : options_(options) {
        if (!isContentProject(options.gameDir)) {
            if (options.watch)
                throw ContentError("--watch: " + options.gameDir +
                                   " is a game folder; watching needs a content project (project.json)");
            root_ = options.gameDir;
            if (root_.empty() || root_.back() != '/') root_ += '/';
            return;
        }
        project_.emplace(options.gameDir);
        std::vector<std::string> warnings;
        project_->pack(warnings);
        for (const std::string& w : warnings) report(w);
        project_->install();
        root_ = project_->gameDir();
    }

    const std::string& root() const { return root_; }
    bool reloading() const { return reload_; }
    const std::string& message() const { return message_; }

    void report(const std::string& text) const {
        if (options_.report)
            options_.report(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    }

    // After every pass: a few times a second of the engine's clock (virtual in a headless run), the
    // project's files are looked at; a change that packs ends the game for a reload, one that
    // does not is reported and the game goes on.
    void afterPass() {
        if (!project_ || !options_.watch) return;
        sys::Os& os = sys::os();
        const std::int64_t now = os.performanceCounter();
        const std::int64_t frequency = std::max<std::int64_t>(os.performanceFrequency(), 1);
        if (polled_ && now - lastPoll_ < frequency / kPollsPerSecond) return;
        polled_ = true;
        lastPoll_ = now;
        if (!project_->changed()) return;
        std::vector<std::string> warnings;
        try {
            project_->pack(warnings);
            const Json& json = project_->json();
            const std::string missing = missingOpening(
                options_,
                [&](bool levels, const std::string& name) {
                    const auto list = projectNames(json, levels ? "levels" : "guis");
                    return std::find(list.begin(), list.end(), name) != list.end();
                },
                [&](bool levels) { return projectNames(json, levels ? "levels" : "guis"); });
            if (!missing.empty()) throw ContentError(missing);
        } catch (const ContentError& e) {
            message_ = options_.gameDir + ": " + e.what() +
                       "\n(still running the last good content; saving a fix reloads it)";
            report("bramble: " + message_);
            return;
        }
        for (const std::string& w : warnings) report(w);
        message_.clear();
        reload_ = true;
        game().running = false;
    }

    // Between two runs of the engine: the new content in place of the old.
    void reloaded() {
        reload_ = false;
        project_->install();
        report("bramble: " + options_.gameDir + " changed: reloaded");
    }

    // Removes the packed folder; for the fatal path, which ends the process without unwinding.
    void discard() { project_.reset(); }

private:
    static constexpr std::int64_t kPollsPerSecond = 4;

    const RunOptions& options_;
    std::optional<ProjectRun> project_;
    std::string root_;
    std::string message_;
    bool reload_ = false;
    bool polled_ = false;
    std::int64_t lastPoll_ = 0;
};

} // namespace
#endif

int runGame(const RunOptions& options) {
    if (options.headless && !options.recordFile.empty())
        throw ContentError("--record records a game played in a window; leave out --headless");
    if (!options.headless && (options.frames || options.stepMillis || !options.inputFile.empty() ||
                              !options.screenshots.empty() || !options.userDir.empty()))
        throw ContentError("--frames, --step, --input, --screenshot and --user-dir need --headless");
    if (const std::string why = notAGameFolder(options.gameDir); !why.empty()) throw ContentError(why);
#ifdef BRAMBLE_TOOL_HAS_ENGINE
    std::optional<sys::HeadlessConfig> config;
    if (options.headless) config = headlessConfig(options);
    Session session(options);
    static Session* fatalSession = nullptr;
    fatalSession = &session;
    struct Forget {
        ~Forget() { fatalSession = nullptr; }
    } forget;
    EngineOptions engine;
    engine.contentRoot = session.root();
    engine.allowSecondInstance = true;
    engine.seed = runSeed(options, config ? &*config : nullptr);
    setLogEcho(options.logEcho);
    struct EchoOff {
        ~EchoOff() { setLogEcho({}); }
    } echoOff;
    // A recorded session needs a seed it can write down.
    if (!options.recordFile.empty() && !engine.seed) engine.seed = std::random_device{}();
    if (!options.dumpVars.empty()) {
        const std::string path = options.dumpVars;
        engine.beforeShutdown = [path, &session] {
            if (!session.reloading()) std::ofstream(path, std::ios::binary) << variablesJson();
        };
    }
    // The game executable ends with code 0 on a fatal content error, as the original did; the tool
    // reports it as a failure.
    engine.fatalHandler = [](const std::string&) {
        if (fatalSession) fatalSession->discard();
        std::fflush(nullptr);
        std::_Exit(3);
    };
    std::string missing;
    if (!options.level.empty() || !options.gui.empty())
        engine.opening = [&] {
            missing = missingOpening(options, engineHas, engineNames);
            if (!missing.empty()) {
                game().running = false;
                return;
            }
            // As a game opens a screen: the process, then what it shows loaded, then switched on.
            std::vector<ActionProcess*> opened;
            if (!options.level.empty()) opened.push_back(&openProcess(0, options.level, options.level));
            if (!options.gui.empty()) opened.push_back(&openProcess(1, options.gui, options.gui));
            data().loadAllSounds();
            data().loadAllImages();
            for (ActionProcess* process : opened) process->active = true;
        };
    engine.overlay = [&session] {
        if (!session.message().empty()) drawMessageOverlay(sys::graphics(), session.message());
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
    auto* headless = dynamic_cast<sys::HeadlessBackend*>(chosen.get());
    engine.afterPass = [&] {
        if (options.afterPass) options.afterPass(headless ? headless->frame() : 0);
        session.afterPass();
    };
    sys::ScopedBackend backend(std::move(chosen));
    if (!config && !sys::sdlCanShowWindows())
        throw ContentError("no display to open the game's window on: use --headless to run without one");
    // Headless runs end cleanly on SIGTERM and SIGINT too (the SDL window system has its own).
    std::optional<sys::QuitSignals> quitSignals;
    if (config) quitSignals.emplace();
    // Each reload ends the game and starts it again from scratch on the new content: every
    // singleton goes, so nothing of the old content (records, sounds, a film, timers) is left.
    for (;;) {
        const int code = runEngine(engine);
        if (!missing.empty()) throw ContentError(missing);
        if (!session.reloading()) return code;
        session.reloaded();
    }
#else
    if (options.headless) (void)headlessConfig(options);
    throw ContentError("this build has no engine runner yet");
#endif
}

} // namespace bramble::tool
