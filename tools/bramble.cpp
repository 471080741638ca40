// bramble: make, inspect and run BrambleEngine content.
#include "app/console.h"
#include "app/engine.h"
#include "check.h"
#include "content/text.h"
#include "film.h"
#include "new_project.h"
#include "project.h"
#include "reference.h"
#include "run.h"
#include "system/sdl/sdl_os.h"
#include "system/soft/soft_device.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

namespace fs = std::filesystem;
using namespace bramble;
using namespace bramble::tool;

namespace {

// BRAMBLE_VERSION must be defined when this file is compiled; its text follows "bramble " in the
// --version output.
constexpr const char* kBrambleVersion = BRAMBLE_VERSION;

// Progress lines overwrite each other, so they are only for a person watching a terminal.
bool stdoutIsTerminal() {
    // The error_code overload keeps read_symlink from throwing. Where /proc/self/fd/1 cannot be
    // read, error is set and the answer is false, so progress simply is not shown.
    std::error_code error;
    const std::string target = fs::read_symlink("/proc/self/fd/1", error).string();
    // Standard output counts as a terminal only when its descriptor links to a pseudo-terminal
    // such as /dev/pts/3 or to a /dev/tty device. Output redirected to a file or pipe links
    // elsewhere and gives false.
    return !error && (target.starts_with("/dev/pts/") || target.starts_with("/dev/tty"));
}

// No --layout keeps the layout the project itself names. "packed" picks Packed, and any other name
// picks Development; the command line only lets "dev" through.
Layout chosenLayout(const Json& project, const std::string& layoutName) {
    return layoutName.empty()       ? projectLayout(project)
           : layoutName == "packed" ? Layout::Packed
                                    : Layout::Development;
}

// Every finding is printed before the summary line, whose plurals follow the counts: one error and
// two warnings print "SOURCE: 1 error, 2 warnings". Warnings alone exit with 0; any error gives 1.
int checkCommand(const std::string& source, const std::string& layoutName) {
    const Project project = readProjectFolder(source);
    const CheckReport report =
        checkProject(project.json, folderReader(source), chosenLayout(project.json, layoutName));
    for (const Finding& f : report.findings) std::printf("%s\n", f.text().c_str());
    std::printf("%s: %zu error%s, %zu warning%s\n", source.c_str(), report.errors(),
                report.errors() == 1 ? "" : "s", report.warnings(), report.warnings() == 1 ? "" : "s");
    return report.errors() == 0 ? 0 : 1;
}

int packCommand(const std::string& source, const std::string& gameDir, const std::string& layoutName,
                bool replace) {
    const Project project = readProjectFolder(source);
    const Layout layout = chosenLayout(project.json, layoutName);
    // The engine picks its layout by which main data file exists: files of the other layout would
    // be read instead of (or beside) what is written now.
    const std::vector<std::string> other = otherLayoutFiles(gameDir, layout);
    // Without --replace the command stops here, before anything is checked, packed or deleted.
    if (!other.empty() && !replace) {
        std::string list;
        for (const std::string& name : other) list += ", " + name;
        // Each name is added with a leading ", ", and substr(2) drops the first one, so names A
        // and B read "(A, B)".
        throw ContentError(gameDir + " holds content of the other layout (" + list.substr(2) +
                           "), which the engine would " +
                           (layout == Layout::Packed ? "find beside" : "read instead of") +
                           " what is packed now: remove it, or pass --replace to have pack remove it");
    }
    // The Progress stays empty when output is not a terminal; the test after packing relies on
    // that to decide whether the counter line needs ending.
    Progress progress;
    if (stdoutIsTerminal())
        progress = [](std::size_t done, std::size_t total) {
            // The carriage return moves back to the start of the line, so each count overwrites
            // the last. fflush sends the unfinished line out at once.
            std::printf("\rpacking %zu/%zu", done, total);
            std::fflush(stdout);
        };
    std::vector<Finding> warnings;
    // checkedPack throws ContentError when the check finds errors. That happens before any file of
    // the other layout is removed and before anything is written, so a broken project leaves
    // GAME_DIR as it was.
    const FileSet files = checkedPack(project.json, folderReader(source), layout, warnings, progress);
    if (progress) std::printf("\n");
    // Warnings go to standard error, keeping the listing of written files on standard output
    // separate.
    for (const Finding& w : warnings) std::fprintf(stderr, "%s\n", w.text().c_str());
    for (const std::string& name : other) {
        std::error_code error;
        // remove_all with an error_code reports failure through error instead of throwing; the
        // failure is then raised as a ContentError naming the path.
        fs::remove_all(fs::path(gameDir) / name, error);
        if (error) throw ContentError(gameDir + "/" + name + ": cannot be removed: " + error.message());
        std::printf("removed %s (the other layout)\n", name.c_str());
    }
    writeFiles(files, gameDir);
    // Each file is listed with the size of its packed bytes, after writeFiles has returned.
    for (const auto& [name, bytes] : files) std::printf("%s (%zu bytes)\n", name.c_str(), bytes.size());
    return 0;
}

int dumpCommand(const std::string& gameDir, const std::string& outDir) {
    std::vector<std::string> notes;
    const Project project = dump(gameDir, notes);
    // The notes gathered while reading the game folder are printed only after this write; if
    // writeProjectFolder throws, they are not shown.
    writeProjectFolder(project, outDir);
    for (const std::string& note : notes) std::fprintf(stderr, "note: %s\n", note.c_str());
    // The count is of project.files, the separate files written beside project.json.
    std::printf("%s: project.json and %zu files\n", outDir.c_str(), project.files.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // `bramble run` shows the engine's message boxes through this executable started again as one.
    if (const int box = sys::runMessageBoxProgram(argc, argv); box >= 0) return box;
    CLI::App app{"bramble: make, inspect and run BrambleEngine content"};
    // Exactly one subcommand is required, so at most one of the branches after parsing runs, and
    // the option variables below can be shared between subcommands.
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("bramble ") + kBrambleVersion);

    // These variables are bound by several subcommands: source by pack and check, gameDir by pack,
    // dump and info, and outDir by dump and film (film's OUT).
    std::string source, gameDir, outDir, layout;
    bool replace = false;
    auto* packCmd =
        app.add_subcommand("pack", "Write a game's content files from a content project (checked first)");
    packCmd->add_option("SOURCE", source, "Project folder holding project.json")->required();
    packCmd->add_option("GAME_DIR", gameDir, "Game folder to write Content/ into")->required();
    packCmd->add_option("--layout", layout, "dev or packed (default: the project's)")
        ->check(CLI::IsMember({"dev", "packed"}));
    packCmd->add_flag("--replace", replace, "Remove content of the other layout from GAME_DIR first");

    auto* checkCmd = app.add_subcommand("check", "Check a content project without packing it");
    checkCmd->add_option("PROJECT", source, "Project folder holding project.json")->required();
    checkCmd->add_option("--layout", layout, "dev or packed (default: the project's)")
        ->check(CLI::IsMember({"dev", "packed"}));

    auto* dumpCmd = app.add_subcommand("dump", "Read a game's content files back into a project");
    dumpCmd->add_option("GAME_DIR", gameDir, "Game folder holding Content/ (either layout)")->required();
    dumpCmd->add_option("OUT_DIR", outDir, "Project folder to write project.json and its files into")
        ->required();

    std::vector<std::string> pictures;
    // Used when --fps is not given; CLI::PositiveNumber rejects zero and negative rates.
    int filmFps = 25;
    auto* filmCmd = app.add_subcommand("film", "Encode PNG pictures into a film (Ogg Theora)");
    filmCmd->add_option("OUT", outDir, "The film file to write")->required();
    filmCmd->add_option("PICTURES", pictures, "The pictures in order, all of one size")->required();
    filmCmd->add_option("--fps", filmFps, "Pictures per second")->check(CLI::PositiveNumber);

    auto* infoCmd = app.add_subcommand("info", "Summarise a game folder");
    infoCmd->add_option("GAME_DIR", gameDir, "Game folder holding Content/")->required();

    auto* referenceCmd =
        app.add_subcommand("reference", "Write the content reference (Markdown) to standard output");
    auto* schemaCmd = app.add_subcommand("schema", "Write a JSON Schema of project.json to standard output");

    std::string newDir;
    bool force = false;
    auto* newCmd = app.add_subcommand("new", "Write a small project that runs as it is, to start from");
    newCmd->add_option("DIR", newDir, "Folder to write the project into (missing or empty)")->required();
    newCmd->add_flag("--force", force,
                     "Write into a folder that is not empty (files of the same names are replaced)");

    // Only the first word given is looked up as a topic.
    std::vector<std::string> helpTopic;
    auto* helpCmd = app.add_subcommand("help", "Describe bramble or one of its commands");
    helpCmd->add_option("COMMAND", helpTopic, "The command to describe");

    // Options that need no presence test are bound straight into run. frames, step, seed and the
    // draw-thread count go to locals and are copied into run only when given, so RunOptions' own
    // defaults stay otherwise.
    RunOptions run;
    std::int64_t frames = 0;
    double step = 0;
    auto* runCmd = app.add_subcommand("run", "Run the engine on a game folder or a content project");
    runCmd
        ->add_option("GAME_DIR", run.gameDir,
                     "Game folder holding Content/ (made by pack), or a project folder holding project.json "
                     "(packed for the run)")
        ->required();
    runCmd->add_flag("--watch", run.watch,
                     "Project: when its files change, pack again and restart the game on the new content "
                     "(a broken edit is shown and the game goes on)");
    runCmd->add_option("--level", run.level,
                       "Open this level directly after the game script's onInit, in place of its onCreate");
    runCmd->add_option("--gui", run.gui,
                       "Open this GUI directly after the game script's onInit, in place of its onCreate");
    runCmd->add_flag("--headless", run.headless, "No window, sound card or real time");
    auto* framesOpt = runCmd->add_option("--frames", frames, "Headless: close the window at this frame")
                          ->check(CLI::PositiveNumber);
    auto* stepOpt =
        runCmd->add_option("--step", step, "Headless: milliseconds per frame, fractions allowed (16.667)")
            ->check(CLI::PositiveNumber);
    runCmd->add_option("--input", run.inputFile, "Headless: input script");
    runCmd->add_option("--screenshot", run.screenshots, "Headless: FRAME:PNG, repeatable");
    runCmd->add_option("--user-dir", run.userDir, "Headless: the per-user folder");
    std::uint32_t seed = 0;
    auto* seedOpt = runCmd->add_option("--seed", seed, "Seed of the random generator (default: the clock)");
    runCmd->add_option("--record", run.recordFile,
                       "Windowed: write the seed, the clock and the input to this file for --input");
    runCmd->add_option("--dump-vars", run.dumpVars,
                       "At exit, write the variables and registers to this JSON file");
    int drawThreads = 0;
    auto* drawThreadsOpt =
        runCmd->add_option("--draw-threads", drawThreads, "Threads drawing each frame (default: one a core)")
            ->check(CLI::Range(1, sys::SoftwareDevice::maxDrawThreads));

    // CLI11_PARSE returns from main with CLI11's exit code on a parse error, and after printing
    // the --help or --version text.
    CLI11_PARSE(app, argc, argv);
    if (*helpCmd) {
        CLI::App* topic = &app;
        if (!helpTopic.empty()) {
            try {
                // get_subcommand throws CLI::OptionNotFound for a name that is no subcommand,
                // which becomes the "no command" message and exit code 1.
                topic = app.get_subcommand(helpTopic.front());
            } catch (const CLI::OptionNotFound&) {
                std::fprintf(stderr, "bramble: no command \"%s\"\n", helpTopic.front().c_str());
                return 1;
            }
        }
        // App::help() of the parent would describe the selected subcommand ("help") instead.
        std::cout << topic->get_formatter()->make_help(topic, topic == &app ? "bramble" : topic->get_name(),
                                                       CLI::AppFormatMode::Normal);
        return 0;
    }

    // The engine's readers end through the fatal path; here that path reports and carries on.
    Console console;
    // A fatal message becomes a ContentError, which the catch at the end of main prints with the
    // "bramble: " prefix and turns into exit code 1.
    console.setFatalHandler([](const std::string& message) { throw ContentError(message); });
    // The console lives on main's stack, so the pointer is cleared again before main returns.
    singletons().console = &console;

    // Each branch that succeeds sets 0; an exception from any branch sets it back to 1.
    int code = 1;
    try {
        if (*packCmd) code = packCommand(source, gameDir, layout, replace);
        if (*checkCmd) code = checkCommand(source, layout);
        if (*dumpCmd) code = dumpCommand(gameDir, outDir);
        if (*filmCmd) {
            // OUT is split into a file name and a folder, and the film is written as a set of one
            // file: "films/intro.ogv" becomes the file "intro.ogv" in "films".
            writeFiles(
                {{fs::path(outDir).filename().string(), encodeFilm(filmFromPictures(pictures, filmFps))}},
                fs::path(outDir).parent_path().string());
            code = 0;
        }
        if (*newCmd) {
            writeNewProject(newDir, force);
            std::printf("%s: a new project; see its README.md (bramble check %s, then bramble pack)\n",
                        newDir.c_str(), newDir.c_str());
            code = 0;
        }
        if (*referenceCmd) {
            std::cout << referenceMarkdown();
            code = 0;
        }
        if (*schemaCmd) {
            std::cout << projectJsonSchema().dump(2) << "\n";
            code = 0;
        }
        if (*infoCmd) {
            std::cout << describeGame(gameDir);
            code = 0;
        }
        if (*runCmd) {
            // Only options actually given overwrite run.
            if (*framesOpt) run.frames = frames;
            if (*stepOpt) run.stepMillis = step;
            if (*seedOpt) run.seed = seed;
            if (*drawThreadsOpt) run.drawThreads = drawThreads;
            // The game's log reaches the terminal as it is written; Console.txt is kept as well.
            run.logEcho = [](const std::string& line) {
                // Log lines are content texts, so they are converted to UTF-8 before reaching the
                // terminal.
                std::fprintf(stderr, "%s\n", contentToUtf8(line).c_str());
                // The static flag makes the folder line appear once per process, on the first log
                // line written while the installed console has a log path.
                static bool told = false;
                if (!told && singletons().console && !singletons().console->logPath().empty()) {
                    told = true;
                    // lexically_normal folds "." and ".." parts before the folder is taken:
                    // "user/./Console.txt" gives "user".
                    std::fprintf(stderr, "bramble: the game's log and saves are in %s\n",
                                 fs::path(singletons().console->logPath())
                                     .lexically_normal()
                                     .parent_path()
                                     .string()
                                     .c_str());
                }
            };
            // The lambda reads singletons().console each time a line arrives, so after this reset
            // it sees whatever console the engine installs, not main's.
            singletons().console = nullptr; // the engine makes its own
            code = runGame(run);
        }
    } catch (const std::exception& e) {
        // Every failure that escapes, including the ContentError thrown by the fatal handler, ends
        // as one line on standard error.
        std::fprintf(stderr, "bramble: %s\n", e.what());
        code = 1;
    }
    // Cleared on every path that reaches here, so the singleton does not keep pointing at main's
    // console after it is destroyed.
    singletons().console = nullptr;
    return code;
}
