// Actions that finish at once run from their definitions without instances; what they do must not
// change: a definition started again while it runs keeps its own state, a list destroyed or
// replaced by its own action still finishes, and scripts destroyed on the way are seen as gone.
#include "action_records.h"

namespace bramble::test {
namespace {

using AtOnceTest = ActionsTest;
using R = ActionResult;

// A handler that calls itself from inside a loop: each call's loop keeps its own count, so three
// calls of three passes each count nine.
TEST_F(AtOnceTest, ALoopStartedAgainWhileItRunsKeepsItsOwnCount) {
    handle(self, "onCount",
           read({Record(kFor).texts({"3"}).actions({
               setVar("%calls", 1, "1"),
               Record(kIfVar)
                   .texts({"%calls"})
                   .integer(2)
                   .text("3")
                   .actions({Record(kExecute).text("t").text("t").texts({"onCount"})})
                   .actions({}),
           })}));
    add(self, "%calls", "0");
    self.fireEvent("onCount", &other);
    EXPECT_EQ(value(self, "%calls"), "9");
    EXPECT_EQ(registers().callDepth, -1);
}

TEST_F(AtOnceTest, AtOnceTypesRunTheSameWithOrWithoutAnInstance) {
    const ActionList list =
        read({setVar("%a", 1, "4"), Record(kFor).texts({"2"}).actions({setVar("%a", 4, "3")})});
    add(self, "%a", "1");
    for (const ActionDataPtr& definition : list) {
        EXPECT_TRUE(definition->runsAtOnce());
        EXPECT_EQ(definition->createAction(&other)->run(self), R::Finished);
    }
    EXPECT_EQ(value(self, "%a"), "45");
    runList(self, list, &other);
    EXPECT_EQ(value(self, "%a"), "441");
    // Behind a waiting action they become instances in the running list and run from there.
    runList(self, read({Record(kWaitFrame), setVar("%a", 0, "7")}), &other);
    EXPECT_EQ(self.runningActions.size(), 2u);
    frame(0.01f);
    EXPECT_EQ(value(self, "%a"), "7");
}

// The object whose handler runs on another script is removed by that handler: the handler's
// definitions go with it, yet the rest of the list runs, loops and waits included.
TEST_F(AtOnceTest, AListDestroyedByItsOwnActionStillFinishes) {
    auto owner = std::make_unique<Script>(ScriptKind::Item);
    ActionList actions = {step([&](Step&) {
        owner.reset();
        return R::Finished;
    })};
    for (const ActionDataPtr& d : read({Record(kFor).texts({"2"}).actions({labelRecord("loop")}),
                                        Record(kWaitFrame), labelRecord("later")}))
        actions.push_back(d);
    handle(*owner, "onGo", std::move(actions));
    self.runHandler(owner->scriptData->findHandler("onGo"), &self);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log(), (Log{"loop", "loop"}));
    frame(0.01f);
    EXPECT_EQ(log(), (Log{"loop", "loop", "later"}));

    // Replaced while it runs: the run finishes the list it started with.
    Script holder{ScriptKind::Item};
    handle(holder, "onGo", {});
    ScriptGroupData& handler = *holder.scriptData->handlers.back();
    handler.actions = {step([&](Step&) {
                           handler.actions = read({labelRecord("replacement")});
                           return R::Finished;
                       }),
                       read({labelRecord("original")}).front()};
    log().clear();
    holder.fireEvent("onGo", &holder);
    holder.fireEvent("onGo", &holder);
    EXPECT_EQ(log(), (Log{"original", "replacement"}));
}

TEST_F(AtOnceTest, AnOtherScriptDestroyedOnTheWayIsSeenAsGone) {
    auto gone = std::make_unique<Script>(ScriptKind::Item);
    add(*gone, "@x", "1");
    add(self, "%y", "0");
    Script* seen = &self;
    ActionList list = {step([&](Step&) {
        gone.reset();
        return R::Finished;
    })};
    for (const ActionDataPtr& d : read({setVar("@x", 1, "1"), setVar("%y", 0, "@x")})) list.push_back(d);
    list.push_back(step([&](Step& s) {
        seen = s.other;
        return R::Finished;
    }));
    runList(self, list, gone.get());
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(value(self, "%y"), "@x") << "no other script: the name is taken as written";
}

TEST(ScriptRefTest, CopiesMovesAndAssignmentsAllSeeTheScriptGo) {
    auto script = std::make_unique<Script>(ScriptKind::Item);
    ScriptRef a(script.get());
    ScriptRef b = a;
    ScriptRef c;
    c = b;
    ScriptRef d = std::move(c);
    ScriptRef e;
    e = std::move(d);
    e = e;
    const ScriptRef f = script->ref();
    const ScriptRef* const held[] = {&a, &b, &e, &f};
    for (const ScriptRef* ref : held) EXPECT_EQ(ref->get(), script.get());
    EXPECT_FALSE(c);
    EXPECT_FALSE(d);
    script.reset();
    for (const ScriptRef* ref : held) EXPECT_FALSE(*ref);
    // Outliving the script, references still copy and go safely.
    ScriptRef g = a;
    a = ScriptRef();
    EXPECT_FALSE(g);
    EXPECT_FALSE(ScriptRef(static_cast<Script*>(nullptr)));
}

} // namespace
} // namespace bramble::test
