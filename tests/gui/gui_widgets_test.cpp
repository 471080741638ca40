// The basic widgets: button states, glow and events; counters; progress values, events and
// drawn fractions.
#include "content/text.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"
#include "gui/gui_progress.h"
#include "gui/gui_text.h"
#include "gui_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;
using Log = std::vector<std::string>;

// Every GUI built by guiOf carries this onInit handler.
const std::vector<Handler> kBindClick{{"onInit", {bindAction(0, "click")}}};

class GuiWidgetTest : public GuiTest {
protected:
    // A GUI of one root panel holding `children`.
    std::unique_ptr<Gui> guiOf(const std::vector<Bytes>& children, std::int32_t itemCount = 8) {
        // The root panel is item 0, 64 × 64 at the origin, holding children in the order given;
        // itemCount goes to guiRecord unchanged.
        return load(guiRecord(kBindClick, itemCount,
                              panel(Item{.id = 0, .width = 64, .height = 64}, 0, 0, children)));
    }
    // A logging button (id 1) at the origin.
    std::unique_ptr<Gui> oneButton(const ButtonViews& views = {}) {
        // Four colours give the button's views, and its handlers log each pointer event with the
        // prefix "b".
        return guiOf({buttonItem(Item{.id = 1, .handlers = logging("b", kPointerEvents)},
                                 {kRed, kGreen, kBlue, kWhite}, views)});
    }
    // Unchecked static_cast: it is called only on GUIs whose item 1 is a button.
    GuiButton& button(Gui& gui) { return static_cast<GuiButton&>(*gui.item(1)); }
};

TEST_F(GuiWidgetTest, ALockedButtonSignalsHoverButCannotBePressed) {
    auto gui = oneButton();
    button(*gui).setState(kButtonLocked);
    frame(*gui, 0, 0, false);
    frame(*gui, 0, 0, true);
    EXPECT_EQ(gui->pressed, nullptr) << "the press does not belong to a locked button";
    frame(*gui, 0, 0, false);
    frame(*gui, 30, 30, false);
    // Only hover is signalled: the press at 0,0 and its release give no onDown or onClick, and
    // moving to 30,30 leaves the button.
    EXPECT_EQ(takeLog(), (Log{"b onOver", "b onOut"}));
    EXPECT_EQ(button(*gui).state, kButtonLocked);
}

TEST_F(GuiWidgetTest, ADisabledButtonIgnoresThePointer) {
    auto gui = oneButton();
    button(*gui).setState(kButtonDisabled);
    EXPECT_FALSE(button(*gui).active);
    // Up, down and up again over the button: a disabled button logs nothing.
    for (bool pressed : {false, true, false}) frame(*gui, 0, 0, pressed);
    EXPECT_TRUE(takeLog().empty());
    button(*gui).setState(kButtonNormal);
    EXPECT_TRUE(button(*gui).active);
}

TEST_F(GuiWidgetTest, AStayDownButtonStaysDownUntilSetBackOnceReleased) {
    ButtonViews views;
    views.stayDown = 1;
    auto gui = oneButton(views);
    frame(*gui, 0, 0, false);
    frame(*gui, 0, 0, true);
    // While the button is still gui->pressed, setState(kButtonNormal) resolves to down, as the
    // table in the next test shows for target 0.
    button(*gui).setState(kButtonNormal);
    EXPECT_EQ(button(*gui).state, kButtonDown) << "still the pressed item";
    frame(*gui, 0, 0, false);
    EXPECT_EQ(takeLog(), (Log{"b onOver", "b onDown", "b onClick"}));
    // The release clicks, but stayDown keeps the state down; only an explicit setState after the
    // release brings it back to normal.
    EXPECT_EQ(button(*gui).state, kButtonDown);
    frame(*gui, 0, 0, false);
    EXPECT_TRUE(takeLog().empty()) << "a button held down is not entered again";
    button(*gui).setState(kButtonNormal);
    EXPECT_EQ(button(*gui).state, kButtonNormal);
}

TEST_F(GuiWidgetTest, SetStateFollowsTheHoverAndPressOfTheButton) {
    // to is the argument given to setState, onOut says whether that call logs onOut, and hoverKept
    // is checked only when the case starts hovered.
    struct Case {
        const char* name;
        std::int32_t from;
        bool hovered, pressed;
        std::int32_t to;
        std::int32_t expected;
        float glowAfter; // glow before is 0.5
        bool onOut;
        bool hoverKept;
    };
    // Target 0 follows the pointer: over if hovered, down if pressed, else normal. Targets 1 and 2
    // force over and down with full glow. 3 locks and puts the glow out. 4 disables, putting the
    // glow out and signalling onOut only if the button was hovered or pressed. 5 is normal with no
    // glow. Leaving locked or disabled for another state clears gui->hovered, so locked to 0 ends
    // normal.
    const std::vector<Case> cases{
        {"over and hovered stays over", kButtonOver, true, false, 0, kButtonOver, 0.5f, false, true},
        {"over, not hovered", kButtonOver, false, false, 0, kButtonNormal, 0.5f, false, true},
        {"down and pressed stays down", kButtonDown, true, true, 0, kButtonDown, 0.5f, false, true},
        {"to over lights the glow", kButtonNormal, false, false, 1, kButtonOver, 1, false, true},
        {"to down lights the glow", kButtonNormal, false, false, 2, kButtonDown, 1, false, true},
        {"to locked puts it out", kButtonOver, true, false, 3, kButtonLocked, 0, false, true},
        {"disabling the hovered signals out", kButtonOver, true, false, 4, kButtonDisabled, 0, true, true},
        {"disabling the pressed signals out", kButtonDown, false, true, 4, kButtonDisabled, 0, true, true},
        {"disabling an idle one", kButtonNormal, false, false, 4, kButtonDisabled, 0.5f, false, true},
        {"5 is normal without glow", kButtonOver, true, false, 5, kButtonNormal, 0, false, true},
        {"leaving locked drops the hover", kButtonLocked, true, false, 0, kButtonNormal, 0.5f, false, false},
        {"leaving disabled drops the hover", kButtonDisabled, true, false, 1, kButtonOver, 1, false, false},
        {"locked to locked keeps it", kButtonLocked, true, false, 3, kButtonLocked, 0, false, true},
    };
    for (const Case& c : cases) {
        auto gui = oneButton();
        GuiButton& b = button(*gui);
        // State, hover and press are set directly rather than through frames, so only setState's
        // own effects are measured.
        b.state = c.from;
        b.glowColour.alpha = 0.5f;
        gui->hovered = c.hovered ? &b : nullptr;
        gui->pressed = c.pressed ? &b : nullptr;
        // Discards anything logged while the GUI was built.
        takeLog();
        b.setState(c.to);
        EXPECT_EQ(b.state, c.expected) << c.name;
        EXPECT_EQ(b.glowColour.alpha, c.glowAfter) << c.name;
        EXPECT_EQ(takeLog(), c.onOut ? Log{"b onOut"} : Log{}) << c.name;
        // active is false only in the disabled state.
        EXPECT_EQ(b.active, b.state != kButtonDisabled) << c.name;
        if (c.hovered) {
            EXPECT_EQ(gui->hovered == &b, c.hoverKept) << c.name;
        }
    }
}

TEST_F(GuiWidgetTest, EachStateDrawsItsViewAndExtras) {
    // Extras: normal {4}, over {3, 4}, down none, locked {0, 1, 2}, disabled a view that does not exist.
    struct Case {
        std::int32_t state;
        std::uint8_t overUsesNormalExtras;
        std::size_t draws;
    } cases[] = {{kButtonNormal, 0, 2}, {kButtonOver, 0, 3},   {kButtonOver, 1, 2},
                 {kButtonDown, 0, 1},   {kButtonLocked, 0, 4}, {kButtonDisabled, 0, 1}};
    for (const Case& c : cases) {
        ButtonViews views;
        views.extras = {{4}, {3, 4}, {}, {0, 1, 2}, {9}};
        views.overUsesNormalExtras = c.overUsesNormalExtras;
        auto gui = guiOf({buttonItem(Item{.id = 1}, {kRed, kGreen, kBlue, kWhite, kWhole}, views)});
        button(*gui).state = c.state;
        clearTrace();
        gui->render();
        EXPECT_EQ(draws().size(), c.draws) << c.state << " " << int(c.overUsesNormalExtras);
        // Clipped, the same views draw.
        clearTrace();
        // A clip rectangle far larger than the 64 × 64 GUI cuts nothing, so the clipped path must
        // draw the same count.
        button(*gui).renderClipped(-100, 100, -100, 100);
        EXPECT_EQ(draws().size(), c.draws) << c.state << " clipped";
    }
}

TEST_F(GuiWidgetTest, TheGlowFadesInAndOutAtItsRates) {
    ButtonViews views;
    views.glow = 1;
    auto gui = oneButton(views);
    float& glow = button(*gui).glowColour.alpha;
    // Fading in takes 0.255 s: over 0.05 s frames, 0.2 per frame after the one that enters.
    game.frameDelta = 0.05f;
    // Entering the button: this first frame already adds 0.05 / 0.255 ≈ 0.196.
    frame(*gui, 0, 0, false);
    std::vector<float> in;
    // Each later frame adds another 0.196: about 0.392, 0.588, 0.784 and 0.980, then capped at 1.
    for (int i = 0; i < 6; ++i) {
        frame(*gui, 0, 0, false);
        in.push_back(glow);
    }
    EXPECT_NEAR(in[0], 0.196f + 0.196f, 0.01f) << "the entering frame already fades";
    EXPECT_LT(in[2], 1.0f);
    EXPECT_EQ(in[4], 1.0f);
    EXPECT_EQ(in[5], 1.0f) << "not above 1";
    // Fading out takes 0.128 s: 0.032 s frames take about a quarter each.
    game.frameDelta = 0.032f;
    std::vector<float> out;
    for (int i = 0; i < 5; ++i) {
        // Moving to 30,30 leaves the button; each 0.032 s frame removes 0.032 / 0.128 = 0.25:
        // 0.75, 0.5, 0.25, then 0 and held there.
        frame(*gui, 30, 30, false);
        out.push_back(glow);
    }
    EXPECT_GT(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 0.0f) << "not below 0";
}

TEST_F(GuiWidgetTest, ACounterStepsTowardItsTarget) {
    struct Case {
        const char* name;
        std::uint8_t fast;
        std::int32_t from, to;
        std::vector<std::int32_t> shown;
    };
    // Fast steps match a third of the remaining gap, at least 1: from 0 to 10, gap 10 gives 3 and
    // gap 7 gives 2, then gaps of 5 or less give 1. Slow moves 1 per 0.1 s frame.
    const std::vector<Case> cases{
        {"fast, up 10", 1, 0, 10, {3, 5, 6, 7, 8, 9, 10, 10}},
        {"fast, down 7", 1, 7, 0, {5, 4, 3, 2, 1, 0, 0}},
        {"slow", 0, 0, 3, {1, 2, 3, 3}},
        {"at its target", 1, 4, 4, {4, 4}},
    };
    game.frameDelta = 0.1f;
    for (const Case& c : cases) {
        // The last textItem argument selects fast stepping; with 0 as its first number the text
        // ends in " pts".
        auto gui = guiOf({textItem(Item{.id = 1, .width = 60, .height = 10}, 0, 2, 2, 100, c.fast)});
        auto& counter = static_cast<GuiCounter&>(*gui->item(1));
        counter.setShown(c.from);
        counter.setTarget(c.to);
        std::vector<std::int32_t> shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            gui->update();
            shown.push_back(counter.shown);
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        // Once the target is reached, the composed text shows the target value.
        EXPECT_EQ(counter.text.composed(), toWide(intToText(c.to) + " pts")) << c.name;
    }
    // Half an interval per frame: a step every second frame.
    game.frameDelta = 0.05f;
    auto gui = guiOf({textItem(Item{.id = 1}, 0, 2, 2, 100, 0)});
    auto& counter = static_cast<GuiCounter&>(*gui->item(1));
    counter.setTarget(2);
    std::vector<std::int32_t> shown;
    for (int i = 0; i < 4; ++i) {
        gui->update();
        shown.push_back(counter.shown);
    }
    // With 0.05 s frames, the shown value reads 0, 1, 1, 2 over four frames.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 1, 1, 2}));
}

TEST_F(GuiWidgetTest, ACounterWithoutALocalizedTextShowsZero) {
    // With 9 instead of 0 as the first textItem argument, setBoth(42) still composes "0".
    auto gui = guiOf({textItem(Item{.id = 1}, 9, 2, 2, 100, 0)});
    auto& counter = static_cast<GuiCounter&>(*gui->item(1));
    counter.setBoth(42);
    EXPECT_EQ(counter.text.composed(), u"0");
}

// A progress item (id 1) with event handlers that log, and the b0/b1 arguments of "onChangeLines".
std::vector<Handler> progressHandlers() {
    auto handlers = logging("p", {"onExpectation", "onSignal", "onDone"});
    // onChangeLines logs its own name, then its two arguments as "b0=…" and "b1=…".
    handlers.push_back(
        {"onChangeLines", {logAction("p onChangeLines"), valueAction("b0"), valueAction("b1")}});
    return handlers;
}

TEST_F(GuiWidgetTest, AProgressMovesTowardItsTargetWithItsEvents) {
    struct Case {
        const char* name;
        ProgressFields fields;
        float value, target, signal;
        int frames;
        Log expected;
        double valueAfter;
    };
    // Mode 0 speeds are units per second; other modes store the seconds a whole bar takes (here
    // 1 s for 100: 100 units per second). Frames are 0.1 s.
    ProgressFields segments{.mode = 0, .speedUp = 100, .speedDown = 50};
    ProgressFields bar{.mode = 1, .speedUp = 1, .speedDown = 2};
    ProgressFields repeated{.mode = 5, .segments = 4};
    // The bar moves 10 per 0.1 s frame going up and 5 going down. So 70 to 100 is reached on the
    // third of four frames, logging onExpectation at the target, then onDone. 20 to 0 takes all
    // four frames. Segments going down at 50 per second also move 5 per frame: 60 to 20 takes 8 of
    // 10 frames and passes the signal at 45 first. Repeated with 4 lines is 25 per line at 10 per
    // frame. 20 to 50 crosses 25 and 50, each time giving onChangeLines with b0 the new line and
    // b1 the old one.
    const std::vector<Case> cases{
        {"at its target", bar, 30, 30, 0, 3, {}, 30},
        {"up to max", bar, 70, 100, 0, 4, {"p onExpectation", "p onDone"}, 100},
        {"up, past a signal", bar, 0, 50, 25, 6, {"p onSignal", "p onExpectation"}, 50},
        {"down to zero at half speed", bar, 20, 0, 0, 4, {"p onExpectation", "p onDone"}, 0},
        {"down, past a signal", segments, 60, 20, 45, 10, {"p onSignal", "p onExpectation"}, 20},
        {"repeated, within its first line", repeated, 0, 60, 0, 2, {}, 20}, // 25 per line
        {"repeated, passing two lines",
         repeated,
         20,
         60,
         0,
         3,
         {"p onChangeLines", "b0=1", "b1=0", "p onChangeLines", "b0=2", "b1=1"},
         50},
    };
    game.frameDelta = 0.1f;
    for (const Case& c : cases) {
        auto gui = guiOf({progressItem(Item{.id = 1, .handlers = progressHandlers()}, {kRed}, c.fields)});
        auto& p = static_cast<GuiProgress&>(*gui->item(1));
        // setValue jumps straight to its value and takeLog drops its events, so only events from
        // moving toward the target count.
        p.setValue(c.value);
        takeLog();
        p.setTarget(c.target);
        p.setSignal(c.signal);
        for (int i = 0; i < c.frames; ++i) gui->update();
        EXPECT_EQ(takeLog(), c.expected) << c.name;
        EXPECT_NEAR(p.value, c.valueAfter, 1e-3) << c.name;
    }
}

TEST_F(GuiWidgetTest, AProgressGivenNoTimeMovesAtOnceAndNeverBecomesNaN) {
    game.frameDelta = 0.1f;
    for (std::int32_t max : {100, 0}) {
        auto gui = guiOf({progressItem(Item{.id = 1}, {kRed}, {.mode = 1, .max = max})});
        auto& p = static_cast<GuiProgress&>(*gui->item(1));
        // Speeds of 0 give no time to move, so one update puts the value straight at the target.
        p.setSpeed(0, 0);
        p.setTarget(max);
        gui->update();
        // Compared with p.max as stored, not with the max requested.
        EXPECT_EQ(p.value, static_cast<float>(p.max)) << max;
        // With max 0, dividing to get a fraction could produce 0 / 0; the test requires a number.
        EXPECT_FALSE(std::isnan(p.fraction)) << max;
    }
}

TEST_F(GuiWidgetTest, AProgressDerivesWhatItDrawsFromItsValue) {
    struct Case {
        const char* name;
        ProgressFields fields;
        float value;
        float fraction;
    };
    const std::vector<Case> cases{
        {"bar", {.mode = 1}, 25, 0.25f},
        {"reversed bar", {.mode = 3, .reverse = 1}, 25, 0.75f},
        {"repeated, within a line", {.mode = 5, .segments = 4}, 10, 0.4f},
        {"repeated, on a line", {.mode = 6, .segments = 4}, 50, 1.0f},
        {"repeated, reversed", {.mode = 5, .reverse = 1, .segments = 4}, 10, 0.6f},
        {"radial", {.mode = 7}, 50, 238},
        {"bar of no size", {.mode = 2, .max = 0}, 0, 0},
        {"radial of no size", {.mode = 7, .max = 0}, 0, 0},
    };
    for (const Case& c : cases) {
        auto gui = guiOf({progressItem(Item{.id = 1}, {kRed}, c.fields)});
        auto& p = static_cast<GuiProgress&>(*gui->item(1));
        p.setValue(c.value);
        EXPECT_NEAR(p.fraction, c.fraction, 1e-4) << c.name;
    }
    // Segments: 4 of 25 at 60 are full, full, 40 % lit, empty (fullAlpha 1, emptyAlpha 0.25).
    auto gui = guiOf({progressItem(Item{.id = 1}, {kRed, kGreen, kBlue, kWhite}, {.mode = 0})});
    auto& p = static_cast<GuiProgress&>(*gui->item(1));
    // Value 60 lies in segment 2 at (60 − 50) / 25 = 0.4, so its alpha is 0.25 + 0.75 × 0.4 =
    // 0.55.
    p.setValue(60);
    EXPECT_EQ(p.currentSegment, 2);
    EXPECT_EQ(p.alphaBefore, 1.0f);
    EXPECT_NEAR(p.alphaCurrent, 0.25f + 0.75f * 0.4f, 1e-5);
    EXPECT_EQ(p.alphaAfter, 0.25f);
    // invert swaps lit and unlit: before becomes 0.25, current 1 − 0.55 = 0.45, after 1.
    p.invert = true;
    p.recompute();
    EXPECT_EQ(p.alphaBefore, 0.25f);
    EXPECT_NEAR(p.alphaCurrent, 1 - (0.25f + 0.75f * 0.4f), 1e-5);
    EXPECT_EQ(p.alphaAfter, 1.0f);
    // 100 / 25 = 4 is past the last index, so currentSegment stops at 3.
    p.setValue(100);
    EXPECT_EQ(p.currentSegment, 3) << "the last segment at most";
    EXPECT_EQ(p.percent(), 100);
    p.setMax(0);
    EXPECT_EQ(p.max, 1.0f) << "a max of 0 is 1";
    p.setSegments(0);
    // With no segments, currentSegment is −1.
    EXPECT_EQ(p.currentSegment, -1);
}

TEST_F(GuiWidgetTest, ARepeatedBarFarPastItsMaxWrapsWithoutLooping) {
    // A huge segment count over a max of 3 makes each line tiny; the test only requires setValue
    // to return and the fraction to stay within 0 to 1.
    auto gui = guiOf({progressItem(Item{.id = 1}, {kRed}, {.mode = 5, .segments = 0x7fffffff, .max = 3})});
    auto& p = static_cast<GuiProgress&>(*gui->item(1));
    p.setValue(3);
    EXPECT_GE(p.fraction, 0.0f);
    EXPECT_LE(p.fraction, 1.0f);
}

TEST_F(GuiWidgetTest, ImagesSelectTheirViewsByIdAndName) {
    // Item type 1 with three views, ids 7, 8, 7 named red, green and blue, followed by a trailing
    // 0.
    Item item{.type = 1, .id = 1};
    Bytes b = item.head();
    b.i32(3);
    staticView(b, 7, kRed, 10, 10, "red");
    staticView(b, 8, kGreen, 10, 10, "green");
    staticView(b, 7, kBlue, 10, 10, "blue");
    b.i32(0);
    auto gui = guiOf({b});
    auto& image = static_cast<GuiImage&>(*gui->item(1));
    // The first match wins; no match selects view 0; names match exactly.
    struct Case {
        std::int32_t id;
        std::int32_t byId;
        const char* name;
        std::int32_t byName;
    } cases[] = {{8, 1, "green", 1}, {7, 0, "blue", 2}, {9, 0, "Green", 0}};
    for (const Case& c : cases) {
        // current is preset to 2 and 1, so a lookup that left it alone would fail every id check
        // and two of the three name checks.
        image.current = 2;
        image.selectViewById(c.id);
        EXPECT_EQ(image.current, c.byId) << c.id;
        image.current = 1;
        image.selectViewByName(c.name);
        EXPECT_EQ(image.current, c.byName) << c.name;
    }
}

} // namespace
} // namespace bramble
