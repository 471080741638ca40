// Movement actions: timed moves, placement, teleports, turns and jumps, and the steering programs
// run as an object's controller (following, coasting, flights, bouncing in an area, patrolling),
// checked by positions after a known number of fixed frames and by the events they fire.

#include "collision_support.h"
#include "script/registers.h"
#include "world/actions_objects.h"
#include "world/camera.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// Writes a float's bit pattern through the four-byte integer writer, so float arguments sit in the
// bytes as raw i32 values.
Bytes& f32(Bytes& b, float v) {
    return b.i32(std::bit_cast<std::int32_t>(v));
}

class MovementTest : public CollisionWorldTest {
protected:
    // A 16-wide box standing on its position whose handlers log these events, driven by its
    // controller every frame.
    Object& mover(float x, float y, const std::vector<std::string>& events = {}) {
        Object& o = spawn(body("Mover", {8, 8, 16, 0}, events), x, y);
        // Every mover gets this action on itself right after spawning, before any test action
        // runs.
        run(o, onSelf(9));
        return o;
    }
    Bytes move(bool wait, const std::string& durationMs, std::int32_t dirX, std::int32_t distanceX,
               const std::string& endEvent) {
        Bytes b = onSelf(50);
        // The bytes after the action code are the wait flag, the duration as text, the x
        // direction, the x distance, two zeros and the end event's name.
        str(b.u8(wait ? 1 : 0), durationMs).i32(dirX).i32(distanceX).i32(0).i32(0);
        return std::move(str(b, endEvent));
    }
};

TEST_F(MovementTest, AMoveCoversItsDistanceInItsTimeAndEndsOnce) {
    Object& o = mover(0, 0, {"onArrived"});
    run(o, move(false, "100", 1, 60, "onArrived")); // six frames of 1/60 s
    frames(3);
    // Sixty units over six frames is ten a frame, so three frames reach 30.
    EXPECT_NEAR(o.x, 30, 0.01);
    frames(4);
    EXPECT_NEAR(o.x, 60, 1e-4);
    EXPECT_EQ(events(), std::vector<std::string>{"onArrived"});
    // Once the move has ended, more frames fire no event, leave no update action numbered 50 and
    // do not move the object.
    frames(5);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(o.findUpdate(50), nullptr);
    EXPECT_NEAR(o.x, 60, 1e-4);

    o.dirX = -1; // a direction of 0 takes the object's
    run(o, move(false, "0", 0, 40, "onArrived"));
    frames(1);
    // The object's direction of -1 is taken, and a zero duration finishes on the first frame: 60 −
    // 40 = 20.
    EXPECT_NEAR(o.x, 20, 1e-4);
    EXPECT_EQ(events(), std::vector<std::string>{"onArrived"});
    run(o, move(false, "-50", 1, 10, "")); // a negative time is over at once too
    frames(1);
    // 20 + 10 = 30 on the first frame.
    EXPECT_NEAR(o.x, 30, 1e-4);
}

TEST_F(MovementTest, AWaitingMoveHoldsUpTheRestOfItsList) {
    Object& o = mover(0, 0);
    Bytes handler;
    handler.i32(1);
    str(handler, "onGo").i32(0).i32(2);
    const Bytes m = move(true, "50", 1, 30, "");
    handler.data.insert(handler.data.end(), m.data.begin(), m.data.end());
    // The hand-built handler for "onGo" holds the waiting move and then a label action that logs
    // "after".
    label(handler, "after");
    o.scriptData = std::make_unique<ScriptData>(*files.open(handler.data));
    o.fireEvent("onGo", &o);
    EXPECT_TRUE(events().empty());
    frames(2);
    EXPECT_TRUE(events().empty());
    EXPECT_GT(o.x, 0);
    // Fifty milliseconds is three frames, so after two the move is still under way, and after four
    // it has ended and released "after".
    frames(2);
    EXPECT_NEAR(o.x, 30, 1e-4);
    EXPECT_EQ(events(), std::vector<std::string>{"after"});
}

TEST_F(MovementTest, InstantMovesPlaceTurnAndLaunch) {
    Object& target = spawn(body("Target", {}, {}), 100, 50);
    Object& o = spawn(body("Box", {10, 30, 20, 0}, {}), 0, 0);
    o.setMotionX(1, 80);
    Bytes moveTo;
    str(str(moveTo.i32(20), "t"), std::to_string(target.index)).i32(1).i32(1).i32(0).i32(0);
    run(o, moveTo);
    // The object is placed so its box centre, not its position, lands on the target, and its
    // horizontal speed is cleared.
    EXPECT_EQ(o.x + o.boxCentreX, 100); // the box's centre on the target
    EXPECT_EQ(o.y + o.boxCentreY, 50);
    EXPECT_EQ(o.speedX, 0);
    Bytes nowhere;
    str(str(nowhere.i32(20), "t"), "n").i32(1).i32(1).i32(0).i32(0);
    // "n" resolves to no object, so the object stays where it was.
    run(o, nowhere);
    EXPECT_EQ(o.x + o.boxCentreX, 100);

    Bytes jump = onSelf(19);
    str(jump, "450");
    struct Case {
        Bytes action;
        std::function<bool(const Object&)> holds;
    } cases[] = {
        {std::move(onSelf(54).i32(1)), [](const Object& b) { return b.dirX == 1 && b.facing == 1; }},
        {std::move(onSelf(54).i32(2)), [](const Object& b) { return b.dirX == -1 && b.facing == -1; }},
        {std::move(onSelf(54).i32(7)), [](const Object& b) { return b.dirX == -1 && b.facing == -1; }},
        {jump, [](const Object& b) { return b.dirY == -1 && b.speedY == 450; }},
    };
    for (Case& c : cases) {
        run(o, c.action);
        EXPECT_TRUE(c.holds(o));
    }
    o.speedX = 100;
    Bytes multiply = onSelf(46);
    // The factors multiply the current speeds: 100 × 0.5 = 50, and the jump's 450 × 2 = 900.
    run(o, f32(f32(multiply, 0.5f), 2.0f));
    EXPECT_EQ(o.speedX, 50);
    EXPECT_EQ(o.speedY, 900);
}

TEST_F(MovementTest, MovingInvisiblyTakesTheCameraAlongAndRecordsNoMotion) {
    Camera camera;
    singletons().currentCamera = &camera;
    Object& from = spawn(body("Door", {}, {}), -500, 0);
    Object& to = spawn(body("Door", {}, {}), 700, 40);
    Object& o = spawn(body("Hero", {8, 8, 16, 0}, {}), -490, 10);
    camera.x = -480;
    Bytes b;
    str(str(str(b.i32(149), "t"), std::to_string(from.index)), std::to_string(to.index));
    run(o, b);
    // The object keeps its offset from the first door, (10, 10), and takes it to the second: (700
    // + 10, 40 + 10).
    EXPECT_EQ(o.x, 710);
    EXPECT_EQ(o.y, 50);
    // The camera moves by the same 1200 units: -480 + 1200 = 720.
    EXPECT_EQ(camera.x, 720);
    EXPECT_FALSE(o.movedX || o.movedY);
    EXPECT_EQ(o.prevLeft, o.left);
}

TEST_F(MovementTest, FollowClosesAShareOfTheDistanceEachFrame) {
    Object& target = spawn(body("Target", {}, {}), 120, 0);
    Object& o = mover(0, 0);
    Bytes b;
    str(str(b.i32(139), "t"), std::to_string(target.index)).u8(1).u8(0).i32(0).i32(0).i32(6);
    run(o, b);
    frames(1);
    EXPECT_NEAR(o.x, 12, 1e-3); // 120 × 6 × 1/60
    EXPECT_EQ(o.y, 0);
    target.removed = true;
    target.enabled = false;
    frames(60);
    // The target being removed and disabled does not end the follow.
    EXPECT_TRUE(o.controllerActive); // it never ends by itself
}

TEST_F(MovementTest, FlyingCoastsToAStopAndEndsOnce) {
    Object& o = mover(0, 0, {"onLanded"});
    o.setMaxSpeed(300, 0);
    o.decelX = 1000;
    Bytes b = onSelf(41);
    run(o, str(b, "onLanded"));
    frames(17);
    EXPECT_TRUE(events().empty());
    // From 300 units a second losing 1000 a second each second, the object stops after 0.3 s,
    // eighteen frames, so the event comes by the nineteenth and not by the seventeenth.
    frames(2); // 0.3 s in all
    EXPECT_EQ(events(), std::vector<std::string>{"onLanded"});
    EXPECT_FALSE(o.controllerActive);
    const float stopped = o.x;
    frames(5);
    // With the controller ended, later frames neither move the object nor fire again.
    EXPECT_EQ(o.x, stopped);
    EXPECT_TRUE(events().empty());
}

TEST_F(MovementTest, FlyingToAPointOrAnObjectArrivesExactly) {
    Object& o = mover(0, 0, {"onThere"});
    o.setMaxSpeed(120, 0); // horizontal only: two units a frame
    Bytes toPoint = onSelf(22);
    str(str(toPoint.i32(2).i32(2), "51"), "-40").u8(1);
    run(o, str(toPoint, "onThere"));
    frames(30);
    // At two units a frame the object would pass 51 on its twenty-sixth frame, but it stops
    // exactly on the point.
    EXPECT_EQ(o.x, 51);
    EXPECT_EQ(o.y, 0); // the vertical axis has no speed
    EXPECT_EQ(events(), std::vector<std::string>{"onThere"});
    EXPECT_EQ(o.facing, 1);

    Object& target = spawn(body("Target", {}, {}), 51, 100);
    o.setMaxSpeed(60, 60);
    Bytes toObject = onSelf(22);
    str(toObject.i32(0).i32(1), std::to_string(target.index)).u8(0);
    run(o, str(toObject, "onThere"));
    frames(20);
    target.removed = true; // gone mid-flight: the flight ends where it was
    level->update();
    // The flight finishes at the spot the target last held, (51, 100), and fires its event once.
    frames(100);
    EXPECT_EQ(o.x, 51);
    EXPECT_EQ(o.y, 100);
    EXPECT_EQ(events(), std::vector<std::string>{"onThere"});
}

TEST_F(MovementTest, ANewControllerReplacesAFlightAndClearingEndsItMidway) {
    Object& o = mover(0, 0, {"onThere", "onElsewhere"});
    o.setMaxSpeed(60, 0);
    const auto flyTo = [&](const char* x, const char* event) {
        Bytes b = onSelf(22);
        str(str(b.i32(2).i32(2), x), "0").u8(0);
        run(o, str(b, event));
    };
    flyTo("100", "onThere");
    frames(10);
    EXPECT_NEAR(o.x, 10, 1e-3);
    flyTo("-100", "onElsewhere");
    frames(10);
    // The second flight replaces the first: ten frames back at one unit a frame return to 0, and
    // "onThere" never fires.
    EXPECT_NEAR(o.x, 0, 1e-3);
    ActionFactory lifecycle;
    registerObjectLifecycleActions(lifecycle);
    {
        // The lifecycle actions are registered in a local factory that is active only inside this
        // scope.
        const ScopedActionFactory scope(lifecycle);
        Bytes clear;
        run(o, str(clear.i32(67), "t").i32(3));
    }
    frames(10);
    EXPECT_NEAR(o.x, 0, 1e-3);
    // Clearing ends the flight where it stands without firing its end event.
    EXPECT_TRUE(events().empty());
}

TEST_F(MovementTest, FlyingAlongACurveBendsOffTheLineAndEndsAtTheDestination) {
    Object& o = mover(0, 0, {"onLanded"});
    Bytes b = onSelf(159);
    str(str(b.i32(1000), "300"), "0");
    f32(f32(f32(f32(b, -0.5f), -0.5f), 1.0f), 1.0f);
    run(o, str(b, "onLanded"));
    frames(30); // half way
    EXPECT_NEAR(o.x, 150, 1.0);
    EXPECT_LT(o.y, -50); // bent upwards (y grows downwards)
    // Thirty-one more frames make sixty-one, enough to cover the 1000 ms despite rounding in the
    // float sum.
    frames(31);          // a second in frames of 1/60 s, summed in floats
    EXPECT_EQ(o.x, 300);
    EXPECT_EQ(o.y, 0);
    // The box's right edge follows the new position: 300 + 8.
    EXPECT_EQ(o.right, 308);
    EXPECT_EQ(events(), std::vector<std::string>{"onLanded"});

    Bytes diagonal = onSelf(159);
    str(str(diagonal.i32(0), "400"), "400");
    f32(f32(f32(f32(diagonal, 0.3f), 0.3f), 1.0f), 1.0f);
    run(o, str(diagonal, "onLanded"));
    frames(1); // no time at all: there at once
    EXPECT_EQ(o.x, 400);
    EXPECT_EQ(o.y, 400);
    EXPECT_EQ(events(), std::vector<std::string>{"onLanded"});
}

TEST_F(MovementTest, FlyingInAnAreaStaysInsideItsBox) {
    Object& area = spawn(body("Area", {100, 100, 50, 50}, {}), 0, 0);
    Object& o = mover(0, 0);
    o.setMaxSpeed(300, 200);
    Bytes b = onSelf(38);
    str(b, std::to_string(area.index)).i32(0).u8(0).u8(1);
    run(o, b);
    for (int i = 0; i < 240; ++i) {
        frames(1);
        // The allowances are one frame's step at the maximum speeds: 300 ÷ 60 = 5 and 200 ÷ 60 ≈
        // 3.33.
        ASSERT_GE(o.left, area.left - 5.01f) << i;
        ASSERT_LE(o.right, area.right + 5.01f) << i;
        ASSERT_GE(o.top, area.top - 3.34f) << i;
        ASSERT_LE(o.bottom, area.bottom + 3.34f) << i;
    }
    Bytes empty = onSelf(38);
    str(empty, "n").i32(0).u8(0).u8(0);
    // "n" names no area, so the action ends at once instead of installing a controller.
    EXPECT_EQ(run(o, empty), ActionResult::Finished);
}

// --- Patrol ----------------------------------------------------------------------------------------------

class PatrolTest : public MovementTest {
protected:
    // A guard walking right at 120 units a second on the floor of `rows`, world collision on.
    Object& guard(const std::vector<std::string>& rows, float x, bool turnAtGap) {
        grid(rows);
        Object& o = mover(x, 64, {"onPrecipice", "onPatrolMove", "onPatrolCantMove"});
        collideWorld(o, 0);
        // The patrol's state lives in this variable on the guard; its value is the state the tests
        // read and set.
        addVariable(std::make_unique<Var>("%patrol", ""), &o);
        o.decelX = 0;
        o.setMaxSpeed(120, 0);
        o.dirX = 1;
        Bytes b = onSelf(21);
        // The bytes give the state variable's name, an empty string, the turn-at-gap flag and two
        // zero flags; the action detaches, leaving the patrol running.
        str(str(b, "%patrol"), "").u8(turnAtGap ? 1 : 0).u8(0).u8(0);
        EXPECT_EQ(run(o, b), ActionResult::Detached);
        return o;
    }
    std::string state(Object& o) { return resolveVariable("%patrol", &o, &o)->value(); }
};

TEST_F(PatrolTest, APatrolTurnsAtTheGapAndKeepsToItsGround) {
    Object& o = guard({"........", "........", "........", "........", "........", "..####.."}, 0, true);
    EXPECT_EQ(state(o), "n");
    float highest = o.x, lowest = o.x;
    for (int i = 0; i < 300; ++i) {
        frames(1);
        highest = std::max(highest, o.x);
        lowest = std::min(lowest, o.x);
    }
    // Columns 2-5 span -64..64: the box never leaves them.
    // The leading edge's column is looked at before the step, so the box reaches one step over.
    EXPECT_LE(highest + 8, 66.01f);
    EXPECT_GE(lowest - 8, -66.01f);
    EXPECT_GT(highest, 40);
    EXPECT_LT(lowest, -40);
    EXPECT_EQ(o.y, 64);
    const std::vector<std::string> logged = events();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "onPrecipice"), 0);
}

TEST_F(PatrolTest, AStopAskedForByScriptWaitsItsTimeThenMovesOn) {
    // The floor runs the whole width, so the guard walks freely until the script asks it to stop.
    Object& o = guard({"........", "........", "........", "........", "........", "########"}, 0, true);
    frames(3);
    events();
    // A state of "s" with a time asks for a stop; the patrol answers by switching the state to "w"
    // with the same time and standing still.
    resolveVariable("%patrol", &o, &o)->setValue("s1500");
    frames(1);
    EXPECT_EQ(state(o), "w1500");
    const float x = o.x;
    // 1.5 s is ninety frames, so eighty-eight leave the guard where it stopped.
    frames(88); // just under 1.5 s
    EXPECT_EQ(o.x, x);
    EXPECT_TRUE(events().empty());
    frames(3);
    // Three more frames pass the ninety; the guard fires onPatrolMove once, returns to state "n"
    // and walks on.
    EXPECT_EQ(events(), std::vector<std::string>{"onPatrolMove"});
    EXPECT_EQ(state(o), "n");
    frames(2);
    EXPECT_GT(o.x, x);
}

TEST_F(PatrolTest, WalkingOffALedgeFiresPrecipiceOnItsFirstFrameInTheAir) {
    // The floor ends after column 5 and the gap flag is off, so the guard walks off the ledge
    // instead of turning.
    Object& o = guard({"........", "........", "........", "........", "........", "######.."}, 0, false);
    int airborneFrame = -1;
    // Stops at the first frame the guard is no longer on the ground.
    for (int i = 0; i < 60 && airborneFrame < 0; ++i) {
        frames(1);
        if (!o.onGround) airborneFrame = i;
    }
    ASSERT_GE(airborneFrame, 0);
    // The event comes from the controller's next step, the first frame it sees the object in the air.
    frames(1);
    const std::vector<std::string> logged = events();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "onPrecipice"), 1);
}

} // namespace
} // namespace bramble::test
