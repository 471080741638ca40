// Update behaviours: physics steps, the controller driver, the watchers, AI senses, zone actions,
// the character animation state machines and collision between objects.

#include "collision_support.h"
#include "world/actions_objects.h"
#include "world/camera.h"

#include <bit>
#include <functional>
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// Writes the float's raw bit pattern as an int, so the reader gets the exact value back.
Bytes& f32(Bytes& b, float v) {
    return b.i32(std::bit_cast<std::int32_t>(v));
}

class BehaviourTest : public CollisionWorldTest {
protected:
    // Spawns a body of type name "Hero" with box {8, 8, 16, 0}, plus the given event handlers and
    // view names.
    Object& hero(float x, float y, const std::vector<std::string>& events = {},
                 std::vector<std::string> views = {}) {
        return spawn(body("Hero", {8, 8, 16, 0}, events, std::move(views)), x, y);
    }
    // Builds the encoding of a type run on its own object, followed by the given int arguments.
    Bytes withInts(std::int32_t type, std::initializer_list<std::int32_t> ints) {
        Bytes b = onSelf(type);
        for (std::int32_t i : ints) b.i32(i);
        return b;
    }
    // Adds the variable in the object's scope and returns the resolved Var, so a test can read or
    // set its value directly.
    Var& variable(Object& o, const std::string& name, const std::string& value) {
        addVariable(std::make_unique<Var>(name, value), &o);
        return *resolveVariable(name, &o, &o);
    }
};

TEST_F(BehaviourTest, PhysicsStepsMoveByTheirSpeeds) {
    Object& walker = hero(0, 0);
    walker.onGround = true;
    walker.decelX = 0;
    // At 60 units a second, six frames move the walker 6 units. Each fixture frame is therefore a
    // sixtieth of a second, as the platform test below also relies on.
    walker.setMotionX(1, 60);
    run(walker, onSelf(0));
    Object& runner = hero(0, 0);
    runner.onGround = true;
    runner.decelX = 0;
    runner.setMaxSpeed(120, 0);
    runner.dirX = -1;
    // With a maximum speed of 120 and dirX -1, the runner covers 2 units a frame, so -12 after six
    // frames.
    run(runner, onSelf(142));
    Object& flyer = hero(0, 0);
    flyer.setMaxSpeed(60, 30);
    flyer.dirX = 1;
    flyer.dirY = -1;
    // The flyer moves on both axes: 60 a second in x gives 6, and 30 a second upward gives -3.
    run(flyer, onSelf(13));
    frames(6);
    EXPECT_NEAR(walker.x, 6, 1e-3);
    EXPECT_EQ(walker.y, 0); // on the ground gravity does not pull
    EXPECT_NEAR(runner.x, -12, 1e-3);
    EXPECT_NEAR(flyer.x, 6, 1e-3);
    EXPECT_NEAR(flyer.y, -3, 1e-3);
    // The physics step stays in the walker's update list after the frames; it does not end on its
    // own.
    EXPECT_EQ(walker.findUpdate(0) != nullptr, true);
}

TEST_F(BehaviourTest, TheBehaviourDriverStepsTheControllerOnlyWhileItIsActive) {
    Object& o = hero(0, 0);
    run(o, onSelf(9));
    // The step counts how often the driver runs it. Returning Detached keeps it in place.
    auto counting = std::make_shared<StepData>([](Step&) { return ActionResult::Detached; });
    ActionPtr controller = counting->createAction(&o);
    o.setController(controller);
    frames(3);
    EXPECT_EQ(static_cast<StepAction&>(*controller).updates, 3);
    // With the controller inactive, the driver skips it, so the count stays at 3.
    o.controllerActive = false;
    frames(3);
    EXPECT_EQ(static_cast<StepAction&>(*controller).updates, 3);
}

TEST_F(BehaviourTest, MovingFiresOnceAtTheStartAndOnceAtTheEnd) {
    Object& o = hero(0, 0, {"onMovingBegin", "onMovingEnd"});
    o.onGround = true;
    run(o, onSelf(0));
    run(o, onSelf(106));
    frames(2);
    // At a deceleration of 300, a speed of 1 needs about 0.3 s to reach zero. Forty frames cover
    // that, so both events fire, once each.
    o.setMotionX(1, 300); // decelerates to a stop in 0.3 s
    frames(40);
    const std::vector<std::string> walked = {"onMovingBegin", "onMovingEnd"};
    EXPECT_EQ(events(), walked);
    o.setMotionX(1, 300);
    frames(2);
    // Leaving the ground with no gravity stops the new walk. The test expects no further event
    // after that.
    o.onGround = false; // leaving the ground ends the walk too
    o.gravity = 0;
    frames(2);
    EXPECT_EQ(events(), walked);
}

TEST_F(BehaviourTest, VisibilityInTheCameraRectangleFiresFromTheFirstFrame) {
    Camera c;
    singletons().currentCamera = &c;
    c.left = -100;
    c.right = 100;
    c.top = -100;
    c.bottom = 100;
    Object& o = hero(50, 50, {"onVisibleRegion", "onInvisibleRegion", "onVisible", "onInvisible"});
    // Mode 1 raises the region events. The second registration, with 7, adds nothing to the log.
    run(o, withInts(154, {1}));
    run(o, withInts(154, {7})); // not a mode: nothing
    frames(2);
    EXPECT_EQ(events(), std::vector<std::string>{"onVisibleRegion"});
    // The box extends 8 to the left, so x 108 puts the left edge at 100, exactly on the camera's
    // right edge, which still counts as inside. At 109 the box is outside.
    o.setX(108); // the box's left edge touches the right edge: still inside
    frames(1);
    EXPECT_TRUE(events().empty());
    o.setX(109);
    frames(1);
    EXPECT_EQ(events(), std::vector<std::string>{"onInvisibleRegion"});
}

TEST_F(BehaviourTest, BoredomComesAfterItsDelayAndEndsWithAnyAnimation) {
    Object& o = hero(0, 0, {"onBoring", "onEndBoring"});
    // The boredom delay is 100 ms.
    run(o, withInts(74, {100}));
    frames(10);
    EXPECT_TRUE(events().empty()); // not under control: never bored
    o.controlEnabled = true;
    // Five frames are about 83 ms of control, which is still below the delay. Three more frames
    // pass it.
    frames(5);
    EXPECT_TRUE(events().empty());
    frames(3);
    EXPECT_EQ(events(), std::vector<std::string>{"onBoring"});
    frames(5);
    // Any change of animation state ends the boredom with onEndBoring.
    o.animState = 1;
    frames(2);
    EXPECT_EQ(events(), std::vector<std::string>{"onEndBoring"});
}

TEST_F(BehaviourTest, DistanceCountsIntoItsVariableAtEachInterval) {
    Object& o = hero(0, 0, {"onSetDistance"});
    Var& distance = variable(o, "%dist", "10");
    o.decelX = 0;
    o.setMotionX(1, 60);
    o.onGround = true;
    // The move is registered first, so within a frame the distance count runs after the frame's
    // motion has happened.
    run(o, onSelf(0)); // the move comes first, so the count sees the frame's motion
    Bytes b = onSelf(151);
    // The variable is "%dist", the factor is 2 and the interval is 50 ms. Three frames at 1 unit
    // each make 3 units, times 2 is 6, added to 10 gives "16".
    f32(str(b, "%dist"), 2.0f).i32(50);
    run(o, b);
    frames(3); // 50 ms is the third frame
    EXPECT_EQ(distance.value(), "16");
    EXPECT_EQ(events(), std::vector<std::string>{"onSetDistance"});
    Bytes missing = onSelf(151);
    f32(str(missing, "%nothing"), 1.0f).i32(10);
    // When the named variable does not exist, the action finishes at once instead of detaching.
    EXPECT_EQ(run(o, missing), ActionResult::Finished);
}

TEST_F(BehaviourTest, FollowTurnsTowardsANearTargetOneStepAtATime) {
    Object& target = hero(100, 0);
    Object& o = hero(0, 0);
    Bytes b;
    str(str(b.i32(69), "o"), std::to_string(target.index)).i32(200).i32(0).i32(10);
    auto stream = files.open(b.data);
    // The action is created with the object as its owner and run with the level, so the follow
    // behaviour belongs to the object.
    createActionData(*stream)->createAction(&o)->run(*level); // the object is the other script
    frames(1);
    EXPECT_EQ(o.dirX, 1);
    EXPECT_EQ(o.facing, 1);
    // In the first frame the object turns toward the target and moves one step of 10.
    EXPECT_EQ(o.x, 10);
    frames(3); // already heading that way
    EXPECT_EQ(o.x, 10);
    // Moving the target behind the object makes it turn again: it steps back to 0 and dirX becomes
    // -1.
    target.setX(-100);
    frames(1);
    EXPECT_EQ(o.x, 0);
    EXPECT_EQ(o.dirX, -1);
}

TEST_F(BehaviourTest, AISeesAQuarryAheadOnItsGroundAndAttacksWhenTold) {
    Object& o = hero(0, 0, {"onSee", "onHear", "onLost", "onAttack"});
    Object& quarry = spawn(body("Prey", {8, 8, 16, 0}, {}, {}, 1), 100, 0);
    o.dirX = 1;
    // Both objects stand on ground tag 3, so the quarry is on the object's ground.
    o.groundTag = quarry.groundTag = 3;
    Var& state = variable(o, "%ai", "");
    Bytes b = onSelf(53);
    // The behaviour keeps its state in "%ai", which it sets to "n" when it starts and "s" after
    // the first frame.
    str(b.i32(1), "%ai").i32(50).i32(50).i32(50);
    run(o, b);
    EXPECT_EQ(state.value(), "n");
    frames(1);
    EXPECT_EQ(state.value(), "s");
    EXPECT_TRUE(events().empty());
    frames(4);
    EXPECT_EQ(events(), std::vector<std::string>{"onSee"});
    // Setting the state to "a" triggers onAttack and moves the state to "w".
    state.setValue("a");
    frames(1);
    EXPECT_EQ(events(), std::vector<std::string>{"onAttack"});
    EXPECT_EQ(state.value(), "w");
    frames(5);
    EXPECT_TRUE(events().empty());
    // While the state is "x", no sense raises an event, even when the quarry leaves the ground.
    state.setValue("x"); // switched off: silent whatever happens
    quarry.groundTag = 4;
    frames(10);
    EXPECT_TRUE(events().empty());
    state.setValue("n");
    quarry.groundTag = 3;
    // The quarry is back on the same ground but behind the object, so it is heard rather than
    // seen.
    quarry.setX(-100); // behind: heard
    frames(5);
    EXPECT_EQ(events(), std::vector<std::string>{"onHear"});
    quarry.groundTag = 0;
    frames(5);
    EXPECT_EQ(events(), std::vector<std::string>{"onLost"});
}

TEST_F(BehaviourTest, ZoneActionsFireForEachZoneCellMovedInto) {
    // The zone cells are 'z' in row 3, at columns 3 and 4.
    grid({"........", "........", "........", "...zz...", "........", "########"});
    Object& o = hero(0, -20, {"onWater"}); // the box spans columns 3 and 4
    Bytes b = onSelf(150);
    // Key 5 is bound to "onWater". The registration with key 6 is the wrong key and never fires.
    run(o, str(b.i32(5), "onWater"));
    Bytes wrongKey = onSelf(150);
    run(o, str(wrongKey.i32(6), "onWater"));
    frames(1);
    EXPECT_TRUE(events().empty());
    // The bottom of the box enters row 3 across both zone columns, which gives one event per cell.
    o.moveByY(20); // the bottom enters row 3
    const std::vector<std::string> twice = {"onWater", "onWater"};
    // The comma operator makes the update run before the log is read.
    EXPECT_EQ((o.update(), events()), twice);
}

TEST_F(BehaviourTest, RemoveUpdateEndsTheBehaviourEachValueNamesAndClearEndsTheController) {
    Object& target = hero(50, 0);
    Object& o = hero(0, 0);
    o.onGround = true;
    variable(o, "%ai", "");
    Bytes ai = onSelf(53);
    // The AI behaviour needs "%ai" to exist in the object's scope, which the variable call above
    // provides.
    str(ai.i32(1), "%ai").i32(0).i32(0).i32(0);
    Bytes follow;
    str(str(follow.i32(69), "t"), std::to_string(target.index)).i32(10).i32(100).i32(5);
    // In the order of the remove-update values 0 to 10.
    const std::pair<std::int32_t, Bytes> behaviours[] = {{53, ai},
                                                         {9, onSelf(9)},
                                                         {74, withInts(74, {100})},
                                                         {2, onSelf(2)},
                                                         {128, withInts(128, {0, 30})},
                                                         {4, onSelf(4)},
                                                         {1, withInts(1, {0})},
                                                         {13, onSelf(13)},
                                                         {69, follow},
                                                         {0, onSelf(0)},
                                                         {106, onSelf(106)}};
    for (const auto& [tag, bytes] : behaviours) {
        // Each behaviour must detach and be findable in the update list under its type before
        // removal starts.
        EXPECT_EQ(run(o, bytes), ActionResult::Detached) << tag;
        ASSERT_NE(o.findUpdate(tag), nullptr) << tag;
    }
    auto counting = std::make_shared<StepData>([](Step&) { return ActionResult::Detached; });
    // The counting controller gives the clear action an active controller to end.
    o.setController(counting->createAction(&o));
    frames(2);

    ActionFactory lifecycle;
    registerObjectLifecycleActions(lifecycle);
    const ScopedActionFactory scope(lifecycle);
    Bytes clear;
    // The clear action with 3 drops the controller and also clears the active flag.
    run(o, str(clear.i32(67), "t").i32(3));
    EXPECT_FALSE(o.controller);
    EXPECT_FALSE(o.controllerActive);
    // Remove-update value n ends the behaviour at position n of the table above. Removals add up,
    // so after value n every entry up to n is gone and every later entry is still present.
    for (std::int32_t value = 0; value < 11; ++value) {
        Bytes remove;
        run(o, str(remove.i32(17), "t").i32(value));
        frames(1);
        for (std::int32_t later = 0; later < 11; ++later)
            EXPECT_EQ(o.findUpdate(behaviours[later].first) == nullptr, later <= value)
                << value << " " << later;
    }
}

// --- Character animation -----------------------------------------------------------------------------

TEST_F(BehaviourTest, ThePlatformCharacterShowsItsStates) {
    // The ten view names are looked up by state number through animNameTable. State 12 maps to
    // "PullStand".
    const std::vector<std::string> views = {"Stand",    "Move", "JumpUp",    "JumpDown", "LadderStand",
                                            "LadderUp", "Push", "PushStand", "Pull",     "PullStand"};
    Object& o = hero(0, 0, {}, views);
    run(o, onSelf(2));
    EXPECT_EQ(o.animNameTable()[12], "PullStand");
    struct Case {
        const char* what;
        std::function<void(Object&)> act;
        std::int32_t state;
        const char* view;
    } cases[] = {
        {"stands", [](Object& h) { h.onGround = true; }, 0, "Stand"},
        {"walks", [](Object& h) { h.moveByX(-2); }, 1, "Move"},
        {"jumps", [](Object& h) { h.onGround = false, h.moveByY(-3); }, 2, "JumpUp"},
        {"falls", [](Object& h) { h.moveByY(3); }, 3, "JumpDown"},
        {"lands still", [](Object& h) { h.onGround = true; }, 0, "Stand"},
        {"grabs a crate", [](Object& h) { h.actionState = 3; }, 9, "Push"},
        {"pushes on", [](Object& h) { h.dirX = -1, h.moveByX(-1); }, 9, "Push"},
        {"pulls back", [](Object& h) { h.dirX = 1, h.moveByX(1); }, 11, "Pull"},
        {"holds", [](Object&) {}, 12, "PullStand"},
        {"lets go", [](Object& h) { h.actionState = 0; }, 0, "Stand"},
        {"on a ladder", [](Object& h) { h.actionState = 1; }, 6, "LadderStand"},
        {"climbs", [](Object& h) { h.moveByY(-2); }, 4, "LadderUp"},
    };
    // Each case builds on the state left by the previous one, so the cases must stay in this
    // order.
    for (const Case& c : cases) {
        // The frame's motion, then the behaviour, as an update runs them.
        o.frameStart();
        c.act(o);
        o.runUpdateActions();
        EXPECT_EQ(o.animState, c.state) << c.what;
        EXPECT_EQ(o.view->data.name, c.view) << c.what;
    }
}

TEST_F(BehaviourTest, TheTopDownCharacterTurnsAfterTwoFramesAndStandsFacingItsWay) {
    const std::vector<std::string> views = {"StandUp", "StandLeft", "StandRight", "StandDown",
                                            "MoveUp",  "MoveLeft",  "MoveRight",  "MoveDown"};
    Object& o = hero(0, 0, {}, views);
    // Type 128 is the top-down character behaviour.
    run(o, withInts(128, {0, 30}));
    const auto step = [&](float dx, float dy) {
        o.frameStart();
        o.moveByX(dx);
        o.moveByY(dy);
        o.runUpdateActions();
    };
    step(-2, -2); // left and up
    // Moving left and up picks the left sector, state 14, with the view "MoveLeft".
    EXPECT_EQ(o.animState, 14);
    EXPECT_EQ(o.view->data.name, "MoveLeft");
    // A new sector must hold for two frames before the view turns. A diagonal between sectors
    // never turns it.
    step(0, 2); // straight down is another direction's sector: wait a frame
    EXPECT_EQ(o.view->data.name, "MoveLeft");
    step(0, 2);
    EXPECT_EQ(o.view->data.name, "MoveDown");
    step(-1, 1); // between sectors: no turn
    step(-1, 1);
    EXPECT_EQ(o.view->data.name, "MoveDown");
    // With no motion the state becomes 0, and the standing view faces the last direction, down.
    step(0, 0);
    EXPECT_EQ(o.animState, 0);
    EXPECT_EQ(o.view->data.name, "StandDown");

    Bytes set;
    // Kind 45 only sets the direction to "Left". The view changes only when kind 42 restarts the
    // animation.
    str(str(set.i32(115), "t").i32(45).i32(1), "Left");
    run(o, set);
    EXPECT_EQ(o.view->data.name, "StandDown"); // the direction only
    Bytes restart;
    run(o, str(str(restart.i32(115), "t").i32(42).i32(1), "1")); // the set action needs an argument
    EXPECT_EQ(o.view->data.name, "StandLeft");
    addVariable(std::make_unique<Var>("%facing", ""), &o);
    Bytes get;
    // Kind 9 writes the current direction's name into "%facing".
    str(str(get.i32(104), "t").i32(9), "%facing");
    run(o, get);
    EXPECT_EQ(resolveVariable("%facing", &o, &o)->value(), "Left");
}

// --- Collision between objects -----------------------------------------------------------------------

class ObjectCollisionTest : public BehaviourTest {
protected:
    // A mover of type name "Hero" that collides with group 0.
    Object& mover(float x, float y) {
        // The mover collides with group 0, has collision type 1, and runs update types 0 and 4.
        auto record = makeRecord("Hero", {8, 8, 16, 0});
        record->collisionGroups = {0};
        Object& o = spawn(addRecord(std::move(record)), x, y);
        o.collisionType = 1;
        run(o, onSelf(0));
        run(o, onSelf(4));
        return o;
    }
    // An object of group 0 whose handlers for these events (qualified by "Hero") log them.
    Object& other(std::int32_t type, float x, float y, Box box, const std::vector<std::string>& events) {
        // Every event name gets the suffix "Hero", the mover's type name, so the handler names
        // match what a collision with the mover raises.
        std::vector<std::string> qualified;
        for (const std::string& e : events) qualified.push_back(e + "Hero");
        Object& o = spawn(body("Thing", box, qualified, {}, 0), x, y);
        o.collisionType = type;
        return o;
    }
};

TEST_F(ObjectCollisionTest, ATriggerRunsItsHandlerOnTheMover) {
    // The coin is a type-1 trigger below the mover. The mover falls onto it from above, so
    // onDropOn comes first.
    Object& coin = other(1, 0, 40, {8, 8, 8, 8}, {"onCollision", "onDropOn"});
    Object& hero = mover(0, 0);
    frames(30);
    const std::vector<std::string> logged = events();
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged.front(), "onDropOnHero"); // it came from above
    EXPECT_EQ(logged.back(), "onCollisionHero");
    // Once the coin is disabled, the mover falls past y 60 and raises no events.
    coin.enabled = false; // a disabled object collides with nothing
    hero.setY(0);
    hero.setMotionY(1, 0);
    frames(30);
    EXPECT_GT(hero.y, 60);
    EXPECT_TRUE(events().empty());
}

TEST_F(ObjectCollisionTest, ASolidStopsTheMoverAtItsSide) {
    Object& crate = other(3, 40, 0, {8, 8, 16, 0}, {"onCollision"});
    Object& hero = mover(0, 0);
    hero.onGround = true;
    hero.decelX = 0;
    hero.setMotionX(1, 300);
    frames(20);
    // The solid crate stops the mover with its right edge on the crate's left edge. It sets
    // blockedRight, zeroes the speed, and raises onCollision once.
    EXPECT_EQ(hero.right, crate.left);
    EXPECT_TRUE(hero.blockedRight);
    EXPECT_EQ(hero.speedX, 0);
    EXPECT_EQ(events(), std::vector<std::string>{"onCollisionHero"});
}

TEST_F(ObjectCollisionTest, APlatformCarriesTheMoverWithoutMovingItByItself) {
    Object& platform = other(5, 0, 0, {40, 40, 0, 10}, {"onDropOn"});
    Object& hero = mover(0, -30);
    frames(30);
    // Standing on a type-5 platform counts as ground and as standing on an object. The ground tag
    // becomes -1.
    EXPECT_EQ(hero.bottom, platform.top);
    EXPECT_TRUE(hero.onGround && hero.onObject);
    EXPECT_EQ(hero.groundTag, -1);
    EXPECT_EQ(events(), std::vector<std::string>{"onDropOnHero"});
    platform.decelX = 0;
    // Each frame the platform moves 2 units. The hero rides along without any motion of its own,
    // so movedX stays false and x gains 20 over ten frames.
    platform.setMotionX(1, 120); // two units a frame
    platform.onGround = true;
    run(platform, onSelf(0));
    const float start = hero.x;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        EXPECT_FALSE(hero.movedX);
    }
    EXPECT_NEAR(hero.x - start, 20, 1e-3);
    EXPECT_EQ(hero.bottom, platform.top);
}

TEST_F(ObjectCollisionTest, AZoneFiresEnterAndLeaveOnce) {
    // The type-6 zone raises onEnter when the mover comes in and onLeave when it goes out, once
    // each.
    other(6, 60, 0, {20, 20, 20, 20}, {"onEnter", "onLeave"});
    Object& hero = mover(0, 0);
    hero.onGround = true;
    hero.decelX = 0;
    hero.setMotionX(1, 120);
    frames(60);
    EXPECT_GT(hero.x, 100);
    const std::vector<std::string> expected = {"onEnterHero", "onLeaveHero"};
    EXPECT_EQ(events(), expected);
}

TEST_F(ObjectCollisionTest, RemoveUpdateEndsWorldCollisionFromTheNextFrame) {
    grid({"........", "........", "........", "........", "........", "########"});
    Object& hero = mover(0, 0);
    // World collision lets the mover land on the grid's floor at y 64.
    collideWorld(hero);
    frames(40);
    ASSERT_EQ(hero.y, 64);
    ActionFactory lifecycle;
    registerObjectLifecycleActions(lifecycle);
    {
        const ScopedActionFactory scope(lifecycle);
        Bytes remove;
        // Remove-update value 6 names type 1, the seventh entry in the order the earlier test
        // lists. The lookup after the frames confirms that type 1 is gone.
        run(hero, str(remove.i32(17), "t").i32(6));
    }
    hero.onGround = false;
    frames(5);
    EXPECT_GT(hero.y, 64); // nothing holds it up any more
    EXPECT_EQ(hero.findUpdate(1), nullptr);
}

TEST_F(ObjectCollisionTest, AMoverPushedBackMeetsWhatItLandsAgainstInTheSamePass) {
    // The hero arrives deep inside a wide crate, far from the coin; the crate (first in the list)
    // pushes it back against the coin, which it meets in the same pass.
    Object& crate = other(3, 300, 0, {200, 200, 16, 0}, {"onCollision"});
    other(1, 80, 0, {8, 8, 16, 0}, {"onCollision"});
    // The hero starts at 90, next to the coin. Its box is then set, and it jumps to 390, deep
    // inside the crate.
    Object& hero = mover(90, 0);
    hero.setBox(8, 8, 16, 0);
    hero.setX(390);
    frames(1);
    // The crate is checked first and pushes the hero back to its left edge. The coin that the hero
    // lands against is met in the same pass, so there are two collisions in one frame.
    EXPECT_EQ(hero.right, crate.left);
    EXPECT_EQ(events(), (std::vector<std::string>{"onCollisionHero", "onCollisionHero"}));
}

} // namespace
} // namespace bramble::test
