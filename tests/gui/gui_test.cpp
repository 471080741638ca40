// The GUI root and tree: loading and its order of events, the item table, references, pointer
// dispatch, copies, anchors, the cheat toggle and damaged records.
#include "app/console.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"
#include "gui_fixture.h"
#include "platform/cursor.h"
#include "system/headless/input_script.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;
using Log = std::vector<std::string>;

// Two logging buttons, "b1" (id 1) at (-15, 0) and "b2" (id 2) at (15, 0), in a 64 × 64 root panel.
Bytes twoButtons(const std::vector<Handler>& guiHandlers) {
    Item b1{.id = 1, .x = -15, .handlers = logging("b1", kPointerEvents)};
    Item b2{.id = 2, .x = 15, .handlers = logging("b2", kPointerEvents)};
    Bytes root =
        panel(Item{.id = 0, .width = 64, .height = 64}, 0, 0,
              {buttonItem(b1, {kRed, kGreen, kBlue, kWhite}), buttonItem(b2, {kRed, kGreen, kBlue, kWhite})});
    return guiRecord(guiHandlers, 3, root);
}

const std::vector<Handler> kBindClick{{"onInit", {bindAction(0, "click")}}};

// One frame of pointer input given in root coordinates, with whether the button is held and the
// log lines that frame must produce, in order.
struct PointerStep {
    float x, y;
    bool button;
    Log expected;
};

// Items are entered and left by position alone. A click is a release over the item that took the
// press, and the next frame enters it again. A release over any other place gives the pressed item
// onUpOutside. Movement while pressed and a press on empty space produce nothing.
TEST_F(GuiTest, HoverPressClickAndReleaseOutsideFireExactlyTheirEvents) {
    auto gui = load(twoButtons(kBindClick));
    const std::vector<PointerStep> steps{
        {-15, 0, false, {"b1 onOver"}},
        {-15, 0, true, {"b1 onDown"}},
        {-15, 0, false, {"b1 onClick"}},
        {-15, 0, false, {"b1 onOver"}}, // the clicked item is entered again
        {15, 0, false, {"b1 onOut", "b2 onOver"}},
        {15, 0, true, {"b2 onDown"}},
        {-15, 0, true, {}}, // moving while pressed is not signalled
        {-15, 0, false, {"b2 onUpOutside"}},
        {-15, 0, false, {"b1 onOver"}},
        {40, 40, false, {"b1 onOut"}},
        {40, 40, true, {}}, // a press on nothing holds no item
        {-15, 0, true, {"b1 onOver"}},
        {-15, 0, false, {}},
    };
    // Each step runs one frame and then compares that frame's log alone, so an event fired a frame
    // early or late fails at its own step index.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const PointerStep& s = steps[i];
        // Every button logs its own name before the event name. That is how both "b1 onOver" and
        // "b2 onOver" can be told apart in one log.
        frame(*gui, s.x, s.y, s.button);
        EXPECT_EQ(takeLog(), s.expected) << "step " << i;
        if (i == 2) {
            // Step 2 is the release over b1 that follows the press on b1, which is the only click
            // in the sequence.
            EXPECT_TRUE(input.findEvent("click")->isConsumed()) << "a click consumes the press input";
        }
        if (i == 7) {
            // Step 7 ends a press that began on b2 over b1, so it is an onUpOutside and leaves the
            // click input unconsumed.
            EXPECT_FALSE(input.findEvent("click")->isConsumed());
        }
        // The GUI keeps the pointer from the world while an item is under it, and in the frame a
        // press is released on its item (which lets go of the item).
        const bool kept = i != 7 && i != 9 && i != 10;
        // Steps 9 and 10 have the pointer at (40, 40), over no item. Step 12 keeps the pointer
        // because b1 is under it, even though that release logs nothing.
        EXPECT_EQ(gui->hasPointer(), kept) << "step " << i;
    }
}

// Pointer events need a press bound by mode 0 to an event the input knows, and a shown cursor. A
// later unknown name undoes an earlier binding, and a binding after it restores it.
TEST_F(GuiTest, WithoutAPointerButtonOrWithTheCursorOffNoPointerEventsArrive) {
    struct Case {
        const char* name;
        std::vector<Handler> handlers;
        bool cursorShown;
        bool expectEvents;
    };
    const std::vector<Case> cases{
        {"never bound", {}, true, false},
        {"bound to an unknown event", {{"onInit", {bindAction(0, "nothing")}}}, true, false},
        {"bound, then an unknown name",
         {{"onInit", {bindAction(0, "click"), bindAction(0, "nothing")}}},
         true,
         false},
        {"cursor off", kBindClick, false, false},
        {"bound again after an unknown name",
         {{"onInit", {bindAction(0, "nothing"), bindAction(0, "click")}}},
         true,
         true},
        {"other modes do nothing",
         {{"onInit", {bindAction(0, "click"), bindAction(7, "nothing")}}},
         true,
         true},
    };
    // The cursor is a local object, so each case installs its own and clears the pointer at the
    // end of the iteration. Otherwise singletons would keep the address of a destroyed object.
    for (const Case& c : cases) {
        Cursor cursor;
        cursor.enabled = c.cursorShown;
        singletons().cursor = &cursor;
        auto gui = load(twoButtons(c.handlers));
        // These five frames would give over, down, click, a press on b2 and a release off every
        // item. Any log entry at all counts as events arriving.
        frame(*gui, -15, 0, false);
        frame(*gui, -15, 0, true);
        frame(*gui, -15, 0, false);
        frame(*gui, 15, 0, true);
        frame(*gui, 40, 0, false);
        const Log log = takeLog();
        EXPECT_EQ(!log.empty(), c.expectEvents) << c.name;
        singletons().cursor = nullptr;
    }
}

// Mode 1 consumes the input event bound by the GUI's own mode-0 binding. With no binding there is
// nothing to consume.
TEST_F(GuiTest, ConsumeModeConsumesTheBoundPressOnly) {
    // A GUI whose "onConsume" handler runs mode 1.
    auto gui = load(twoButtons({{"onInit", {bindAction(0, "click")}}, {"onConsume", {bindAction(1, "")}}}));
    game.frameStamp += 1000;
    gui->fireEvent("onConsume", gui.get());
    EXPECT_TRUE(input.findEvent("click")->isConsumed());

    // This GUI has no onInit binding, so the mode-1 action finds no bound press and "click" stays
    // unconsumed.
    auto unbound = load(twoButtons({{"onConsume", {bindAction(1, "")}}}));
    game.frameStamp += 1000;
    unbound->fireEvent("onConsume", unbound.get());
    EXPECT_FALSE(input.findEvent("click")->isConsumed());

    // On a script that is no GUI, the action does nothing.
    Script level(ScriptKind::Level);
    // The action is built straight from its bytes and run with a level script as both runner and
    // actor. It must finish without touching the input.
    auto stream = files.open(bindAction(1, "click").bytes.data);
    EXPECT_EQ(runList(level, {createActionData(*stream)}, &level), ActionResult::Finished);
}

// Items are centred on their positions and include their edges. A at x -10 with width 20 spans
// -20..0, so (1, 0) is outside it. Item 5 sits at (0+5, 20+0) = (5, 20) and spans 3..7 by 18..22,
// so (7, 22) still hits it. Item 3 at (20, 0), the nested panel itself at (0, 20), the disabled
// item and the pointer-ignored item all return none.
TEST_F(GuiTest, TheLastChildUnderThePointerWinsAndOnlyFullItemsAreTargets) {
    // Children of the root, in order: a full item A (id 1) over the left half; a full item B
    // (id 2) overlapping it; a plain item in "check" mode (id 3) on the right, which holds nothing;
    // a nested panel (id 4) at (0, 20) holding a full item (id 5) at its (5, 0); a disabled full
    // item (id 6) and a pointer-ignored one (id 7) at the bottom.
    Bytes nested = panel(Item{.id = 4, .y = 20, .width = 30, .height = 10}, 0, 0,
                         {Item{.id = 5, .x = 5, .width = 4, .height = 4}.head()});
    Bytes root = panel(Item{.id = 0, .width = 64, .height = 64}, 0, 0,
                       {Item{.id = 1, .x = -10, .width = 20, .height = 10}.head(),
                        Item{.id = 2, .x = -5, .width = 10, .height = 10}.head(),
                        Item{.id = 3, .mouseMode = 1, .x = 20, .width = 10, .height = 10}.head(), nested,
                        Item{.id = 6, .enabled = 0, .y = -20}.head(),
                        Item{.id = 7, .mouseMode = 0, .x = 10, .y = -20}.head()});
    auto gui = load(guiRecord({}, 8, root));
    struct Case {
        float x, y;
        std::int32_t expected; // -1: none
    } cases[] = {
        {-15, 0, 1}, {-5, 0, 2},  {-1, 4, 2},   {1, 0, -1},    {20, 0, -1},    {5, 20, 5},
        {7, 22, 5},  {0, 20, -1}, {0, -20, -1}, {10, -20, -1}, {100, 100, -1},
    };
    for (const Case& c : cases) {
        // The search starts at the root and takes root coordinates. Nested items are found through
        // their panel's offset.
        GuiItem* hit = gui->root->findItemAt(c.x, c.y);
        EXPECT_EQ(hit ? hit->index : -1, c.expected) << c.x << "," << c.y;
    }
    gui->item(4)->visible = false;
    EXPECT_EQ(gui->root->findItemAt(5, 20), nullptr) << "an invisible panel is not searched";
}

// onInit runs depth-first while items are being created, so a probe of id 1 from the first child
// finds nothing yet. onCreate waits for the first update, by which time every item exists.
TEST_F(GuiTest, OnInitRunsBeforeLaterSiblingsExistOnCreateAfterTheWholeGui) {
    Item first{.id = 0,
               .handlers = {{"onInit", {probeAction("1"), logAction("first onInit")}},
                            {"onCreate", {probeAction("1"), logAction("first onCreate")}}}};
    Item second{.id = 1, .handlers = {{"onInit", {logAction("second onInit")}}}};
    Bytes root = panel(Item{.id = 2, .width = 64, .height = 64, .handlers = logging("root", {"onInit"})}, 0,
                       0, {first.head(), second.head()});
    auto gui = load(guiRecord(logging("gui", {"onInit", "onCreate"}), 3, root));
    // "1 none" is the first child's probe of id 1 before the second child has been built.
    EXPECT_EQ(takeLog(), (Log{"gui onInit", "root onInit", "1 none", "first onInit", "second onInit"}));
    // onCreate is not fired by loading. It comes from this first update, after the whole tree and
    // table are filled.
    gui->update();
    EXPECT_EQ(takeLog(), (Log{"gui onCreate", "1 found 1", "first onCreate"}));
}

// With a table of size 2, only ids 0 and 1 are stored. Negative ids and ids at or past the size
// are dropped from the table.
TEST_F(GuiTest, IdsOutsideTheTableAreNotStored) {
    Bytes root = panel(
        Item{.id = 0, .width = 64, .height = 64}, 0, 0,
        {Item{.id = -1}.head(), Item{.id = 2}.head(), Item{.id = 1000000}.head(), Item{.id = 1}.head()});
    auto gui = load(guiRecord({}, 2, root));
    EXPECT_EQ(gui->itemCount, 2);
    EXPECT_EQ(gui->item(0), gui->root.get());
    ASSERT_NE(gui->item(1), nullptr);
    EXPECT_EQ(gui->item(1)->index, 1);
    for (std::int32_t id : {-1, 2, 1000000}) EXPECT_EQ(gui->item(id), nullptr) << id;

    // A negative table size gives an empty table, so not even the root's id 0 is stored.
    auto none = load(guiRecord({}, -5, Item{.id = 0}.head()));
    EXPECT_EQ(none->itemCount, 0);
    EXPECT_EQ(none->item(0), nullptr);
}

// "iN" reaches item N of the level GUI. "p" reaches the root of the object GUI. "t" is the acting
// GUI or item itself. A plain number, or a variable holding one, is looked up in the acting item's
// own GUI. Any other pairing of text and script gives null.
TEST_F(GuiTest, ItemReferencesFollowTheActingScript) {
    auto levelGui = load(twoButtons({}));
    auto objectGui = load(twoButtons({}));
    auto ownGui = load(twoButtons({}));
    // The hook lambdas capture nothing, so they reach the GUIs through these statics.
    static Gui* levelHooked = nullptr;
    static Gui* objectHooked = nullptr;
    levelHooked = levelGui.get();
    objectHooked = objectGui.get();
    setGuiHooks(
        {.levelGui = [](Script&) { return levelHooked; }, .objectGui = [](Script&) { return objectHooked; }});
    Script level(ScriptKind::Level), object(ScriptKind::Item), gameScript(ScriptKind::Game);
    GuiItem* own = ownGui->item(1);
    // The item's variable "%n" holds "2", so the text "%n" resolves exactly as "2" does.
    own->variables.push_back(std::make_unique<Var>("%n", "2"));

    struct Case {
        const char* text;
        Script* script;
        GuiBase* expected;
    };
    const std::vector<Case> withoutCurrentLevel{
        {"i1", &level, levelGui->item(1)},
        {"i2", &level, levelGui->item(2)},
        {"i3", &level, nullptr}, // beyond the table
        {"i1", own, nullptr},    // no current level
        {"p", &object, objectGui->root.get()},
        {"p", own, nullptr},
        {"t", own, own},
        {"t", ownGui.get(), ownGui.get()},
        {"t", &level, nullptr},
        {"2", own, ownGui->item(2)},
        {"%n", own, ownGui->item(2)},
        {"3", own, nullptr},
        {"-1", own, nullptr},
        {"1", &level, nullptr},
        {"1", &gameScript, nullptr},
        {"1", nullptr, nullptr},
    };
    for (const Case& c : withoutCurrentLevel)
        EXPECT_EQ(resolveGuiItem(c.text, c.script), c.expected) << c.text;
    // A GUI item can only reach "i" items through the current level script. This enables the case
    // that gave null above.
    singletons().currentLevelScript = &level;
    EXPECT_EQ(resolveGuiItem("i1", own), levelGui->item(1)) << "the current level's GUI";
    // Clearing the hooks here also leaves no hooks behind for later tests.
    setGuiHooks({});
    EXPECT_EQ(resolveGuiItem("i1", &level), nullptr) << "no world hooks: no level GUI";
}

// The copy gets its own items under the same ids and its own GUI pointer. It keeps the source
// panel's current rotation and clipping but not its anchor, which here is 2.
TEST_F(GuiTest, ACopiedPanelIsAnIndependentTreeWithTheSameIds) {
    Item button{.id = 2, .x = 5, .handlers = logging("copy", {"onInit"})};
    Bytes inner =
        panel(Item{.id = 1, .x = 3, .width = 40, .height = 30}, 1, 2, {buttonItem(button, {kRed, kGreen})});
    auto source = load(guiRecord({}, 4, panel(Item{.id = 0, .width = 64, .height = 64}, 0, 0, {inner})));
    takeLog();
    auto* sourcePanel = static_cast<GuiPanel*>(source->item(1));
    // The rotation is changed after loading, so the copy must take the panel's live state rather
    // than its record.
    sourcePanel->rotation = 30;

    Gui copy;
    // The copied panel becomes the root and fills slot 1. The table keeps the source's size of 4,
    // and copied items get onInit as loaded ones do.
    copy.buildFromPanel(*sourcePanel);
    EXPECT_EQ(takeLog(), Log{"copy onInit"}) << "copied items start as loaded ones do";
    EXPECT_EQ(copy.itemCount, 4);
    auto* root = static_cast<GuiPanel*>(copy.root.get());
    EXPECT_EQ(copy.item(1), root);
    EXPECT_TRUE(root->clip);
    EXPECT_EQ(root->anchor, kAnchorNone) << "a copy is not anchored";
    EXPECT_EQ(root->rotation, 30);
    EXPECT_EQ(root->x, 3);
    auto* copiedButton = dynamic_cast<GuiButton*>(copy.item(2));
    ASSERT_NE(copiedButton, nullptr);
    EXPECT_NE(copiedButton, source->item(2));
    EXPECT_EQ(copiedButton->parent, root);
    EXPECT_EQ(copiedButton->gui, &copy);
    EXPECT_EQ(copiedButton->viewCount(), 2);
    EXPECT_EQ(copy.item(0), nullptr) << "ids not in the panel stay empty";

    // Destroying the source before updating and drawing the copy shows the copy's tree does not
    // depend on the source's.
    source.reset();
    copy.updateTree();
    copy.drawTree(sys::matrixIdentity());
    EXPECT_EQ(copy.item(2), copiedButton);
}

// Rendering applies the anchor. With a half view of 32 and a half panel of 10 × 5, anchor 1 gives
// x = -32 + 10 = -22, and anchor 3 gives y = -32 + 5 = -27. Anchors 5 to 8 combine an x edge with
// a y edge. Anchors 0 and 9 leave the loaded (1, 2).
TEST_F(GuiTest, AnchorsPutPanelsAgainstTheViewEdges) {
    // The view is 64 × 64 (half 32); the panel is 20 × 10 at (1, 2).
    struct Case {
        std::int32_t anchor;
        float x, y;
    } cases[] = {{0, 1, 2},     {1, -22, 2},  {2, 22, 2},   {3, 1, -27}, {4, 1, 27},
                 {5, -22, -27}, {6, -22, 27}, {7, 22, -27}, {8, 22, 27}, {9, 1, 2}};
    for (const Case& c : cases) {
        auto gui =
            load(guiRecord({}, 1, panel(Item{.x = 1, .y = 2, .width = 20, .height = 10}, 0, c.anchor, {})));
        gui->render();
        EXPECT_EQ(gui->root->x, c.x) << c.anchor;
        EXPECT_EQ(gui->root->y, c.y) << c.anchor;
    }
}

TEST_F(GuiTest, TheCheatKeysToggleCheatsOnlyWhereAllowed) {
    auto gui = load(twoButtons(logging("gui", {"onCheatsEnable", "onCheatsDisable"})));
    // One toggle attempt: key 17 held as the flag says, key 67 pressed with an update, then both
    // released with a second update.
    const auto press = [&](bool control) {
        input.keyEvent(17, control);
        input.keyEvent(67, true);
        gui->update();
        input.keyEvent(67, false);
        input.keyEvent(17, false);
        gui->update();
    };
    press(true);
    // The key combination is ignored while cheats are not allowed, and neither event handler runs.
    EXPECT_FALSE(game.cheatsOn) << "not allowed";
    game.cheatsAllowed = true;
    press(false);
    EXPECT_FALSE(game.cheatsOn) << "C alone";
    EXPECT_TRUE(takeLog().empty());
    press(true);
    EXPECT_TRUE(game.cheatsOn);
    press(true);
    EXPECT_FALSE(game.cheatsOn);
    // Each real toggle fires exactly one of the GUI's two handlers, in the order the toggles
    // happened.
    EXPECT_EQ(takeLog(), (Log{"gui onCheatsEnable", "gui onCheatsDisable"}));
}

// Types outside the known range end the program. EXPECT_EXIT runs the load in a child process and
// matches the message as a regex, which is why the brackets are escaped.
TEST_F(GuiTest, AnUnknownItemTypeEndsTheProgram) {
    for (std::int32_t type : {16, -1, 99}) {
        Item item{.type = type};
        EXPECT_EXIT(load(guiRecord({}, 1, item.head())), ::testing::ExitedWithCode(0),
                    "Can't create gui with type \\[" + std::to_string(type) + "\\]!");
    }
}

// Loading by name reads the file at the data's GUI folder plus the name. A name with no file
// leaves the GUI without a root.
TEST_F(GuiTest, LoadsByNameFromTheGuiFolder) {
    auto record = twoButtons(logging("gui", {"onInit"}));
    Gui missing;
    missing.load("menu");
    EXPECT_EQ(missing.root, nullptr) << "nothing to open";
    writeFile(data().guiFolder() + "menu", record.data);
    Gui gui;
    gui.load("menu");
    ASSERT_NE(gui.root, nullptr);
    EXPECT_EQ(gui.itemCount, 3);
    EXPECT_EQ(takeLog(), Log{"gui onInit"});
}

TEST_F(GuiTest, TruncatedAndDamagedRecordsNeverCrash) {
    // A text item (type 3) is followed by the five fields appended here, so the record holds a
    // panel, a button, an image and a text item.
    Item text{.type = 3, .id = 3};
    Bytes textBytes = text.head();
    textBytes.i32(0).i32(0).i32(0).u8(0).i32(0);
    Bytes root =
        panel(Item{.id = 0, .width = 64, .height = 64, .handlers = logging("root", {"onInit"})}, 1, 0,
              {buttonItem(Item{.id = 1}, {kRed, kGreen}), imageItem(Item{.id = 2}, {kRed}), textBytes});
    const Bytes whole = guiRecord(kBindClick, 4, root);
    // A cut can leave a later field read from the wrong bytes, and an item type read so ends
    // through the fatal path: that, or a partial GUI, are the outcomes; a crash is not.
    Console console;
    // The fatal handler throws instead of ending the process. That lets each cut be caught and
    // counted in this process.
    console.setFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
    singletons().console = &console;
    int ended = 0;
    // Every prefix length from 0 up to one short of the whole record is tried. Each partial GUI is
    // still driven through a frame and a render, pressing on even lengths.
    for (std::size_t n = 0; n < whole.data.size(); ++n) {
        Bytes cut;
        cut.data.assign(whole.data.begin(), whole.data.begin() + static_cast<std::ptrdiff_t>(n));
        auto stream = files.open(cut.data);
        Gui gui;
        try {
            gui.load(*stream);
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Can't create gui with type"), std::string::npos)
                << e.what();
            ++ended;
        }
        frame(gui, 0, 0, n % 2 == 0);
        gui.render();
    }
    EXPECT_LT(ended, static_cast<int>(whole.data.size()) / 4) << "most cuts load what is there";
    singletons().console = nullptr;
    // Absurd counts: the table, the children and the views.
    Bytes hugeChildren = Item{.type = 0, .mouseMode = 1}.head();
    hugeChildren.u8(0).i32(0).i32(0x7fffffff).i32(15);
    Bytes hugeViews = Item{.type = 1}.head();
    hugeViews.i32(0x7fffffff).i32(0);
    // Both records load, update and render. One has a table and a panel with the largest 32-bit
    // counts, and the other has a button claiming that many views.
    for (const Bytes& r : {guiRecord({}, 0x7fffffff, hugeChildren), guiRecord({}, 1, hugeViews)}) {
        auto stream = files.open(r.data);
        Gui gui;
        gui.load(*stream);
        frame(gui, 0, 0, false);
        gui.render();
    }
}

// The whole path: a GUI record loaded by name, bound from its script, driven by scripted mouse
// messages of the headless backend through the window and the input.
TEST(GuiScriptedInputTest, ScriptedMouseMessagesFireTheButtonEvents) {
    // The GUI origin is the client centre, so b1 at (-15, 0) is at client (32 - 15, 32) = (17,
    // 32), and b2 at (15, 0) is at (47, 32).
    sys::HeadlessConfig config;
    config.clientWidth = config.clientHeight = 64;
    // Client pixels: the button b1 is at (17, 32), b2 at (47, 32).
    config.input = sys::parseInputScript("2 mouse move 17 32\n"
                                         "3 mouse down 0 17 32\n"
                                         "4 mouse up 0 17 32\n"
                                         "6 mouse move 47 32\n"
                                         "7 mouse down 0 47 32\n"
                                         "8 mouse move 17 32\n"
                                         "9 mouse up 0 17 32\n"
                                         "11 mouse move 63 63\n")
                       .script;
    auto backend = installHeadless(config);
    // The guard restores default singletons when the test returns, so they keep no pointers to
    // this test's locals.
    struct ResetSingletons {
        ~ResetSingletons() { singletons() = Singletons{}; }
    } resetSingletons;
    sys::windows().createWindow(u"Test", 0, 0, 64, 64);
    sys::graphics().create({});
    TempFolder temp;
    Data content(temp.path().string() + "/");
    content.resolutions.resize(2);
    content.currentResolution = 1;
    Game game;
    Input input;
    Window window;
    Singletons& s = singletons();
    s.data = &content;
    s.game = &game;
    s.input = &input;
    s.window = &window;
    // A 64 × 64 view matches the client area, so client pixels map to GUI units one to one around
    // the centre.
    window.setLimits(64, 64, 64, 64);
    window.computeViewSize(64, 64);
    StreamFiles files;
    // The input table holds one event named "click", which the GUI's onInit binding looks up.
    Bytes events;
    events.i32(1);
    lengthString(events, "click").i32(1).i32(1).i32(0);
    input.readEvents(*files.open(events.data));
    ScopedActionFactory factoryScope(guiTestFactory());
    streamLog().clear();
    // The record is written under the GUI folder and loaded by name, as a shipped GUI would be.
    writeFile(content.guiFolder() + "menu", twoButtons(kBindClick).data);
    Gui gui;
    gui.load("menu");

    std::vector<Log> perFrame;
    for (int f = 0; f < 12; ++f) {
        // Each loop presents, drains pending window messages into the window and input, advances
        // the frame stamp, then updates the GUI and takes that frame's log.
        sys::graphics().present();
        while (auto m = sys::windows().peekMessage()) window.handleMessage(*m);
        game.frameStamp += 1000;
        gui.update();
        perFrame.push_back(std::exchange(streamLog(), {}));
    }
    const std::vector<Log> expected{{},
                                    {"b1 onOver"},
                                    {"b1 onDown"},
                                    {"b1 onClick"},
                                    {"b1 onOver"},
                                    {"b1 onOut", "b2 onOver"},
                                    {"b2 onDown"},
                                    {},
                                    {"b2 onUpOutside"},
                                    {"b1 onOver"},
                                    {"b1 onOut"},
                                    {}};
    EXPECT_EQ(perFrame, expected);
}

} // namespace
} // namespace bramble
