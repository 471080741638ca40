// Remembered lookups of variable names and paths: whatever changes a list (a variable removed,
// renamed, added before, a child list changed, another script or level in the scope) the next
// lookup must find what a fresh lookup finds, and never a destroyed variable.
#include "action_records.h"

#include <functional>

namespace bramble::test {
namespace {

using NameCacheTest = ActionsTest;

std::string found(const Var* var) {
    return var ? var->value() : "<none>";
}

TEST_F(NameCacheTest, ALookupIsRememberedOnlyWhileNoListChanges) {
    struct Case {
        const char* name;
        std::function<void(Script&)> change;
        const char* expected; // the value "%b" then reads, or <none>
    };
    const auto nth = [](Script& s, std::size_t i) { return s.variables[i].get(); };
    const Case cases[] = {
        {"value changed", [&](Script& s) { nth(s, 1)->setValue("9"); }, "9"},
        {"removed through its scope", [&](Script& s) { removeVariable(nth(s, 1), &s); }, "<none>"},
        {"erased from the list", [](Script& s) { s.variables.erase(s.variables.begin() + 1); }, "<none>"},
        {"last one popped", [](Script& s) { s.variables.pop_back(); }, "<none>"},
        {"list cleared", [](Script& s) { s.variables.clear(); }, "<none>"},
        {"renamed away", [&](Script& s) { nth(s, 1)->setName("%c"); }, "<none>"},
        {"an earlier one renamed to it", [&](Script& s) { nth(s, 0)->setName("%b"); }, "1"},
        {"a namesake put before it",
         [](Script& s) { s.variables.insert(s.variables.begin(), std::make_unique<Var>("#b", "new")); },
         "new"},
        {"a namesake added after it",
         [](Script& s) { addVariable(std::make_unique<Var>("%b", "later"), &s); }, "2"},
        {"replaced by a namesake",
         [](Script& s) {
             s.variables.pop_back();
             s.variables.push_back(std::make_unique<Var>("%b", "again"));
         },
         "again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        self.variables.clear();
        add(self, "%a", "1");
        add(self, "%b", "2");
        NameCache cache;
        ASSERT_EQ(found(resolveVariable("%b", &self, &other, cache)), "2");
        ASSERT_EQ(found(resolveVariable("%b", &self, &other, cache)), "2") << "from the cache";
        c.change(self);
        EXPECT_EQ(found(resolveVariable("%b", &self, &other, cache)), c.expected);
        EXPECT_EQ(resolveVariable("%b", &self, &other, cache), resolveVariable("%b", &self, &other));
        EXPECT_EQ(resolveValue("%b", &self, &other, cache), resolveValue("%b", &self, &other));
    }
}

TEST_F(NameCacheTest, ARememberedPathFollowsChangesOfTheListsOnIt) {
    struct Case {
        const char* name;
        std::function<void(Var& inv)> change;
        const char* expected; // the value the path %inv, bag, apple then reads
    };
    const Case cases[] = {
        {"untouched", [](Var&) {}, "3"},
        {"the child removed", [](Var& inv) { inv.children()[0]->removeChildNamed("apple"); }, "1"},
        {"the children cleared", [](Var& inv) { inv.children()[0]->clearChildren(); }, "0"},
        {"removed by position", [](Var& inv) { inv.children()[0]->removeChildAt(0); }, "1"},
        {"removed as the first", [](Var& inv) { inv.children()[0]->removeFirstChild(); }, "1"},
        {"removed by value", [](Var& inv) { inv.children()[0]->removeChildrenWithValue("3"); }, "1"},
        {"the step between removed", [](Var& inv) { inv.removeChildNamed("bag"); }, "0"},
        {"a namesake sorted before it", [](Var& inv) { inv.children()[0]->sortChildren(0, 1); }, "1"},
        {"a namesake appended", [](Var& inv) { inv.children()[0]->appendChild("apple", "7"); }, "3"},
        {"its parent renamed", [](Var& inv) { inv.children()[0]->setName("box"); }, "0"},
    };
    const TextList path = {"%inv", "bag", "apple"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        self.variables.clear();
        Var& inv = add(self, "%inv");
        Var& bag = inv.appendChild("bag", "");
        bag.appendChild("apple", "3");
        bag.appendChild("pear", "5");
        bag.appendChild("apple", "1");
        NameCache cache;
        ASSERT_EQ(found(resolvePath(path, &self, &other, cache)), "3");
        c.change(inv);
        Var* end = resolvePath(path, &self, &other, cache);
        EXPECT_EQ(found(end), c.expected);
        EXPECT_EQ(end, resolvePath(path, &self, &other)) << "a fresh walk finds the same child";
    }
    // The first variable gone: nothing, and nothing created.
    NameCache cache;
    resolvePath(path, &self, &other, cache);
    self.variables.clear();
    EXPECT_EQ(resolvePath(path, &self, &other, cache), nullptr);
    EXPECT_TRUE(self.variables.empty());
}

TEST_F(NameCacheTest, TheScriptsInScopeDecideWhichListIsSearched) {
    NameCache cache;
    add(other, "@x", "other's");
    add(object12, "@x", "twelve's");
    EXPECT_EQ(found(resolveVariable("@x", &self, &other, cache)), "other's");
    EXPECT_EQ(found(resolveVariable("@x", &self, &object12, cache)), "twelve's");
    EXPECT_EQ(found(resolveVariable("@x", &self, &object13, cache)), "<none>");

    // The current level changes.
    Script nextLevel{ScriptKind::Level};
    add(level, "#gold", "first");
    add(nextLevel, "#gold", "second");
    NameCache levelCache;
    EXPECT_EQ(found(resolveVariable("#gold", &self, &other, levelCache)), "first");
    singletons().currentLevelScript = &nextLevel;
    EXPECT_EQ(found(resolveVariable("#gold", &self, &other, levelCache)), "second");
    singletons().currentLevelScript = &level;

    // A script destroyed and another made (perhaps where it was) is searched afresh.
    NameCache selfCache;
    for (const char* value : {"one", "two", ""}) {
        auto script = std::make_unique<Script>(ScriptKind::Item);
        if (*value) add(*script, "%v", value);
        EXPECT_EQ(found(resolveVariable("%v", script.get(), nullptr, selfCache)), *value ? value : "<none>");
    }
}

// Through the actions: a list that removes, re-adds and renames the variables it updates, run again
// and again, reads what is there at each step.
TEST_F(NameCacheTest, ActionsFindWhatIsThereAtEachRun) {
    const ActionList list = read({
        setVar("%a", 1, "1"),
        Record(kRemoveVar).text("%a"),
        setVar("%a", 1, "1"), // nothing there: nothing happens
        Record(kAddVar).text("%a").text("10"),
        setVar("%a", 1, "%b"),
        setVar("%b", 0, "%a"),
    });
    add(self, "%b", "5");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        add(self, "%a", "0");
        // The running script is its own other script, where RemoveVar looks.
        runList(self, list, &self);
        ASSERT_EQ(self.variables.size(), 2u);
        EXPECT_EQ(value(self, "%a"), value(self, "%b"));
        self.variables.back()->setName("%gone"); // renamed away: the next round adds a new %a
        self.variables.pop_back();
    }
    EXPECT_EQ(value(self, "%b"), "35"); // 10 + 5, 10 + 15, 10 + 25
}

} // namespace
} // namespace bramble::test
