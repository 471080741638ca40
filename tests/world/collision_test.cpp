// The collision layer and world collision: cell rules and queries, landing on cells and slopes,
// one-way platforms, zones, walls, the step limit, the event modes, the query actions and damaged
// layers.

#include "collision_support.h"
#include "platform/input.h"
#include "script/registers.h"
#include "world/camera.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// Eight columns by six rows of 32-unit cells: column c starts at 32c - 128, row r at 32r - 96.
const std::vector<std::string> kFloor = {
    "........", "........", "........", "........", "........", "########",
};
constexpr float kFloorTop = 64; // row 5

class WorldCollisionTest : public CollisionWorldTest {
protected:
    // A box 16 wide and 16 high standing on its position, falling under gravity with world
    // collision in `mode`.
    Object& faller(float x, float y, std::int32_t mode = 3) {
        Object& o = spawn(body("Hero", {8, 8, 16, 0}, kSideEvents), x, y);
        run(o, onSelf(0));
        collideWorld(o, mode);
        return o;
    }
    const std::vector<std::string> kSideEvents = {"onCollisionWorldL", "onCollisionWorldR",
                                                  "onCollisionWorldU", "onCollisionWorldD"};
};

TEST_F(WorldCollisionTest, TheGridAnswersCellRulesAndQueries) {
    LayerCollision& cells = grid({"....", "..z.", "#/=#"});
    EXPECT_EQ(level->collisionLayer, &cells);
    EXPECT_EQ(level->maxStep, 31);
    EXPECT_EQ(cells.width, 128);
    Object& o = spawn(body("Probe", {8, 8, 16, 0}, {}), -40, -16); // box x -48..-32, y -32..-16
    EXPECT_EQ(cells.columnOf(o, -1), 0);
    EXPECT_EQ(cells.columnOf(o, 1), 0); // the right edge at a column boundary stays in the column
    EXPECT_EQ(cells.columnOf(o, 0), 0);
    EXPECT_EQ(cells.columnOf(o, 3), 0); // facing left, 15 ahead: -63 + 64 = 1 -> column 0
    o.dirX = 1;
    EXPECT_EQ(cells.columnOf(o, 2), 1); // the leading edge on the boundary floors into column 1
    EXPECT_EQ(cells.rowOf(o, -1), 0);
    EXPECT_EQ(cells.rowOf(o, 1), 1);
    EXPECT_EQ(cells.rowOf(o, 2), 0); // the bottom on a row boundary: just above it is the row before
    // Zones never block; columns outside the grid never wrap into the next row.
    EXPECT_NE(cells.cellAt(2, 1), nullptr);
    EXPECT_EQ(cells.blockingCell(2, 1), nullptr);
    EXPECT_NE(cells.zoneCell(2, 1, 5), nullptr);
    EXPECT_EQ(cells.zoneCell(2, 1, 4), nullptr);
    EXPECT_EQ(cells.blockingCell(4, 1), nullptr);
    EXPECT_EQ(cells.blockingCell(-1, 2), nullptr);
    EXPECT_EQ(cells.zoneRowBelow(2, 0, 5), 1);
    EXPECT_EQ(cells.zoneRowBelow(2, 2, 5), 0); // not above the last row
    EXPECT_EQ(cells.floorBelow(o), 16);        // row 2's top edge under column 0
    // Slope depths at a quarter of a 32-unit cell.
    const float expected[] = {0, 32 - 4, 16 + 4, 16 - 4, 4, 32 - 8, 8};
    for (std::int32_t shape = 0; shape <= 6; ++shape)
        EXPECT_EQ(LayerCollision::slopeDepth(shape, 8, 32), expected[shape]) << shape;
}

TEST_F(WorldCollisionTest, AFallerLandsExactlyOnTheCellTopOnce) {
    grid(kFloor, 32, 9);
    Object& o = faller(0, 0);
    frames(40);
    EXPECT_EQ(o.bottom, kFloorTop);
    EXPECT_EQ(o.y, kFloorTop);
    EXPECT_TRUE(o.onGround && o.onWorldGround && !o.onSlope);
    EXPECT_EQ(o.groundTag, 9);
    EXPECT_EQ(o.speedY, 0);
    frames(20);
    EXPECT_EQ(events(), std::vector<std::string>{"onCollisionWorldD"});
    EXPECT_EQ(o.y, kFloorTop);
    // The get action's floor below: the top of the first blocking cell under the box.
    o.setY(-50);
    addVariable(std::make_unique<Var>("%floor", ""), &o);
    Bytes get;
    run(o, str(str(get.i32(104), "t").i32(5), "%floor"));
    EXPECT_EQ(resolveVariable("%floor", &o, &o)->value(), "64");
}

TEST_F(WorldCollisionTest, NoSpeedSkipsARowUnderTheStepLimit) {
    grid({"........", "........", "........", "........", "........", "........", "########"}, 32);
    Object& o = faller(0, -60);
    o.setMotionY(1, 1.0e7f);
    for (int i = 0; i < 30; ++i) {
        const float before = o.y;
        frames(1);
        EXPECT_LE(o.y - before, 31.0f);
    }
    EXPECT_EQ(o.y, 80); // the top of row 6 of 7
    EXPECT_TRUE(o.onGround);
}

TEST_F(WorldCollisionTest, ARiseGoesUpThroughAOneWayPlatformAndLandsOnItFalling) {
    grid({"........", "........", "........", "..====..", "........", "########"});
    Object& o = faller(0, kFloorTop);
    frames(2);
    o.setMotionY(-1, 900); // rises about 140 units: the whole box clears the platform at 0
    o.onGround = false;
    float highest = o.y;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        highest = std::min(highest, o.y);
    }
    EXPECT_LT(highest, -60);
    EXPECT_EQ(o.y, 0); // on the platform, not back on the floor
    EXPECT_EQ(o.groundTag, 7);
    const std::vector<std::string> expected = {"onCollisionWorldD", "onCollisionWorldD"};
    EXPECT_EQ(events(), expected); // the floor, then the platform; never the ceiling
}

TEST_F(WorldCollisionTest, ZonesNeverBlockFallsOrInPlaceTests) {
    grid({"........", "........", "........", "zzzzzzzz", "........", "########"});
    Object& o = faller(0, -20);
    Bytes inPlace;
    str(inPlace.i32(55), "t").i32(0).i32(0).i32(1).i32(40);
    str(inPlace, "%blocked");
    addVariable(std::make_unique<Var>("%blocked", ""), &o);
    run(o, inPlace);
    EXPECT_EQ(resolveVariable("%blocked", &o, &o)->value(), "0"); // the zone row below
    frames(60);
    EXPECT_EQ(o.y, kFloorTop);
    Bytes down;
    str(down.i32(55), "t").i32(0).i32(0).i32(1).i32(10);
    run(o, str(down, "%blocked"));
    EXPECT_EQ(resolveVariable("%blocked", &o, &o)->value(), "1"); // into the floor
    Bytes along;
    str(along.i32(55), "t").i32(1).i32(40).i32(0).i32(0);
    run(o, str(along, "%blocked"));
    EXPECT_EQ(resolveVariable("%blocked", &o, &o)->value(), "0"); // standing on it is not being in it
}

TEST_F(WorldCollisionTest, WalkingUpASlopeKeepsTheBoxOnTheSurface) {
    grid({"........", "........", "........", "........", "..../###", "########"});
    Object& o = spawn(body("Hero", {8, 8, 16, 0}, {}), -20, kFloorTop);
    o.decelX = 0;
    o.setMaxSpeed(60); // one unit a frame
    o.dirX = 1;
    run(o, onSelf(142));
    collideWorld(o);
    int onSlope = 0;
    for (int i = 0; i < 80; ++i) {
        frames(1);
        if (o.x > 0.5f && o.x < 31.5f) {
            ++onSlope;
            // The surface rises one unit per unit to the right from the floor at the cell's left.
            EXPECT_NEAR(o.bottom, kFloorTop - o.x, 1.01f) << o.x;
            EXPECT_TRUE(o.onSlope);
        }
    }
    EXPECT_GT(onSlope, 25);
    EXPECT_GT(o.x, 40);
    EXPECT_EQ(o.y, 32); // on the flat top beyond the slope
    EXPECT_FALSE(o.onSlope);
}

TEST_F(WorldCollisionTest, AnObjectInTheAirAboveASlopeIsNotPulledDown) {
    grid({"........", "........", "........", "........", "..../...", "########"});
    Object& o = spawn(body("Hero", {8, 8, 16, 0}, {}), 8, 40); // the surface there is at 56
    collideWorld(o);
    frames(5);
    EXPECT_EQ(o.y, 40);
    EXPECT_FALSE(o.onGround);
}

TEST_F(WorldCollisionTest, AWallStopsAWalkWithoutLiftingItOffTheFloor) {
    grid({"........", "........", "........", "......#.", "......#.", "########"});
    Object& o = spawn(body("Hero", {8, 8, 16, 0}, kSideEvents), 30, kFloorTop);
    o.decelX = 0;
    o.setMaxSpeed(240, 0); // four units a frame, every frame: it keeps walking into the wall
    o.dirX = 1;
    run(o, onSelf(142));
    collideWorld(o);
    frames(20);
    EXPECT_EQ(o.right, 64); // the wall's left edge
    EXPECT_EQ(o.y, kFloorTop);
    EXPECT_TRUE(o.blockedRight && o.onGround);
    EXPECT_EQ(o.speedX, 0);
    const std::vector<std::string> expected = {"onCollisionWorldD", "onCollisionWorldR"};
    EXPECT_EQ(events(), expected);
}

TEST_F(WorldCollisionTest, EachEventModeNamesTheLanding) {
    const std::vector<std::string> all = {"onCollisionWorld", "onCollisionWorldV", "onCollisionWorldD",
                                          "onCollisionGround", "onCollisionWorldH"};
    const std::pair<std::int32_t, std::vector<std::string>> cases[] = {
        {0, {}},
        {1, {"onCollisionWorld"}},
        {2, {"onCollisionWorldV"}},
        {3, {"onCollisionWorldD"}},
        {4, {"onCollisionGround"}},
    };
    grid(kFloor);
    const std::int32_t record = body("Hero", {8, 8, 16, 0}, all);
    for (const auto& [mode, expected] : cases) {
        Object& o = spawn(record, 0, 0);
        run(o, onSelf(0));
        collideWorld(o, mode);
        frames(40);
        EXPECT_EQ(events(), expected) << "mode " << mode;
        o.enabled = false;
    }
}

TEST_F(WorldCollisionTest, CameraCellBoundsComeFromTheLevelsCollisionLayer) {
    grid(kFloor);
    Camera camera;
    camera.setBoundsCells(1, 20, -3, 2); // indexes beyond the grid keep to its last column and first row
    EXPECT_EQ(camera.boundsLeft, -96);
    EXPECT_EQ(camera.boundsRight, 128);
    EXPECT_EQ(camera.boundsTop, -96);
    EXPECT_EQ(camera.boundsBottom, 0);
}

// --- The query actions -------------------------------------------------------------------------------

class CollideActionTest : public CollisionWorldTest {
protected:
    // A record whose only view has this polygon as its hit mask, drawn `offsetX` to the right.
    std::int32_t masked(const std::vector<std::pair<float, float>>& points, float offsetX = 0) {
        auto record = makeRecord("Masked", {}, {"Shape"});
        auto& view = *record->views.front();
        view.offsetX = offsetX;
        view.shape = std::make_unique<InputArea>();
        for (auto [x, y] : points) {
            view.shape->xs.push_back(x);
            view.shape->ys.push_back(y);
        }
        const auto [minX, maxX] = std::minmax_element(view.shape->xs.begin(), view.shape->xs.end());
        const auto [minY, maxY] = std::minmax_element(view.shape->ys.begin(), view.shape->ys.end());
        view.shape->minX = *minX;
        view.shape->maxX = *maxX;
        view.shape->minY = *minY;
        view.shape->maxY = *maxY;
        return addRecord(std::move(record));
    }
    std::string collide(const Object& a, const Object& b) {
        Bytes bytes;
        str(str(bytes.i32(132), std::to_string(a.index)), std::to_string(b.index)).i32(3);
        setValueRegister(3, "unset");
        run(*level->createdObjects.front(), bytes);
        return *valueRegister(3);
    }
};

TEST_F(CollideActionTest, MasksMeetWhenAnOutlinePointLiesInside) {
    const std::int32_t square = masked({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    const std::int32_t shifted = masked({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, 20);
    const std::int32_t diamond = masked({{0, -8}, {8, 0}, {0, 8}, {-8, 0}});
    const std::int32_t bare = addRecord(makeRecord("Bare", {10, 10, 10, 10}, {"Plain"}));
    Object& a = spawn(square, 0, 0);
    Object& s = spawn(shifted, 0, 0);
    Object& near = spawn(diamond, 15, 0);
    Object& far = spawn(diamond, 30, 0);
    Object& plain = spawn(bare, 0, 0);
    EXPECT_EQ(collide(a, near), "1");
    EXPECT_EQ(collide(a, far), "0");   // the bounding boxes do not even meet
    EXPECT_EQ(collide(s, far), "1");   // the view offset moves the mask to 10..30
    EXPECT_EQ(collide(a, plain), "0"); // no mask, no pixel test
    Bytes missing;
    str(str(missing.i32(132), "n"), std::to_string(a.index)).i32(4);
    setValueRegister(4, "unset");
    run(a, missing);
    EXPECT_EQ(*valueRegister(4), "0");
}

// --- Damaged layers ----------------------------------------------------------------------------------

TEST_F(WorldCollisionTest, DamagedLayersLoadWhatTheyCanAndSaySo) {
    Bytes huge;
    str(huge, "huge").i32(0).i32(32).i32(32).i32(100000).i32(100000).u8(1);
    const LayerCollision& empty = loadGrid(huge);
    EXPECT_EQ(empty.cols, 0);
    EXPECT_EQ(empty.cells.size(), 0u);
    EXPECT_NE(logged().find("100000 x 100000 cells claimed"), std::string::npos);

    Bytes stray;
    str(stray, "stray").i32(0).i32(32).i32(32).i32(2).i32(1);
    stray.u8(1).i32(99).i32(0).u8(1).i32(recordFor('#')).i32(3);
    const LayerCollision& partial = loadGrid(stray);
    EXPECT_EQ(partial.cellAt(0, 0), nullptr);
    ASSERT_NE(partial.cellAt(1, 0), nullptr);
    EXPECT_EQ(partial.cellAt(1, 0)->tag, 3);
    EXPECT_NE(logged().find("1 cells name no collision record"), std::string::npos);
    EXPECT_EQ(level->collisionLayer, &partial); // the last one loaded
}

} // namespace
} // namespace bramble::test
