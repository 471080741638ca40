// Processes hosting GUIs in the game's update list, and timers, driven by action records as content
// stores them.

#include "app/actions_process.h"
#include "content/text.h"
#include "gui/gui.h"
#include "script/control_support.h"
#include "script/registers.h"
#include "script/script_data.h"
#include "support/headless.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::str;
using test::texts;

// A path operand: an int marker, then the text. It returns b, so callers can chain further writes.
Bytes& path(Bytes& b, const std::string& text) {
    return str(b.i32(1), text);
}

// SetVar: `target` append `source`.
Bytes append(const std::string& target, const std::string& source) {
    Bytes b;
    // The SetVar type, the target path, the operator value that the comment above calls append,
    // then the source path. std::move turns the returned reference into a move instead of a copy.
    path(b.i32(32), target).i32(3);
    return std::move(path(b, source));
}

Bytes process(std::int32_t kind, const std::string& resource, const std::string& name) {
    Bytes b;
    // A process action: type, host kind, resource name and process name. The tests use kind 1 for
    // a GUI and kind 0 for a level.
    return std::move(str(str(b.i32(47).i32(kind), resource), name));
}

Bytes processExecute(const std::string& name, const std::vector<std::string>& call) {
    Bytes b;
    // Executes on the named process; the call list holds the event name first, then its arguments.
    return std::move(texts(str(b.i32(161), name), call));
}

Bytes guiExecute(const std::string& target, const std::vector<std::string>& call) {
    Bytes b;
    return std::move(texts(str(b.i32(86), target), call));
}

Bytes setProcess(const std::string& name, std::int32_t kind, const std::string& value = {}) {
    Bytes b;
    // The kind selects the setting. The tests use 0 active, 1 paused, 2 reload, 3 close, 4 replace
    // (with the value as the resource) and 5 raise.
    return std::move(str(str(b.i32(27), name).i32(kind), value));
}

Bytes timer(std::int32_t id, bool enabled, const std::string& interval, const std::string& event) {
    Bytes b;
    // Timer identifier, enabled byte, interval in seconds as text, and the event it fires.
    return std::move(str(str(b.i32(37).i32(id).u8(enabled ? 1 : 0), interval), event));
}

Bytes setTimer(std::int32_t id, std::int32_t kind, const std::string& value = {}) {
    Bytes b;
    // Changes one setting, chosen by kind, of the timer with that identifier; the value is passed
    // as text.
    return std::move(str(b.i32(64).i32(id).i32(kind), value));
}

struct Handler {
    std::string event;
    std::vector<Bytes> actions;
};

Bytes scriptBytes(const std::vector<Handler>& handlers) {
    Bytes b;
    b.i32(static_cast<std::int32_t>(handlers.size()));
    for (const Handler& h : handlers) {
        // Each handler is its event name, a zero int and its action count, followed by the raw
        // bytes of its actions.
        str(b, h.event).i32(0).i32(static_cast<std::int32_t>(h.actions.size()));
        for (const Bytes& a : h.actions) b.data.insert(b.data.end(), a.data.begin(), a.data.end());
    }
    return b;
}

constexpr std::int32_t kOne = 0x3F800000; // 1.0f

// A GUI record: its script, then an empty root panel.
Bytes guiRecord(const std::vector<Handler>& handlers) {
    Bytes b = scriptBytes(handlers);
    b.i32(1).i32(0);                                                     // item count, root type: panel
    b.i32(0).u8(1).i32(0);                                               // index, enabled, mouse mode
    b.i32(0).i32(0).i32(0).i32(0).i32(100).i32(100).i32(kOne).i32(kOne); // one resolution's geometry
    b.i32(kOne).i32(kOne).i32(kOne).i32(kOne);                           // colour
    b.i32(0);                                                            // the item's script: no handlers
    b.u8(0).i32(0).i32(0);                                               // clip, anchor, no children
    return b;
}

class ProcessTest : public test::ControlTest {
protected:
    ProcessTest() {
        test::MainData tables;
        // "menu" logs its life into $log; a tick of its timer logs "t"; "onPing" logs its argument.
        tables.guis.push_back(
            {"menu", guiRecord({
                         {"onInit", {append("$log", "i")}},
                         {"onCreate", {append("$log", "c"), timer(1, true, "0.5", "onTick")}},
                         {"onTick", {append("$log", "t")}},
                         {"onPing", {append("$log", "b0")}},
                         {"onReload", {setProcess("M", 2)}},
                     })});
        tables.guis.push_back({"other", guiRecord({{"onInit", {append("$log", "o")}}})});
        startData(tables);
        // $log is the game's first variable, which log() and clearLog() reach through front().
        variable(game, "$log", "");
        // 0.2 s frames make timer counts exact: a 0.5 s timer fires on the third frame with 0.1 s
        // over.
        game.frameDelta = 0.2f;
    }

    std::string log() { return game.variables.front()->value(); }
    void clearLog() { game.variables.front()->setValue(""); }
    ActionProcess* processAt(std::size_t i) {
        // Walks the update list in order; dynamic_cast gives null for an entry that is not a
        // process.
        auto it = game.updateActions.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(i));
        return dynamic_cast<ActionProcess*>(it->get());
    }
};

TEST_F(ProcessTest, AProcessRunsOnlyOnceActiveAndFreezesWhilePaused) {
    // The action finishes at once and leaves the new, inactive process in the game's update list.
    EXPECT_EQ(run(process(1, "menu", "M")), ActionResult::Finished);
    ASSERT_EQ(game.updateActions.size(), 1u);
    ActionProcess* p = processAt(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->processName, "M");
    EXPECT_EQ(p->resourceName(), "menu");
    ASSERT_NE(dynamic_cast<Gui*>(p->hosted()), nullptr);
    EXPECT_EQ(log(), "i") << "loading ran onInit";
    game.runUpdateActions();
    EXPECT_EQ(log(), "i") << "inactive: not updated, so onCreate waits";

    // Setting kind 0 to true activates the process. Its first update runs onCreate, which starts
    // the timer.
    run(setProcess("M", 0, "true"));
    game.runUpdateActions();
    EXPECT_EQ(log(), "ic") << "the timer onCreate started has counted its first 0.2 s";
    game.runUpdateActions();
    EXPECT_EQ(log(), "ic");
    game.runUpdateActions();
    EXPECT_EQ(log(), "ict") << "0.6 s reached 0.5";

    run(setProcess("M", 1, "true"));
    for (int i = 0; i < 5; ++i) game.runUpdateActions();
    EXPECT_EQ(log(), "ict") << "paused: frozen";
    run(setProcess("M", 1, "false"));
    game.runUpdateActions();
    game.runUpdateActions();
    EXPECT_EQ(log(), "ictt") << "0.1 carried over, 0.5 reached after two more frames";
}

TEST_F(ProcessTest, OnlyActiveProcessesAreDrawn) {
    run(process(1, "menu", "M"));
    sys::HeadlessConfig config;
    config.trace = true;
    auto headless = test::installHeadless(config);
    ActionProcess* p = processAt(0);
    // A fresh process is inactive, so rendering adds nothing to the headless trace.
    p->render();
    EXPECT_EQ(headless->trace(), "");
    // Set directly on the process, with no action in between.
    p->active = true;
    p->paused = true;
    p->render();
    EXPECT_NE(headless->trace(), "") << "a paused process is still drawn";
}

TEST_F(ProcessTest, ExecuteCallsTheFirstProcessOfThatNameWithArguments) {
    run(process(1, "menu", "M"));
    // Two processes share the name M; the single x in the log shows that execute reaches only one
    // of them.
    run(process(1, "menu", "M"));
    clearLog();
    run(processExecute("M", {"onPing", "x"}));
    EXPECT_EQ(log(), "x");
    // An unknown name and an empty call both do nothing, so the log stays x.
    run(processExecute("nobody", {"onPing", "y"}));
    run(processExecute("M", {}));
    EXPECT_EQ(log(), "x");
}

TEST_F(ProcessTest, ReloadReplaceRaiseAndClose) {
    run(process(1, "menu", "M"));
    run(process(1, "menu", "N"));
    clearLog();
    ActionProcess* m = processAt(0);

    // Reload makes a new GUI from the same resource, so onInit logs i again.
    run(setProcess("M", 2));
    EXPECT_EQ(log(), "i") << "reloaded from the same resource";
    EXPECT_EQ(m->resourceName(), "menu");

    // Replace loads the value as the resource, and other's onInit logs o.
    run(setProcess("M", 4, "other"));
    EXPECT_EQ(log(), "io");
    EXPECT_EQ(m->resourceName(), "other");

    run(setProcess("M", 5));
    EXPECT_EQ(processAt(1), m) << "raised to the end: drawn over the others";
    // Raising the process that is already last leaves the order as it is.
    run(setProcess("M", 5));
    EXPECT_EQ(processAt(1), m);

    run(setProcess("M", 3));
    EXPECT_EQ(game.updateActions.size(), 2u) << "closed at the next pass";
    game.runUpdateActions();
    ASSERT_EQ(game.updateActions.size(), 1u);
    EXPECT_EQ(processAt(0)->processName, "N");
    run(setProcess("M", 0, "true")); // no such process any more: nothing
}

TEST_F(ProcessTest, AHostedScriptCanReloadItsOwnProcessWhileItRuns) {
    run(process(1, "menu", "M"));
    run(setProcess("M", 0, "true"));
    // Activated and updated once, so onCreate has run and the log reads ic.
    game.runUpdateActions();
    Script* before = processAt(0)->hosted();
    // The handler runs inside the hosted GUI's own call: the old GUI must outlive it.
    before->queueEvent("onReload");
    // The queued onReload runs during this pass and reloads M, whose new GUI logs i.
    game.runUpdateActions();
    EXPECT_NE(processAt(0)->hosted(), nullptr);
    EXPECT_EQ(log(), "ici");
}

TEST_F(ProcessTest, PauseAllAndResumeAllReachRealProcesses) {
    run(process(1, "menu", "M"));
    run(setProcess("M", 0, "true"));
    ActionProcess* p = processAt(0);
    Bytes pauseAll, resumeAll;
    // Both use one action type; the setting after it picks pausing or resuming, as the variable
    // names say.
    texts(pauseAll.i32(103).i32(9), {});
    texts(resumeAll.i32(103).i32(10), {});
    run(pauseAll);
    EXPECT_TRUE(p->paused);
    EXPECT_TRUE(p->pausedByGame);
    run(resumeAll);
    EXPECT_FALSE(p->paused);
}

// A GUI execute whose target begins with "G" calls the GUI hosted by the process of that whole name;
// a process hosting a level is not called that way.
TEST_F(ProcessTest, GuiExecuteCallsOnlyAGuiAProcessHosts) {
    run(process(1, "menu", "GMenu"));
    run(process(0, "nowhere", "GLevel"));
    // The test gives the level's script an onPing handler by hand, making the script data first if
    // there is none.
    Script* level = processAt(1)->hosted();
    ASSERT_NE(level, nullptr);
    if (!level->scriptData) level->scriptData = std::make_unique<ScriptData>();
    auto handler = std::make_unique<ScriptGroupData>();
    handler->eventName = "onPing";
    handler->actions = {action(append("$log", "b0"))};
    level->scriptData->handlers.push_back(std::move(handler));
    clearLog();
    // The log should get x from the GUI and nothing from the level or the unknown name through GUI
    // execute. It should get z from the level through process execute.
    run(guiExecute("GMenu", {"onPing", "x"}));
    run(guiExecute("GLevel", {"onPing", "y"}));
    run(guiExecute("Gnobody", {"onPing", "y"}));
    run(processExecute("GLevel", {"onPing", "z"}));
    EXPECT_EQ(log(), "xz") << "the level answers a process call only";
}

TEST_F(ProcessTest, UnknownKindHostsNothing) {
    // Kind 7 is no known host: the process is still listed but hosts nothing, and activating,
    // updating and reloading it log nothing.
    run(process(7, "menu", "X"));
    ASSERT_EQ(game.updateActions.size(), 1u);
    EXPECT_EQ(processAt(0)->hosted(), nullptr);
    run(setProcess("X", 0, "true"));
    game.runUpdateActions();
    run(setProcess("X", 2));
    EXPECT_EQ(log(), "");
}

// --- Timers --------------------------------------------------------------------------------------

class TimerTest : public test::ControlTest {
protected:
    TimerTest() {
        startData();
        variable(game, "$log", "");
        // Timers live in self's update list and fire events on self's script, whose onTick logs t.
        self.scriptData =
            std::make_unique<ScriptData>(*files.open(scriptBytes({{"onTick", {append("$log", "t")}}})));
        game.frameDelta = 0.2f;
    }
    std::string log() { return game.variables.front()->value(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) self.runUpdateActions();
    }
};

TEST_F(TimerTest, FiresAtItsIntervalCarryingTheRemainder) {
    // Like a process, the timer action finishes at once and leaves the timer in the update list.
    EXPECT_EQ(run(timer(1, true, "0.5", "onTick")), ActionResult::Finished);
    ASSERT_EQ(self.updateActions.size(), 1u);
    // 0.2 s and 0.4 s are short of 0.5 s; the third frame reaches 0.6 s.
    frames(2);
    EXPECT_EQ(log(), "");
    frames(1);
    EXPECT_EQ(log(), "t");
    variable(self, "%ms", "");
    // Kind 8 writes the time counted so far, in milliseconds, into the named variable. The 0.1 s
    // left over after the tick gives 100.
    run(setTimer(1, 8, "%ms"));
    EXPECT_EQ(self.variables.back()->value(), "100");
}

TEST_F(TimerTest, RepeatsRunOutAndTheTimerStaysDisabled) {
    run(timer(1, true, "0.2", "onTick"));
    // Kind 6 sets the repeat count to 2: the timer fires in the first two frames, then stops but
    // stays listed.
    run(setTimer(1, 6, "2"));
    frames(5);
    EXPECT_EQ(log(), "tt");
    EXPECT_EQ(self.updateActions.size(), 1u);
    // Enabling it again starts it firing, and one 0.2 s frame is enough for a tick.
    run(setTimer(1, 0, "true"));
    frames(1);
    EXPECT_EQ(log(), "ttt");
}

TEST_F(TimerTest, SettingsChangeTheTimerWithThatIdentifier) {
    run(timer(1, false, "0.5", "onTick"));
    run(timer(2, true, "10", "onTick"));
    frames(5);
    EXPECT_EQ(log(), "") << "timer 1 starts disabled";
    struct Case {
        std::int32_t kind;
        const char* value;
        int frames;
        const char* log;
    } cases[] = {
        {0, "true", 3, "t"},     // enabled: 0.6 reaches 0.5, 0.1 left
        {2, "1500", 7, ""},      // 1.5 s and the count restarted: 1.4 is short of it
        {5, "", 7, ""},          // restarted again (kept, 1.4 + 0.2 would have fired)
        {3, "1", 6, "t"},        // whole seconds: one tick in 1.2 s
        {7, "-450", 2, "t"},     // 0.55 s, the 0.2 s already counted kept
        {4, "onNothing", 5, ""}, // fires an event nobody handles
    };
    // The cases run in order on timer 1, each carrying on from the state the previous one left.
    for (const Case& c : cases) {
        game.variables.front()->setValue("");
        run(setTimer(1, c.kind, c.value));
        frames(c.frames);
        EXPECT_EQ(log(), c.log) << "kind " << c.kind;
    }
    // Kind 1 cancels timer 2; it is removed at the next update pass, leaving only timer 1.
    run(setTimer(2, 1));
    frames(1);
    EXPECT_EQ(self.updateActions.size(), 1u) << "cancelled and gone at the next pass";
    run(setTimer(9, 0, "true")); // no timer 9: nothing
}

} // namespace
} // namespace bramble
