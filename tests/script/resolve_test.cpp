/*
 * Tests how script text is resolved against variable lists and registers: a leading "$", "#", "%",
 * "@" or "&" picks the game, current level, self, other or GUI-root list, two-character register
 * names read and write the registers, paths walk and create children, and assignments follow a
 * caret rule. The fixture points the game and current-level singletons at its own scripts. It
 * gives each script a "gold" variable whose value names that script, so a result shows which list
 * was searched. The destructor clears both pointers and the pointer-reader hook so later tests
 * start with none.
 */
#include "app/engine.h"
#include "app/game.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"
#include "script_support.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

// A GUI element whose root is another script (or itself when it is the root).
class GuiScript : public Script {
public:
    explicit GuiScript(Script* root = nullptr) : Script(ScriptKind::Gui), root_(root) {}
    // The "&" scope searches the list of the script returned here, so guiItem and guiRoot reach
    // the same list.
    Script* guiScope() override { return root_ ? root_ : this; }

private:
    Script* root_;
};

class ResolveTest : public test::ScriptTest {
protected:
    ResolveTest() {
        singletons().game = &game;
        singletons().currentLevelScript = &level;
        add(game, "$gold", "game");
        add(level, "%gold", "level");
        add(self, "%gold", "self");
        add(other, "%gold", "other");
        add(guiRoot, "&gold", "gui");
    }
    ~ResolveTest() override {
        singletons().game = nullptr;
        singletons().currentLevelScript = nullptr;
        setPointerReader({});
    }
    // Appends at the end, so in a list that already holds the name, the older variable is still
    // found first.
    static Var& add(Script& script, std::string_view name, std::string_view value) {
        script.variables.push_back(std::make_unique<Var>(name, value));
        return *script.variables.back();
    }

    Game game;
    Script level{ScriptKind::Level};
    Script self{ScriptKind::Item};
    Script other{ScriptKind::Item};
    GuiScript guiRoot;
    GuiScript guiItem{&guiRoot};
};

TEST_F(ResolveTest, EachScopeReachesItsList) {
    struct Case {
        const char* text;
        Script* self;
        std::string_view expected;
    };
    const Case cases[] = {
        {"#gold", &self, "level"},
        {"$gold", &self, "game"},
        {"%gold", &self, "self"},
        {"@gold", &self, "other"},
        {"&gold", &guiItem, "gui"},
        {"&gold", &guiRoot, "gui"},
        // Only GUI scripts have the "&" scope; a plain script reads the text itself.
        {"&gold", &self, "&gold"},
        {"%gold", &level, "level"},
        {"*gold", &self, "*gold"},
        {"%gol", &self, "%gol"},
        {"%Gold", &self, "%Gold"},
    };
    // Matching is exact and case-sensitive: "%gol", "%Gold" and the unknown "*" prefix find
    // nothing and return the text itself.
    for (const auto& c : cases) EXPECT_EQ(resolveValue(c.text, c.self, &other), c.expected) << c.text;

    // With no current level "#" resolves to nothing, and with no other script "@" does too, rather
    // than falling back to another list.
    singletons().currentLevelScript = nullptr;
    EXPECT_EQ(resolveVariable("#gold", &self, &other), nullptr);
    EXPECT_EQ(resolveVariable("@gold", &self, nullptr), nullptr);
}

TEST_F(ResolveTest, RegistersByName) {
    Registers& r = registers();
    r.values[3] = "v3";
    r.status = "ok";
    r.extras[9] = "x9";
    r.callDepth = 2;
    r.locals[2][0] = "b0 at 2";
    r.locals[1][0] = "b0 at 1";
    struct Case {
        const char* text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"v3", "v3"}, {"vs", "ok"}, {"x9", "x9"}, {"b0", "b0 at 2"}, {"V4", "-1"},   {"Vx", "-1"},
        {"bs", "bs"}, {"xs", "xs"}, {"m1", "m1"}, {"v", "v"},        {"v3x", "v3x"}, {"", ""},
    };
    // Register names are exactly two characters: "v3", "x9", "vs" and "b0" read their slots, and
    // "b" reads the locals of the current call depth (2, so "b0 at 2"). "V" with no reference set
    // reads "-1". Any other shape, including "bs", "m1", one or three characters and empty text,
    // is returned as written.
    for (const auto& c : cases) EXPECT_EQ(resolveValue(c.text, &self, &other), c.expected) << c.text;
}

TEST_F(ResolveTest, VariableReferences) {
    Var& target = *self.variables.front();
    // The reference lives in the registers, so "V4" resolves with no scripts at all, and only its
    // first two characters are read.
    setReference(4, &target);
    EXPECT_EQ(resolveValue("V4", nullptr, nullptr), "self");
    EXPECT_EQ(resolveVariable("V4 and more", nullptr, nullptr), &target);
    assignText("V4", "^changed", nullptr, nullptr);
    EXPECT_EQ(target.value(), "^changed");
}

TEST_F(ResolveTest, PointerRegistersReadTheHook) {
    EXPECT_EQ(resolveValue("mx", &self, &other), "0");
    setPointerReader([](int axis) { return axis == 0 ? -12 : 34; });
    EXPECT_EQ(resolveValue("mx", &self, &other), "-12");
    EXPECT_EQ(resolveValue("my", &self, &other), "34");
    // The last pointer value read is also left in resultSlot.
    EXPECT_EQ(registers().resultSlot, "34");
}

TEST_F(ResolveTest, PathsCreateMissingChildrenEvenWhenRead) {
    Var& inv = add(self, "%inv", "");
    registers().values[1] = "pear";
    // Reading a missing child creates it, and the read gives "0".
    EXPECT_EQ(readOperand({"%inv", "apple"}, &self, &other), "0");
    ASSERT_EQ(inv.children().size(), 1u);
    EXPECT_EQ(inv.children()[0]->name(), "apple");
    // Further parts are resolved before they are looked up.
    Var* pear = resolvePath({"%inv", "v1", "seeds"}, &self, &other);
    ASSERT_NE(pear, nullptr);
    EXPECT_EQ(inv.children()[1]->name(), "pear");
    EXPECT_EQ(pear, inv.children()[1]->children()[0].get());

    EXPECT_EQ(resolvePath({"%none", "a"}, &self, &other), nullptr);
    EXPECT_EQ(resolvePath({}, &self, &other), nullptr);
    // A missing first variable or an empty path gives nullptr, which readOperand turns into empty
    // text.
    EXPECT_EQ(readOperand({"%none", "a"}, &self, &other), "");
    EXPECT_EQ(readOperand({"%gold"}, &self, &other), "self");
    EXPECT_EQ(readOperand({"plain"}, &self, &other), "plain");
}

TEST_F(ResolveTest, AssignTextWritesVariablesAndRegisters) {
    registers().callDepth = 0;
    assignText("%gold", "#gold", &self, &other);
    EXPECT_EQ(self.variables.front()->value(), "level");
    // "v12" writes values[1], and "vs" keeps only 63 characters.
    assignText("v12", "abc", &self, &other); // only two characters count
    EXPECT_EQ(registers().values[1], "abc");
    assignText("b7", "%gold", &self, &other);
    EXPECT_EQ(registers().locals[0][7], "level");
    assignText("vs", std::string(80, 's'), &self, &other);
    EXPECT_EQ(registers().status, std::string(63, 's'));
    // Unknown targets, a non-register "bs" or "q1" and an unset reference are all ignored.
    for (const char* target : {"%missing", "bs", "q1", "V1"}) assignText(target, "x", &self, &other);
    EXPECT_EQ(registers().values[1], "abc");
}

TEST_F(ResolveTest, TheCaretRuleDependsOnTheTarget) {
    registers().callDepth = 0;
    registers().locals[0][1] = "local";
    Var& text = add(self, "%text", "^hat");
    struct Case {
        const char* target;
        const char* source;
        std::int32_t operation;
        std::string_view expected;
    };
    const Case cases[] = {
        {"%gold", "b1", 0, "local"},  {"%gold", "^b1", 0, "b1"},  {"%gold", "^b1", 3, "b1b1"},
        {"%gold", "%text", 0, "hat"}, {"v0", "%text", 0, "^hat"}, {"v0", "^b1", 0, "b1"},
        {"v0", "^b1", 3, "b1b1"},     {"v0", "^5", 0, "5"},       {"v0", "5", 1, "10"},
        {"v0", "x", 11, "0"},
    };
    // Cases run in order on the same target, so operation 3 appends to the value the case before
    // left ("b1" then "b1b1"), and operation 1 adds numerically ("5" + 5 = 10).
    for (const auto& c : cases) {
        assignWithOperation(c.target, c.source, c.operation, &self, &other);
        const std::string_view got =
            c.target[0] == '%' ? self.variables.front()->value() : registers().values[0];
        EXPECT_EQ(got, c.expected) << c.target << " " << c.source << " " << c.operation;
    }
    // Stripping the caret happens only on the copy; the source variable keeps it.
    EXPECT_EQ(text.value(), "^hat");
}

TEST_F(ResolveTest, AddAndRemoveVariablesByTheirScope) {
    // The name's prefix chooses the list: "#new" goes to the level, and "&new" goes from guiItem
    // to guiRoot. "&lost" on a non-GUI script and "@lost" with no other script are dropped, which
    // is why self ends with two variables.
    addVariable(std::make_unique<Var>("#new", "1"), &self);
    addVariable(std::make_unique<Var>("&new", "2"), &guiItem);
    addVariable(std::make_unique<Var>("&lost", "3"), &self);
    addVariable(std::make_unique<Var>("@lost", "4"), &self);
    addVariable(std::make_unique<Var>("%gold", "second"), &self);
    EXPECT_EQ(resolveValue("#new", &other, nullptr), "1");
    EXPECT_EQ(resolveValue("&new", &guiRoot, nullptr), "2");
    EXPECT_EQ(resolveValue("%gold", &self, nullptr), "self"); // the older one stays first
    EXPECT_EQ(self.variables.size(), 2u);

    Var* added = resolveVariable("#new", &self, nullptr);
    removeVariable(added, &self);
    EXPECT_EQ(resolveVariable("#new", &self, nullptr), nullptr);
    // Removal goes by the stored name's scope: a "%" variable of another script stays.
    Var* foreign = other.variables.front().get();
    removeVariable(foreign, &self);
    EXPECT_EQ(other.variables.size(), 1u);
}

} // namespace
} // namespace bramble
