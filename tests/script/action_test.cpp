/*
 * Tests how action lists run on a script, where each action's result decides whether its list goes
 * on or stops. The result can also send the action to the script's running list, the update list
 * or the controller slot. runList runs a list at once until an action waits; that action and the
 * ones behind it go to the running list as instances, resumed by runRunningActions each frame
 * alongside queued events. Handler calls move through call levels in the shared registers, with
 * arguments written into the callee's level, and the depth is back at -1 once the outermost run
 * ends. Destroying a script from its own action stops its lists, and an instance sees an other
 * script that is gone as null.
 */
#include "script/action.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"
#include "script_support.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::logStep;
using test::step;
using test::Step;
using R = ActionResult;

// A running script and an other script passed as the other party, plus a log that steps append to.
class ActionTest : public test::ScriptTest {
protected:
    // Installs a handler on `script` (which gets a definition if it has none).
    static void handle(Script& script, std::string name, ActionList actions) {
        // A definition is created only on the first call, so later calls add handlers to the same
        // definition.
        if (!script.scriptData) script.scriptData = std::make_unique<ScriptData>();
        auto handler = std::make_unique<ScriptGroupData>();
        handler->eventName = std::move(name);
        handler->actions = std::move(actions);
        script.scriptData->handlers.push_back(std::move(handler));
    }
    // One frame of the script's running list, with the frame's runs logged after a marker.
    void frame(Script& script, const std::string& marker) {
        log.push_back(marker);
        script.runRunningActions();
    }

    std::vector<std::string> log;
    Script self{ScriptKind::Item};
    Script other{ScriptKind::Item};
};

TEST_F(ActionTest, RunListHandlesEachResult) {
    // As the expectations show, a step given results returns them on successive runs.
    const ActionList list = {
        logStep(log, "finish"),
        logStep(log, "continue", {R::Continuing}),
        step([this](Step& s) {
            log.push_back("detach");
            return s.action.detachToUpdateList(s.self);
        }),
        logStep(log, "wait", {R::Waiting}),
        logStep(log, "after wait"),
        logStep(log, "return", {R::Return}),
        logStep(log, "never"),
    };
    // runList still reports Finished, although the list stopped at the waiting action. That action
    // and everything behind it moved to the running list, so the Return is not reached in this
    // call.
    EXPECT_EQ(runList(self, list, &other), R::Finished);
    EXPECT_EQ(log, (std::vector<std::string>{"finish", "continue", "detach", "wait"}));
    // The continuing and waiting actions and fresh, unstarted instances of the rest.
    EXPECT_EQ(self.runningActions.size(), 5u);
    // The detached action sits in the update list rather than the running list.
    EXPECT_EQ(self.updateActions.size(), 1u);
    // Past the continuing and waiting actions, which already ran once, the three queued instances
    // have never run.
    for (auto it = std::next(self.runningActions.begin(), 2); it != self.runningActions.end(); ++it)
        EXPECT_EQ(static_cast<test::StepAction&>(**it).runs, 0);

    log.clear();
    // With no waiting action, the Return stops the list at once and becomes the result of runList.
    EXPECT_EQ(
        runList(self, {logStep(log, "a"), logStep(log, "return", {R::Return}), logStep(log, "b")}, &other),
        R::Return);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "return"}));
}

TEST_F(ActionTest, WaitingHoldsBackTheRestOfItsListAcrossFrames) {
    runList(
        self,
        {logStep(log, "wait", {R::Waiting, R::Waiting, R::Finished}), logStep(log, "A"), logStep(log, "B")},
        &other);
    frame(self, "1");
    frame(self, "2");
    frame(self, "3");
    // The waiting action holds A and B back until the frame in which it finishes. They then run in
    // that same frame, and the list is empty afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"wait", "1", "wait", "2", "wait", "A", "B", "3"}));
    EXPECT_TRUE(self.runningActions.empty());
}

TEST_F(ActionTest, AWaitingActionEndsThePassButAContinuingOneDoesNot) {
    handle(self, "onFirst", {logStep(log, "W1", {R::Waiting, R::Waiting, R::Finished})});
    handle(self, "onSecond", {logStep(log, "W2", {R::Waiting, R::Finished})});
    self.fireEvent("onFirst", &self);
    self.fireEvent("onSecond", &self);
    frame(self, "1");
    frame(self, "2");
    frame(self, "3");
    // In frame 1, W1 waits again, so W2 behind it does not run. In frame 2, W1 finishes and W2
    // runs and finishes in the same pass. Frame 3 has nothing left.
    EXPECT_EQ(log, (std::vector<std::string>{"W1", "W2", "1", "W1", "2", "W1", "W2", "3"}));

    log.clear();
    handle(self, "onThird", {logStep(log, "C", {R::Continuing})});
    handle(self, "onFourth", {logStep(log, "D", {R::Waiting, R::Finished})});
    self.queueEvent("onThird");
    self.queueEvent("onFourth");
    frame(self, "1");
    frame(self, "2");
    // Queued events run nothing until a frame. C returns Continuing and stays in the list without
    // ending the pass, so D runs after it in both frames.
    EXPECT_EQ(log, (std::vector<std::string>{"1", "C", "D", "2", "C", "D"}));
}

TEST_F(ActionTest, AReturnInTheRunningListLeavesItAndLetsTheRestRun) {
    handle(self, "onCreate", {logStep(log, "return", {R::Return}), logStep(log, "A")});
    self.queueEvent("onCreate");
    frame(self, "1");
    frame(self, "2");
    // The Return leaves the handler's list, and A, queued behind it in the running list, still
    // runs in the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"1", "return", "A", "2"}));
}

TEST_F(ActionTest, CancellingReachesOnlyWhatIsAlreadyInTheList) {
    handle(self, "onQueued", {logStep(log, "queued")});
    self.queueEvent("onQueued");
    // The onQueued list already in the running list is cancelled and dropped unrun in the next
    // frame. The list being run here is not in the running list and goes on to its second step.
    runList(self,
            {step([](Step& s) {
                 s.self.cancelRunningActions();
                 return R::Finished;
             }),
             logStep(log, "same list")},
            &other);
    frame(self, "1");
    EXPECT_EQ(log, (std::vector<std::string>{"same list", "1"}));
    EXPECT_TRUE(self.runningActions.empty());
}

TEST_F(ActionTest, UpdateListRunsWhileEnabledAndDropsCancelledActions) {
    int updates = 0;
    // Both instances come from one definition whose update callback counts calls, so each pass
    // adds one per live instance.
    auto counting = std::make_shared<test::StepData>([](Step&) { return R::Finished; }, [&] { ++updates; });
    ActionPtr kept = counting->createAction(&other);
    ActionPtr dropped = counting->createAction(&other);
    self.addUpdateAction(kept);
    self.addUpdateAction(dropped);
    self.runUpdateActions();
    EXPECT_EQ(updates, 2);
    self.updatesEnabled = false;
    // With updatesEnabled false, the pass updates nothing.
    self.runUpdateActions();
    EXPECT_EQ(updates, 2);
    self.updatesEnabled = true;
    // A cancelled action is removed on the next pass without its update running.
    dropped->cancelled = true;
    self.runUpdateActions();
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(self.updateActions.size(), 1u);

    // cancelAllActions reaches the update list too, and the next pass drops the last instance.
    self.cancelAllActions();
    self.runUpdateActions();
    EXPECT_TRUE(self.updateActions.empty());
}

TEST_F(ActionTest, TheControllerSlotAcrossFrames) {
    int firstUpdates = 0;
    ActionPtr second;
    // Its run puts the instance into the controller slot through detachToController, and its
    // update puts second in its place.
    auto replacing =
        std::make_shared<test::StepData>([](Step& s) { return s.action.detachToController(s.self); },
                                         [&] {
                                             ++firstUpdates;
                                             self.setController(second); // replaced while its own update runs
                                         });
    auto plain = std::make_shared<test::StepData>([](Step&) { return R::Finished; });
    second = plain->createAction(&other);

    runList(self, {replacing}, &other);
    ASSERT_TRUE(self.controllerActive);
    // The first update runs the replacing instance once, and that instance installs second while
    // it is still running.
    self.updateController();
    EXPECT_EQ(firstUpdates, 1);
    EXPECT_EQ(self.controller, second);
    // The next update goes to second, and the first instance is not updated again.
    self.updateController();
    EXPECT_EQ(static_cast<test::StepAction&>(*second).updates, 1);
    EXPECT_EQ(firstUpdates, 1);

    self.clearController();
    EXPECT_FALSE(self.controllerActive);
    EXPECT_EQ(self.controller, nullptr);
    // Once the controller is cleared, an update reaches nothing.
    self.updateController();
    EXPECT_EQ(static_cast<test::StepAction&>(*second).updates, 1);
}

TEST_F(ActionTest, CallLevelsAndArguments) {
    std::vector<std::int32_t> depths;
    const auto depth = [&](Step&) {
        depths.push_back(registers().callDepth);
        return R::Finished;
    };
    handle(other, "onCall", {step([&](Step& s) {
               depths.push_back(registers().callDepth);
               log.push_back(std::string(resolveValue("b0", &s.self, s.other)) + "/" +
                             std::string(resolveValue("b1", &s.self, s.other)));
               assignText("b0", "callee", &s.self, s.other);
               return R::Finished;
           })});
    // These are depth 0's registers, so the call below must write its arguments into the callee's
    // level rather than here.
    registers().locals[0][0] = "untouched";
    EXPECT_EQ(registers().callDepth, -1);
    runList(self,
            {step(depth), step([&](Step& s) {
                 setArgument(0, "5");
                 // b0 at depth 0 still reads "untouched", so the callee's b1 gets that text and
                 // its b0 gets "5".
                 setArgument(1, resolveValue("b0", &s.self, s.other));
                 setArgument(10, "dropped");
                 other.fireEvent("onCall", &s.self);
                 return R::Finished;
             }),
             step([&](Step& s) {
                 // A nested body (branch, loop) shares the level of the list that holds it.
                 const SharedCallLevel shared;
                 return runList(s.self, {step(depth)}, s.other);
             })},
            &other);
    // The callee runs one level below its caller, while the nested list under SharedCallLevel
    // stays at depth 0.
    EXPECT_EQ(depths, (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"5/untouched"}));
    EXPECT_EQ(registers().locals[0][0], "untouched");
    // The callee's assignment to b0 landed in level 1's registers and stays there after the call
    // returns.
    EXPECT_EQ(registers().locals[1][0], "callee");
    EXPECT_EQ(registers().callDepth, -1);

    depths.clear();
    handle(self, "onLater", {step(depth)});
    self.queueEvent("onLater");
    self.runRunningActions();
    // A queued handler run from the running list also starts at depth 0.
    EXPECT_EQ(depths, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(registers().callDepth, -1);
}

TEST_F(ActionTest, EndlessRecursionStopsAtTheDeepestCallLevel) {
    int runs = 0;
    handle(self, "onRecurse", {step([&](Step& s) {
               ++runs;
               setArgument(0, "deep");
               s.self.fireEvent("onRecurse", &s.self);
               return R::Finished;
           })});
    self.fireEvent("onRecurse", &self);
    // Each run fires the event again one level deeper, and no call runs beyond the deepest level,
    // so there are kCallLevels runs in all.
    EXPECT_EQ(runs, kCallLevels);
    EXPECT_EQ(registers().callDepth, -1);
    // The argument written past the deepest level reached no real level's registers.
    EXPECT_EQ(registers().locals[0][0], "");
}

TEST_F(ActionTest, AScriptDestroyedByItsOwnActionStopsItsLists) {
    auto doomed = std::make_unique<Script>(ScriptKind::Item);
    const auto destroy = [&](Step&) {
        doomed.reset();
        return R::Continuing;
    };
    // destroy returns Continuing, which alone would let the list go on, but its script is gone and
    // "never" does not run.
    runList(*doomed, {step(destroy), logStep(log, "never")}, &other);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_TRUE(log.empty());

    doomed = std::make_unique<Script>(ScriptKind::Item);
    handle(*doomed, "onCreate", {step(destroy), logStep(log, "never")});
    doomed->queueEvent("onCreate");
    // The same holds when the list runs as a queued handler from the running list, and the call
    // depth is restored afterwards.
    doomed->runRunningActions();
    EXPECT_EQ(doomed, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(registers().callDepth, -1);
}

TEST_F(ActionTest, AnInstanceOutlivesTheScriptsItCameFrom) {
    auto source = std::make_unique<Script>(ScriptKind::Item);
    Script* seen = &other;
    handle(*source, "onUse", {step([&](Step& s) {
        seen = s.other;
        // It waits on its first run, so the instance stays in self's running list after the source
        // is destroyed.
        return s.run == 0 ? R::Waiting : R::Finished;
    })});
    // The source's handler runs on self with the source as the other script; it waits in self's list.
    self.runHandler(source->scriptData->findHandler("onUse"), source.get());
    EXPECT_EQ(seen, source.get());
    source.reset();
    self.runRunningActions();
    // On its second run the instance sees the destroyed source as a null other script, and it
    // finishes.
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(self.runningActions.empty());
}

} // namespace
} // namespace bramble
