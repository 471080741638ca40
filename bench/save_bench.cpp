// A main save of 200 variables, as a script saves its progress in one frame: every variable appended
// as its own record, then the frame's records put in place. Each item is one variable saved; the
// time includes the flushes to the disk.
#include "content/save.h"
#include "script/var.h"
#include "system/headless/headless_backend.h"
#include "system/system.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bramble;

void BM_MainSaveOfAFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    sys::ScopedBackend backend(sys::makeHeadlessBackend());
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bramble_save_bench";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Save.dat").string();
    std::vector<std::unique_ptr<Var>> vars;
    for (int i = 0; i < count; ++i) {
        vars.push_back(std::make_unique<Var>("%progress" + std::to_string(i), std::to_string(i * 31)));
        vars.back()->appendChild("detail", "1");
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        for (const auto& var : vars) appendVariableRecord(path, *var);
        if (!commitSaves()) state.SkipWithError("the save was not written");
    }
    state.SetItemsProcessed(state.iterations() * count);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_MainSaveOfAFrame)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
