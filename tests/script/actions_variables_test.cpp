/*
 * Tests the engine's variable actions. Each test builds variables in the fixture's scripts, then
 * runs records made with the Record builders (`text`, `texts`, `integer`, `flag`, `actions`). It
 * then reads back values, children, reference slots and value registers. `VariablesTest` adds
 * helpers that build a "%list" variable, join child names, and describe a reference slot.
 * `WideVariablesTest` also installs a headless backend and a `Data` in a temporary folder as the
 * singleton data, so wide-text actions have a store. Registers and reference slots persist across
 * the cases of one test, while looping tests clear the script variables they rebuild.
 */
#include "action_records.h"
#include "content/data.h"
#include "content/text.h"
#include "script/action_factory.h"
#include "script/actions_variables.h"
#include "script/registers.h"
#include "script/var_unicode.h"
#include "support/headless.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <set>

namespace bramble {
namespace {

using namespace test; // records and their type indices

// Helpers shared by the variable tests; scripts, registers and `run` come from
// `test::ActionsTest`.
class VariablesTest : public test::ActionsTest {
protected:
    // "%list" with children named and valued as given.
    Var& list(std::initializer_list<std::pair<const char*, const char*>> children, Script& owner) {
        // Each call adds another "%list", so looping tests clear the variables first; with two of
        // one name the older one is found.
        Var& var = add(owner, "%list");
        for (const auto& [name, value] : children) var.appendChild(name, value);
        return var;
    }
    static std::string names(const Var& var) {
        std::string out;
        // Joins child names with commas and no trailing separator, so children a and b give "a,b"
        // and no children give "".
        for (const auto& child : var.children()) out += (out.empty() ? "" : ",") + child->name();
        return out;
    }
    static std::string referenced(std::int32_t n) {
        // Turns slot n into "name=value", or "none" when it is null, so one comparison checks both
        // the binding and its content.
        const Var* var = reference(n);
        return var ? var->name() + "=" + var->value() : "none";
    }
};

// --- Variables -----------------------------------------------------------------------------------

TEST_F(VariablesTest, SetVarResolvesTheSourceTwiceOnlyForAOnePartTarget) {
    // %b holds "%d", which names %d, so resolving twice reaches "deep" and resolving once stops at
    // "%d".
    add(self, "%a");
    add(self, "%b", "%d");
    add(self, "%d", "deep");
    add(self, "%rec");
    // The one-part target %a gets "deep"; the two-part target %rec.field gets only one resolution,
    // "%d".
    run({setVar("%a", 0, "%b"), Record(kSetVar).texts({"%rec", "field"}).integer(0).texts({"%b"})});
    EXPECT_EQ(value(self, "%a"), "deep");
    EXPECT_EQ(resolveVariable("%rec", &self, nullptr)->findChild("field")->value(), "%d");
}

TEST_F(VariablesTest, SetVarCombinesIntoVariablesRegistersAndPaths) {
    struct Case {
        std::initializer_list<std::string_view> target;
        std::int32_t operation;
        std::initializer_list<std::string_view> source;
        const char* read; // where the result is read from
        const char* expected;
    };
    // The rows fix what each operation code yields. For example, 10 with code 1 and "5" gives
    // "15". The "x2" row expecting "v15" relies on the row before it leaving "v1" there, since
    // registers are not cleared. An empty %inv read through the path with "apple" gives "0". A
    // missing target leaves %n at "10".
    const Case cases[] = {
        {{"%n"}, 1, {"5"}, "%n", "15"},       {{"%n"}, 3, {"^b1"}, "%n", "10b1"},
        {{"%n"}, 8, {"%five"}, "%n", "15"},   {{"x2"}, 0, {"^v1"}, "x2", "v1"},
        {{"x2"}, 3, {"%five"}, "x2", "v15"},  {{"%n"}, 0, {"%inv", "%key"}, "%n", "0"},
        {{"%nothing"}, 0, {"7"}, "%n", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.read) + " " + std::to_string(c.operation));
        self.variables.clear();
        add(self, "%n", "10");
        add(self, "%five", "5");
        add(self, "%inv");
        add(self, "%key", "apple");
        run({Record(kSetVar).texts(c.target).integer(c.operation).texts(c.source)});
        // `resolveValue` reads both registers such as "x2" and variables, so one check covers both
        // kinds of target.
        EXPECT_EQ(std::string(resolveValue(c.read, &self, nullptr)), c.expected);
    }
    // A path target creates what it needs; a path whose first variable is missing does nothing.
    run({Record(kSetVar).texts({"%inv", "%key"}).integer(1).texts({"2"}),
         Record(kSetVar).texts({"%missing", "x"}).integer(0).texts({"2"})});
    // %inv is the empty one the last case added. The path creates child "apple" (the value %key
    // resolves to) and leaves it at "2". The second record finds no %missing and so creates
    // nothing.
    EXPECT_EQ(resolveVariable("%inv", &self, nullptr)->findChild("apple")->value(), "2");
}

TEST_F(VariablesTest, AddVarPutsTheVariableInTheScopeItsNameSelects) {
    add(self, "%start", "100");
    run({Record(kAddVar).text("%hp").text("%start"), Record(kAddVar).text("%hp").text("5"),
         Record(kAddVar).text("#gold").text("7"), Record(kAddVar).text("$lives").text("3"),
         Record(kAddVar).text("@x").text("1"), Record(kAddVar).text("plain").text("1")});
    // Only %start and the two %hp land in self; the "#", "$", "@" and unprefixed names add nothing
    // to self's list.
    EXPECT_EQ(self.variables.size(), 3u);
    EXPECT_EQ(value(self, "%hp"), "100") << "the older of two with one name is found";
    EXPECT_EQ(value(self, "#gold"), "7");
    // "#" names go to the level's list; #gold is the only one there, so it is first.
    EXPECT_EQ(level.variables.front()->name(), "#gold");
    EXPECT_EQ(value(self, "$lives"), "3");
    // Even the "@" name does not reach the other script.
    EXPECT_TRUE(other.variables.empty());
}

TEST_F(VariablesTest, RemoveVarLooksWithTheScriptsExchanged) {
    struct Case {
        const char* name;
        std::size_t selfLeft, otherLeft;
    };
    // "%" looks in the other script; "@" finds the running script's variable, which is not in the
    // other script's list and so stays.
    const Case cases[] = {{"%x", 1, 0}, {"@x", 1, 1}, {"%y", 1, 1}};
    for (const Case& c : cases) {
        self.variables.clear();
        other.variables.clear();
        add(self, "%x");
        // Slot 0 points at other's %x, so the test can see whether removing a variable also clears
        // a reference to it.
        setReference(0, &add(other, "%x"));
        run({Record(kRemoveVar).text(c.name)});
        EXPECT_EQ(self.variables.size(), c.selfLeft) << c.name;
        EXPECT_EQ(other.variables.size(), c.otherLeft) << c.name;
        // The slot is null exactly when other's %x went, so a removal clears every slot bound to
        // that variable.
        EXPECT_EQ(reference(0) == nullptr, c.otherLeft == 0) << "a removed variable is no longer referenced";
    }
}

TEST_F(VariablesTest, CopyVarAppendsDeepCopiesAlsoOfItself) {
    // The source child "a" gets a grandchild so that the copy can be checked for depth.
    Var& source = list({{"a", "1"}}, self);
    source.children().front()->appendChild("deep", "2");
    add(self, "%dest").appendChild("old", "0");
    // The second record copies %list into itself, and the third names a missing target, which
    // changes nothing.
    run({Record(kCopyVar).text("%dest").texts({"%list"}), Record(kCopyVar).text("%list").texts({"%list"}),
         Record(kCopyVar).text("%none").texts({"%list"})});
    const Var* dest = resolveVariable("%dest", &self, nullptr);
    // Copies are appended after existing children rather than replacing them.
    EXPECT_EQ(names(*dest), "old,a");
    EXPECT_EQ(dest->children().back()->findChild("deep")->value(), "2");
    // Copying into itself appends exactly one copy of "a".
    EXPECT_EQ(names(source), "a,a");
}

TEST_F(VariablesTest, SortVarSortsChildrenStably) {
    list({{"a", "3"}, {"b", "1"}, {"c", "3"}, {"d", "2"}}, self);
    // Each run sorts the order the previous one left, since the list is not rebuilt. Key 0 with
    // order 1 gives values 1,2,3,3, that is b,d,a,c, with a still before c. Order 0 then gives
    // a,c,d,b, again keeping a before c.
    const std::pair<std::int32_t, std::int32_t> keysAndOrders[] = {{0, 1}, {0, 0}, {5, 1}};
    const char* expected[] = {"b,d,a,c", "a,c,d,b", "b,d,c,a"};
    for (std::size_t i = 0; i < 3; ++i) {
        run({Record(kSortVar)
                 .text("%list")
                 .integer(keysAndOrders[i].first)
                 .integer(keysAndOrders[i].second)});
        EXPECT_EQ(names(*resolveVariable("%list", &self, nullptr)), expected[i]);
    }
}

// --- Children ------------------------------------------------------------------------------------

TEST_F(VariablesTest, AddSubVarAppendsCompletePairsOnly) {
    list({{"a", "0"}}, self);
    add(self, "%name", "b");
    // Sources are taken in name-value pairs: "%name" resolves to the name b, "a" is appended next
    // to the existing a, and the trailing "odd" has no partner and is dropped. A missing target
    // ignores its pairs.
    run({Record(kAddSubVar).texts({"%list"}).texts({"%name", "1", "a", "2", "odd"}),
         Record(kAddSubVar).texts({"%missing"}).texts({"x", "1"})});
    const Var* var = resolveVariable("%list", &self, nullptr);
    EXPECT_EQ(names(*var), "a,b,a");
    EXPECT_EQ(var->children()[1]->value(), "1");
}

TEST_F(VariablesTest, AddSubVarBufferBindsTheNewChild) {
    list({}, self);
    setValueRegister(4, "val");
    // The child is named "n" and its value comes from register v4; slot 2 is bound to that new
    // child.
    run({Record(kAddSubVarBuffer).integer(2).texts({"%list"}).text("n").text("v4")});
    EXPECT_EQ(referenced(2), "n=val");
    EXPECT_EQ(reference(2), resolveVariable("%list", &self, nullptr)->children().front().get());
}

TEST_F(VariablesTest, RemoveSubVarByKind) {
    struct Case {
        std::int32_t kind;
        const char* text;
        const char* left;
    };
    // Every case starts from a1,b2,c3,d2. The rows show position 1 removing b, so counting starts
    // at 0, and out-of-range positions such as -1 and 4 removing nothing. Code 3 with "2" removes
    // only b, the first child valued 2, while code 4 removes both b and d. The text is resolved
    // too, so "%two" acts like "2".
    const Case cases[] = {
        {0, "b", "a,c,d"},   {0, "z", "a,b,c,d"}, {1, "1", "a,c,d"},  {1, "-1", "a,b,c,d"},
        {1, "4", "a,b,c,d"}, {2, "", ""},         {3, "2", "a,c,d"},  {4, "2", "a,c"},
        {5, "", "b,c,d"},    {6, "", "a,b,c"},    {7, "", "a,b,c,d"}, {3, "%two", "a,c,d"},
    };
    for (const Case& c : cases) {
        self.variables.clear();
        list({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "2"}}, self);
        // %two is re-added each case, since the clear above also removed it.
        add(self, "%two", "2");
        run({Record(kRemoveSubVar).texts({"%list"}).integer(c.kind).text(c.text)});
        EXPECT_EQ(names(*resolveVariable("%list", &self, nullptr)), c.left) << c.kind << " " << c.text;
    }
}

TEST_F(VariablesTest, CountAndExistenceGoToValueRegisters) {
    list({{"a", "1"}, {"b", "2"}}, self);
    add(self, "%key", "b");
    run({Record(kGetSubVarCount).integer(1).texts({"%list"}),
         Record(kExistSubVar).integer(2).texts({"%list"}).text("%key"),
         Record(kExistSubVar).integer(3).texts({"%list"}).text("z"),
         Record(kExistSubVar).integer(kStatusRegister).texts({"%missing"}).text("a")});
    // The count of two children goes to v1 as text.
    EXPECT_EQ(*valueRegister(1), "2");
    // %key resolves to "b", which exists, giving "1"; "z" does not, giving "0".
    EXPECT_EQ(*valueRegister(2), "1");
    EXPECT_EQ(*valueRegister(3), "0");
    // A missing list still writes "0" for an existence check.
    EXPECT_EQ(registers().status, "0");
    setValueRegister(1, "kept");
    run({Record(kGetSubVarCount).integer(1).texts({"%missing"})});
    // A count of a missing list writes nothing, so the earlier register value stays.
    EXPECT_EQ(*valueRegister(1), "kept");
}

// --- References ----------------------------------------------------------------------------------

TEST_F(VariablesTest, GetVarBindsAPathOrNone) {
    list({{"a", "1"}}, self);
    // A path binds the child it reaches; a missing variable binds null.
    run({Record(kGetVar).integer(1).texts({"%list", "a"}), Record(kGetVar).integer(2).texts({"%missing"})});
    EXPECT_EQ(referenced(1), "a=1");
    EXPECT_EQ(referenced(2), "none");
    // Reading the unbound slot through "V2" gives "-1".
    EXPECT_EQ(std::string(resolveValue("V2", &self, nullptr)), "-1");
}

TEST_F(VariablesTest, GetVarNameResolvesTheNameOnlyForAOnePartTarget) {
    list({{"v1", "x"}}, self);
    add(self, "%key", "v1");
    add(self, "%out");
    add(self, "%rec");
    setValueRegister(1, "register one");
    // For the one-part target, the found child's name "v1" is resolved once more, to register v1's
    // text. For the two-part target, it is written as is.
    run({Record(kGetVarName).texts({"%out"}).texts({"%list", "%key"}),
         Record(kGetVarName).texts({"%rec", "name"}).texts({"%list", "%key"})});
    EXPECT_EQ(value(self, "%out"), "register one");
    EXPECT_EQ(resolveVariable("%rec", &self, nullptr)->findChild("name")->value(), "v1");
}

TEST_F(VariablesTest, GetVarObjectLooksInTheObjectsOwnVariables) {
    add(object12, "%hp", "9");
    add(self, "%which", "12");
    // %which resolves to "12", and both "@hp" and "%hp" find object12's own %hp.
    run({Record(kGetVarObject).integer(1).texts({"%which"}).text("@hp"),
         Record(kGetVarObject).integer(2).texts({"12"}).text("%hp")});
    EXPECT_EQ(referenced(1), "%hp=9");
    // Both slots point at the same `Var`, not at copies.
    EXPECT_EQ(reference(2), reference(1));
    run({Record(kGetVarObject).integer(1).texts({"99"}).text("%hp")});
    EXPECT_EQ(referenced(1), "%hp=9") << "a missing object leaves the reference";
    // Without an object finder, lookups fail and leave the slot bound as before.
    setObjectFinder(nullptr);
    run({Record(kGetVarObject).integer(1).texts({"12"}).text("%nothing")});
    EXPECT_EQ(referenced(1), "%hp=9") << "without a world no object is found";
}

TEST_F(VariablesTest, GetSubVarPicksByKind) {
    list({{"b", "5"}, {"x", "2"}, {"a", "2"}}, self);
    list({}, other);
    struct Case {
        std::int32_t kind;
        const char* expected;
    };
    // Children are b5, x2, a2. The rows pin which child each kind binds: x and a tie on value 2
    // yet are picked by different kinds. Codes 4 and -1 leave the slot alone.
    const Case cases[] = {{0, "x=2"}, {1, "a=2"}, {2, "b=5"}, {3, "a=2"}, {4, "kept"}, {-1, "kept"}};
    for (const Case& c : cases) {
        // A fresh `kept` each round tells "left unchanged" apart from "bound to something".
        Var kept("kept", "");
        setReference(1, &kept);
        run({Record(kGetSubVar).integer(1).integer(c.kind).texts({"%list"})});
        EXPECT_EQ(reference(1) == &kept ? "kept" : referenced(1), c.expected) << c.kind;
    }
    Var kept("kept", "");
    setReference(1, &kept);
    // "@list" reaches other's empty list, and an empty list binds null instead of keeping the
    // slot.
    run({Record(kGetSubVar).integer(1).integer(2).texts({"@list"})});
    EXPECT_EQ(referenced(1), "none") << "no children: none";
}

TEST_F(VariablesTest, GetSubVarAtBindsOnlyInRange) {
    list({{"a", "1"}, {"b", "2"}}, self);
    // Position 1 binds b, then 2 and -1 are out of range and leave that binding; so positions
    // count from 0.
    for (const char* position : {"1", "2", "-1"})
        run({Record(kGetSubVarAt).integer(1).texts({"%list"}).texts({position})});
    EXPECT_EQ(referenced(1), "b=2");
}

TEST_F(VariablesTest, ForeachSubVarBindsEachChildInTurn) {
    list({{"a", "1"}, {"b", "2"}, {"c", "3"}}, self);
    add(self, "%sum", "0");
    list({}, other);
    // The body adds slot 4's value each turn: 0+1+2+3 gives 6. The empty "@list" and the missing
    // list never run their bodies, so nothing is logged.
    run({Record(kForeachSubVar).integer(4).texts({"%list"}).actions({setVar("%sum", 1, "V4")}),
         Record(kForeachSubVar).integer(4).texts({"@list"}).actions({labelRecord("never")}),
         Record(kForeachSubVar).integer(4).texts({"%missing"}).actions({labelRecord("never")})});
    EXPECT_EQ(value(self, "%sum"), "6");
    EXPECT_TRUE(log().empty());
}

TEST_F(VariablesTest, AReturnStopsTheIterationButNotTheList) {
    list({{"a", "1"}, {"b", "2"}}, self);
    // The Return ends the walk after the first child, yet the action after the loop still runs and
    // the run finishes.
    EXPECT_EQ(run({Record(kForeachSubVar)
                       .integer(0)
                       .texts({"%list"})
                       .actions({labelRecord("body"), Record(kReturn)}),
                   labelRecord("after")}),
              ActionResult::Finished);
    EXPECT_EQ(log(), (Log{"body", "after"}));
}

TEST_F(VariablesTest, ForeachSubVarSurvivesABodyThatRemovesWhatItWalks) {
    struct Case {
        Record body;
        const char* visited;
    };
    const Case cases[] = {
        // The current child goes: the next one comes next.
        {Record(kRemoveSubVar).texts({"%list"}).integer(5).text(""), "abcd"},
        // An earlier child goes: the walk goes on after the current one.
        {Record(kRemoveSubVar).texts({"%list"}).integer(0).text("a"), "abcd"},
        // Everything goes.
        {Record(kRemoveSubVar).texts({"%list"}).integer(2).text(""), "a"},
        // The walked variable itself goes.
        {Record(kRemoveVar).text("%list"), "a"},
    };
    for (const Case& c : cases) {
        self.variables.clear();
        // Child values equal their names, so the letters appended to %seen show the visit order.
        list({{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}, self);
        add(self, "%seen");
        // The running script is its own other script here, so the remove action reaches "%list".
        runList(self,
                read({Record(kForeachSubVar)
                          .integer(0)
                          .texts({"%list"})
                          .actions({setVar("%seen", 3, "V0"), c.body})}),
                &self);
        // "abcd" means every child was visited once in order despite the removals; "a" means the
        // walk stopped after the first.
        EXPECT_EQ(value(self, "%seen"), c.visited);
    }
}

TEST_F(VariablesTest, RandomSubVarAvoidsTheExcludedChildWhenItCan) {
    list({{"x", "1"}, {"y", "2"}, {"z", "1"}}, self);
    add(other, "%list").appendChild("x", "1");
    std::set<std::string> picked;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandom(seed);
        // Slot 0 excludes by name "x", slot 1 by value "1" (flag 1), and slot 2 by "none", which
        // matches no child. Slot 3 reads other's one-child list.
        run({Record(kRandomSubVar).integer(0).texts({"%list"}).text("x").integer(0),
             Record(kRandomSubVar).integer(1).texts({"%list"}).text("1").integer(1),
             Record(kRandomSubVar).integer(2).texts({"%list"}).text("none").integer(0),
             Record(kRandomSubVar).integer(3).texts({"@list"}).text("x").integer(0)});
        EXPECT_NE(reference(0)->name(), "x");
        // Both x and z have value 1, so excluding by value leaves only y.
        EXPECT_EQ(reference(1)->name(), "y");
        picked.insert(reference(2)->name());
        EXPECT_EQ(referenced(3), "x=1") << "a single child is taken even when excluded";
    }
    // Over 40 seeds every one of the three children was drawn for slot 2.
    EXPECT_EQ(picked.size(), 3u) << "\"none\" excludes nothing";
}

TEST_F(VariablesTest, RandomSubVarEndsWhenEveryChildIsExcluded) {
    list({{"x", "1"}, {"x", "1"}}, self);
    // Both children match the exclusion, yet the action still binds one instead of drawing
    // forever.
    run({Record(kRandomSubVar).integer(0).texts({"%list"}).text("x").integer(0)});
    EXPECT_EQ(referenced(0), "x=1");
}

// --- Computing -----------------------------------------------------------------------------------

TEST_F(VariablesTest, MathComputesPercentagesInSinglePrecision) {
    struct Case {
        std::int32_t kind;
        std::initializer_list<std::string_view> operands;
        const char* expected;
    };
    // 7 at 50 percent is 3.5: kind 0 gives 3 and kind 1 gives 4. Likewise 10 with 15 percent is
    // 11.5, split into 11 and 12. Kind 4 with 1 and 3 gives 34, and with 0 gives 100. For -3.5
    // both kinds give -3. The wrong operand count or kind 7 leaves "kept".
    const Case cases[] = {
        {0, {"7", "50"}, "3"},   {1, {"7", "50"}, "4"},
        {2, {"10", "15"}, "11"}, {3, {"10", "15"}, "12"},
        {4, {"1", "3"}, "34"},   {4, {"1", "0"}, "100"},
        {5, {"10", "15"}, "8"},  {6, {"%b"}, "-7"},
        {0, {"-7", "50"}, "-3"}, {1, {"-7", "50"}, "-3"},
        {0, {"7"}, "kept"},      {6, {"1", "2"}, "kept"},
        {7, {"1", "2"}, "kept"}, {0, {"2000000000", "2000000000"}, "-2147483648"},
    };
    add(self, "%b", "7");
    for (const Case& c : cases) {
        // %out is re-added each case so it starts at "kept", and `pop_back` removes it again
        // because %b was added before it.
        add(self, "%out", "kept");
        run({Record(kMath).text("%out").integer(c.kind).texts(c.operands)});
        EXPECT_EQ(value(self, "%out"), c.expected) << c.kind << " " << *c.operands.begin();
        self.variables.pop_back();
    }
}

TEST_F(VariablesTest, ConvertGroupsDigits) {
    struct Case {
        std::int32_t mode;
        const char* source;
        const char* expected;
    };
    // Mode 0 puts '.' between groups of three digits counted from the right and keeps the sign;
    // mode 1 leaves the target unchanged.
    const Case cases[] = {
        {0, "1234567", "1.234.567"}, {0, "123", "123"},   {0, "1000", "1.000"},
        {0, "-123456", "-123.456"},  {1, "1234", "kept"},
    };
    for (const Case& c : cases) {
        add(self, "%out", "kept");
        run({Record(kConvert).text("%out").integer(c.mode).texts({c.source})});
        EXPECT_EQ(value(self, "%out"), c.expected) << c.source;
        self.variables.pop_back();
    }
    setDigitSeparators(',', u',');
    add(self, "%score", "98765");
    // The source is resolved to 98765 first, and the result goes to register x1, which is
    // `extras[1]`.
    run({Record(kConvert).text("x1").integer(0).texts({"%score"})});
    EXPECT_EQ(registers().extras[1], "98,765");
    // Separators are restored so that later tests see '.' again.
    setDigitSeparators('.', u'.');
}

TEST_F(VariablesTest, RandomDrawsBetweenTheBounds) {
    add(self, "%n");
    add(self, "%rec");
    add(self, "%four", "4");
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        // Equal bounds, one given through %four, always give 4. The third record writes into a
        // path child.
        run({Record(kRandom).texts({"%n"}).texts({"4"}).texts({"%four"}),
             Record(kRandom).texts({"v1"}).texts({"10"}).texts({"3"}),
             Record(kRandom).texts({"%rec", "roll"}).texts({"1"}).texts({"6"})});
        EXPECT_EQ(value(self, "%n"), "4");
        // Reversed bounds keep the formula: 10 + r mod (3 - 10 + 1) is 10 + (r mod 6).
        const int reversed = textToInt(*valueRegister(1));
        EXPECT_TRUE(reversed >= 10 && reversed <= 15) << reversed;
        // A roll between 1 and 6 shows both bounds are inclusive.
        const int roll = textToInt(resolveVariable("%rec", &self, nullptr)->findChild("roll")->value());
        EXPECT_TRUE(roll >= 1 && roll <= 6) << roll;
    }
}

TEST_F(VariablesTest, RandomEnumPicksAnOptionAndCanAvoidTheCurrentOne) {
    add(self, "%pick", "b");
    add(self, "%same", "a");
    add(self, "%one", "a");
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        seedRandom(seed);
        // With the flag set the current value is avoided. All options equal to the current "a"
        // leave it at "a", and a single differing option "z" is taken.
        run({Record(kRandomEnum).text("%pick").texts({"a", "b", "c"}).flag(true),
             Record(kRandomEnum).text("%same").texts({"a", "a"}).flag(true),
             Record(kRandomEnum).text("%one").texts({"z"}).flag(true)});
        EXPECT_NE(value(self, "%pick"), "b");
        EXPECT_EQ(value(self, "%same"), "a");
        EXPECT_EQ(value(self, "%one"), "z");
        // These reset %pick and %one; indexes 0 and 2 follow the order they were added.
        self.variables[0]->setValue("b");
        self.variables[2]->setValue("a");
    }
    // The chosen option is itself resolved.
    setValueRegister(2, "from v2");
    // "v2" is resolved to register v2's text; an empty option list leaves the value unchanged.
    run({Record(kRandomEnum).text("%pick").texts({"v2"}).flag(false),
         Record(kRandomEnum).text("%pick").texts({}).flag(false)});
    EXPECT_EQ(value(self, "%pick"), "from v2");
}

TEST_F(VariablesTest, GenUniqueTakesTheNextValueOfTheGenerator) {
    seedRandom(99);
    // Reseeding with the same value makes `GenUnique` draw the same number as this `nextRandom`.
    const int expected = nextRandom();
    seedRandom(99);
    add(self, "%id");
    run({Record(kGenUnique).text("%id")});
    EXPECT_EQ(value(self, "%id"), std::to_string(expected));
}

// --- Wide variables ------------------------------------------------------------------------------

class WideVariablesTest : public VariablesTest {
protected:
    // Installs the data so the wide-variable actions store into `wideVariables`; the folder path
    // gets a trailing slash.
    WideVariablesTest() : data_(folder_.path().string() + "/") { singletons().data = &data_; }
    ~WideVariablesTest() override {
        // The pointer is cleared before `data_` is destroyed, and the GUI hooks are reset so later
        // tests run without them.
        singletons().data = nullptr;
        setWideTextGui({});
    }
    std::vector<VarUnicode>& wide() { return data_.wideVariables; }

    // Members are built in declaration order, so `folder_` exists before `data_` reads its path.
    test::HeadlessScope backend_ = test::installHeadless();
    test::TempFolder folder_;
    Data data_;
};

// A fake GUI: element "input" is a text input holding "  Ann ", "text" a text element, "button" a
// button; every write is logged.
std::optional<std::u16string> fakeInputText(std::string_view element, Script&) {
    if (element == "input") return u"  Ann ";
    return std::nullopt;
}
void fakeSetParameter(std::string_view element, Script&, std::int32_t parameter, std::u16string_view value) {
    if (element == "text")
        test::streamLog().push_back("param " + std::to_string(parameter) + " " + toNarrow(value));
}
void fakeSetButtonView(std::string_view element, Script&, std::int32_t view, std::u16string_view value) {
    if (element == "button")
        test::streamLog().push_back("view " + std::to_string(view) + " " + toNarrow(value));
}

TEST_F(WideVariablesTest, KindsAddRemoveAndCompare) {
    add(self, "%who", "player");
    add(self, "%found");
    // "%who" resolves to "player", and the second record adds another variable of that name
    // instead of replacing. A record with a name but no value adds nothing.
    run({Record(kVarUnicode).integer(0).texts({"%who", "Ann"}),
         Record(kVarUnicode).integer(0).texts({"player", "Bob"}),
         Record(kVarUnicode).integer(0).texts({"short"})});
    ASSERT_EQ(wide().size(), 2u);
    EXPECT_EQ(wide()[0].name, "player");
    EXPECT_EQ(wide()[0].value, u"Ann");

    struct Case {
        const char* text;
        const char* expected;
    };
    // Any variable of the name counts, and outer spaces are ignored.
    const Case cases[] = {{"  Bob ", "1"}, {"Ann", "1"}, {"Cy", "0"}, {"A nn", "0"}};
    for (const Case& c : cases) {
        run({Record(kVarUnicode).integer(6).texts({c.text, "%who", "%found"})});
        EXPECT_EQ(value(self, "%found"), c.expected) << c.text;
    }

    // Removing "player" through %who drops only the first variable, which leaves Bob; "nobody"
    // matches nothing.
    run({Record(kVarUnicode).integer(2).texts({"%who"}), Record(kVarUnicode).integer(2).texts({"nobody"})});
    ASSERT_EQ(wide().size(), 1u);
    EXPECT_EQ(wide()[0].value, u"Bob");
}

TEST_F(WideVariablesTest, NamesAndValuesAreCutToTheirFields) {
    // The name is longer than `kVarNameCapacity`, so it is stored cut to that length.
    const std::string longName(40, 'n'), longValue(80, 'v');
    run({Record(kVarUnicode).integer(0).texts({longName, longValue})});
    ASSERT_EQ(wide().size(), 1u);
    EXPECT_EQ(wide()[0].name.size(), kVarNameCapacity);
    add(self, "%found");
    run({Record(kVarUnicode).integer(6).texts({longValue.substr(0, 63), longName, "%found"})});
    // Passing the full long name still finds the variable, so lookups cut names the same way.
    EXPECT_EQ(value(self, "%found"), "1") << "a long name finds the variable it created";
}

TEST_F(WideVariablesTest, GuiKindsGoThroughTheGuiHooks) {
    add(self, "%found", "x");
    // With no hooks installed, reading "input" stores nothing and the check writes "0".
    run({Record(kVarUnicode).integer(1).texts({"typed", "input"}),
         Record(kVarUnicode).integer(5).texts({"input", "typed", "%found"})});
    EXPECT_TRUE(wide().empty()) << "without a GUI no element is found";
    EXPECT_EQ(value(self, "%found"), "0");

    setWideTextGui({&fakeInputText, &fakeSetParameter, &fakeSetButtonView});
    // From "input" the text is stored untrimmed, "text" gives no input text, and the value of
    // "typed" goes to the text's parameter 2 and the button's view 1. The "none" source is no
    // variable and writes nothing.
    run({Record(kVarUnicode).integer(1).texts({"typed", "input"}),
         Record(kVarUnicode).integer(1).texts({"typed", "text"}),
         Record(kVarUnicode).integer(3).texts({"text", "2", "typed"}),
         Record(kVarUnicode).integer(3).texts({"text", "2", "none"}),
         Record(kVarUnicode).integer(4).texts({"button", "1", "typed"}),
         Record(kVarUnicode).integer(5).texts({"input", "typed", "%found"})});
    ASSERT_EQ(wide().size(), 1u);
    EXPECT_EQ(wide()[0].value, u"  Ann ");
    EXPECT_EQ(log(), (Log{"param 2   Ann ", "view 1   Ann "}));
    // Kind 5 finds "typed" for the input once hooks exist.
    EXPECT_EQ(value(self, "%found"), "1");
}

// --- Records -------------------------------------------------------------------------------------

TEST_F(WideVariablesTest, EveryTypeIsInTheEnginesFactoryAndRunsFromADamagedRecord) {
    // Lists all 23 variable action types; each must be registered with the factory and survive
    // running from a damaged record.
    expectRegisteredAndRobust({kGetVar,       kForeachSubVar,   kRemoveSubVar,   kAddVar,       kSetVar,
                               kGenUnique,    kGetSubVar,       kGetSubVarCount, kGetSubVarAt,  kAddSubVar,
                               kRemoveVar,    kCopyVar,         kSortVar,        kRandom,       kRandomEnum,
                               kRandomSubVar, kAddSubVarBuffer, kMath,           kGetVarObject, kGetVarName,
                               kExistSubVar,  kConvert,         kVarUnicode});
}

} // namespace
} // namespace bramble
