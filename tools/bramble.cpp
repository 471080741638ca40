// bramble: make, inspect and run BrambleEngine content.
#include "app/console.h"
#include "app/engine.h"
#include "film.h"
#include "project.h"
#include "run.h"
#include "system/sdl/sdl_os.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

namespace fs = std::filesystem;
using namespace bramble;
using namespace bramble::tool;

namespace {

// Progress lines overwrite each other, so they are only for a person watching a terminal.
bool stdoutIsTerminal() {
    std::error_code error;
    const std::string target = fs::read_symlink("/proc/self/fd/1", error).string();
    return !error && (target.starts_with("/dev/pts/") || target.starts_with("/dev/tty"));
}

int packCommand(const std::string& source, const std::string& gameDir, const std::string& layoutName) {
    const Project project = readProjectFolder(source);
    const Layout layout = layoutName.empty()       ? projectLayout(project.json)
                          : layoutName == "packed" ? Layout::Packed
                                                   : Layout::Development;
    Progress progress;
    if (stdoutIsTerminal())
        progress = [](std::size_t done, std::size_t total) {
            std::printf("\rpacking %zu/%zu", done, total);
            std::fflush(stdout);
        };
    const FileSet files = pack(project.json, folderReader(source), layout, progress);
    if (progress) std::printf("\n");
    writeFiles(files, gameDir);
    for (const auto& [name, bytes] : files) std::printf("%s (%zu bytes)\n", name.c_str(), bytes.size());
    return 0;
}

int dumpCommand(const std::string& gameDir, const std::string& outDir) {
    std::vector<std::string> notes;
    const Project project = dump(gameDir, notes);
    writeProjectFolder(project, outDir);
    for (const std::string& note : notes) std::fprintf(stderr, "note: %s\n", note.c_str());
    std::printf("%s: project.json and %zu files\n", outDir.c_str(), project.files.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // `bramble run` shows the engine's message boxes through this executable started again as one.
    if (const int box = sys::runMessageBoxProgram(argc, argv); box >= 0) return box;
    CLI::App app{"bramble: make, inspect and run BrambleEngine content"};
    app.require_subcommand(1, 1);

    std::string source, gameDir, outDir, layout;
    auto* packCmd = app.add_subcommand("pack", "Write a game's content files from a content project");
    packCmd->add_option("SOURCE", source, "Project folder holding project.json")->required();
    packCmd->add_option("GAME_DIR", gameDir, "Game folder to write Content/ into")->required();
    packCmd->add_option("--layout", layout, "dev or packed (default: the project's)")
        ->check(CLI::IsMember({"dev", "packed"}));

    auto* dumpCmd = app.add_subcommand("dump", "Read a game's content files back into a project");
    dumpCmd->add_option("GAME_DIR", gameDir)->required();
    dumpCmd->add_option("OUT_DIR", outDir)->required();

    std::vector<std::string> pictures;
    int filmFps = 25;
    auto* filmCmd = app.add_subcommand("film", "Encode PNG pictures into a film (Ogg Theora)");
    filmCmd->add_option("OUT", outDir, "The film file to write")->required();
    filmCmd->add_option("PICTURES", pictures, "The pictures in order, all of one size")->required();
    filmCmd->add_option("--fps", filmFps, "Pictures per second")->check(CLI::PositiveNumber);

    auto* infoCmd = app.add_subcommand("info", "Summarise a game folder");
    infoCmd->add_option("GAME_DIR", gameDir)->required();

    RunOptions run;
    std::int64_t frames = 0;
    int step = 0;
    auto* runCmd = app.add_subcommand("run", "Run the engine on a game folder");
    runCmd->add_option("GAME_DIR", run.gameDir)->required();
    runCmd->add_flag("--headless", run.headless, "No window, sound card or real time");
    auto* framesOpt = runCmd->add_option("--frames", frames, "Headless: close the window at this frame")
                          ->check(CLI::PositiveNumber);
    auto* stepOpt =
        runCmd->add_option("--step", step, "Headless: milliseconds per frame")->check(CLI::PositiveNumber);
    runCmd->add_option("--input", run.inputFile, "Headless: input script");
    runCmd->add_option("--screenshot", run.screenshots, "Headless: FRAME:PNG, repeatable");
    runCmd->add_option("--user-dir", run.userDir, "Headless: the per-user folder");
    std::uint32_t seed = 0;
    auto* seedOpt = runCmd->add_option("--seed", seed, "Seed of the random generator (default: the clock)");
    runCmd->add_option("--record", run.recordFile,
                       "Windowed: write the seed, the clock and the input to this file for --input");
    runCmd->add_option("--dump-vars", run.dumpVars,
                       "At exit, write the variables and registers to this JSON file");

    CLI11_PARSE(app, argc, argv);

    // The engine's readers end through the fatal path; here that path reports and carries on.
    Console console;
    console.setFatalHandler([](const std::string& message) { throw ContentError(message); });
    singletons().console = &console;

    int code = 1;
    try {
        if (*packCmd) code = packCommand(source, gameDir, layout);
        if (*dumpCmd) code = dumpCommand(gameDir, outDir);
        if (*filmCmd) {
            writeFiles(
                {{fs::path(outDir).filename().string(), encodeFilm(filmFromPictures(pictures, filmFps))}},
                fs::path(outDir).parent_path().string());
            code = 0;
        }
        if (*infoCmd) {
            std::cout << describeGame(gameDir);
            code = 0;
        }
        if (*runCmd) {
            if (*framesOpt) run.frames = frames;
            if (*stepOpt) run.stepMillis = step;
            if (*seedOpt) run.seed = seed;
            singletons().console = nullptr; // the engine makes its own
            code = runGame(run);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bramble: %s\n", e.what());
        code = 1;
    }
    singletons().console = nullptr;
    return code;
}
