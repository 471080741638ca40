// The framed, scrolling and special GUI items: their records, windows, scroll panels dragged with
// the pointer, element rows, direction arrows, text input with the actions that read it, touch
// items and embedded levels.
#include "content/text.h"
#include "gui/actions_gui.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"
#include "gui/gui_special.h"
#include "gui/gui_text_input.h"
#include "gui/gui_video.h"
#include "gui/gui_window.h"
#include "gui_fixture.h"
#include "script/actions_variables.h"
#include "world/camera.h"
#include "world/level.h"
#include "world/object.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

using Log = std::vector<std::string>;

ActionRecord varUnicode(std::int32_t kind, const std::vector<std::string>& texts) {
    Bytes b;
    b.i32(138).i32(kind);
    return {textList(b, texts)};
}

// --- Records of the new item types ---------------------------------------------------------------

struct WindowFields {
    std::array<std::int32_t, 9> frames{kRed, kGreen, kRed, kBlue, kWhite, kBlue, kRed, kGreen, kRed};
    std::int32_t left = 4, right = 4, top = 4, bottom = 4, sizeX = 0, sizeY = 0;
};
// Builds a window record from a panel record: panel() writes type 0 first, and byte 0 is patched
// to 9. The image index, the nine slice frames, the four border widths and the size pair follow
// the panel's children. In the first test, borders 4, 6, 2 and 8 on a 30 × 20 item leave a centre
// of 20 × 10.
Bytes windowItem(Item item, const WindowFields& w, const std::vector<Bytes>& children = {}) {
    Bytes b = panel(item, 0, 0, children);
    b.data[0] = 9; // the type: a window is a panel with a frame
    b.i32(0);      // image 0
    for (std::int32_t f : w.frames) b.i32(f);
    return b.i32(w.left).i32(w.right).i32(w.top).i32(w.bottom).i32(w.sizeX).i32(w.sizeY);
}
// A scroll panel is a patched panel followed by a drag factor and a deceleration. In the scroll
// tests, a pointer move of 8 with drag 10 and a frame delta of 0.1 s moves the content by 8.
Bytes scrollItem(Item item, const std::vector<Bytes>& children, std::uint8_t clip = 0, std::int32_t drag = 10,
                 std::int32_t deceleration = 100) {
    Bytes b = panel(item, clip, 0, children);
    b.data[0] = 13;
    return b.i32(drag).i32(deceleration);
}
// An element row has three 6 × 6 views (red, green, blue) and then the spacing between drawn
// entries.
Bytes elementsItem(Item item, std::int32_t spacing) {
    item.type = 8;
    return imageItem(item, {kRed, kGreen, kBlue}, 0, 6, 6).i32(spacing);
}
// A direction arrow has one 4 × 4 whole-sprite view, then its mode, a fixed 77, the turn speed,
// the distance and the close distance. In the edge test, a visible target puts the distance (6)
// into the arrow's offset.
Bytes directionItem(Item item, std::int32_t mode, std::int32_t turnSpeed, std::int32_t distance,
                    std::int32_t closeDistance) {
    item.type = 7;
    return imageItem(item, {kWhole}, 0, 4, 4)
        .i32(mode)
        .i32(77)
        .i32(turnSpeed)
        .i32(distance)
        .i32(closeDistance);
}
// A text input is the bare item head followed by font 0, the alignment and the widest text in
// units that it accepts.
Bytes textInputItem(Item item, std::int32_t alignment, std::int32_t maxWidth) {
    item.type = 4;
    return item.head().i32(0).i32(alignment).i32(maxWidth);
}
// A touch item has a single red view and then a key code; the first test reads back 65.
Bytes touchItem(Item item, std::int32_t key) {
    item.type = 10;
    return imageItem(item, {kRed}).i32(key);
}
// A touch pad has two 12 × 12 views and then mode 3, radius 20, threshold 5 and knob view 1. The
// first test checks radiusSquared 400, which is 20 × 20.
Bytes touchPadItem(Item item) {
    item.type = 11;
    return imageItem(item, {kBlue, kWhite}, 0, 12, 12).i32(3).i32(20).i32(5).i32(1);
}
// An embedded level adds only a length-prefixed level name after the head.
Bytes levelItem(Item item, const std::string& name) {
    item.type = 12;
    Bytes b = item.head();
    return lengthString(b, name);
}
// A video item is the bare head, with type 14.
Bytes videoItem(Item item) {
    item.type = 14;
    return item.head();
}

// The root's onInit binds the pointer (action 127, mode 0) to the fixture's "click" input. That
// binding is what lets the left-button presses made by frame() reach items in every GUI this file
// builds.
const std::vector<Handler> kBindClick{{"onInit", {bindAction(0, "click")}}};

class GuiSpecialTest : public GuiTest {
protected:
    // Every GUI here sits inside a 64 × 64 root panel, id 0, which covers the whole 64-unit view.
    std::unique_ptr<Gui> guiOf(const std::vector<Bytes>& children, std::int32_t itemCount = 16) {
        return load(guiRecord(kBindClick, itemCount,
                              panel(Item{.id = 0, .width = 64, .height = 64}, 0, 0, children)));
    }
    template <class T>
    T& at(Gui& gui, std::int32_t id) {
        // dynamic_cast to a reference throws std::bad_cast when the item has another type, so a
        // wrong id or type fails the test at once.
        return dynamic_cast<T&>(*gui.item(id));
    }
    // Decodes one action record through the current factory and runs it as a one-entry list. It
    // runs on `self` when given, otherwise on the GUI's root script, with `other` passed on for
    // references such as "o". ASSERT_NE returns early if the record does not decode.
    void run(Gui& gui, const ActionRecord& action, Script* self = nullptr, Script* other = nullptr) {
        auto stream = files.open(action.bytes.data);
        const ActionDataPtr definition = createActionData(*stream);
        ASSERT_NE(definition, nullptr);
        runList(self ? *self : *gui.root, {definition}, other);
    }
    // The action set has labels (30), pointer binding, GUI Set/Get and the variable actions,
    // including 138 used by varUnicode. It is a function-local static built once and handed over
    // by reference through std::cref.
    ScopedActionFactory actionScope{[] {
        static const ActionFactory factory = [] {
            ActionFactory f;
            f.add<LabelData>(30);
            registerGuiPointerActions(f);
            registerGuiControlActions(f);
            registerVariableActions(f);
            return f;
        }();
        return std::cref(factory);
    }()};
};

TEST_F(GuiSpecialTest, EveryNewItemTypeReadsItsRecordExactly) {
    auto gui = guiOf({
        textInputItem({.id = 1, .x = 3, .width = 40}, kTextCentred, 30),
        directionItem({.id = 2, .x = 10, .y = -6, .width = 8, .height = 8}, 1, 90, 12, 20),
        elementsItem({.id = 3}, 7),
        windowItem({.id = 4, .width = 30, .height = 20},
                   {.left = 4, .right = 6, .top = 2, .bottom = 8, .sizeX = 50}),
        touchItem({.id = 5}, 65),
        touchPadItem({.id = 6}),
        levelItem({.id = 7}, "nowhere"),
        scrollItem({.id = 8, .width = 20, .height = 20},
                   {imageItem({.id = 9, .x = 5, .y = -5, .width = 40}, {kRed})}),
        videoItem({.id = 10}),
    });
    const auto& entry = at<GuiTextInput>(*gui, 1);
    EXPECT_EQ(entry.alignment, kTextCentred);
    EXPECT_EQ(entry.maxWidth, 30);
    // Item x is 3, so an empty centred text starts at the item's centre.
    EXPECT_EQ(entry.textX, 3) << "centred on the item while empty";
    // Mode 1 reads as the edge mode. Vertically the 8-high box at y −6 spans −10 to −2, which is
    // 22 from the top and 34 from the bottom of the 64-unit view.
    const auto& arrow = at<GuiDirection>(*gui, 2);
    EXPECT_EQ(arrow.mode, kDirectionEdge);
    EXPECT_EQ(arrow.turnSpeed, 90);
    EXPECT_EQ(arrow.closeDistance, 20);
    // The view is 64 units: the box 8 wide at x 10 lies 38 from the left edge and 18 from the right.
    EXPECT_EQ((std::array{arrow.leftMargin, arrow.rightMargin, arrow.topMargin, arrow.bottomMargin}),
              (std::array{38.0f, 18.0f, 22.0f, 34.0f}));
    EXPECT_EQ(at<GuiElements>(*gui, 3).spacing, 7);
    const auto& framed = at<GuiWindow>(*gui, 4);
    // With a half width of 15, the column centres are −15 + 4/2 = −13, −15 + 4 + 20/2 = −1 and 15
    // − 6/2 = 12. The rows use a half height of 10 in the same way: −9, −3 and 6.
    EXPECT_EQ(framed.centreWidth, 20) << "laid out in the size read with the item";
    EXPECT_EQ(framed.centreHeight, 10);
    EXPECT_EQ(framed.columnX, (std::array{-13.0f, -1.0f, 12.0f}));
    EXPECT_EQ(framed.rowY, (std::array{-9.0f, -3.0f, 6.0f}));
    // Layout used the record's width of 30, and sizeX 50 then replaced the width, giving a half
    // width of 25.
    EXPECT_EQ(framed.width, 50) << "then the replacement width";
    EXPECT_EQ(framed.halfWidth, 25);
    EXPECT_EQ(at<GuiTouch>(*gui, 5).key, 65);
    const auto& pad = at<GuiTouchPad>(*gui, 6);
    EXPECT_EQ((std::array{pad.mode, pad.knobView}), (std::array{3, 1}));
    EXPECT_EQ(pad.radiusSquared, 400);
    EXPECT_EQ(pad.threshold, 5);
    EXPECT_EQ(at<GuiLevel>(*gui, 7).levelName, "nowhere");
    EXPECT_NE(at<GuiLevel>(*gui, 7).level, nullptr) << "a name that opens nothing gives an empty level";
    const auto& scroll = at<GuiPanelScroll>(*gui, 8);
    // Content id 9, 40 wide at x 5, spans −15 to 25. The range is 20 − 40 = −20, and its left edge
    // is 5 past the panel's edge at −10. Vertically the 10-high image fits the 20-high panel, so
    // rangeY is 20 − 10 = 10.
    EXPECT_EQ(scroll.rangeX, -20) << "content 40 wide in a panel 20 wide";
    EXPECT_EQ(scroll.rangeY, 10);
    EXPECT_EQ(scroll.offsetX, -5);
    EXPECT_EQ(scroll.offsetY, 0);
    EXPECT_EQ(gui->item(10)->type, 14);
}

// --- Windows ---------------------------------------------------------------------------------------

TEST_F(GuiSpecialTest, AWindowDrawsItsNineSlicesUnderItsChildrenAndPassesThePointerOn) {
    auto gui = guiOf(
        {windowItem({.id = 1, .width = 40, .height = 30}, {.left = 6, .right = 10, .top = 4, .bottom = 8},
                    {buttonItem({.id = 2, .x = 4, .y = 2, .handlers = logging("b", {"onClick"})},
                                {kWhole, kWhole, kWhole, kWhole})})});
    gui->render();
    EXPECT_TRUE(matches("gui_window_nine_slices"));
    // The window is at the origin, so (4, 2) lands on the button. Hover, press and release on the
    // same spot make a click.
    frame(*gui, 4, 2, false);
    frame(*gui, 4, 2, true);
    frame(*gui, 4, 2, false);
    EXPECT_EQ(takeLog(), Log{"b onClick"}) << "the button inside the window is found";
}

// --- Scroll panels ---------------------------------------------------------------------------------

class ScrollTest : public GuiSpecialTest {
protected:
    // A 20 × 20 panel at the origin over a button (id 2) at (0, 0), and content 60 wide and 20 high
    // (a plain image from x −10 to 50): it can move 40 to the left and not at all vertically.
    ScrollTest() {
        gui = guiOf(
            {scrollItem({.id = 1, .width = 20, .height = 20},
                        {buttonItem({.id = 2,
                                     .width = 20,
                                     .height = 20,
                                     .handlers = logging("b", {"onDown", "onClick", "onUpOutside"})},
                                    {kRed, kGreen, kBlue, kWhite}),
                         imageItem({.id = 3, .mouseMode = 0, .x = 20, .width = 60, .height = 20}, {kRed})})});
        // The frame delta of 0.1 s scales every drag and coasting step in these tests.
        game.frameDelta = 0.1f;
    }
    GuiPanelScroll& scroll() { return at<GuiPanelScroll>(*gui, 1); }
    float buttonX() { return gui->item(2)->x; }
    std::unique_ptr<Gui> gui;
};

TEST_F(ScrollTest, AShortDragLeavesTheClickToTheChild) {
    frame(*gui, 0, 0, false);
    frame(*gui, 0, 0, true);
    frame(*gui, -3, 3, true);
    frame(*gui, -3, 3, false);
    EXPECT_EQ(takeLog(), (Log{"b onDown", "b onClick"}));
    EXPECT_EQ(buttonX(), 0);
}

TEST_F(ScrollTest, ALongDragTakesThePressAndMovesTheContentWithinItsRange) {
    frame(*gui, 0, 0, false);
    frame(*gui, 0, 0, true);
    frame(*gui, -8, 5, true);
    // The press passes from the button to the scroll panel once the drag is long enough.
    EXPECT_EQ(gui->pressed, &scroll());
    EXPECT_TRUE(scroll().dragging);
    // velocity (−8, 5) × drag factor 10 × 0.1 s: x moves −8; y is clamped (no vertical range).
    EXPECT_FLOAT_EQ(buttonX(), -8);
    EXPECT_EQ(gui->item(2)->y, 0);
    // Each frame pulls 60 to the left, far past the range of −40, so the offset stops at the
    // range.
    for (int i = 0; i < 20; ++i) frame(*gui, -60, 0, true);
    EXPECT_FLOAT_EQ(buttonX(), -40) << "clamped at the far end of the content";
    EXPECT_FLOAT_EQ(scroll().offsetX, -40);
    frame(*gui, -60, 0, false);
    EXPECT_EQ(takeLog(), (Log{"b onDown"}))
        << "the button's press was cancelled: no click, no release outside";
}

TEST_F(ScrollTest, ReleasedContentCoastsSlowerEachFrameAndStopsWhenThePointerLeaves) {
    frame(*gui, 0, 0, false);
    frame(*gui, 0, 0, true);
    frame(*gui, -5, 0, true); // velocity −5: moves −5
    frame(*gui, -5, 0, false);
    // The release keeps the drag speed as a magnitude, 5, and a separate sign, −1.
    EXPECT_FLOAT_EQ(scroll().velocityX, 5) << "the speed of the drag, as a size and a direction";
    EXPECT_EQ(scroll().directionX, -1);
    const float before = buttonX();
    frame(*gui, -5, 0, false); // 5 − 100 × 0.1 < 0: stops without turning back
    EXPECT_EQ(scroll().velocityX, 0);
    EXPECT_EQ(buttonX(), before);

    // A deceleration of 10 × 0.1 s takes 1 off the speed each frame.
    scroll().deceleration = 10;
    frame(*gui, 0, 0, true);
    frame(*gui, -9, 0, true);
    frame(*gui, -9, 0, false);
    const float released = buttonX();
    frame(*gui, -9, 0, false); // velocity 9 − 1 = 8: moves 8 × 0.1 × 10
    EXPECT_FLOAT_EQ(buttonX(), released - 8);
    // Next frame the speed is 7, so the content moves 7 more: 8 + 7 = 15.
    frame(*gui, -9, 0, false);
    EXPECT_FLOAT_EQ(buttonX(), released - 15);
    frame(*gui, 30, 30, false); // outside the panel
    EXPECT_EQ(scroll().velocityX, 0);
    const float left = buttonX();
    frame(*gui, 30, 30, false);
    EXPECT_EQ(buttonX(), left);
}

TEST_F(GuiSpecialTest, ContentThatFitsAndEmptyPanelsCannotBeMoved) {
    auto gui = guiOf({scrollItem({.id = 1, .width = 30, .height = 30}, {buttonItem({.id = 2}, {kRed})}),
                      scrollItem({.id = 3, .x = 25, .width = 10, .height = 10}, {})});
    game.frameDelta = 0.1f;
    frame(*gui, 0, 0, false);
    // A 10 × 10 button in a 30 × 30 panel gives a range of 20. Because the range is positive, the
    // drag to (12, 12) is clamped back to zero.
    for (float p : {0.0f, 12.0f, 12.0f}) frame(*gui, p, p, true);
    EXPECT_EQ(gui->item(2)->x, 0) << "a range above 0 clamps every move back";
    EXPECT_EQ(gui->item(2)->y, 0);
    auto& empty = at<GuiPanelScroll>(*gui, 3);
    // With no content, the range is the panel's full width of 10.
    EXPECT_EQ(empty.rangeX, 10);
    empty.scrollBy(-5, 5);
    EXPECT_EQ(empty.offsetX, 0) << "not even within the panel";
    EXPECT_EQ(empty.offsetY, 0);
}

TEST_F(ScrollTest, SetScrollsToAnItemAndSwitchesScrollingOff) {
    run(*gui, guiSet("1", 31, {"3"}));
    // By range ÷ 2 − offset − x = −20 − 0 − 20: as far as the range allows.
    EXPECT_FLOAT_EQ(gui->item(3)->x, -20);
    EXPECT_FLOAT_EQ(scroll().offsetX, -40);
    // Kind 30 with "false" turns scrolling off, so the 9-unit drag below starts no drag. Kind 29
    // with "true" sets clipping.
    run(*gui, guiSet("1", 30, {"false"}));
    frame(*gui, 0, 0, false);
    frame(*gui, 0, 0, true);
    frame(*gui, -9, 0, true);
    EXPECT_FALSE(scroll().dragging);
    run(*gui, guiSet("1", 29, {"true"}));
    EXPECT_TRUE(scroll().clip);
}

// --- Element rows --------------------------------------------------------------------------------

TEST_F(GuiSpecialTest, AnElementRowGrowsAndShrinksBySetAndDrawsSpacedViews) {
    auto gui = guiOf({elementsItem({.id = 1, .x = -20, .y = 10}, 8)});
    auto& row = at<GuiElements>(*gui, 1);
    // Kind 16 with "s" appends an entry showing the given view. Id 9 is past the three views, so
    // it shows view 0.
    for (const char* id : {"0", "2", "2", "9", "1"}) run(*gui, guiSet("1", 16, {"s", id}));
    EXPECT_EQ(row.elements, (std::vector<std::int32_t>{0, 2, 2, 0, 1})) << "an unknown id shows view 0";
    // With "h", one entry holding 2 is removed from {0, 2, 2, 0, 1}. The same call with a third
    // argument changes nothing, and "c" empties the row.
    run(*gui, guiSet("1", 16, {"h", "2"}));
    run(*gui, guiSet("1", 16, {"h", "2", "extra"}));
    EXPECT_EQ(row.elements, (std::vector<std::int32_t>{0, 2, 0, 1}))
        << "one entry removed; three arguments do nothing";
    gui->render();
    EXPECT_TRUE(matches("gui_elements_row"));
    run(*gui, guiSet("1", 16, {"c"}));
    EXPECT_TRUE(row.elements.empty());
}

// --- Direction arrows ------------------------------------------------------------------------------

TEST(GuiDirectionBearing, ZeroPointsUpAndNinetyRight) {
    // The y axis points down. (0, −5) is up, which gives 0, and bearings grow clockwise. The zero
    // vector also gives 0.
    const struct {
        float dx, dy, bearing;
    } cases[] = {{0, 0, 0},   {0, -5, 0},  {3, 0, 90},   {0, 2, 180},  {-1, 0, 270},
                 {1, -1, 45}, {1, 1, 135}, {-1, 1, 225}, {-1, -1, 315}};
    for (const auto& c : cases)
        EXPECT_NEAR(GuiDirection::bearing(c.dx, c.dy), c.bearing, 1e-4) << c.dx << "," << c.dy;
}

// A turn speed of 90 per second with a frame delta of 0.5 s allows 45 per update. From 0 to 270
// the short way is −90, so the arrow reads 315 and then 270. From 350 to 90 it turns +100: 350 +
// 45 wraps to 35.
TEST_F(GuiSpecialTest, ATurningArrowTakesTheShorterWayAtItsSpeed) {
    auto gui = guiOf({directionItem({.id = 1}, 0, 90, 0, 0)});
    auto& arrow = at<GuiDirection>(*gui, 1);
    Object from, to;
    to.x = -10; // straight left: 270, reached from 0 by turning back through 360
    // Set names the objects by the level's object references ("o" the other script).
    Level level;
    // A level is needed for Set to resolve "o" to the other script. It is local, so the pointer is
    // cleared again before the level goes out of scope.
    singletons().currentLevel = &level;
    // Kind 15 with "b" sets the arrow's source and "d" its target, each from the `other` passed to
    // run().
    run(*gui, guiSet("1", 15, {"b", "o"}), nullptr, &from);
    run(*gui, guiSet("1", 15, {"d", "o"}), nullptr, &to);
    singletons().currentLevel = nullptr;
    ASSERT_EQ(arrow.source.get(), &from);
    ASSERT_EQ(arrow.target.get(), &to);
    game.frameDelta = 0.5f;
    arrow.update();
    EXPECT_FLOAT_EQ(arrow.angle, 315);
    arrow.update();
    EXPECT_FLOAT_EQ(arrow.angle, 270);
    arrow.update();
    EXPECT_FLOAT_EQ(arrow.angle, 270) << "it stops at the goal";
    arrow.angle = 350;
    to.x = 10; // 90: on through 0
    arrow.update();
    EXPECT_FLOAT_EQ(arrow.angle, 35);
}

TEST_F(GuiSpecialTest, AnEdgeArrowSitsByAVisibleTargetAndKeepsToTheEdgeOtherwise) {
    // A box 56 × 56 at the centre: 4-unit margins on every side of the 64-unit view.
    auto gui = guiOf({directionItem(
        {.id = 1, .width = 56, .height = 56, .handlers = logging("d", {"onMoveCloser", "onMoveAway"})}, 1, 90,
        6, 15)});
    auto& arrow = at<GuiDirection>(*gui, 1);
    // The camera frames 64 × 64 units around (100, 50), matching the view. A target 10 to the
    // right is on screen, at 10 from the centre and bearing 90.
    Camera camera;
    camera.x = 100;
    camera.y = 50;
    camera.left = 68;
    camera.right = 132;
    camera.top = 18;
    camera.bottom = 82;
    singletons().currentCamera = &camera;
    Object from, to;
    from.x = 100;
    from.y = 50;
    to.x = 110;
    to.y = 50;
    arrow.source = ScriptRef(&from);
    arrow.target = ScriptRef(&to);
    arrow.update();
    EXPECT_EQ((std::array{arrow.x, arrow.y, arrow.angle, arrow.offset}),
              (std::array{10.0f, 0.0f, 90.0f, 6.0f}));
    EXPECT_EQ(takeLog(), Log{"d onMoveCloser"});

    // Far right and a little down: the right edge, inset by the margin and the view's half width 2.
    to.x = 300;
    to.y = 60;
    arrow.update();
    EXPECT_FLOAT_EQ(arrow.x, 32 - 2 - 4);
    // The arrow sits at x 26 on the line towards (200, 10) from the source, so y is 26 × 10 / 200.
    EXPECT_FLOAT_EQ(arrow.y, 26 * 10.0f / 200);
    EXPECT_EQ(arrow.offset, 0);
    // Far left and far up: the top band.
    to.x = 80;
    to.y = -500;
    arrow.update();
    EXPECT_FLOAT_EQ(arrow.y, 2 - 32 + 4);
    // The target lies 20 left and 550 up, so the top band at y −26 gives x = −26 × 20 / 550.
    EXPECT_FLOAT_EQ(arrow.x, -26 * 20.0f / 550);
    // Straight down: the bottom band, at the middle.
    to.x = 100;
    to.y = 400;
    arrow.update();
    EXPECT_EQ((std::array{arrow.x, arrow.y}), (std::array{0.0f, 26.0f}));
    EXPECT_EQ(takeLog(), Log{"d onMoveAway"});
}

// --- Text input ------------------------------------------------------------------------------------

class TextInputTest : public GuiSpecialTest {
protected:
    // The item is 60 wide and left-aligned, and accepts at most 30 units of text. frame() keeps
    // the pointer at (50, 50), away from the item.
    TextInputTest() {
        gui = guiOf(
            {textInputItem({.id = 1, .x = 0, .width = 60, .handlers = logging("t", {"onInput", "onReturn"})},
                           kTextLeft, 30)});
    }
    // Each queued character is taken during the next frame's update.
    void type(char16_t c) {
        input.requestCharacter(c, 0, c);
        frame(*gui, 50, 50, false);
    }
    void type(std::u16string_view text) {
        for (char16_t c : text) type(c);
    }
    GuiTextInput& entry() { return at<GuiTextInput>(*gui, 1); }
    std::unique_ptr<Gui> gui;
};

TEST_F(TextInputTest, OnlyLettersAndDigitsThatFitAreTaken) {
    type(u"a1 !-");
    EXPECT_EQ(entry().text(), u"a1");
    EXPECT_EQ(takeLog(), (Log{"t onInput", "t onInput"})) << "refused keys fire nothing";
    type(u"\u00e9\u0416");
    EXPECT_EQ(entry().text(), u"a1") << "letters the font has no glyph for are refused";
    type(u"bcdefghijk"); // 4 units each: 8 + 28 would pass 30 after the 5th
    EXPECT_EQ(entry().text(), u"a1bcdef");
    // A glyph is 3 wide with spacing 1, so each character adds 4. Seven characters give 28 units,
    // minus the trailing space, which is 27.
    EXPECT_EQ(entry().textWidth, 27);
    // Character 8 removes the last character.
    type(char16_t{8});
    EXPECT_EQ(entry().text(), u"a1bcde");
    // With left alignment, the text starts at the item's left edge, −60 / 2.
    EXPECT_EQ(entry().textX, -30);

    entry().maxWidth = 1000;
    entry().clearText();
    takeLog();
    // Even with the width limit lifted, 40 keys leave 31 characters. Every key still logs onInput.
    type(std::u16string(40, u'x'));
    EXPECT_EQ(entry().text().size(), 31u);
    EXPECT_EQ(takeLog().size(), 40u) << "a full text still counts every key as input";
}

TEST_F(TextInputTest, ReturnFiresOnlyOnAFilledText) {
    // Character 13 fires onReturn only when there is text, and it leaves the text as it was.
    type(char16_t{13});
    EXPECT_TRUE(takeLog().empty());
    type(u"ab");
    takeLog();
    type(char16_t{13});
    EXPECT_EQ(takeLog(), Log{"t onReturn"});
    EXPECT_EQ(entry().text(), u"ab");
}

TEST_F(TextInputTest, TheCaretBlinksEveryHalfSecond) {
    game.frameDelta = 0.2f;
    std::vector<bool> shown;
    for (int i = 0; i < 6; ++i) {
        frame(*gui, 50, 50, false);
        shown.push_back(entry().caretVisible);
    }
    // At 0.2 s per frame the caret starts hidden, shows once 0.6 s have passed and hides again at
    // 1.0 s.
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, false, false}));
}

TEST_F(TextInputTest, ActionsReadClearAndCompareTheEnteredText) {
    Data& d = data();
    type(u"Ann");
    auto* root = gui->root.get();
    // The variables exist on the root beforehand, holding "?", so that Get and the variable
    // actions have targets to write.
    for (const char* name : {"filled", "name", "same"})
        root->variables.push_back(std::make_unique<Var>(std::string("%") + name, "?"));
    // Kind 6 writes whether the input holds text (1 or 0), and kind 7 writes the text itself.
    run(*gui, guiGet("1", 6, "%filled"));
    run(*gui, guiGet("1", 7, "%name"));
    EXPECT_EQ(std::string(resolveValue("%filled", root, root)), "1");
    EXPECT_EQ(std::string(resolveValue("%name", root, root)), "Ann");
    // Kind 1 stores item 1's text in the wide variable "player". Kind 5 writes into %same whether
    // the two match.
    run(*gui, varUnicode(1, {"player", "1"}));
    ASSERT_EQ(d.wideVariables.size(), 1u);
    EXPECT_EQ(d.wideVariables[0].value, u"Ann");
    run(*gui, varUnicode(5, {"1", "player", "%same"}));
    EXPECT_EQ(std::string(resolveValue("%same", root, root)), "1");

    // A key queued just before kind 17 "clear" is dropped rather than typed in the next frame.
    input.requestCharacter('Z', 0, u'Z');
    run(*gui, guiSet("1", 17, {"clear"}));
    frame(*gui, 50, 50, false);
    EXPECT_EQ(entry().text(), u"") << "the key pressed before clearing is not typed";
    run(*gui, guiGet("1", 6, "%filled"));
    EXPECT_EQ(std::string(resolveValue("%filled", root, root)), "0");
    run(*gui, varUnicode(5, {"1", "player", "%same"}));
    EXPECT_EQ(std::string(resolveValue("%same", root, root)), "0");
}

// --- Touch items and embedded levels ---------------------------------------------------------------

TEST_F(GuiSpecialTest, ATouchPadDrawsAllItsViews) {
    auto gui = guiOf({touchPadItem({.id = 1, .x = 10, .y = -10})});
    gui->render();
    EXPECT_TRUE(matches("gui_touch_pad"));
}

TEST_F(GuiSpecialTest, AnEmbeddedLevelRunsWithoutTakingOverAndACopyHasItsOwn) {
    auto gui = guiOf({panel({.id = 1}, 0, 0, {levelItem({.id = 2}, "nowhere")})});
    Level host;
    singletons().currentLevel = &host;
    frame(*gui, 0, 0, false);
    gui->render();
    EXPECT_EQ(singletons().currentLevel, &host) << "the host level stays current";
    Gui copy;
    // A GUI built from the panel gets its own embedded level, not a shared pointer to the
    // original's.
    copy.buildFromPanel(at<GuiPanel>(*gui, 1));
    auto& copied = dynamic_cast<GuiLevel&>(*copy.item(2));
    ASSERT_NE(copied.level, nullptr);
    EXPECT_NE(copied.level.get(), at<GuiLevel>(*gui, 2).level.get());
    copy.updateTree();
    // The host level is local, so the current-level pointer is cleared before it is destroyed.
    singletons().currentLevel = nullptr;
}

} // namespace
} // namespace bramble::test
