// The sample game's level played headless as a player would, frame after frame: the intro film is
// skipped with a key at frame 10, Start clicked at frame 60, then the hero runs right, jumping now
// and then, until it stands at the level's end with the camera at rest. Frame times (from one present
// to the next, update and drawing both, in the process's processor time so that other work on a
// shared machine does not count) are reported as percentiles for the early frames (100 to 699,
// the camera moving) and the late ones (700 to 1299, the camera still): the late frames must cost
// no more than the early ones, whatever position the camera stops at.
#include "app/application.h"
#include "project.h"
#include "run.h"
#include "system/headless/headless_backend.h"
#include "system/system.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace bramble;

constexpr int kFrames = 1300, kEarlyFrom = 100, kLateFrom = 700;

std::string input() {
    std::string out = "5 mouse move 512 325\n10 key down 0x20\n12 key up 0x20\n"
                      "60 mouse down 0 512 325\n62 mouse up 0 512 325\n90 key down 0x27\n";
    for (int f = 120; f < kFrames; f += 60)
        out += std::to_string(f) + " key down 0x20\n" + std::to_string(f + 3) + " key up 0x20\n";
    return out;
}

// Milliseconds of processor time used by the process so far.
double processTime() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double percentile(std::vector<double> times, double p) {
    std::sort(times.begin(), times.end());
    return times[static_cast<std::size_t>(p * static_cast<double>(times.size() - 1))];
}

void sampleLevelFrames(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bramble_sample_frames";
    std::filesystem::remove_all(folder);
    const tool::Project project = tool::readProjectFolder(BRAMBLE_SAMPLE_DIR);
    tool::writeFiles(
        tool::pack(project.json, tool::folderReader(BRAMBLE_SAMPLE_DIR), tool::projectLayout(project.json)),
        folder / "game");
    std::ofstream(folder / "input.txt") << input();
    tool::RunOptions options;
    options.gameDir = (folder / "game").string();
    options.headless = true;
    options.frames = kFrames;
    options.inputFile = (folder / "input.txt").string();
    options.userDir = (folder / "user").string();
    options.seed = 1;

    std::vector<double> millis;
    for (auto _ : state) {
        millis.clear();
        auto backend = sys::makeHeadlessBackend(tool::headlessConfig(options));
        auto& device = static_cast<sys::HeadlessBackend&>(*backend).device();
        auto last = processTime();
        device.setPresentHook([&, shown = device.presentHook()](auto bgra, int width, int height) {
            const double now = processTime();
            millis.push_back(now - last);
            if (shown) shown(bgra, width, height);
            last = processTime();
        });
        sys::ScopedBackend installed(std::move(backend));
        EngineOptions engine;
        engine.contentRoot = (folder / "game").string() + "/";
        engine.allowSecondInstance = true;
        engine.seed = options.seed;
        runEngine(engine);
    }
    std::filesystem::remove_all(folder);
    if (millis.size() < static_cast<std::size_t>(kFrames)) {
        state.SkipWithError("the game ended early");
        return;
    }
    const std::vector<double> early(millis.begin() + kEarlyFrom, millis.begin() + kLateFrom),
        late(millis.begin() + kLateFrom, millis.begin() + kFrames);
    for (const auto& [name, times] : {std::pair{"early", &early}, std::pair{"late", &late}})
        for (const auto& [label, p] : {std::pair{"p50", 0.5}, {"p90", 0.9}, {"p99", 0.99}, {"max", 1.0}})
            state.counters[std::string(name) + "_" + label + "_ms"] = percentile(*times, p);
}

BENCHMARK(sampleLevelFrames)->Iterations(1)->Unit(benchmark::kSecond)->MeasureProcessCPUTime();

} // namespace
