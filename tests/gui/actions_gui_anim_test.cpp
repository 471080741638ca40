// GUI animation actions: the tweens' frame-by-frame values, end events and waiting, the fly path's
// control points, the scrolled strip, flicker and the logo sequence.

#include "gui/actions_gui_anim.h"
#include "gui/gui_image.h"
#include "gui_fixture.h"
#include "script/resolve.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// --- Records of the actions ------------------------------------------------------------------------

Bytes& text(Bytes& b, const std::string& s) {
    // Returns what lengthString returns, so one call's result can feed the next, as in
    // text(text(b, x), y); each string is written with its length in front.
    return lengthString(b, s);
}

// item, wait, duration ms: what every tween but rotate starts with.
Bytes tweenHead(std::int32_t type, const std::string& item, bool wait, std::int32_t ms) {
    Bytes b;
    // The fields go in the order the tween actions read them back: type index, item name, the wait
    // flag as a single byte, then the duration in milliseconds as a 32-bit integer. Reordering
    // them would shift every later field.
    text(b.i32(type), item).u8(wait ? 1 : 0).i32(ms);
    return b;
}

ActionRecord moveAction(const std::string& item, bool wait, std::int32_t ms, std::int32_t mode,
                        const std::string& x, const std::string& y, const std::string& event = "onDone") {
    // After the shared head come the mode, x and y as texts, then the end event's name. The
    // default "onDone" is the root handler that start() sets up to log "done".
    Bytes b = tweenHead(85, item, wait, ms);
    text(text(text(b.i32(mode), x), y), event);
    return {b};
}

ActionRecord flyAction(const std::string& item, std::int32_t ms, const std::string& x, const std::string& y,
                       float bendA, float bendB, float spread, const std::string& event) {
    // A fly always waits. Its record then holds the target texts, two bend factors and two spread
    // factors. The same spread is written twice, matching the two spread arguments
    // guiFlyControlPoints takes.
    Bytes b = tweenHead(133, item, true, ms);
    text(text(b, x), y);
    f32(f32(f32(f32(b, bendA), bendB), spread), spread);
    text(b, event);
    return {b};
}

ActionRecord fadeAction(const std::string& item, bool wait, std::int32_t ms, float alpha) {
    Bytes b = tweenHead(99, item, wait, ms);
    // A fade carries only the target alpha, and its end event is always "onDone".
    text(f32(b, alpha), "onDone");
    return {b};
}

ActionRecord scaleAction(const std::string& item, bool wait, std::int32_t ms, float sx, float sy) {
    // The scale targets go as two floats, x before y.
    Bytes b = tweenHead(34, item, wait, ms);
    text(f32(f32(b, sx), sy), "onDone");
    return {b};
}

ActionRecord rotateAction(const std::string& item, bool wait, const std::string& ms, const std::string& angle,
                          std::int32_t easing) {
    // Rotate does not use tweenHead, because its duration is a text like its angle rather than an
    // integer. An easing code follows the angle; 0 steps linearly, 1 follows guiRotateEasing.
    Bytes b;
    text(b.i32(35), item).u8(wait ? 1 : 0);
    text(text(text(b, ms), angle).i32(easing), "onDone");
    return {b};
}

ActionRecord moveAreaAction(const std::string& item, std::int32_t viewWidth, std::int32_t speed) {
    Bytes b;
    // The two texts after the numbers name the variables that GuiMoveAreaTest defines on the root.
    // The tests change them between frames to steer the strip.
    text(b.i32(155), item).i32(viewWidth).i32(480).i32(speed).i32(7);
    text(text(b, "%cmd"), "%target");
    return {b};
}

ActionRecord flickerAction(const std::string& item, std::int32_t ms, std::int32_t periodMs, float a,
                           float b2) {
    Bytes b;
    // Flicker has no end event: item, duration, period, then the two alphas it swings between.
    text(b.i32(100), item).i32(ms).i32(periodMs);
    f32(f32(b, a), b2);
    return {b};
}

ActionRecord logosAction(std::int32_t fadeMs, std::int32_t showMs, bool reverse) {
    Bytes b;
    b.i32(63).i32(fadeMs).i32(showMs);
    // The texts name the folder and the file prefix, so the pictures are looked up as
    // Logos/logo1.png, Logos/logo3.png and so on. The reverse flag follows as a single byte.
    text(text(b, "Logos"), "logo").u8(reverse ? 1 : 0);
    text(b, "onDone");
    return {b};
}

const ActionFactory& animationFactory() {
    // Built once and shared by every test in the file. LabelData is registered under 30 beside the
    // animation actions, so the logging records in the handlers decode too.
    static const ActionFactory factory = [] {
        ActionFactory f;
        f.add<LabelData>(30);
        registerGuiAnimationActions(f);
        return f;
    }();
    return factory;
}

class GuiAnimationTest : public GuiTest {
protected:
    // At 0.25 s per frame, four updates make one second, so a 1000 ms tween covers a quarter of
    // its way per update.
    GuiAnimationTest() { game.frameDelta = 0.25f; }

    // A GUI whose root panel holds item 1 (a plain item at x, y, or what `child` gives); the root's
    // "onGo" runs `actions` and logs "after"; "onDone" and "" log themselves on the root.
    std::unique_ptr<Gui> start(const std::vector<ActionRecord>& actions, Bytes child = {}) {
        // "after" goes at the end of a copy of the list, so the log shows exactly when a waiting
        // action lets the list go on.
        std::vector<ActionRecord> go = actions;
        go.push_back(logAction("after"));
        Item root{.id = 0,
                  .handlers = {{"onGo", go}, {"onDone", {logAction("done")}}, {"", {logAction("empty")}}}};
        // An empty child means the default item 1 at (10, 20), which every tween case starts from.
        if (child.data.empty()) child = Item{.id = 1, .x = 10, .y = 20}.head();
        auto g = load(guiRecord({}, 3, panel(root, 0, 0, {child})));
        // Firing "onGo" here runs the list's first frame inside start(), before any step(), so
        // tests see the state right after that start frame.
        g->root->fireEvent("onGo", g->root.get());
        return g;
    }

    GuiItem& item(Gui& g, std::int32_t id = 1) { return *g.item(id); }

    // Updates the GUI once (one frame of 0.25 s).
    void step(Gui& g) { g.update(); }

    // Installs the animation factory for the lifetime of each test, so records are decoded through
    // it rather than through the engine's own factory.
    ScopedActionFactory animationScope{animationFactory()};
};

// --- Tweens ----------------------------------------------------------------------------------------

TEST_F(GuiAnimationTest, TweensStepLinearlyOverTheirDurationAndEndOnTheTarget) {
    // values[0] is read right after start() and values[k] after k updates. With 1000 ms and 0.25 s
    // frames the five values are the quarters of the way. Move absolute goes from x 10 to 50 in
    // steps of 10. Mode 1 adds (0, -20) to the start y of 20, ending at 0. Mode 5 leaves the given
    // target aside and runs x from 10 down to 0. With bends of 0 and a spread of 2/3, the fly's
    // control points sit at the chord's thirds, so its curve moves evenly like a linear move.
    struct Case {
        const char* name;
        ActionRecord action;
        std::function<float(const GuiItem&)> field;
        std::vector<float> values; // after the start frame, then after each update
    } cases[] = {
        {"move absolute",
         moveAction("1", true, 1000, 0, "50", "60"),
         [](const GuiItem& i) { return i.x; },
         {10, 20, 30, 40, 50}},
        {"move relative",
         moveAction("1", true, 1000, 1, "0", "-20"),
         [](const GuiItem& i) { return i.y; },
         {20, 15, 10, 5, 0}},
        {"move other mode",
         moveAction("1", true, 1000, 5, "50", "60"),
         [](const GuiItem& i) { return i.x; },
         {10, 7.5f, 5, 2.5f, 0}},
        {"scale",
         scaleAction("1", true, 1000, 3, 2),
         [](const GuiItem& i) { return i.scaleX; },
         {1, 1.5f, 2, 2.5f, 3}},
        {"fade",
         fadeAction("1", true, 1000, 0),
         [](const GuiItem& i) { return i.colour.alpha; },
         {1, 0.75f, 0.5f, 0.25f, 0}},
        {"rotate",
         rotateAction("1", true, "1000", "90", 0),
         [](const GuiItem& i) { return i.rotation; },
         {0, 22.5f, 45, 67.5f, 90}},
        {"fly straight",
         flyAction("1", 1000, "50", "20", 0, 0, 2.0f / 3, "onDone"),
         [](const GuiItem& i) { return i.x; },
         {10, 20, 30, 40, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = start({c.action});
        // Nothing is logged yet: the waiting tween holds "after" back, and "done" only comes once
        // the target is reached.
        EXPECT_EQ(takeLog(), std::vector<std::string>{}) << "a waiting tween holds up the rest of its list";
        for (std::size_t frame = 0; frame < c.values.size(); ++frame) {
            EXPECT_NEAR(c.field(item(*g)), c.values[frame], 1e-4f) << "frame " << frame;
            step(*g);
        }
        // The end event is logged before "after", so the handler has run before the list goes on.
        EXPECT_EQ(takeLog(), (std::vector<std::string>{"done", "after"}));
        // One more update must leave the value on its target, showing that the tween has stopped
        // rather than overshot.
        step(*g);
        EXPECT_NEAR(c.field(item(*g)), c.values.back(), 1e-4f);
    }
}

TEST_F(GuiAnimationTest, AZeroDurationEndsOnTheSecondCallAndAFadeRaisesItsEventAFrameLater) {
    // Without wait, "after" is logged at once. A duration of 0 still changes nothing in the start
    // frame and jumps to the target on the first update.
    auto move = start({moveAction("1", false, 0, 0, "70", "80")});
    EXPECT_EQ(takeLog(), std::vector<std::string>{"after"}) << "without wait the list goes on at once";
    EXPECT_EQ(item(*move).x, 10) << "nothing moves in the starting frame";
    step(*move);
    EXPECT_EQ(item(*move).x, 70);
    EXPECT_EQ(takeLog(), std::vector<std::string>{"done"});

    // A zero-length fade sets its alpha on the first update but raises "onDone" one update later.
    // A move instead raises its event in the same update as the jump.
    auto fade = start({fadeAction("1", true, 0, 0.5f)});
    step(*fade);
    EXPECT_EQ(item(*fade).colour.alpha, 0.5f);
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
    step(*fade);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"done", "after"}));
}

TEST_F(GuiAnimationTest, ARelativeMoveKeepsItsStartWhateverMovesTheItemMeanwhile) {
    // Mode 1 adds its offset to the x captured at the start frame. Setting x to 500 mid-way is
    // overwritten, and after four updates x is 10 + 10 = 20.
    auto g = start({moveAction("1", false, 1000, 1, "10", "0")});
    item(*g).x = 500; // another action moves it
    for (int i = 0; i < 4; ++i) step(*g);
    EXPECT_EQ(item(*g).x, 20);
}

TEST_F(GuiAnimationTest, OnlyTheFlyWithoutAnEndEventStaysSilent) {
    // An empty event name on a fly raises nothing. On a move, the empty name is looked up like any
    // other and finds the root's "" handler.
    auto fly = start({flyAction("1", 0, "0", "0", 0, 0, 0, "")});
    step(*fly);
    EXPECT_EQ(takeLog(), std::vector<std::string>{"after"});
    auto move = start({moveAction("1", true, 0, 0, "0", "0", "")});
    step(*move);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"empty", "after"}))
        << "an empty name finds an empty handler";
}

TEST_F(GuiAnimationTest, TweensOnNoItemFinishAtOnceWithoutEvent) {
    // Item 7 does not exist, so even a waiting move ends in its start frame: only "after" is
    // logged, with no "done".
    auto g = start({moveAction("7", true, 1000, 0, "1", "1")});
    EXPECT_EQ(takeLog(), std::vector<std::string>{"after"});
}

TEST_F(GuiAnimationTest, ATweenWhoseItemIsDestroyedStopsWithoutTouchingIt) {
    auto g = start({});
    // The action is built straight from its record, not through a handler, so it can outlive the
    // GUI it first ran in.
    const ActionRecord record = moveAction("1", true, 1000, 0, "50", "60");
    auto stream = files.open(record.bytes.data);
    ActionPtr move = createActionData(*stream)->createAction(nullptr);
    ASSERT_EQ(move->run(*g->root), ActionResult::Waiting);
    g.reset(); // the GUI goes while the action lives on elsewhere
    Script elsewhere(ScriptKind::Game);
    // After the GUI is gone, the next run reports Finished without touching the destroyed item.
    EXPECT_EQ(move->run(elsewhere), ActionResult::Finished);
}

TEST(GuiFly, ControlPointsSpreadAlongTheChordAndBendToTheSideOfLargerY) {
    // Each control point sits at spread / 2 of the chord from its end, then moves along the normal
    // by bend × half the chord's length. For (0, 0) to (90, 0): p1.x = (2/3) / 2 × 90 = 30 and
    // p1.y = 0.5 × 45 = 22.5. The negative bendB puts p2 at y -22.5. A chord of zero length leaves
    // both points on the ends.
    struct Case {
        GuiPoint p0, p3;
        float bendA, bendB, spread;
        GuiPoint p1, p2;
    } cases[] = {
        {{0, 0}, {90, 0}, 0.5f, -0.5f, 2.0f / 3, {30, 22.5f}, {60, -22.5f}}, // horizontal
        {{0, 0}, {0, 60}, 1, 0, 1, {30, 30}, {0, 30}},                       // vertical: toward larger x
        {{0, 0}, {0, 0}, 1, 1, 1, {0, 0}, {0, 0}},                           // no chord
    };
    for (const Case& c : cases) {
        GuiPoint p1, p2;
        guiFlyControlPoints(c.p0, c.p3, c.bendA, c.bendB, c.spread, c.spread, p1, p2);
        EXPECT_NEAR(p1.x, c.p1.x, 1e-4f);
        EXPECT_NEAR(p1.y, c.p1.y, 1e-4f);
        EXPECT_NEAR(p2.x, c.p2.x, 1e-4f);
        EXPECT_NEAR(p2.y, c.p2.y, 1e-4f);
    }
    // A sloped chord: the point moves along the normal, onto the parallel at the bent distance.
    GuiPoint p1, p2;
    // The chord is √3200 ≈ 56.57 long, so h = 0.5 × 28.28 ≈ 14.14. The normal points toward larger
    // y, (-1, 1)/√2, which gives p1 ≈ (10, 30). bendB is 0 and spread is 1, so p2 stays at the
    // chord's midpoint (20, 20).
    guiFlyControlPoints({0, 0}, {40, 40}, 0.5f, 0, 1, 1, p1, p2);
    const float h = 0.5f * std::sqrt(3200.0f) / 2;
    EXPECT_NEAR(p1.x, 20 - h / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(p1.y, 20 + h / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(p2.x, 20, 1e-3f);
}

TEST(GuiRotate, EasingRunsAheadOfLinearTimeAndStaysWithinItsEnds) {
    // The curve starts at exactly 0, ends within rounding of 1, and is already about 0.665 at half
    // time.
    EXPECT_EQ(guiRotateEasing(0), 0);
    EXPECT_NEAR(guiRotateEasing(1), 1, 1e-6f);
    EXPECT_NEAR(guiRotateEasing(0.5f), 0.665f, 1e-3f);
    float previous = 0;
    // Sampled at every hundredth: the eased value never lags behind linear time, never passes 1
    // and never goes back.
    for (int i = 1; i <= 100; ++i) {
        const float t = i / 100.0f, eased = guiRotateEasing(t);
        EXPECT_GE(eased, t);
        EXPECT_LE(eased, 1.0f);
        EXPECT_GE(eased, previous);
        previous = eased;
    }
}

TEST_F(GuiAnimationTest, RotateReadsItsDurationAndAngleAtStartAndEases) {
    // Duration and angle are texts read once when the action starts. Four updates of 0.25 s are 1
    // s of the 2 s, so t = 0.5 and the rotation is 100 × guiRotateEasing(0.5) ≈ 66.5.
    auto g = start({rotateAction("1", false, "2000", "100", 1)});
    for (int i = 0; i < 4; ++i) step(*g); // 1 s of 2
    EXPECT_NEAR(item(*g).rotation, 100 * guiRotateEasing(0.5f), 1e-3f);
}

// --- Move area ---------------------------------------------------------------------------------------

class GuiMoveAreaTest : public GuiAnimationTest {
protected:
    // A strip of `width` as item 1 and a marker item 2 at x = 40; the root holds the two variables.
    std::unique_ptr<Gui> startStrip(std::int32_t width, std::int32_t viewWidth, const std::string& command) {
        // The strip logs each of its four end events with the prefix "strip", so the tests can see
        // which ends it reached.
        Item strip{.id = 1,
                   .x = 0,
                   .width = width,
                   .handlers = logging("strip", {"onEndRight", "onEndLeft", "onBeginRight", "onBeginLeft"})};
        Item marker{.id = 2, .x = 40};
        Item root{.id = 0, .handlers = {{"onGo", {moveAreaAction("1", viewWidth, 100)}}}};
        auto g = load(guiRecord({}, 3, panel(root, 0, 0, {strip.head(), marker.head()})));
        // The variables are added after load and before "onGo", so the move-area action finds them
        // from its first frame on.
        addVariable(std::make_unique<Var>("%cmd", command), g->root.get());
        addVariable(std::make_unique<Var>("%target", "2"), g->root.get());
        g->root->fireEvent("onGo", g->root.get());
        // Changed only after the start frame, so every later update advances 0.5 s.
        game.frameDelta = 0.5f;
        return g;
    }
    // Resolves the name with the root as both the running and the other script.
    Var& variable(Gui& g, const char* name) { return *resolveVariable(name, g.root.get(), g.root.get()); }
};

TEST_F(GuiMoveAreaTest, ScrollsAcceleratingToItsEndsAndRaisesTheEndEventsEveryFrameThere) {
    // The scroll limit is (300 - 100) / 2 = 100, and "r" moves the strip toward negative x. The
    // steps grow from 25 to 50 until x is clamped at -100. The end event is then raised in each
    // frame the strip sits there, which gives two events here.
    auto g = startStrip(300, 100, "r"); // limit 100
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
    const float expected[] = {-25, -75, -100, -100};
    for (float x : expected) {
        step(*g);
        EXPECT_EQ(item(*g).x, x);
    }
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"strip onEndRight", "strip onEndRight"}));

    // Braking at twice the rate stops it within the frame; a speed of exactly 0 keeps the direction,
    // so the end still holds it.
    variable(*g, "%cmd").setValue("0");
    // Braking leaves x at -100 and still raises onEndRight, because a speed of exactly 0 keeps the
    // direction.
    step(*g);
    EXPECT_EQ(item(*g).x, -100);
    EXPECT_EQ(takeLog(), std::vector<std::string>{"strip onEndRight"});
    variable(*g, "%cmd").setValue("left");
    // "left" moves it back by 25 and raises onBeginRight as it leaves the end.
    step(*g);
    EXPECT_EQ(takeLog(), std::vector<std::string>{"strip onBeginRight"});
    EXPECT_EQ(item(*g).x, -75);

    variable(*g, "%cmd").setValue("c1");
    // "c1" centres on the item named by %target, marker 2 at x 40, which sets x to -40. It then
    // leaves "01" in %cmd and "0" in %target.
    step(*g);
    EXPECT_EQ(item(*g).x, -40) << "centred on item 2";
    EXPECT_EQ(variable(*g, "%cmd").value(), "01");
    EXPECT_EQ(variable(*g, "%target").value(), "0");
}

TEST_F(GuiMoveAreaTest, AStripNarrowerThanItsViewGetsBothEndEventsAtStart) {
    // Here the limit is (60 - 100) / 2 = -20. With the strip narrower than the view, the start
    // frame raises both end events and puts x at the limit.
    auto g = startStrip(60, 100, "0"); // limit -20
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"strip onEndRight", "strip onEndLeft"}));
    EXPECT_EQ(item(*g).x, -20);
}

// --- Flicker -------------------------------------------------------------------------------------

TEST_F(GuiAnimationTest, FlickerRunsBackAndForthAndEndsOpaque) {
    // The alpha rises from 0.2 to 1.0 over one 1000 ms period, which is 0.8 per second or 0.2 per
    // 0.25 s frame, then falls back. One update already runs when the action starts, hence 0.4
    // before any step.
    auto g = start({flickerAction("1", 1500, 1000, 0.2f, 1.0f)});
    // One update at once (0.25 s), then one per frame.
    const float expected[] = {0.4f, 0.6f, 0.8f, 1.0f, 0.8f};
    for (float alpha : expected) {
        EXPECT_NEAR(item(*g).colour.alpha, alpha, 1e-5f);
        step(*g);
    }
    // At 1.5 s the flicker ends on alpha 1, whatever point of its swing it had reached.
    EXPECT_EQ(item(*g).colour.alpha, 1) << "1.5 s are up";
    item(*g).colour.alpha = 0.3f;
    step(*g);
    EXPECT_EQ(item(*g).colour.alpha, 0.3f) << "it has ended";

    // A period of 0 keeps the first alpha, 0.5, for as long as it runs.
    auto still = start({flickerAction("1", 0, 0, 0.5f, 1.0f)});
    for (int i = 0; i < 3; ++i) step(*still);
    EXPECT_EQ(item(*still).colour.alpha, 0.5f) << "a period of 0 holds the first alpha";
}

// --- Logos ----------------------------------------------------------------------------------------

class GuiLogosTest : public GuiAnimationTest {
protected:
    std::unique_ptr<Gui> startLogos(bool reverse) {
        Item image{
            .id = 1,
            .handlers = {{"onGo", {logosAction(500, 1000, reverse)}}, {"onDone", {logAction("done")}}}};
        auto g = load(guiRecord({}, 3, panel(Item{.id = 0}, 0, 0, {imageItem(image, {kRed})})));
        // The logos action runs on the image item itself, since its own "onGo" is fired with the
        // item as the other script.
        item(*g).fireEvent("onGo", &item(*g));
        return g;
    }
    // The casts rely on item 1 being built by imageItem, and on its view 0 being a GuiViewImage.
    GuiImage& image(Gui& g) { return static_cast<GuiImage&>(item(g)); }
    Image* picture(Gui& g) { return static_cast<GuiViewImage*>(image(g).view(0))->image(); }
};

TEST_F(GuiLogosTest, ShowsEachNumberedPictureFadingInAndOutThenDisablesTheItem) {
    // Only pictures 1 and 3 exist; the sequence skips the missing 2.
    write("Logos/logo1.png", solidPng(32, 16, {255, 0, 0, 255}));
    write("Logos/logo3.png", solidPng(8, 8, {0, 255, 0, 255}));
    const std::size_t fixtureImages = data().runtimeImages.size();
    auto g = startLogos(false);
    ASSERT_EQ(image(*g).viewCount(), 1);
    ASSERT_NE(picture(*g), nullptr);
    EXPECT_EQ(image(*g).view(0)->height, kSide);
    // The 32 × 16 picture is shown kSide high and twice as wide, keeping its 2:1 ratio.
    EXPECT_EQ(image(*g).view(0)->width, 2 * kSide) << "the picture keeps its proportions";
    Image* first = picture(*g);

    // phase 0, fade in over 0.5 s, show 1 s, fade out 0.5 s.
    const float alphas[] = {0, 0.5f, 1, 1, 1, 1, 1, 0.5f, 0};
    for (float alpha : alphas) {
        step(*g);
        EXPECT_NEAR(item(*g).colour.alpha, alpha, 1e-5f);
    }
    EXPECT_NE(picture(*g), first) << "number 2 is missing, 3 comes next";
    // Only one runtime image is added at a time: the first picture is released before the next is
    // loaded.
    EXPECT_EQ(data().runtimeImages.size(), fixtureImages + 1) << "the first picture is destroyed";

    // A key press shortens the showing: four updates later the picture is already half faded out.
    input.keyEvent(0x20, true); // a key cuts the showing short
    step(*g);
    step(*g);
    step(*g);
    step(*g);
    EXPECT_EQ(item(*g).colour.alpha, 0.5f);
    EXPECT_TRUE(takeLog().empty());
    // Once the last picture is done, "onDone" runs, the item is disabled and its runtime image is
    // released.
    step(*g);
    EXPECT_EQ(takeLog(), std::vector<std::string>{"done"});
    EXPECT_FALSE(item(*g).enabled);
    EXPECT_EQ(data().runtimeImages.size(), fixtureImages);
}

TEST_F(GuiLogosTest, WithoutAnyPictureTheItemIsDisabledAtOnce) {
    write("Logos/logo9.png", solidPng(4, 4, {0, 0, 0, 255})); // 9 is not tried in reverse
    // In reverse no numbered picture is found, so "onDone" runs and the item is disabled within
    // the start frame.
    auto g = startLogos(true);
    EXPECT_EQ(takeLog(), std::vector<std::string>{"done"});
    EXPECT_FALSE(item(*g).enabled);
}

} // namespace
} // namespace bramble::test
