/*
 * Tests script definitions read from streams: a count of handler records, each a name, a merge
 * mode and action records read through the test factory. There, index 30 logs its label to
 * streamLog and index 42 returns. Firing an event runs the first handler with that name, and
 * merging a second stream joins handlers by name according to the mode. startScript fires onInit
 * at once and onCreate at the first update, and save writes a record checked byte for byte.
 */
#include "script/script.h"
#include "script/script_data.h"
#include "script_support.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::label;
using test::str;
using test::streamLog;

class ScriptDataTest : public test::ScriptTest {
protected:
    // A handler record with label actions.
    static Bytes& handler(Bytes& b, std::string_view name, std::int32_t mode,
                          std::vector<std::string_view> labels) {
        // Record layout: name, merge mode, action count, then each action record.
        str(b, name).i32(mode).i32(static_cast<std::int32_t>(labels.size()));
        for (auto text : labels) label(b, text);
        return b;
    }
    std::unique_ptr<ScriptData> read(const Bytes& b) {
        auto stream = files.open(b);
        return std::make_unique<ScriptData>(*stream);
    }
    // The target is passed as its own other script.
    std::vector<std::string> fired(Script& target, std::string_view name) {
        streamLog().clear();
        target.fireEvent(name, &target);
        return streamLog();
    }

    test::StreamFiles files;
    // Installs the test factory for the fixture's lifetime, so records with indices 30 and 42 can
    // be read.
    ScopedActionFactory factory{test::testFactory()};
    Script script{ScriptKind::Level};
};

TEST_F(ScriptDataTest, ReadsHandlersAndFindsTheFirstOfAName) {
    Bytes b;
    b.i32(4);
    handler(b, "onClick", 0, {"first", "again"});
    handler(b, "onClick", 0, {"second"});
    handler(b, "", 0, {"empty"});
    handler(b, "onNone", 0, {});
    script.scriptData = read(b);
    ASSERT_EQ(script.scriptData->handlers.size(), 4u);
    // With duplicate names, only the first handler runs.
    EXPECT_EQ(fired(script, "onClick"), (std::vector<std::string>{"first", "again"}));
    EXPECT_EQ(fired(script, ""), (std::vector<std::string>{"empty"}));
    // An empty name can still be fired, yet indexOf reports -1 for it.
    EXPECT_EQ(script.scriptData->indexOf(""), -1);
    EXPECT_EQ(script.scriptData->indexOf("onClick"), 0);
    EXPECT_EQ(script.scriptData->findHandlerComposed("on", "None"), script.scriptData->handlers[3].get());
    EXPECT_TRUE(script.scriptData->handlers[3]->actions.empty());
    EXPECT_EQ(script.fireEvent("onMissing", &script), ActionResult::Finished);
}

TEST_F(ScriptDataTest, MergeModes) {
    struct Case {
        std::int32_t mode;
        const char* name;
        std::vector<std::string> onCreate;
        std::size_t handlers;
    };
    // Mode 0 replaces the actions, 1 appends the incoming ones and 2 puts them first. Mode 7
    // leaves the existing actions as they were. A matching name never adds a handler.
    const Case cases[] = {
        {0, "onCreate", {"P", "Q"}, 1},
        {1, "onCreate", {"P", "Q", "A", "B"}, 1},
        {2, "onCreate", {"A", "B", "P", "Q"}, 1},
        {7, "onCreate", {"A", "B"}, 1},
        // A new name is appended whatever the mode.
        {1, "onOther", {"A", "B"}, 2},
    };
    for (const auto& c : cases) {
        Bytes base;
        handler(base.i32(1), "onCreate", 0, {"A", "B"});
        script.scriptData = read(base);
        Bytes incoming;
        handler(incoming.i32(1), c.name, c.mode, {"P", "Q"});
        auto stream = files.open(incoming);
        script.scriptData->merge(*stream);
        EXPECT_EQ(fired(script, "onCreate"), c.onCreate) << "mode " << c.mode << " " << c.name;
        EXPECT_EQ(script.scriptData->handlers.size(), c.handlers);
    }

    // Into a definition that had no handlers.
    script.scriptData = std::make_unique<ScriptData>();
    Bytes incoming;
    handler(incoming.i32(1), "onCreate", 2, {"P"});
    auto stream = files.open(incoming);
    script.scriptData->merge(*stream);
    EXPECT_EQ(fired(script, "onCreate"), (std::vector<std::string>{"P"}));
}

TEST_F(ScriptDataTest, ACopyHasItsOwnHandlers) {
    Bytes b;
    handler(b.i32(1), "onCreate", 0, {"A"});
    const auto original = read(b);
    // The copy has its own handlers, so merging into it leaves the original's action list at one
    // entry.
    script.scriptData = std::make_unique<ScriptData>(*original);
    Bytes incoming;
    handler(incoming.i32(1), "onCreate", 2, {"B"});
    auto stream = files.open(incoming);
    script.scriptData->merge(*stream);
    EXPECT_EQ(original->handlers[0]->actions.size(), 1u);
    EXPECT_EQ(fired(script, "onCreate"), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ScriptDataTest, CreationFiresInitNowAndCreateAtTheFirstUpdate) {
    Bytes b;
    b.i32(2);
    handler(b, "onCreate", 0, {"create"});
    handler(b, "onInit", 0, {"init"});
    script.scriptData = read(b);
    streamLog().clear();
    script.startScript();
    EXPECT_EQ(streamLog(), (std::vector<std::string>{"init"}));
    // The queued onCreate runs only here, after init.
    script.runRunningActions();
    EXPECT_EQ(streamLog(), (std::vector<std::string>{"init", "create"}));

    Script plain{ScriptKind::Item};
    plain.startScript(); // no definition: nothing happens
    plain.queueEvent("onCreate");
    // Without a definition, queueing an event adds nothing to run.
    EXPECT_TRUE(plain.runningActions.empty());
}

TEST_F(ScriptDataTest, AWaitingInitHandlerContinuesBeforeCreate) {
    std::vector<std::string> log;
    script.scriptData = std::make_unique<ScriptData>();
    const auto add = [&](std::string name, ActionList actions) {
        auto h = std::make_unique<ScriptGroupData>();
        h->eventName = std::move(name);
        h->actions = std::move(actions);
        script.scriptData->handlers.push_back(std::move(h));
    };
    add("onInit", {test::logStep(log, "wait", {ActionResult::Waiting, ActionResult::Finished}),
                   test::logStep(log, "rest of init")});
    add("onCreate", {test::logStep(log, "create")});
    // The first step returns Waiting, so init stops there. At the update it runs again and
    // finishes, the rest of init follows, and only then does onCreate start.
    script.startScript();
    EXPECT_EQ(log, (std::vector<std::string>{"wait"}));
    script.runRunningActions();
    EXPECT_EQ(log, (std::vector<std::string>{"wait", "wait", "rest of init", "create"}));
}

TEST_F(ScriptDataTest, ReturnStopsAFiredHandler) {
    Bytes b;
    // One "onBuy" handler with three actions: a label, a return (index 42, no fields) and a label.
    str(b.i32(1), "onBuy").i32(0).i32(3);
    label(b, "before").i32(42);
    label(b, "after");
    script.scriptData = read(b);
    EXPECT_EQ(script.fireEvent("onBuy", &script), ActionResult::Return);
    EXPECT_EQ(streamLog(), (std::vector<std::string>{"before"}));
}

TEST_F(ScriptDataTest, StateRecord) {
    script.variables.push_back(std::make_unique<Var>("%a", "1"));
    std::vector<std::string> log;
    // A Continuing step stays in runningActions, and the tag set on it is saved.
    runList(script, {test::logStep(log, "c", {ActionResult::Continuing})}, &script);
    script.runningActions.front()->typeTag = 37;
    const std::string path = files.path("state");
    {
        FileStream out(path, "wb");
        script.save(out);
    }
    Bytes expected;
    // One variable as a length-prefixed name and value, then an int32 0, one running action, its
    // tag 37 and an int32 0.
    expected.i32(1).u8(2).text("%a").u8(1).text("1").i32(0).i32(1).i32(37).i32(0);
    EXPECT_EQ(test::TempFolder::read(path), expected.data);
}

} // namespace
} // namespace bramble
