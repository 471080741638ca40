/*
 * Checks the flow actions of the script engine: the execute family, counted loops, the one- and
 * two-comparison branches, the waits, return and clear. Each is built as records, run on the
 * "self" script and judged by the labels in log() or by the variables it leaves on scripts.
 * FlowTest gives every script a "%name" and an "onBuy" handler that writes down where it ran.
 * callSeen reads those fields and wipes them, so prepareCallees must run before the first case and
 * callSeen after each one. Register contents outlive a run, so cases that pass arguments reset the
 * registers first.
 */
#include "action_records.h"
#include "script/action_factory.h"
#include "script/actions_flow.h"
#include "script/registers.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test; // records and their type indices

// Adds to the shared action fixture the six scripts a call can reach, and a way to see which
// handler ran on which of them.
class FlowTest : public test::ActionsTest {
protected:
    // Every script names itself in "%name" and gets an "onBuy" handler that records, on the script
    // it runs on, whose handler it was, the other script and the first two arguments.
    void prepareCallees() {
        for (auto& [name, script] : scripts()) {
            add(*script, "%name", name);
            // The four result fields start empty; callSeen takes an empty "%ran" to mean the
            // handler never ran on that script.
            for (const char* field : {"%ran", "%who", "%a0", "%a1"}) add(*script, field);
            // "^" + name is literal text, so "%ran" gets the handler owner's name. "@name" reads
            // "%name" of whatever script the call passes as the other one, and b0 and b1 are the
            // first two argument registers.
            handle(*script, "onBuy",
                   read({setVar("%ran", 0, "^" + name), setVar("%who", 0, "@name"), setVar("%a0", 0, "b0"),
                         setVar("%a1", 0, "b1")}));
        }
    }
    // The order matters: if more than one script saw a call, callSeen keeps the one that comes
    // last here.
    std::vector<std::pair<std::string, Script*>> scripts() {
        return {{"game", &game},   {"level", &level},       {"self", &self},
                {"other", &other}, {"object12", &object12}, {"object13", &object13}};
    }
    // "<script it ran on> <handler's owner> <other> <b0> <b1>", or "none".
    std::string callSeen() {
        std::string seen = "none";
        for (auto& [name, script] : scripts()) {
            // A script whose "%ran" is empty did not run the handler, and the result stays as it
            // is.
            if (value(*script, "%ran").empty()) continue;
            seen = name + " " + value(*script, "%ran") + " " + value(*script, "%who") + " " +
                   value(*script, "%a0") + " " + value(*script, "%a1");
            // Wiping the fields means each call is seen only once, so the next case starts from
            // "none" again.
            for (const char* field : {"%ran", "%who", "%a0", "%a1"})
                resolveVariable(field, script, nullptr)->setValue("");
        }
        return seen;
    }
};

// --- Execute family --------------------------------------------------------------------------------

TEST_F(FlowTest, ExecuteRunsTheSourcesHandlerOnTheTarget) {
    prepareCallees();
    add(self, "%price", "30");
    add(self, "%evt", "onBuy");
    add(self, "%target", "12");
    add(self, "%source", "13");
    // One call: the target and source in the execute record's own codes, the handler name followed
    // by its arguments, and the line callSeen should give.
    struct Case {
        const char* target;
        const char* source;
        std::initializer_list<std::string_view> call;
        std::string expected;
    };
    // The first case runs game's "onBuy" on self; "5" lands in b0 as written and "%price" is
    // resolved to 30 in b1, giving "self game other 5 30". Calls without arguments end in two
    // spaces, for the empty b0 and b1. Source "n" runs the target's own handler. Id 99 as target
    // or source, or an unknown or missing handler name, gives "none".
    const Case cases[] = {
        // Arguments land in the callee's b0, b1; "@" there is this list's other script for g/l/o sources.
        {"t", "g", {"onBuy", "5", "%price"}, "self game other 5 30"},
        {"t", "l", {"onBuy"}, "self level other  "},
        {"g", "t", {"onBuy"}, "game self self  "},
        {"l", "o", {"onBuy"}, "level other self  "},
        {"o", "g", {"onBuy"}, "other game self  "},
        {"12", "t", {"onBuy"}, "object12 self self  "},
        {"12", "13", {"onBuy"}, "object12 object13 object13  "},
        {"12", "n", {"onBuy"}, "object12 object12 object12  "},
        {"%target", "%source", {"onBuy"}, "object12 object13 object13  "},
        // An object source looks its handler up by the resolved name, the others as written.
        {"t", "12", {"%evt"}, "self object12 object12  "},
        {"t", "g", {"%evt"}, "none"},
        {"t", "99", {"onBuy"}, "none"},
        {"99", "g", {"onBuy"}, "none"},
        {"t", "g", {"onMissing"}, "none"},
        {"t", "g", {}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.source);
        resetRegisters(); // arguments stay in the registers after a call
        // The record holds the target, the source, then the handler name and its arguments as one
        // text list.
        run({Record(kExecute).text(c.target).text(c.source).texts(c.call)});
        EXPECT_EQ(callSeen(), c.expected);
    }
}

TEST_F(FlowTest, ExecuteWithoutALevelOrOtherScriptDoesNothing) {
    prepareCallees();
    // With no current level, "l" names nothing, whether it is the target or the source.
    singletons().currentLevelScript = nullptr;
    run({Record(kExecute).text("l").text("g").texts({"onBuy"})});
    run({Record(kExecute).text("t").text("l").texts({"onBuy"})});
    // The records are read into a list so that runList can run them with no other script at all,
    // which leaves "o" naming nothing.
    const ActionList list = read({Record(kExecute).text("o").text("g").texts({"onBuy"}),
                                  Record(kExecute).text("t").text("o").texts({"onBuy"})});
    runList(self, list, nullptr);
    EXPECT_EQ(callSeen(), "none");
}

// The called list's Return keeps "never" from running, yet the caller still reaches "after" and
// finishes normally.
TEST_F(FlowTest, AReturnInTheCalledListEndsOnlyThatList) {
    handle(self, "onStop", read({labelRecord("in"), Record(kReturn), labelRecord("never")}));
    EXPECT_EQ(run({Record(kExecute).text("t").text("t").texts({"onStop"}), labelRecord("after")}),
              ActionResult::Finished);
    EXPECT_EQ(log(), (Log{"in", "after"}));
}

TEST_F(FlowTest, WaitingActionsOfTheCalledListContinueOnTheTarget) {
    // The frame wait leaves the rest of "onSlow" pending on the script it ran on.
    handle(game, "onSlow", read({Record(kWaitFrame), labelRecord("late")}));
    run({Record(kExecute).text("g").text("g").texts({"onSlow"}), labelRecord("after")});
    EXPECT_EQ(log(), (Log{"after"}));
    // The pending work sits on game, the target, not on self, whose list made the call.
    EXPECT_EQ(game.runningActions.size(), 2u);
    EXPECT_TRUE(self.runningActions.empty());
    // Running game's pending actions alone is enough to reach "late".
    game.runRunningActions();
    EXPECT_EQ(log(), (Log{"after", "late"}));
}

TEST_F(FlowTest, ExecuteSwitchComposesTheHandlerName) {
    add(self, "%kind", "Gold");
    add(self, "%evt", "onBuy");
    // The handler name is the prefix followed by the resolved "%kind", here "onBuy" + "Gold"; its
    // b0 is the "7" that follows the prefix.
    handle(game, "onBuyGold", read({labelRecord("game gold"), setVar("%arg", 0, "b0")}));
    handle(object12, "onBuyGold", read({labelRecord("object gold")}));
    add(self, "%arg");
    run({Record(kExecuteSwitch).text("t").text("g").texts({"onBuy", "7"}).text("%kind")});
    // The handler ran on self, the target, so "%arg" there holds the argument.
    EXPECT_EQ(value(self, "%arg"), "7");
    // The prefix is taken as written, also from an object.
    run({Record(kExecuteSwitch).text("t").text("12").texts({"onBuy"}).text("%kind")});
    // "%evt" is not resolved here, so this looks for "%evtGold", which no script has; only
    // object12's "onBuyGold" from the line before adds to the log.
    run({Record(kExecuteSwitch).text("t").text("12").texts({"%evt"}).text("%kind")});
    EXPECT_EQ(log(), (Log{"game gold", "object gold"}));
}

TEST_F(FlowTest, ExecuteWaitDelaysTheCallAndBlocksOnlyWhenAsked) {
    handle(game, "onLater", read({labelRecord("called")}));
    struct Case {
        const char* delay;
        bool blocking;
        Log atStart;
        Log afterQuarter;
        Log afterHalf;
    };
    // Delays are in milliseconds, so 500 with frames of 0.25 s is reached in the second frame.
    // Without blocking, "next" runs at once and the call comes later; with blocking, "next" waits
    // for the call. A delay of zero or below calls at once either way.
    const Case cases[] = {
        {"500", false, {"next"}, {"next"}, {"next", "called"}},
        {"500", true, {}, {}, {"called", "next"}},
        {"0", true, {"called", "next"}, {"called", "next"}, {"called", "next"}},
        {"-5", false, {"called", "next"}, {"called", "next"}, {"called", "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delay) + (c.blocking ? " blocking" : ""));
        log().clear();
        // A wait counts the current frame time at its first run, so clearing the last case's frame
        // time makes each delay start from zero.
        game.frameDelta = 0.0f;
        run({Record(kExecuteWait).text("t").text("g").text(c.delay).flag(c.blocking).texts({"onLater"}),
             labelRecord("next")});
        EXPECT_EQ(log(), c.atStart);
        frame(0.25f);
        EXPECT_EQ(log(), c.afterQuarter);
        frame(0.25f);
        EXPECT_EQ(log(), c.afterHalf);
        // Nothing is left waiting on self once the call is made, blocking or not.
        EXPECT_TRUE(self.runningActions.empty());
    }
}

TEST_F(FlowTest, ExecuteListFiresOnEveryObjectFoundWithArgumentsWrittenOnce) {
    // Both objects get empty fields for their handlers to fill.
    for (Script* object : {&object12, &object13}) {
        add(*object, "%seen");
        add(*object, "%who");
    }
    add(object12, "%name", "twelve");
    handle(object12, "onHit",
           read({setVar("%seen", 0, "b0"), setVar("%who", 0, "@name"), setVar("b0", 0, "^changed")}));
    handle(object13, "onHit", read({setVar("%seen", 0, "b0")}));
    // The target list holds "99", which finds no object, and "%x", which names no variable; both
    // are passed over and the two objects are called in order. "7" is written to b0 once, before
    // the first call.
    run({Record(kExecuteList).texts({"12", "99", "13", "%x"}).texts({"onHit", "7"})});
    EXPECT_EQ(value(object12, "%seen"), "7");
    EXPECT_EQ(value(object12, "%who"), "twelve") << "each object is its own other script";
    EXPECT_EQ(value(object13, "%seen"), "changed") << "the handlers share one set of argument registers";
}

// --- Loops ---------------------------------------------------------------------------------------

TEST_F(FlowTest, ForRepeatsItsBodyByTheCount) {
    add(self, "%n", "2");
    add(self, "%inv");
    struct Case {
        std::initializer_list<std::string_view> count;
        std::size_t runs;
    };
    // A negative count runs nothing, as zero does. "%n" resolves to 2, and the "size" child of
    // "%inv" has no value, so it runs nothing.
    const Case cases[] = {{{"3"}, 3}, {{"0"}, 0}, {{"-2"}, 0}, {{"%n"}, 2}, {{"%inv", "size"}, 0}};
    for (const Case& c : cases) {
        log().clear();
        run({Record(kFor).texts(c.count).actions({labelRecord("A")})});
        EXPECT_EQ(log().size(), c.runs) << *c.count.begin();
    }
    EXPECT_TRUE(resolveVariable("%inv", &self, nullptr)->hasChild("size"))
        << "reading a path creates children";
}

TEST_F(FlowTest, AReturnEndsOnlyOnePassOfTheBody) {
    EXPECT_EQ(run({Record(kFor).texts({"2"}).actions({labelRecord("A"), Record(kReturn), labelRecord("B")}),
                   labelRecord("after")}),
              ActionResult::Finished);
    // Return leaves each pass before "B", yet the loop still makes both passes and the list goes
    // on to "after".
    EXPECT_EQ(log(), (Log{"A", "A", "after"}));
}

TEST_F(FlowTest, WaitsInAForBodyQueueBehindOneAnother) {
    // Zero frame time, so the first wait's first run counts nothing.
    game.frameDelta = 0.0f;
    // Three passes, each waiting 1000 ms (four frames of 0.25 s) before logging "A".
    run({Record(kFor).texts({"3"}).actions({Record(kWait).texts({"1000"}), labelRecord("A")}),
         labelRecord("after")});
    // The first "A" comes in frame 4 (4 × 0.25 s). The second wait first runs in frame 4 and
    // counts its 0.25 s, so with frames 5 to 7 it ends in frame 7, and the third ends in frame 10
    // the same way. "after" is logged first because the list does not wait for the body.
    for (int f = 1; f <= 10; ++f) {
        frame(0.25f);
        // Frame numbers are logged after their frame, so an "A" just before "4" was logged during
        // frame 4.
        log().push_back(std::to_string(f));
    }
    // A wait starts counting at its first run; the later ones run first when the one before ends.
    EXPECT_EQ(log(), (Log{"after", "1", "2", "3", "A", "4", "5", "6", "A", "7", "8", "9", "A", "10"}));
}

TEST_F(FlowTest, NestedListsShareTheCallLevelOfTheirList) {
    add(self, "%seenFor");
    add(self, "%seenIf");
    add(self, "%seenIfs");
    add(self, "%seenEach");
    add(self, "%list").appendChild("k", "v");
    // b0 is set to "outer" at the top level. Each nested body (the for, both branch kinds and the
    // loop over the children of "%list") copies b0 into its own field, so all four see the outer
    // list's registers rather than a call level of their own.
    run({setVar("b0", 0, "^outer"), Record(kFor).texts({"1"}).actions({setVar("%seenFor", 0, "b0")}),
         Record(kIfVar).texts({"1"}).integer(0).text("1").actions({setVar("%seenIf", 0, "b0")}).actions({}),
         Record(kIfVars)
             .texts({"1"})
             .integer(0)
             .text("1")
             .integer(0)
             .texts({"1"})
             .integer(0)
             .text("1")
             .actions({setVar("%seenIfs", 0, "b0")})
             .actions({}),
         Record(kForeachSubVar).integer(0).texts({"%list"}).actions({setVar("%seenEach", 0, "b0")})});
    for (const char* name : {"%seenFor", "%seenIf", "%seenIfs", "%seenEach"})
        EXPECT_EQ(value(self, name), "outer") << name;
    // Once the top list ends, the call depth is back at -1.
    EXPECT_EQ(registers().callDepth, -1);
}

// --- Branches ------------------------------------------------------------------------------------

TEST_F(FlowTest, IfVarComparesTextsOrNumbers) {
    struct Case {
        const char* left;
        std::int32_t comparison;
        const char* right;
        bool expected;
    };
    // The comparison codes, as these cases show: 0 and 1 compare as text for equal and unequal, so
    // "10" and "010" differ. 2 and 3 are less and greater as numbers, so "9" is less than "10".
    // Under 4 and 5, 10 and "010" count as the same number. 6 and -1 are never true and take the
    // else branch.
    const Case cases[] = {
        {"10", 0, "010", false}, {"abc", 0, "abc", true}, {"10", 1, "010", true}, {"10", 1, "10", false},
        {"10", 2, "9", false},   {"9", 2, "10", true},    {"10", 3, "9", true},   {"10", 4, "010", true},
        {"11", 4, "010", false}, {"10", 5, "010", true},  {"9", 5, "10", false},  {"1", 6, "1", false},
        {"1", -1, "1", false},
    };
    for (const Case& c : cases) {
        log().clear();
        // Field order: the left path, the comparison code, the right text, then the then list and
        // the else list.
        run({Record(kIfVar)
                 .texts({c.left})
                 .integer(c.comparison)
                 .text(c.right)
                 .actions({labelRecord("then")})
                 .actions({labelRecord("else")})});
        EXPECT_EQ(log(), (Log{c.expected ? "then" : "else"}))
            << c.left << " " << c.comparison << " " << c.right;
    }
}

TEST_F(FlowTest, IfVarReadsAPathAndResolvesTheRightSide) {
    add(self, "%inv");
    add(self, "%zero", "0");
    // The left side is the path "%inv" then "apple", the right side "%zero" is resolved to "0",
    // and the then branch is taken.
    run({Record(kIfVar)
             .texts({"%inv", "apple"})
             .integer(0)
             .text("%zero")
             .actions({labelRecord("then")})
             .actions({})});
    EXPECT_EQ(log(), (Log{"then"}));
    // Reading the path created "apple" under "%inv", and it is that variable's only child.
    EXPECT_EQ(resolveVariable("%inv", &self, nullptr)->children().size(), 1u);
}

TEST_F(FlowTest, AReturnInABranchEndsTheListThatHoldsIt) {
    // The Return in the then branch ends the whole outer list, so "never" does not run and the
    // result is Return.
    EXPECT_EQ(run({Record(kIfVar).texts({"1"}).integer(0).text("1").actions({Record(kReturn)}).actions({}),
                   labelRecord("never")}),
              ActionResult::Return);
    EXPECT_TRUE(log().empty());
}

TEST_F(FlowTest, AWaitInABranchDefersOnlyTheRestOfTheBranch) {
    run({Record(kIfVar)
             .texts({"1"})
             .integer(0)
             .text("1")
             .actions({Record(kWaitFrame), labelRecord("A")})
             .actions({}),
         labelRecord("B")});
    // The wait holds back only the rest of the branch; "B", after the branch, runs at once.
    EXPECT_EQ(log(), (Log{"B"}));
    frame(0.01f);
    frame(0.01f);
    // After two frames the held-back rest of the branch, "A", has run.
    EXPECT_EQ(log(), (Log{"B", "A"}));
}

TEST_F(FlowTest, IfVarsCombinesBothComparisons) {
    struct Case {
        const char* first;
        const char* second;
        std::int32_t combine;
        bool expected;
    };
    // Each comparison asks whether its text equals "1". Combination 0 needs both to hold and 1
    // needs either, while 2 and -1 are false even when both hold.
    const Case cases[] = {
        {"1", "1", 0, true}, {"1", "0", 0, false}, {"0", "1", 0, false}, {"1", "0", 1, true},
        {"0", "1", 1, true}, {"0", "0", 1, false}, {"1", "1", 2, false}, {"1", "1", -1, false},
    };
    for (const Case& c : cases) {
        log().clear();
        run({Record(kIfVars)
                 .texts({c.first})
                 .integer(0)
                 .text("1")
                 .integer(c.combine)
                 .texts({c.second})
                 .integer(0)
                 .text("1")
                 .actions({labelRecord("then")})
                 .actions({labelRecord("else")})});
        EXPECT_EQ(log(), (Log{c.expected ? "then" : "else"})) << c.first << c.second << " " << c.combine;
    }
}

TEST_F(FlowTest, IfVarsEvaluatesBothComparisonsWhateverTheCombination) {
    add(self, "%inv");
    // Combination 2 is never true, yet both paths are read, as the children "a" and "b" show.
    run({Record(kIfVars)
             .texts({"%inv", "a"})
             .integer(0)
             .text("x")
             .integer(2)
             .texts({"%inv", "b"})
             .integer(0)
             .text("x")
             .actions({})
             .actions({labelRecord("else")})});
    EXPECT_EQ(log(), (Log{"else"}));
    const Var* inv = resolveVariable("%inv", &self, nullptr);
    EXPECT_TRUE(inv->hasChild("a") && inv->hasChild("b"));
}

// --- Waits ---------------------------------------------------------------------------------------

TEST_F(FlowTest, WaitHoldsTheRestOfTheListForItsDuration) {
    add(self, "%half", "500");
    add(other, "%half", "2000");
    struct Case {
        std::initializer_list<std::string_view> duration;
        int framesBeforeA; // frames of 0.25 s
    };
    // The running script stands for the other script too: "@half" is the running script's.
    const Case cases[] = {{{"0"}, 0}, {{"-5"}, 0}, {{"1000"}, 4}, {{"%half"}, 2}, {{"@half"}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(*c.duration.begin()));
        log().clear();
        // Clears the frame time so the wait's first run counts nothing.
        game.frameDelta = 0.0f;
        run({Record(kWait).texts(c.duration), labelRecord("A")});
        int frames = 0;
        // At most ten frames, so a wait that never ends fails the count instead of hanging the
        // test.
        while (log().empty() && frames < 10) {
            frame(0.25f);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesBeforeA);
        EXPECT_TRUE(self.runningActions.empty());
    }
}

TEST_F(FlowTest, WaitFrameSplitsAListAcrossExactlyOneFrame) {
    // "B" is held until the next frame and runs in it, even when that frame adds no time.
    run({labelRecord("A"), Record(kWaitFrame), labelRecord("B")});
    EXPECT_EQ(log(), (Log{"A"}));
    frame(0.0f);
    EXPECT_EQ(log(), (Log{"A", "B"}));
    EXPECT_TRUE(self.runningActions.empty());
}

TEST_F(FlowTest, WaitVarWaitsForTheVariableAndItsValue) {
    add(self, "%goal", "1");
    // "%flag" does not exist yet; the wait must go on until it exists and equals the resolved
    // "%goal", which is "1".
    run({Record(kWaitVar).text("%flag").text("%goal"), labelRecord("A")});
    // A frame with the variable still missing does not end the wait.
    frame(0.0f);
    Var& flag = add(self, "%flag", "0");
    // The variable exists now but holds "0", so the wait goes on.
    frame(0.0f);
    EXPECT_TRUE(log().empty());
    flag.setValue("1");
    frame(0.0f);
    EXPECT_EQ(log(), (Log{"A"}));
}

TEST_F(FlowTest, WaitVarLooksAgainForAVariableRemovedWhileItWaits) {
    add(self, "%flag", "0");
    run({Record(kWaitVar).text("%flag").text("1"), labelRecord("A")});
    // Removes every variable of self, "%flag" included, while the wait is pending.
    self.variables.clear();
    frame(0.0f);
    EXPECT_TRUE(log().empty());
    // A new "%flag" with the wanted value ends the wait, so the wait looks the name up again and
    // does not keep the removed variable.
    add(self, "%flag", "1");
    frame(0.0f);
    EXPECT_EQ(log(), (Log{"A"}));
}

// --- Return and clear ----------------------------------------------------------------------------

TEST_F(FlowTest, ReturnStopsTheList) {
    EXPECT_EQ(run({labelRecord("A"), Record(kReturn), labelRecord("B")}), ActionResult::Return);
    EXPECT_EQ(log(), (Log{"A"}));
}

// The hook the clear action calls to forget the picked object; it only logs, so the test can see
// whether it was called.
void forgetPicked() {
    test::streamLog().push_back("forgotten");
}

TEST_F(FlowTest, ClearCancelsWhatItsKindNames) {
    setPickedObjectForgetter(&forgetPicked);
    struct Case {
        std::int32_t kind;
        bool running, update, controller, registersEmpty, forgotten;
    };
    // By kind: 0 cancels the running and update actions and drops the controller, while 1, 2 and 3
    // each do one of those three. 5 empties the value registers and the status, 6 calls the
    // forgetter, and 7 does none of these. The extras register is kept by every kind.
    const Case cases[] = {
        {0, true, true, true, false, false},    {1, true, false, false, false, false},
        {2, false, true, false, false, false},  {3, false, false, true, false, false},
        {5, false, false, false, true, false},  {6, false, false, false, false, true},
        {7, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        log().clear();
        // A fresh target for each case, so one case's cancels do not carry into the next.
        Script target(ScriptKind::Item);
        // A frame wait leaves one running action on the target for the clear to cancel.
        runList(target, read({Record(kWaitFrame)}), nullptr);
        target.addUpdateAction(std::make_shared<Action>());
        target.setController(std::make_shared<Action>());
        // The registers are filled so that kind 5 has something to empty; extras[0] is set to show
        // that no kind touches it.
        setValueRegister(3, "x");
        setValueRegister(kStatusRegister, "Ok");
        setRegisterText(registers().extras[0], "kept");
        runList(target, read({Record(kClear).integer(c.kind)}), nullptr);
        EXPECT_EQ(target.runningActions.front()->cancelled, c.running);
        EXPECT_EQ(target.updateActions.front()->cancelled, c.update);
        EXPECT_EQ(target.controller == nullptr, c.controller);
        EXPECT_EQ(registers().values[3].empty() && registers().status.empty(), c.registersEmpty);
        EXPECT_EQ(registers().extras[0], "kept");
        EXPECT_EQ(log() == Log{"forgotten"}, c.forgotten);
    }
    // Removes the hook so that later tests do not log "forgotten".
    setPickedObjectForgetter(nullptr);
}

TEST_F(FlowTest, ClearingTheRunningListLeavesTheRestOfTheListRunning) {
    // Leaves "queued" pending on self behind a frame wait.
    run({Record(kWaitFrame), labelRecord("queued")});
    // Kind 1 cancels that pending list, yet the list that holds the clear goes on to "still".
    run({Record(kClear).integer(1), labelRecord("still")});
    EXPECT_EQ(log(), (Log{"still"}));
    frame(0.0f);
    // The cancelled "queued" never runs, even after a frame.
    EXPECT_EQ(log(), (Log{"still"}));
    EXPECT_TRUE(self.runningActions.empty());
}

// --- Records -------------------------------------------------------------------------------------

TEST_F(FlowTest, EveryTypeIsInTheEnginesFactoryAndRunsFromADamagedRecord) {
    // The execute types need handlers to find, so the callees are set up first.
    prepareCallees();
    // Each of the twelve flow types is checked for being made by the engine's factory and for
    // running from a damaged record.
    expectRegisteredAndRobust({kWait, kExecute, kIfVar, kReturn, kClear, kWaitVar, kWaitFrame, kExecuteSwitch,
                               kFor, kExecuteWait, kIfVars, kExecuteList});
}

} // namespace
} // namespace bramble
