// Character control driven by scripted key presses on small levels: walking, the three jumps,
// ladders, creepers, pushing and pulling, using objects and items, looking around, hovering over
// zones, input bindings and the scripted walk, checked by positions, states and the events raised.

#include "collision_support.h"
#include "platform/input.h"
#include "script/registers.h"
#include "support/main_data_builder.h"
#include "system/keys.h"
#include "world/actions_control.h"
#include "world/actions_objects.h"
#include "world/camera.h"

#include <bit>
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// Writes a float field into the content bytes as the bit pattern of an i32.
Bytes& f32(Bytes& b, float v) {
    return b.i32(std::bit_cast<std::int32_t>(v));
}

// These values index level->groupLists; the constructor resizes it to 6 so Walls (5) is a valid
// index.
enum Group : std::int32_t { Ladders = 2, Crates = 3, Things = 4, Walls = 5 };

const ActionFactory& controlFactory() {
    // The control actions are added to a copy of the world action factory; the static is built
    // once and shared by every test here.
    static const ActionFactory factory = [] {
        ActionFactory f = worldActionFactory();
        registerControlActions(f);
        return f;
    }();
    return factory;
}

class ControlTest : public CollisionWorldTest {
protected:
    ControlTest() {
        singletons().input = &input;
        // Builds the game's input event table: each entry is a name, then 1, 0 and a code.
        // readEvents loads it so the control actions can name "Left", "Jump", "Grab" and so on.
        Bytes b;
        const std::vector<std::pair<std::string, std::int32_t>> keys = {
            {"Left", 0}, {"Right", 1}, {"Up", 2}, {"Down", 3}, {"Jump", 4}, {"Grab", 8}};
        b.i32(static_cast<std::int32_t>(keys.size()));
        for (const auto& [name, code] : keys) lengthString(b, name).i32(1).i32(0).i32(code);
        input.readEvents(*files.open(b.data));
        level->groupLists.resize(6);
        // Ten columns by six rows of 32: x from -160 to 160, y from -96 to 96.
        grid({"..........", "..........", "..........", "..........", "..........", "##########"});
    }
    // The constructor pointed the input singleton at the fixture's member, so it is cleared before
    // that member is destroyed.
    ~ControlTest() override { singletons().input = nullptr; }

    // A 16-wide, 32-high character standing on its position, under control.
    Object& hero(float x, float y, const std::vector<std::string>& events = {},
                 std::int32_t collisionGroup = -1) {
        auto record = makeRecord("Hero", {8, 8, 32, 0});
        // A negative group leaves the record's collision groups as makeRecord made them.
        if (collisionGroup >= 0) record->collisionGroups = {collisionGroup};
        scriptFor(*record, events);
        Object& o = spawn(addRecord(std::move(record)), x, y);
        o.controlEnabled = true;
        // The walk test sees 300 as the walking cap, and the jump test sees 600 as the take-off
        // speed.
        o.setMaxSpeed(300, 600);
        return o;
    }
    Object& thing(const std::string& name, Box box, float x, float y, std::int32_t group,
                  const std::vector<std::string>& events = {}, std::int32_t type = 1) {
        Object& o = spawn(body(name, box, events, {}, group), x, y);
        // collisionType defaults to 1; the use test shows that 0 makes an object unusable.
        o.collisionType = type;
        return o;
    }
    void scriptFor(ObjectData& record, const std::vector<std::string>& events) {
        Bytes b;
        b.i32(static_cast<std::int32_t>(events.size()));
        // Uses the same handler format as body: an event count, then each event name with 0 and 1
        // and a label, so each event logs its own name.
        for (const std::string& event : events) label(str(b, event).i32(0).i32(1), event);
        record.script = std::make_unique<ScriptData>(*files.open(b.data));
    }
    // A handler written in code on the object's own definition.
    void handler(Object& o, const std::string& event, StepFn fn) {
        // The handler runs fn as its single step when the named event reaches the object's script
        // data.
        auto h = std::make_unique<ScriptGroupData>();
        h->eventName = event;
        h->actions = {step(std::move(fn))};
        o.scriptData->handlers.push_back(std::move(h));
    }
    static Bytes texts(std::int32_t type, std::initializer_list<std::string> fields) {
        Bytes b = onSelf(type);
        for (const std::string& t : fields) str(b, t);
        return b;
    }
    void walkAndFall(Object& o) {
        // Action 80 binds the named events to walking left and right; world collision in mode 3
        // then keeps the hero on the floor.
        run(o, texts(80, {"Left", "Right"}));
        collideWorld(o);
    }
    void key(int vk, bool down) { input.keyEvent(vk, down); }
    void play(int n) {
        for (int i = 0; i < n; ++i) {
            // frames only advances the frame stamp, so game time is moved by one frame delta here
            // before each level update.
            game.gameTime += game.frameDelta;
            frames(1);
        }
    }
    // Presses for one frame, then lets go for one.
    void tap(int vk) {
        key(vk, true);
        play(1);
        key(vk, false);
        play(1);
    }

    Input input;
    ScopedActionFactory controls{controlFactory()};
};

constexpr float kFloor = 64; // the top of the bottom row

// First frame: 40 + 900/60 = 55, which moves x by 55/60. After ten frames: 40 + 10 · 15 = 190.
// After thirty: 490, held at the cap of 300.
TEST_F(ControlTest, WalkingRampsUpFrom40By900ASecondToTheMaxSpeed) {
    Object& o = hero(0, kFloor);
    o.decelX = 0;
    walkAndFall(o);
    key(sys::vk::Right, true);
    play(1);
    EXPECT_NEAR(o.speedX, 55, 1e-3);
    EXPECT_NEAR(o.x, 55.0f / 60, 1e-3);
    EXPECT_EQ(o.facing, 1);
    play(9);
    EXPECT_NEAR(o.speedX, 190, 1e-2);
    play(20);
    EXPECT_EQ(o.speedX, 300); // never past the max speed
    EXPECT_EQ(o.y, kFloor);

    // With both keys held there is no push either way, so dirX stays 1 and the speed already
    // reached keeps moving the hero.
    key(sys::vk::Left, true); // both held: no new push, the speed coasts
    const float x = o.x;
    play(1);
    EXPECT_EQ(o.dirX, 1);
    EXPECT_GT(o.x, x);
    key(sys::vk::Right, false);
    key(sys::vk::Left, false);
    o.stopMotion();
    // stopMotion and one idle frame bring the hero to rest, so the next press ramps from 40 again
    // and gives 55.
    play(1); // at rest with no key the ramp starts again at 40
    key(sys::vk::Left, true);
    play(1);
    EXPECT_NEAR(o.speedX, 55, 1e-3);
    EXPECT_EQ(o.facing, -1);

    const float heldX = o.x;
    // actionState 1 is the ladder state; neither it nor disabled control may let the held Left key
    // move x.
    o.actionState = 1;
    play(3);
    o.actionState = 0;
    o.controlEnabled = false;
    play(3);
    EXPECT_EQ(o.x, heldX) << "nothing moves on a ladder or without control";
}

struct JumpCase {
    const char* name;
    std::int32_t mode;
    int holdFrames;                  // the jump key held this long from the take-off
    std::vector<int> taps;           // further presses at these frames after the take-off
    std::vector<const char*> setOps; // set action operations run right after the take-off
    int takeOffs;                    // upward speed changes seen in the air (after the take-off)
    int doubleJumps;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << c.name;
}

class JumpTest : public ControlTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, JumpsFromTheGroundAndOnlyAsTheModeAllows) {
    const JumpCase& c = GetParam();
    Object& o = hero(0, kFloor, {"onDoubleJump"});
    walkAndFall(o);
    // Action 79 binds the jump to "Jump" with the case's mode and a float 0.5 written as its bits.
    run(o, texts(79, {"Jump"}).i32(c.mode).i32(std::bit_cast<std::int32_t>(0.5f)));
    play(2);
    ASSERT_TRUE(o.onGround);
    key(sys::vk::Space, true);
    play(1);
    EXPECT_EQ(o.dirY, -1);
    EXPECT_EQ(o.speedY, 600);
    play(1);
    EXPECT_FALSE(o.onGround);
    for (const char* op : c.setOps) {
        const int number = std::atoi(op);
        Bytes set = onSelf(115);
        // atoi reads the operation number from the front of text such as "2 false", and the rest
        // picks the true or false value for set action 115.
        str(set.i32(number).i32(1), std::string(op).find("true") != std::string::npos ? "true" : "false");
        run(o, set);
    }
    int boosts = 0;
    float last = o.speedY;
    // Runs until landing or 120 frames. A frame counts as a boost when the hero is rising and its
    // upward speed grew by more than 1 since the frame before.
    for (int f = 2; f < 120 && !o.onGround; ++f) {
        if (f == c.holdFrames) key(sys::vk::Space, false);
        const bool tapNow = std::find(c.taps.begin(), c.taps.end(), f) != c.taps.end();
        if (tapNow) key(sys::vk::Space, true);
        play(1);
        if (tapNow) key(sys::vk::Space, false);
        if (o.dirY == -1 && o.speedY > last + 1) ++boosts;
        last = o.speedY;
    }
    EXPECT_TRUE(o.onGround) << "landed again";
    EXPECT_EQ(boosts, c.takeOffs);
    const std::vector<std::string> logged = events();
    EXPECT_EQ(static_cast<int>(std::count(logged.begin(), logged.end(), "onDoubleJump")), c.doubleJumps);
}

// In mode 0 taps in the air do nothing. Mode 1 boosts once if the key is held long enough. Mode 2
// allows one air jump for any number of taps. The set operations cancel the boost or use up the
// extra jump.
INSTANTIATE_TEST_SUITE_P(
    Modes, JumpTest,
    ::testing::Values(JumpCase{"SingleIgnoresPressesInTheAir", 0, 2, {10, 20}, {}, 0, 0},
                      JumpCase{"HeldPastATenthJumpsHigherOnce", 1, 40, {}, {}, 1, 0},
                      JumpCase{"TappedJumpsOnlyOnce", 1, 3, {10}, {}, 0, 0},
                      JumpCase{"SetOperation2ForgetsThePress", 1, 40, {}, {"2 false"}, 0, 0},
                      JumpCase{"DoubleAllowsOneMoreJump", 2, 2, {10, 15, 20}, {}, 1, 1},
                      JumpCase{"SetOperation28UsesTheExtraJump", 2, 2, {10}, {"28 true"}, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ControlTest, WalkingOffALedgeGivesNoAirJump) {
    // The ground starts at column 5 (x 0), four rows up at y 32, so walking left from x 10 soon
    // leaves it.
    grid({"..........", "..........", "..........", "..........", ".....#####", ".....#####"});
    Object& o = hero(10, 32, {"onDoubleJump"});
    walkAndFall(o);
    run(o, texts(79, {"Jump"}).i32(2).i32(std::bit_cast<std::int32_t>(0.5f)));
    play(2);
    key(sys::vk::Left, true);
    for (int i = 0; i < 30 && o.onGround; ++i) play(1);
    ASSERT_FALSE(o.onGround);
    key(sys::vk::Space, true);
    play(1);
    // In mode 2 a fall that did not start with a jump gives no air jump: dirY stays 1 and
    // onDoubleJump never fires.
    EXPECT_EQ(o.dirY, 1);
    EXPECT_TRUE(events().empty());
}

// The ladder control with a top margin of 20, an entry drop of 4 and the arrow keys.
Bytes ladderControl(std::int32_t group, std::int32_t jumpOff) {
    // Fields after the group: top margin 20, jump-off speed, entry drop 4, then the up, down, left
    // and right key names.
    Bytes b = onSelf(81);
    b.i32(group).i32(20).i32(jumpOff).i32(4);
    for (const char* name : {"Up", "Down", "Left", "Right"}) str(b, name);
    return b;
}

TEST_F(ControlTest, ALadderIsGrabbedInTheAirClimbedAndLeftAtTheTop) {
    Object& l =
        spawn(body("Ladder", {16, 16, 80, 80}, {"onLadderHero", "onLadderOffHero"}, {}, Ladders), 64, -16);
    Object& o = hero(60, 40);
    walkAndFall(o);
    run(o, ladderControl(Ladders, 300));
    o.setMotionY(1, 0); // falling past the ladder, well below its top
    play(1);
    EXPECT_EQ(o.actionState, 1);
    EXPECT_EQ(o.x, l.x);
    EXPECT_EQ(events(), std::vector<std::string>{"onLadderHero"});
    const float y = o.y;
    play(5);
    EXPECT_EQ(o.y, y) << "holding on without a key";
    key(sys::vk::Up, true);
    play(10);
    // Ten frames at 200 a second, less one frame's gravity of 2700/60 each frame: 10 · (200 − 45)
    // / 60 ≈ 25.8 units up.
    EXPECT_NEAR(o.y, y - 10 * (200 - 2700.0f / 60) / 60, 1e-2) << "climbing at 200, less a frame's gravity";
    EXPECT_EQ(o.actionState, 1);
    for (int i = 0; i < 200 && o.actionState == 1; ++i) play(1);
    EXPECT_EQ(o.actionState, 0);
    EXPECT_EQ(events(), std::vector<std::string>{"onLadderOffHero"});
    EXPECT_LT(o.bottom - l.top, 20) << "jumped off within the top margin";
    EXPECT_EQ(o.dirY, -1);
}

TEST_F(ControlTest, ALadderIsEnteredFromAboveWithDownAndLeftSideways) {
    // A plank of one-way cells spans x 32..160 with its top at y 0; the ladder (y −8..64) rises
    // through it at x 48.
    grid({"..........", "..........", "..........", "......====", "..........", "##########"});
    // The ladder reaches from the ground up through the plank (top y 0); the hero stands on it.
    Object& l =
        spawn(body("Ladder", {16, 16, 16, 56}, {"onLadderHero", "onLadderOffHero"}, {}, Ladders), 48, 8);
    Object& o = hero(44, 0);
    walkAndFall(o);
    run(o, ladderControl(Ladders, 0));
    play(2);
    ASSERT_TRUE(o.onGround);
    EXPECT_EQ(o.actionState, 0);
    key(sys::vk::Down, true);
    play(1);
    EXPECT_EQ(o.actionState, 1);
    EXPECT_EQ(o.x, l.x);
    // Down on the ladder top drops the hero by the entry drop of 4, and the first climbing frame
    // adds one more unit: 0 + 4 + 1 = 5.
    EXPECT_EQ(o.y, 5) << "entry drop of 4, then one more";
    play(10);
    EXPECT_GT(o.y, 20);
    key(sys::vk::Down, false);
    EXPECT_EQ(events(), std::vector<std::string>{"onLadderHero"});
    const float x = o.x;
    key(sys::vk::Left, true);
    play(1);
    // Stepping off sideways clears the ladder's half width of 16 plus the hero's half width of 8
    // plus 1: 48 − 25 = 23, leaving the hero's right edge at 31, left of the ladder's 32.
    EXPECT_EQ(o.x, x - (16 + 8 + 1));
    EXPECT_EQ(o.actionState, 0);
    EXPECT_EQ(events(), std::vector<std::string>{"onLadderOffHero"});
}

TEST_F(ControlTest, ALadderGivesTheCameraBackWhenAScriptTakesTheCharacterOff) {
    level->camera = std::make_unique<Camera>();
    spawn(body("Ladder", {16, 16, 80, 80}, {}, {}, Ladders), 64, -16);
    Object& o = hero(60, 40);
    walkAndFall(o);
    run(o, ladderControl(Ladders, 0));
    o.setMotionY(1, 0);
    play(1);
    key(sys::vk::Up, true);
    play(2);
    ASSERT_EQ(o.actionState, 1);
    // While climbing, the camera is shifted up by 100 and stops following platforms; the next
    // frame after the state is cleared from outside gives both back.
    EXPECT_EQ(level->camera->offsetY, -100);
    EXPECT_FALSE(level->camera->platformFollow);
    o.actionState = 0; // what the set actions of an enemy sending the character back do
    o.setX(-100);
    play(1);
    EXPECT_EQ(level->camera->offsetY, 0);
    EXPECT_TRUE(level->camera->platformFollow);
}

TEST_F(ControlTest, ALadderEndsAtItsFootWithoutSinkingIntoTheGround) {
    // The ladder stands on the floor (its foot at y 64); the hero stands in front of it.
    Object& l =
        spawn(body("Ladder", {16, 16, 80, 80}, {"onLadderHero", "onLadderOffHero"}, {}, Ladders), 64, -16);
    Object& o = hero(60, kFloor);
    walkAndFall(o);
    run(o, ladderControl(Ladders, 0));
    play(2);
    key(sys::vk::Down, true);
    play(10);
    // The hero's feet are already at the ladder's foot of 64, so Down finds nothing to climb and
    // raises no event.
    EXPECT_EQ(o.actionState, 0) << "nothing below the feet to climb down";
    EXPECT_EQ(o.bottom, kFloor);
    EXPECT_TRUE(events().empty());

    o.setY(0); // in the air in front of the ladder: it takes hold and climbs down to the foot
    play(1);
    ASSERT_EQ(o.actionState, 1);
    for (int i = 0; i < 60 && o.actionState == 1; ++i) play(1);
    EXPECT_EQ(o.actionState, 0);
    // Climbing down from y 0 ends when the bottom reaches the ladder's foot at 64, raising the off
    // event there.
    EXPECT_EQ(o.bottom, l.bottom);
    EXPECT_EQ(events(), (std::vector<std::string>{"onLadderHero", "onLadderOffHero"}));
    play(10);
    EXPECT_EQ(o.bottom, kFloor) << "standing on the floor";
}

TEST_F(ControlTest, NothingSolidAboveALadderLetsTheClimberThrough) {
    Object& l = spawn(body("Ladder", {16, 16, 80, 80}, {}, {}, Ladders), 64, -16);
    // The solid beam spans y −116..−96, directly above the ladder top at −96, and shares the Walls
    // group the hero collides with.
    thing("Beam", {40, 40, 10, 10}, 64, -106, Walls, {}, kSolidCollisionType);
    Object& o = hero(60, 40, {}, Walls);
    walkAndFall(o);
    run(o, ladderControl(Ladders, 0));
    o.setMotionY(1, 0);
    play(1);
    ASSERT_EQ(o.actionState, 1);
    key(sys::vk::Up, true);
    play(120);
    EXPECT_EQ(o.actionState, 1);
    // The climb halts one unit below the ladder top, at −95, and the hero stays on the ladder
    // instead of climbing out.
    EXPECT_EQ(o.top, l.top + 1);
}

TEST_F(ControlTest, ACreeperIsHungFromMovedAlongAndReleasedJustBelowIt) {
    Object& c =
        spawn(body("Vine", {64, 64, 4, 4}, {"onCreeperHero", "onCreeperOffHero"}, {}, Things), 0, -40);
    Object& o = hero(-40, -10);
    walkAndFall(o);
    Bytes creeper = onSelf(82);
    // Fields: the group to hang from, a hang offset of 30, then the left, right and release key
    // names.
    creeper.i32(Things).i32(30);
    for (const char* name : {"Left", "Right", "Down"}) str(creeper, name);
    run(o, creeper);
    play(1);
    EXPECT_EQ(o.actionState, 2);
    // The hang puts the hero 30 below the vine's position: −40 + 30 = −10.
    EXPECT_EQ(o.y, c.y + 30);
    EXPECT_EQ(events(), std::vector<std::string>{"onCreeperHero"});
    play(10);
    EXPECT_EQ(o.y, c.y + 30) << "hanging, not falling";
    key(sys::vk::Right, true);
    play(10);
    EXPECT_GT(o.x, -10);
    EXPECT_EQ(o.facing, 1);
    key(sys::vk::Right, false);
    key(sys::vk::Down, true);
    play(1);
    key(sys::vk::Down, false);
    EXPECT_EQ(o.actionState, 0);
    // Releasing sets the hero's top one unit below the vine's bottom: −36 + 1 = −35.
    EXPECT_EQ(o.top, c.bottom + 1);
    EXPECT_EQ(events(), std::vector<std::string>{"onCreeperOffHero"});

    // Moving off its end lets go too.
    o.setY(-10);
    o.setX(40);
    play(1);
    ASSERT_EQ(o.actionState, 2);
    events();
    key(sys::vk::Right, true);
    // Walking right past the vine's end at x 64 ends the hang on its own, without the release key.
    for (int i = 0; i < 60 && o.actionState == 2; ++i) play(1);
    EXPECT_EQ(o.actionState, 0);
    EXPECT_GT(o.left, c.right);
    EXPECT_EQ(events(), std::vector<std::string>{"onCreeperOffHero"});
}

class PushTest : public ControlTest {
protected:
    // A crate 32 wide standing right of the hero with a 2-unit gap, and the push control.
    void setUp(const std::vector<std::string>& rows) {
        grid(rows);
        // The crate spans x 10..42 and the hero x −8..8, leaving the 2-unit gap that the grab
        // closes.
        crate = &spawn(
            body("Crate", {16, 16, 32, 0},
                 {"onMovingBegin", "onMovingEnd", "onPushBeginHero", "onPushEndHero", "onPushDownHero"}, {},
                 Crates),
            26, kFloor);
        crate->collisionType = kSolidCollisionType;
        run(*crate, onSelf(0));
        collideWorld(*crate);
        pusher = &hero(0, kFloor);
        pusher->dirX = 1;
        walkAndFall(*pusher);
        Bytes push = onSelf(83);
        // Push action 83 takes the crate group, two −1 fields, a float 0.5, and then the grab and
        // direction key names; the tests check the pushing speed at half the max of 300.
        f32(push.i32(Crates).i32(-1).i32(-1), 0.5f);
        for (const char* name : {"Grab", "Left", "Right"}) str(push, name);
        run(*pusher, push);
        play(2);
    }
    Object* crate = nullptr;
    Object* pusher = nullptr;
};

TEST_F(PushTest, AGrabbedCrateIsPushedToTheWallPulledBackAndLetGo) {
    setUp({"..........", "..........", "..........", "..........", ".........#", "##########"});
    // A tap of the Control key grabs the crate and moves the hero into contact with it.
    tap(sys::vk::Control);
    EXPECT_EQ(pusher->actionState, 3);
    EXPECT_NEAR(pusher->right, crate->left, 1e-3);
    EXPECT_EQ(events(), std::vector<std::string>{"onPushBeginHero"});
    key(sys::vk::Right, true);
    play(10);
    EXPECT_GT(crate->x, 30);
    EXPECT_NEAR(pusher->right, crate->left, 1e-3) << "moved together";
    EXPECT_LE(pusher->speedX, 150) << "at half the max speed";
    EXPECT_EQ(events(), std::vector<std::string>{"onMovingBegin"});
    play(120);
    // The wall cell in column 9 starts at x 128, and that is where the crate's right edge stops.
    EXPECT_NEAR(crate->right, 128, 1e-3) << "stopped by the wall cell";
    EXPECT_NEAR(pusher->right, crate->left, 1e-3);
    key(sys::vk::Right, false);
    play(1);
    EXPECT_EQ(events(), std::vector<std::string>{"onMovingEnd"});
    key(sys::vk::Left, true);
    const float x = crate->x;
    play(20);
    EXPECT_LT(crate->x, x - 30) << "pulled";
    EXPECT_NEAR(pusher->right, crate->left, 1e-3);
    key(sys::vk::Left, false);
    events();
    tap(sys::vk::Control);
    EXPECT_EQ(pusher->actionState, 0);
    // Letting go while the crate was being pulled ends its movement first and then the push.
    EXPECT_EQ(events(), (std::vector<std::string>{"onMovingEnd", "onPushEndHero"}));
    const float letGo = pusher->x, crateLeft = crate->x;
    key(sys::vk::Left, true);
    play(5);
    EXPECT_LT(pusher->x, letGo) << "walking again";
    EXPECT_EQ(crate->x, crateLeft) << "the crate stays where it was let go";

    // Held again, the crate goes away: the hero simply lets go.
    key(sys::vk::Left, false);
    pusher->dirX = 1;
    pusher->setMotionX(1, 0);
    key(sys::vk::Right, true);
    // Walks back until the hero is within one unit of the crate, bounded at 60 frames, before
    // grabbing again.
    for (int i = 0; i < 60 && pusher->right < crate->left - 1; ++i) play(1);
    key(sys::vk::Right, false);
    play(1);
    tap(sys::vk::Control);
    ASSERT_EQ(pusher->actionState, 3);
    // A removed crate makes the next frames drop the grab: actionState returns to 0.
    crate->removed = true;
    key(sys::vk::Right, true);
    play(2);
    EXPECT_EQ(pusher->actionState, 0);
}

TEST_F(PushTest, ACratePushedOverAnEdgeDropsAndIsLetGo) {
    // The floor ends at x 32, so the crate drops once it is pushed past that edge.
    setUp({"..........", "..........", "..........", "..........", "..........", "######...."});
    tap(sys::vk::Control);
    ASSERT_EQ(pusher->actionState, 3);
    key(sys::vk::Right, true);
    for (int i = 0; i < 120 && pusher->actionState == 3; ++i) play(1);
    EXPECT_EQ(pusher->actionState, 0);
    const std::vector<std::string> logged = events();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "onPushDownHero"), logged.end());
    key(sys::vk::Right, false);
    play(30);
    EXPECT_GT(crate->y, kFloor) << "it fell";
}

TEST_F(ControlTest, UsingAnObjectRunsItsHandlerOnceAndConsumesThePress) {
    // The lever spans y 40..60, inside the hero's box, which runs from 32 to 64.
    Object& lever = thing("Lever", {10, 10, 10, 10}, 0, 50, Things);
    Object& o = hero(0, kFloor);
    int pulls = 0;
    Script* seenOther = nullptr;
    handler(lever, "onPull", [&](Step& s) {
        ++pulls;
        seenOther = s.other;
        EXPECT_EQ(&s.self, &o);
        return ActionResult::Finished;
    });
    // Two use controls on one key: the first takes the press.
    for (int i = 0; i < 2; ++i) {
        Bytes use = onSelf(89);
        str(str(use.i32(Things), "Up"), "onPull");
        run(o, use);
    }
    tap(sys::vk::Up);
    EXPECT_EQ(pulls, 1);
    EXPECT_EQ(seenOther, &lever);
    play(3); // held is not pressed
    EXPECT_EQ(pulls, 1);
    // With collision type 0 the lever no longer counts as usable, so further presses do nothing.
    lever.collisionType = 0; // not collidable: not usable
    tap(sys::vk::Up);
    EXPECT_EQ(pulls, 1);
}

TEST_F(ControlTest, AnInputBindingFiresItsEventOnEachPressWhileFree) {
    Object& o = hero(0, kFloor, {"onWave"});
    run(o, texts(77, {"Jump", "onWave"}));
    tap(sys::vk::Space);
    play(2);
    tap(sys::vk::Space);
    EXPECT_EQ(events(), (std::vector<std::string>{"onWave", "onWave"}));
    // Presses while in action state 3 or with control off must raise no onWave.
    o.actionState = 3;
    tap(sys::vk::Space);
    o.actionState = 0;
    o.controlEnabled = false;
    tap(sys::vk::Space);
    EXPECT_TRUE(events().empty());
}

class UseItemTest : public ControlTest {
protected:
    UseItemTest() {
        o = &hero(0, kFloor);
        walkAndFall(*o);
        addVariable(std::make_unique<Var>("%bag", ""), o);
        Bytes use = onSelf(90);
        // Use-item action 90: items come from group Things and targets from group Walls, carried
        // items go in %bag, matching uses each object's %colour, and Up is the key.
        str(str(str(use.i32(Things).i32(Walls), "%bag"), "%colour"), "Up");
        run(*o, use);
        play(2);
    }
    Var& bag() { return *resolveVariable("%bag", o, o); }
    Object& withColour(Object& thing, const std::string& colour) {
        addVariable(std::make_unique<Var>("%colour", colour), &thing);
        return thing;
    }
    // Sets the status register to `status` and logs the event.
    StepFn answer(const std::string& event, std::string status) {
        // The status set here is what the use-item control reads after the event, e.g. "Got" to
        // take an item or "Used" for a target.
        return [event, status](Step& s) {
            streamLog().push_back(event + " " + std::to_string(s.self.index));
            registers().status = status;
            return ActionResult::Finished;
        };
    }
    Object* o = nullptr;
};

TEST_F(UseItemTest, AnItemIsPickedUpAndUsedOnTheTargetItMatches) {
    Object& key1 = withColour(thing("Key", {6, 6, 20, 0}, 0, kFloor, Things), "red");
    handler(key1, "onGetItem", answer("get", "Got"));
    handler(key1, "onUseItem", answer("used", ""));
    // The bag stores the item as its index, 3, which is resolved through the object table, so the
    // table entry must exist.
    level->objectTable[3] = &key1;
    key1.index = 3;
    tap(sys::vk::Up);
    ASSERT_EQ(bag().children().size(), 1u);
    EXPECT_EQ(bag().children()[0]->name(), "item");
    EXPECT_EQ(bag().children()[0]->value(), "3");
    key1.enabled = false; // carried away

    Object& blue = withColour(thing("Door", {20, 20, 40, 0}, 0, kFloor, Walls), "blue");
    handler(blue, "onUse", answer("blue", "Used"));
    tap(sys::vk::Up);
    EXPECT_EQ(bag().children().size(), 1u) << "no matching item: nothing used, nothing picked";
    blue.enabled = false;

    Object& red = withColour(thing("Door", {20, 20, 40, 0}, 0, kFloor, Walls), "red");
    handler(red, "onUse", answer("red", "Used"));
    red.index = 9;
    events();
    tap(sys::vk::Up);
    EXPECT_TRUE(bag().children().empty());
    // The red door matches the carried red key: the door's onUse runs first, then the item's
    // onUseItem, and the item leaves the bag.
    EXPECT_EQ(events(), (std::vector<std::string>{"red 9", "used 3"}));
}

TEST_F(UseItemTest, APickupThatRefusesIsNotTaken) {
    Object& stone = thing("Stone", {6, 6, 20, 0}, 0, kFloor, Things);
    handler(stone, "onGetItem", answer("get", "No"));
    thing("Door", {20, 20, 40, 0}, 0, kFloor, Walls); // a target, but the bag is empty
    tap(sys::vk::Up);
    EXPECT_TRUE(bag().children().empty());
    // An empty bag skips the door and only tries the pickup, which a status of "No" refuses.
    EXPECT_EQ(events(), std::vector<std::string>{"get " + std::to_string(stone.index)})
        << "an empty bag only tries to pick up";
}

TEST_F(ControlTest, LookingAroundStepsTheCameraOneDistanceAtMostAndGivesControlBack) {
    level->camera = std::make_unique<Camera>();
    Camera& c = *level->camera;
    c.lookAheadX = 0;
    Object& o = hero(0, kFloor, {"onLookAroundBegin", "onLookAroundEnd"});
    c.setTarget(&o);
    c.mode = CameraMode::Chase;
    addVariable(std::make_unique<Var>("%look", "1"), &o);
    Bytes look = onSelf(111);
    // The look-around control: %look must be "1" to allow it, the step is 100, then the key names
    // for hold, left, right, up and down.
    str(look, "%look").i32(100);
    for (const char* name : {"Grab", "Left", "Right", "Up", "Down"}) str(look, name);
    run(o, look);
    key(sys::vk::Control, true);
    play(1);
    EXPECT_FALSE(o.controlEnabled);
    EXPECT_EQ(c.mode, CameraMode::Point);
    EXPECT_EQ(c.target, nullptr);
    EXPECT_EQ(c.pointX, 0);
    tap(sys::vk::Right);
    tap(sys::vk::Right);
    tap(sys::vk::Up);
    // Two right taps still give 100, a single distance from the hero's x 0; Up gives 64 − 100, and
    // Left returns to 0.
    EXPECT_EQ(c.pointX, 100);
    EXPECT_EQ(c.pointY, kFloor - 100);
    tap(sys::vk::Left);
    EXPECT_EQ(c.pointX, 0);
    key(sys::vk::Control, false);
    play(1);
    EXPECT_TRUE(o.controlEnabled);
    EXPECT_EQ(c.target, &o);
    EXPECT_EQ(c.mode, CameraMode::Chase);
    EXPECT_EQ(events(), (std::vector<std::string>{"onLookAroundBegin", "onLookAroundEnd"}));

    key(sys::vk::Control, true);
    play(1);
    // Switching the variable off while looking gives the camera its target back but leaves
    // character control off.
    resolveVariable("%look", &o, &o)->setValue("0");
    play(1);
    EXPECT_FALSE(o.controlEnabled) << "switched off while looking: the control stays off";
    EXPECT_EQ(c.target, &o);
    EXPECT_EQ(events(), (std::vector<std::string>{"onLookAroundBegin", "onLookAroundEnd"}));
}

TEST_F(ControlTest, HoveringOverZonesRisesToTheHeightsAndSinksBack) {
    // Zone cells of key 5 along the bottom row: their surface is y 64.
    grid({"..........", "..........", "..........", "..........", "..........", "zzzzzzzzzz"});
    Object& o = hero(-150, 0);
    o.dirX = 1;
    o.setMaxSpeed(6, 0);
    o.decelX = 0;
    Bytes fly = onSelf(157);
    f32(f32(f32(fly.i32(1), 120), 60), 2);
    str(str(fly, "Up"), "");
    // 5 is the zone key of these cells; the test expects 30 as the resting height and 100 while Up
    // is held.
    str(str(str(fly.i32(3), "100"), "30"), "5");
    run(o, fly);
    play(120);
    EXPECT_NEAR(kFloor - o.bottom, 30, 1e-3) << "hovering at the high height";
    // Two seconds at a max speed of 6 move the hero 12 units: −150 + 12 = −138.
    EXPECT_NEAR(o.x, -138, 1e-2) << "flying forward at the max speed";
    key(sys::vk::Up, true);
    play(120);
    EXPECT_NEAR(kFloor - o.bottom, 100, 1e-3);
    key(sys::vk::Up, false);
    play(120);
    EXPECT_NEAR(kFloor - o.bottom, 30, 1e-3);
}

class DoTest : public ControlTest {
protected:
    Object& walker(float x) {
        Object& o = hero(x, kFloor, {"onDoBegin", "onDoEnd"});
        o.setMaxSpeed(120, 600);
        o.decelX = 0;
        // The walker has control off so only the scripted walk moves it; action 9 runs before the
        // walks.
        o.controlEnabled = false;
        collideWorld(o);
        run(o, onSelf(9));
        play(1);
        return o;
    }
    ActionResult walk(Object& runner, Object& o, std::int32_t mode, std::initializer_list<std::string> args) {
        Bytes b;
        // Walk action 108 names the walking object as "t" when it is the running script and "o"
        // otherwise, then the mode, the argument count and the arguments.
        str(b.i32(108), o.index == runner.index ? "t" : "o")
            .i32(mode)
            .i32(static_cast<std::int32_t>(args.size()));
        for (const std::string& a : args) str(b, a);
        auto stream = files.open(b.data);
        return createActionData(*stream)->createAction(&o)->run(runner);
    }
};

TEST_F(DoTest, AWalkToAPositionSignalsItsArrivalOnce) {
    Object& o = walker(-100);
    EXPECT_EQ(walk(o, o, 0, {"50"}), ActionResult::Detached);
    EXPECT_EQ(events(), std::vector<std::string>{"onDoBegin"});
    EXPECT_EQ(o.facing, 1);
    play(100);
    EXPECT_GE(o.x, 50);
    // The walk stops in the first frame it reaches 50, at most one frame's travel past it.
    EXPECT_LT(o.x, 54);
    EXPECT_EQ(events(), std::vector<std::string>{"onDoEnd"});
}

TEST_F(DoTest, AWalkBesideAnObjectStopsEdgeToEdgeAndTellsIt) {
    Object& o = walker(-100);
    Object& sign = thing("Sign", {12, 20, 20, 0}, 60, kFloor, Things, {"onMoved", "onUse"});
    EXPECT_EQ(walk(sign, o, 3, {}), ActionResult::Detached);
    play(120);
    // The sign's left edge is 60 − 12 = 48; the walker stops with its right edge at most 2.1 units
    // from it.
    EXPECT_NEAR(o.right, sign.left, 2.1);
    EXPECT_LE(o.right, sign.left + 2.1f);
    EXPECT_EQ(events(), (std::vector<std::string>{"onDoBegin", "onMoved", "onDoEnd"}));
    // Mode 2 walks to the same sign and raises its onUse instead of onMoved.
    EXPECT_EQ(walk(sign, o, 2, {}), ActionResult::Detached);
    play(60);
    EXPECT_EQ(events(), (std::vector<std::string>{"onDoBegin", "onUse", "onDoEnd"}));
}

TEST_F(DoTest, AWalkClimbsUpToItsObjectOrPushesACrateToAPosition) {
    Object& o = walker(-100);
    Object& rope = thing("Rope", {4, 4, 10, 10}, 0, 0, Things);
    walk(rope, o, 1, {});
    play(200);
    EXPECT_NEAR(o.x, 0, 2.1);
    EXPECT_LE(o.bottom, rope.top + 1) << "climbed up to the rope's top";
    EXPECT_GT(o.bottom, rope.top - 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"onDoBegin", "onDoEnd"}));

    Object& pusher = walker(-100);
    Object& crate = thing("Crate", {16, 16, 32, 0}, -68, kFloor, Crates, {"onMovingBegin"});
    collideWorld(crate);
    play(1);
    // Mode 4 grabs the crate named by its index and pushes it until the walker reaches x 0.
    walk(pusher, pusher, 4, {"0", std::to_string(crate.index)});
    EXPECT_EQ(pusher.actionState, 3);
    EXPECT_NEAR(pusher.right, crate.left, 1e-3) << "grabbed";
    play(120);
    EXPECT_GE(pusher.x, 0);
    EXPECT_LT(pusher.x, 3);
    EXPECT_NEAR(pusher.right, crate.left, 1e-3) << "pushed along";
    EXPECT_EQ(events(), (std::vector<std::string>{"onDoBegin", "onMovingBegin", "onDoEnd"}));
}

TEST_F(DoTest, AWalkEndsSilentlyWhenItsTargetGoesOrCannotStart) {
    Object& o = walker(-100);
    Object& sign = thing("Sign", {12, 20, 20, 0}, 60, kFloor, Things, {"onMoved"});
    walk(sign, o, 3, {});
    play(5);
    sign.removed = true;
    play(120);
    EXPECT_LT(o.x, 0);
    // A removed target ends the walk without onDoEnd, and the walker stops short of the sign.
    EXPECT_EQ(events(), std::vector<std::string>{"onDoBegin"});

    Bytes nobody;
    str(nobody.i32(108), "77").i32(0).i32(1);
    str(nobody, "50");
    // Object reference "77" resolves to no object, so the action finishes at once and raises
    // nothing.
    EXPECT_EQ(run(o, nobody), ActionResult::Finished);
    EXPECT_TRUE(events().empty());

    EXPECT_EQ(walk(o, o, 4, {"100", "55"}), ActionResult::Detached); // nothing to push
    play(10);
    EXPECT_EQ(events(), std::vector<std::string>{"onDoBegin"});
    EXPECT_NE(logged().find("Do: the object to push (55) does not exist"), std::string::npos);
}

TEST_F(ControlTest, BindingsThatNameNoInputEventAreLoggedAndNeverPressed) {
    Object& o = hero(0, kFloor, {"onWave"});
    run(o, texts(77, {"Wave", "onWave"}));
    run(o, texts(80, {"Sideways", ""}));
    key(sys::vk::Right, true);
    tap(sys::vk::Space);
    play(5);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(o.x, 0);
    const std::string log = logged();
    EXPECT_NE(
        log.find("Control Input: the input binding names input event Wave, which the game does not define"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("input event Sideways"), std::string::npos);
    // An empty event name is skipped quietly, so no message names it.
    EXPECT_EQ(log.find("input event ,"), std::string::npos) << "an empty name is simply unused";
}

TEST_F(ControlTest, ControlsOnABoxlessObjectWithoutViewsDoNotFail) {
    Object& bare = spawn(addRecord(makeRecord("Bare")), 0, 0);
    bare.controlEnabled = true;
    bare.setMaxSpeed(100);
    bare.dirX = 1;
    Object& crate = thing("Crate", {4, 4, 0, 0}, 5, 0, Crates);
    run(bare, texts(80, {"Left", "Right"}));
    Bytes push = onSelf(83);
    // Every group is Crates and the float is 1, so the push runs on an object that has no box and
    // no views.
    f32(push.i32(Crates).i32(Crates).i32(Crates), 1);
    for (const char* name : {"Grab", "Left", "Right"}) str(push, name);
    run(bare, push);
    run(bare, ladderControl(Crates, 0));
    bare.onGround = true;
    key(sys::vk::Control, true);
    key(sys::vk::Right, true);
    play(10);
    EXPECT_EQ(bare.actionState, 3);
    EXPECT_GT(bare.x, 2);
    EXPECT_NEAR(crate.left, bare.x, 1e-3) << "pushed along";
    key(sys::vk::Control, false);
    play(1);
    tap(sys::vk::Control);
    EXPECT_EQ(bare.actionState, 0);
}

} // namespace
} // namespace bramble::test
