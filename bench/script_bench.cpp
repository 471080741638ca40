// Script actions run by the engine's own action lists: how many simple actions (a variable update,
// a comparison, a loop step, a call with arguments) the interpreter gets through per second. Every
// action run counts as one item, nested ones included.
#include "content/file_stream.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bramble;

// Writes action records through the engine's own stream writers and reads them back.
class Records {
public:
    Records() : path_((std::filesystem::temp_directory_path() / "bramble_script_bench.bin").string()) {}
    ~Records() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    // Writes one action list (count, then records) with `write` and reads it back.
    ActionList list(int count, const std::function<void(FileStream&)>& write) {
        {
            FileStream out(path_, "wb");
            out.writeInt32(count);
            for (int i = 0; i < count; ++i) write(out);
        }
        FileStream in(path_, "rb");
        return readActionList(in);
    }

private:
    std::string path_;
};

void texts(FileStream& s, std::initializer_list<const char*> parts) {
    s.writeInt32(static_cast<std::int32_t>(parts.size()));
    for (const char* part : parts) s.writeString(part);
}

void setVarAdd(FileStream& s, const char* target, const char* source) {
    s.writeInt32(32);
    texts(s, {target});
    s.writeInt32(1);
    texts(s, {source});
}

// Runs `list` once per iteration on a script with a few variables, `perRun` actions each time.
void runLists(benchmark::State& state, const ActionList& list, std::int64_t perRun, Script& self) {
    for (auto _ : state) runList(self, list, &self);
    state.SetItemsProcessed(state.iterations() * perRun);
}

void prepare(Script& self) {
    resetRegisters();
    for (const char* name : {"%x", "%y", "%count", "%a"}) self.variables.push_back(std::make_unique<Var>(name, "0"));
}

constexpr int kListLength = 100;

void SetVarAdd(benchmark::State& state) {
    Script self(ScriptKind::Item);
    prepare(self);
    Records records;
    const ActionList list = records.list(kListLength, [](FileStream& s) { setVarAdd(s, "%a", "1"); });
    runLists(state, list, kListLength, self);
}
BENCHMARK(SetVarAdd);

// IfVar comparing a variable with a number, each taking its one-action branch.
void IfVar(benchmark::State& state) {
    Script self(ScriptKind::Item);
    prepare(self);
    Records records;
    const ActionList list = records.list(kListLength, [](FileStream& s) {
        s.writeInt32(33);
        texts(s, {"%a"});
        s.writeInt32(2);
        s.writeString("1000000000");
        s.writeInt32(1);
        setVarAdd(s, "%x", "1");
        s.writeInt32(0);
    });
    runLists(state, list, 2 * kListLength, self);
}
BENCHMARK(IfVar);

// For 10 { For "%count" (10) { SetVar add } }: 1 + 10 × (1 + 10) actions.
void NestedFor(benchmark::State& state) {
    Script self(ScriptKind::Item);
    prepare(self);
    resolveVariable("%count", &self, nullptr)->setValue("10");
    Records records;
    const ActionList list = records.list(1, [](FileStream& s) {
        s.writeInt32(124);
        texts(s, {"10"});
        s.writeInt32(1);
        s.writeInt32(124);
        texts(s, {"%count"});
        s.writeInt32(1);
        setVarAdd(s, "%a", "1");
    });
    runLists(state, list, 1 + 10 * (1 + 10), self);
}
BENCHMARK(NestedFor);

// Execute of the running script's own handler with two arguments, which adds them up.
void ExecuteWithArguments(benchmark::State& state) {
    Script self(ScriptKind::Item);
    prepare(self);
    resolveVariable("%y", &self, nullptr)->setValue("2");
    Records records;
    auto handler = std::make_unique<ScriptGroupData>();
    handler->eventName = "onAdd";
    handler->actions = records.list(2, [i = 0](FileStream& s) mutable { setVarAdd(s, "%a", i++ == 0 ? "b0" : "b1"); });
    self.scriptData = std::make_unique<ScriptData>();
    self.scriptData->handlers.push_back(std::move(handler));
    const ActionList list = records.list(kListLength, [](FileStream& s) {
        s.writeInt32(6);
        s.writeString("t");
        s.writeString("t");
        texts(s, {"onAdd", "1", "%y"});
    });
    runLists(state, list, 3 * kListLength, self);
}
BENCHMARK(ExecuteWithArguments);

} // namespace
