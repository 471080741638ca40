#pragma once
// Test action types that drive the action framework, a factory of them for reading handlers from
// streams, and a helper that turns built bytes into a FileStream.

#include "content/file_stream.h"
#include "script/action.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script.h"
#include "support/bytes.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble::test {

// --- Built in code ---------------------------------------------------------------------------------
struct Step {
    Action& action;
    Script& self;
    Script* other;
    int run; // 0 on the first run
};
using StepFn = std::function<ActionResult(Step&)>;

// A definition whose instances run a test function (and count their updates).
class StepData : public ActionData {
public:
    explicit StepData(StepFn runFn, std::function<void()> updateFn = {})
        : fn(std::move(runFn)), onUpdate(std::move(updateFn)) {}
    ActionPtr createAction(Script* other) const override;

    StepFn fn;
    std::function<void()> onUpdate;
};

class StepAction : public ActionOf<StepData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Step step{*this, self, other(), runs++};
        return data().fn(step);
    }
    void update() override {
        ++updates;
        if (data().onUpdate) data().onUpdate();
    }
    int runs = 0;
    int updates = 0;
};

inline ActionPtr StepData::createAction(Script* other) const {
    return std::make_shared<StepAction>(*this, other);
}

inline ActionDataPtr step(StepFn fn) {
    return std::make_shared<StepData>(std::move(fn));
}

// Appends "label" to the log on every run and returns the results in turn (the last one repeats).
inline ActionDataPtr logStep(std::vector<std::string>& log, std::string label,
                             std::vector<ActionResult> results = {ActionResult::Finished}) {
    return step([&log, label, results](Step& s) {
        log.push_back(label);
        return results[std::min<std::size_t>(static_cast<std::size_t>(s.run), results.size() - 1)];
    });
}

// --- Read from streams -----------------------------------------------------------------------------
// Index 30 reads a label and logs it; 42 has no fields and returns; 59 reads a nested list and runs
// it; 5 reads a frame count and waits that many further runs.
inline std::vector<std::string>& streamLog();

class LabelData : public ActionData {
public:
    explicit LabelData(FileStream& stream) : label(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string label;
};

class LabelAction : public ActionOf<LabelData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script&) override {
        streamLog().push_back(data().label);
        return ActionResult::Finished;
    }
};

inline ActionPtr LabelData::createAction(Script* other) const {
    return std::make_shared<LabelAction>(*this, other);
}

class ReturnData : public ActionData {
public:
    explicit ReturnData(FileStream&) {}
    ActionPtr createAction(Script* other) const override;
};

class ReturnAction : public ActionOf<ReturnData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script&) override { return ActionResult::Return; }
};

inline ActionPtr ReturnData::createAction(Script* other) const {
    return std::make_shared<ReturnAction>(*this, other);
}

class GroupData : public ActionData {
public:
    explicit GroupData(FileStream& stream) : body(readActionList(stream)) {}
    ActionPtr createAction(Script* other) const override;
    ActionList body;
};

class GroupAction : public ActionOf<GroupData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override { return runList(self, data().body, other()); }
};

inline ActionPtr GroupData::createAction(Script* other) const {
    return std::make_shared<GroupAction>(*this, other);
}

inline ActionFactory& testFactory() {
    static ActionFactory factory = [] {
        ActionFactory f;
        f.add<LabelData>(30);
        f.add<ReturnData>(42);
        f.add<GroupData>(59);
        return f;
    }();
    return factory;
}

inline std::vector<std::string>& streamLog() {
    static std::vector<std::string> log;
    return log;
}

// Text in the stream's string encoding (short texts: one length byte).
inline Bytes& str(Bytes& b, std::string_view s) {
    std::size_t n = s.size();
    do {
        const auto group = static_cast<std::uint8_t>(n & 0x7F);
        n >>= 7;
        b.u8(static_cast<std::uint8_t>(group | (n ? 0x80 : 0)));
    } while (n);
    return b.text(s);
}

// Appends a label action record.
inline Bytes& label(Bytes& b, std::string_view text) {
    return str(b.i32(30), text);
}

// Writes bytes to a temporary file and opens them as a stream.
class StreamFiles {
public:
    std::unique_ptr<FileStream> open(const std::vector<std::uint8_t>& bytes) {
        return FileStream::openRead(folder_.write("s" + std::to_string(count_++), bytes));
    }
    std::string path(std::string_view name) const { return folder_.file(name); }

private:
    TempFolder folder_;
    int count_ = 0;
};

// Registers and process-wide pointers start afresh for every test that uses scripts.
class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() {
        resetRegisters();
        streamLog().clear();
    }
    ~ScriptTest() override { resetRegisters(); }
};

} // namespace bramble::test
