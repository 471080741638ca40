/*
 * Tests the world Object: placement and motion, the integrators, turning and box changes, overlap
 * and hit tests, blocking by a collision layer or by solid objects, attachment, views, scripts,
 * and the reading and use counting of object records. Every test uses the ObjectTest fixture,
 * which registers a record and spawns objects from it into the fixture's level and layer. Most
 * expected numbers follow from the record's box sides: an object of the Plain record at (100, 200)
 * has left 90, right 120, top 170 and bottom 240.
 */
#include "app/game.h"
#include "content/file_stream.h"
#include "platform/image.h"
#include "platform/input.h"
#include "script/script_data.h"
#include "world/layer_collision.h"
#include "world_support.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace bramble {
namespace {

using test::Box;
using test::Bytes;
using test::makeRecord;
using test::viewLog;

// Adds the Plain record for every test; its sides 10, 20, 30, 40 put the box 10 left, 20 right, 30
// above and 40 below the position, so both box centre offsets are 5.
class ObjectTest : public test::WorldTest {
protected:
    ObjectTest() { plain = addRecord(makeRecord("Plain", {10, 20, 30, 40}, {"Stand", "Walk", "Glow"})); }
    // Record index returned by addRecord, which spawn takes.
    std::int32_t plain = 0;
};

// --- Placement and motion -------------------------------------------------------------------------------

TEST_F(ObjectTest, PlacementKeepsTheBoxAndRecordsMotionOnlyForMoves) {
    // One placement call and its expected x, box sides, previous left, motion flag, frame delta
    // and child position.
    struct Case {
        const char* name;
        std::function<void(Object&)> op;
        float x, left, right, prevLeft;
        bool moved;
        float frameDX, childX;
    };
    // The object stands at (100, 200) with box left 10, right 20; its child hangs 5 to the right.
    const Case cases[] = {
        {"setX", [](Object& o) { o.setX(150); }, 150, 140, 170, 90, false, 0, 155},
        {"moveToX", [](Object& o) { o.moveToX(150); }, 150, 140, 170, 90, true, 50, 155},
        {"moveToX in place", [](Object& o) { o.moveToX(100); }, 100, 90, 120, 90, false, 0, 105},
        {"moveByX", [](Object& o) { o.moveByX(-30); }, 70, 60, 90, 90, true, -30, 75},
        {"moveByX 0", [](Object& o) { o.moveByX(0); }, 100, 90, 120, 90, false, 0, 105},
        {"shiftX", [](Object& o) { o.shiftX(50); }, 150, 140, 170, 140, false, 0, 155},
        {"placeX", [](Object& o) { o.placeX(150); }, 150, 140, 170, 90, false, 0, 105},
    };
    // setX and shiftX move the box without recording motion; shiftX also moves prevLeft with it.
    // moveToX and moveByX record motion only when x changes. placeX leaves the attached child
    // behind at 105.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object& o = spawn(plain, 100, 200);
        Object& child = spawn(plain, 0, 0);
        child.attachTo(o, 5, 0);
        child.resetMotion();
        c.op(o);
        EXPECT_FLOAT_EQ(o.x, c.x);
        EXPECT_FLOAT_EQ(o.left, c.left);
        EXPECT_FLOAT_EQ(o.right, c.right);
        EXPECT_FLOAT_EQ(o.prevLeft, c.prevLeft);
        EXPECT_EQ(o.movedX, c.moved);
        EXPECT_FLOAT_EQ(o.frameDX, c.frameDX);
        EXPECT_FLOAT_EQ(child.x, c.childX);
        // The child's box follows it: Plain's left side 10 gives left = childX - 10.
        EXPECT_FLOAT_EQ(child.left, c.childX - 10);
        // No case touches the y axis, so vertical motion must stay unrecorded.
        EXPECT_FALSE(o.movedY);
    }
}

TEST_F(ObjectTest, MoveToLandsExactlyWhereAddingTheDifferenceWouldRoundAway) {
    Object& o = spawn(plain, 1e8f, 1e8f);
    // Float spacing near 1e8 is 8, so adding the difference gives 0, not 0.3. moveTo must
    // therefore assign the target instead of adding the difference.
    ASSERT_NE(1e8f + (0.3f - 1e8f), 0.3f);
    o.moveToX(0.3f);
    o.moveToY(0.3f);
    EXPECT_EQ(o.x, 0.3f);
    EXPECT_EQ(o.y, 0.3f);
    EXPECT_TRUE(o.movedX && o.movedY);
    // The box is rebuilt from the assigned position: 0.3 - 10 on the left, 0.3 + 40 at the bottom.
    EXPECT_FLOAT_EQ(o.left, 0.3f - 10);
    EXPECT_FLOAT_EQ(o.bottom, 0.3f + 40);
}

TEST_F(ObjectTest, VerticalPlacementAndTheFrameBoundary) {
    Object& o = spawn(plain, 100, 200);
    EXPECT_FLOAT_EQ(o.top, 170);
    EXPECT_FLOAT_EQ(o.bottom, 240);
    EXPECT_FLOAT_EQ(o.boxCentreX, 5);
    EXPECT_FLOAT_EQ(o.boxCentreY, 5);
    o.moveByY(10);
    // Two moves in one frame add up: 200 → 210 → 215 gives frameDY 15. prevBottom keeps the
    // frame's starting 240.
    o.moveToY(215);
    EXPECT_TRUE(o.movedY);
    EXPECT_FLOAT_EQ(o.frameDY, 15);
    EXPECT_FLOAT_EQ(o.bottom, 255);
    EXPECT_FLOAT_EQ(o.prevBottom, 240);
    // shiftY moves the previous box with the current one, so prevBottom drops to 235 while no
    // motion is recorded.
    o.shiftY(-5);
    EXPECT_FLOAT_EQ(o.prevBottom, 235);
    EXPECT_FLOAT_EQ(o.bottom, 250);

    // The next frame takes the moved axis's box as the previous box; the still axis keeps its own.
    o.prevLeft = 0;
    o.frameStart();
    EXPECT_FALSE(o.movedY);
    EXPECT_FLOAT_EQ(o.frameDY, 0);
    EXPECT_FLOAT_EQ(o.prevBottom, 250);
    // prevLeft stays at the planted 0, which proves the x side of the previous box was not
    // refreshed.
    EXPECT_FLOAT_EQ(o.prevLeft, 0);

    o.moveByX(3);
    // Unlike frameStart, resetMotion refreshes prevLeft from the current box even though x moved.
    o.resetMotion();
    EXPECT_FALSE(o.movedX);
    EXPECT_FLOAT_EQ(o.frameDX, 0);
    EXPECT_FLOAT_EQ(o.prevLeft, o.left);
}

// --- Integrators ------------------------------------------------------------------------------------

TEST_F(ObjectTest, IntegrateXDeceleratesAndKeepsWithinTheStepLimit) {
    // Inputs for setMotionX and the integrator, then the expected step and the speed after it.
    struct Case {
        const char* name;
        float speed, decel, maxSpeed;
        std::int32_t dir;
        float dt, maxStep;
        float step, speedAfter;
    };
    const Case cases[] = {
        {"no speed", 0, 1000, 0, 1, 0.1f, 49, 0, 0},
        {"decelerated past zero", 100, 1000, 0, 1, 0.2f, 49, 0, 0},
        {"within the limit", 500, 1000, 0, -1, 0.1f, 49, -40, 400},
        {"at the limit, no deceleration", 1000, 0, 0, 1, 0.1f, 49, 49, 1000},
        // The speed loses only the fraction of the deceleration that matches the shortened step.
        {"beyond the limit", 1000, 1000, 0, 1, 0.1f, 49, 49, 1000 - 100 * (49.0f / 90.0f)},
        {"negative max speed stops after one step", 500, 1000, -1, 1, 0.1f, 49, 40, 0},
        {"zero step with a zero limit", 100, 1000, 0, 1, 0.1f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object& o = spawn(plain, 0, 0);
        o.setMotionX(c.dir, c.speed);
        o.decelX = c.decel;
        o.maxSpeedX = c.maxSpeed;
        // The step uses the speed after deceleration: 500 - 1000·0.1 = 400, times 0.1 gives 40,
        // negated by dir -1. A max speed of 0 leaves the speed uncapped in these cases; a negative
        // one zeroes it after the step.
        EXPECT_FLOAT_EQ(o.integrateX(c.dt, c.maxStep), c.step);
        // The object starts at x 0, so its x equals the step.
        EXPECT_FLOAT_EQ(o.x, c.step);
        EXPECT_FLOAT_EQ(o.speedX, c.speedAfter);
        // Motion is recorded only when the step is not zero.
        EXPECT_EQ(o.movedX, c.step != 0);
    }
}

TEST_F(ObjectTest, IntegrateYUsesGravityAsDeceleration) {
    Object& o = spawn(plain, 0, 0);
    o.setMotionY(-1, 500);
    o.gravity = 1000;
    // With dir -1, gravity 1000 slows the speed 500 to 400 like decelX would, giving a step of
    // -40. Only y changes.
    EXPECT_FLOAT_EQ(o.integrateY(0.1f, 49), -40);
    EXPECT_FLOAT_EQ(o.y, -40);
    EXPECT_FLOAT_EQ(o.speedY, 400);
    EXPECT_FLOAT_EQ(o.frameDY, -40);
    EXPECT_FLOAT_EQ(o.x, 0);
}

TEST_F(ObjectTest, IntegrateFallCases) {
    struct Case {
        const char* name;
        // Fall inputs: ground contact, direction, speed, frame time and step limit, then the
        // expected step, speed and direction.
        bool onGround;
        std::int32_t dir;
        float speed, dt, maxStep;
        float step, speedAfter;
        std::int32_t dirAfter;
    };
    // At dt 0.1 the fall gains g·dt = 270. Falling from rest gives speed 270 and step 27.
    const float g = 2700;
    // The rise limited by the step: u is the time in which it would cover the step.
    const float s = 2000, m = 49;
    // u is the positive root of g·u² + s·u = m. For s 2000 and m 49 it is about 0.0237, so the
    // speed after the rise is about 1936 and the step about -45.96.
    const float u = (std::sqrt(4 * g * m + s * s) - s) / (2 * g);
    const Case cases[] = {
        {"standing", true, 1, 300, 0.1f, 49, 0, 300, 1},
        {"falling from rest", false, 1, 0, 0.1f, 49, 27, 270, 1},
        // Beyond the limit the object moves exactly the limit and gains the matching part of g·dt.
        {"falling beyond the limit", false, 1, 1000, 0.1f, 49, 49, 1000 + 270 * (49.0f / 127.0f), 1},
        {"the last of a rise", false, -1, 100, 0.1f, 49, -10, 0, -1},
        {"the apex", false, -1, 0, 0.1f, 49, 0, 0, 1},
        {"rising beyond the limit", false, -1, s, 0.1f, m, -u * (s - u * g), s - u * g, -1},
        {"rising while on the ground", true, -1, 1000, 0.01f, 49, -(1000 - 27) * 0.01f, 1000 - 27, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object& o = spawn(plain, 0, 0);
        o.onGround = c.onGround;
        o.setMotionY(c.dir, c.speed);
        // A rise loses g·dt. When that would pass zero, as with 100 - 270, the speed stops at 0
        // and the step is the old speed times dt (-10). A zero-speed rise turns downward. Only a
        // downward object on the ground stands still.
        EXPECT_FLOAT_EQ(o.integrateFall(c.dt, c.maxStep), c.step);
        EXPECT_FLOAT_EQ(o.y, c.step);
        EXPECT_FLOAT_EQ(o.speedY, c.speedAfter);
        // dirY flips to 1 only at the apex case; a rise that ends this step keeps -1 until the
        // next.
        EXPECT_EQ(o.dirY, c.dirAfter);
    }
}

TEST_F(ObjectTest, IntegratorsReadTheFrameTimeAndTheLevelStepLimit) {
    Game game;
    game.frameDelta = 0.1f;
    // The no-argument integrators read the frame time through this global game pointer.
    singletons().game = &game;
    level->maxStep = 15;
    Object& o = spawn(plain, 0, 0);
    o.setMotionX(1, 1000);
    o.decelX = 0;
    o.gravity = 500;
    // Gravity 500 slows the downward speed 100 to 50 in integrateY, giving step 5. In
    // integrateFall the same gravity raises 1000 to 1050, whose step of 105 is clipped to 15.
    o.setMotionY(1, 100);
    EXPECT_FLOAT_EQ(o.integrateX(), 15);
    EXPECT_FLOAT_EQ(o.integrateY(), 5);
    o.setMotionY(1, 1000);
    EXPECT_FLOAT_EQ(o.integrateFall(), 15); // 105 would exceed the limit
    // game lives on the stack, so the pointer must be cleared before the test returns.
    singletons().game = nullptr;
}

// --- Facing and box -----------------------------------------------------------------------------------

TEST_F(ObjectTest, TurningKeepsTheWorldBoxAndMirrorsTheChildren) {
    // Wide has left side 10 and right side 30, so at x 100 its box spans 90 to 130.
    const std::int32_t wide = addRecord(makeRecord("Wide", {10, 30, 5, 5}, {"Stand"}));
    Object& o = spawn(wide, 100, 0);
    Object& child = spawn(plain, 0, 0);
    child.attachTo(o, 20, 0);
    ASSERT_FLOAT_EQ(child.x, 120);
    // Turning swaps the box sides to 30 and 10. x moves to 120 to keep the box at 90..130, and the
    // centre offset becomes (10 - 30)/2 = -10. The child at 120 is mirrored about 100 to 80. None
    // of this counts as motion.
    o.setFacing(1);
    EXPECT_FLOAT_EQ(o.left, 90);
    EXPECT_FLOAT_EQ(o.right, 130);
    EXPECT_EQ(o.boxLeft, 30);
    EXPECT_EQ(o.boxRight, 10);
    EXPECT_FLOAT_EQ(o.boxCentreX, -10);
    EXPECT_FLOAT_EQ(o.x, 120);
    EXPECT_FLOAT_EQ(child.x, 80);
    EXPECT_EQ(o.view->flip & kFlipX, kFlipX);
    EXPECT_FALSE(o.movedX);

    // Turning to the current facing must not mirror the children again.
    o.setFacing(1); // already facing right
    EXPECT_FLOAT_EQ(child.x, 80);

    // Turning back restores x 100 and mirrors the child from 80 to 120, with the world box
    // unchanged.
    o.setFacing(-1);
    EXPECT_FLOAT_EQ(o.x, 100);
    EXPECT_FLOAT_EQ(o.left, 90);
    EXPECT_FLOAT_EQ(o.right, 130);
    EXPECT_FLOAT_EQ(child.x, 120);
    EXPECT_EQ(o.view->flip & kFlipX, 0);
}

TEST_F(ObjectTest, SetBoxRecomputesTheBoxes) {
    Object& o = spawn(plain, 50, 50);
    o.moveByX(5);
    // Sides 1, 3, 2, 8 give centre offsets (3 - 1)/2 = 1 and (8 - 2)/2 = 3. The box is rebuilt at
    // the moved position (55, 50).
    o.setBox(1, 3, 2, 8);
    EXPECT_FLOAT_EQ(o.boxCentreX, 1);
    EXPECT_FLOAT_EQ(o.boxCentreY, 3);
    EXPECT_FLOAT_EQ(o.left, 54);
    EXPECT_FLOAT_EQ(o.right, 58);
    EXPECT_FLOAT_EQ(o.top, 48);
    EXPECT_FLOAT_EQ(o.bottom, 58);
    // The previous box is reset to the new box, not left at the pre-move 49, even though x moved
    // this frame.
    EXPECT_FLOAT_EQ(o.prevLeft, 54);
    EXPECT_FLOAT_EQ(o.prevBottom, 58);
}

TEST_F(ObjectTest, ExtremeBoxSidesFromContentDoNotOverflow) {
    // A placed object's box comes straight from the level file; the fuzzer found sides whose
    // difference leaves the int32 range.
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    Object& o = spawn(plain, 0, 0);
    o.setBox(lo, hi, lo, hi);
    // The expectation is computed in double, where hi - lo of about 4.29e9 fits.
    EXPECT_FLOAT_EQ(o.boxCentreX, static_cast<float>((static_cast<double>(hi) - lo) / 2));
    EXPECT_FLOAT_EQ(o.boxCentreY, static_cast<float>((static_cast<double>(hi) - lo) / 2));
    // Turning swaps the sides, so the centre becomes (lo - hi)/2, about -2.15e9.
    o.setFacing(-o.facing);
    EXPECT_FLOAT_EQ(o.boxCentreX, static_cast<float>((static_cast<double>(lo) - hi) / 2));
    o.setBox(hi, lo, hi, lo);
    EXPECT_FLOAT_EQ(o.boxCentreY, static_cast<float>((static_cast<double>(lo) - hi) / 2));
}

// --- Overlap and hit tests ---------------------------------------------------------------------------

TEST_F(ObjectTest, OverlapUsesOpenIntervals) {
    // Square has side 5 all round: a box of 10 by 10 centred on the position.
    const std::int32_t square = addRecord(makeRecord("Square", {5, 5, 5, 5}));
    struct Case {
        const char* name;
        float bx, by;
        bool enabled, removed, overlaps;
    };
    const Case cases[] = {
        {"overlapping", 9, 9, true, false, true},      {"touching on x", 10, 0, true, false, false},
        {"touching on y", 0, -10, true, false, false}, {"apart on one axis", 4, 12, true, false, false},
        {"disabled", 0, 0, false, false, false},       {"removed", 0, 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object& a = spawn(square, 0, 0);
        Object& b = spawn(square, c.bx, c.by);
        a.enabled = c.enabled;
        a.removed = c.removed;
        // With b at (10, 0), a's right edge 5 equals b's left edge 5, and touching is no overlap.
        // At (4, 12) the x spans meet but the y spans are apart.
        EXPECT_EQ(a.overlaps(b), c.overlaps);
        // Symmetry is checked only when a is live; the disabled and removed cases are about a's
        // own call.
        if (c.enabled && !c.removed) {
            EXPECT_EQ(b.overlaps(a), c.overlaps);
        }
    }
}

TEST_F(ObjectTest, HitTestByBoxOrByTheViewShape) {
    auto masked = makeRecord("Masked", {10, 10, 10, 10}, {"Shape"});
    // A triangle with its right angle at the view origin, the view offset by (2, 0).
    auto& shapeView = *masked->views[0];
    // With the view offset, the triangle's corner sits at (102, 200) for an object at (100, 200).
    shapeView.offsetX = 2;
    shapeView.shape = std::make_unique<InputArea>();
    shapeView.shape->xs = {0, 8, 0};
    shapeView.shape->ys = {0, 0, 8};
    // Bounds of the shape's points.
    shapeView.shape->maxX = 8;
    shapeView.shape->maxY = 8;
    const std::int32_t maskedIndex = addRecord(std::move(masked));

    struct Case {
        const char* name;
        std::int32_t record, pickMode;
        bool enabled, removed;
        float px, py;
        bool hit;
    };
    // Plain at (100, 200) spans x 90..120 and y 170..240; the left edge at 90 is outside because
    // the box is open. Pick mode 3 misses even inside the box.
    const Case cases[] = {
        {"inside the box", plain, 2, true, false, 95, 199, true},
        {"on the box edge", plain, 2, true, false, 90, 199, false},
        {"outside the box", plain, 2, true, false, 121, 199, false},
        {"pick mode 3", plain, 3, true, false, 95, 199, false},
        {"disabled", plain, 2, false, false, 95, 199, false},
        {"removed", plain, 2, true, true, 95, 199, false},
        {"inside the shape", maskedIndex, 2, true, false, 104, 202, true},
        {"in the box but outside the shape", maskedIndex, 2, true, false, 108, 207, false},
        {"left of the offset shape", maskedIndex, 2, true, false, 101.5f, 201, false},
    };
    // For Masked, (104, 202) is (2, 2) from the corner and inside the triangle. (108, 207) is (6,
    // 7), past the hypotenuse but in the box. (101.5, 201) lies left of the corner.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object& o = spawn(c.record, 100, 200);
        o.pickMode = c.pickMode;
        o.enabled = c.enabled;
        o.removed = c.removed;
        EXPECT_EQ(o.hitTest(c.px, c.py), c.hit);
    }
}

// --- Blocking -----------------------------------------------------------------------------------------

// A collision layer of 10×10 cells on a 100×100 level: blocking cells are listed.
class TestCells : public LayerCollision {
public:
    // Column = floor((edge + 50)/10), so x -50 is column 0. Rule -1 uses the left edge, 1 the
    // right edge nudged in by 0.01, and 0 the box centre. The nudge keeps a right edge lying on a
    // cell line in the cell the box fills.
    std::int32_t columnOf(const Object& o, std::int32_t rule) const override {
        queries.push_back("col " + std::to_string(rule));
        const float edge = rule < 0 ? o.left : rule > 0 ? o.right - 0.01f : o.x + o.boxCentreX;
        return static_cast<std::int32_t>(std::floor((edge + 50) / 10));
    }
    // Rows work the same way; the top is nudged down by 0.01 so that a top on a cell line counts
    // in the cell below it.
    std::int32_t rowOf(const Object& o, std::int32_t rule) const override {
        queries.push_back("row " + std::to_string(rule));
        const float edge = rule < 0 ? o.top + 0.01f : rule > 0 ? o.bottom : o.y + o.boxCentreY;
        return static_cast<std::int32_t>(std::floor((edge + 50) / 10));
    }
    // Logs each cell asked for, so tests can check which corners are tested and in what order.
    bool blocks(std::int32_t col, std::int32_t row) const override {
        queries.push_back(std::to_string(col) + "," + std::to_string(row));
        for (auto [c, r] : solid)
            if (c == col && r == row) return true;
        return false;
    }
    // Blocking cells as (column, row) pairs.
    std::vector<std::pair<std::int32_t, std::int32_t>> solid;
    // mutable so the const overrides can record their calls.
    mutable std::vector<std::string> queries;
};

TEST_F(ObjectTest, BlockedAtTestsTheFourCornersAndRestoresThePosition) {
    // Small has side 4 all round. At (5, 5) its box 1..9 lies inside column 5 and row 5.
    const std::int32_t small = addRecord(makeRecord("Small", {4, 4, 4, 4}));
    Object& o = spawn(small, 5, 5);  // inside cell (5, 5)
    EXPECT_FALSE(o.blockedAt(3, 0)); // no collision layer
    EXPECT_FALSE(o.gapAhead(0, 0));

    // The level owns the layer through its list; collisionLayer only points to it.
    auto owned = std::make_unique<TestCells>();
    TestCells& cells = *owned;
    level->collisionLayer = &cells;
    level->layers.push_back(std::move(owned));
    Object& straddling = spawn(small, 10, 10); // columns 5-6, rows 5-6
    EXPECT_FALSE(straddling.blockedAt(0, 0));
    // blockedAt asks for the left and right columns, then the bottom (rule 2) and top rows. It
    // then tests right-top, left-top, right-bottom and left-bottom.
    EXPECT_EQ(cells.queries,
              (std::vector<std::string>{"col -1", "col 1", "row 2", "row -1", "6,5", "5,5", "6,6", "5,6"}));

    cells.solid = {{6, 5}};
    EXPECT_FALSE(o.blockedAt(0, 0));
    // Moved by 3, the right edge 12 - 0.01 maps to floor(61.99/10) = 6. Cell (6, 5) blocks.
    EXPECT_TRUE(o.blockedAt(3, 0)); // the right edge reaches column 6
    EXPECT_TRUE(o.blockedAt(3, -3));
    // Moved by (3, 10), the box spans y 11..19, which is rows 6 only, so the solid (6, 5) is
    // missed.
    EXPECT_FALSE(o.blockedAt(3, 10)); // the whole box in row 6
    // The trial moves are undone: position and box are back and no motion is recorded.
    EXPECT_FLOAT_EQ(o.x, 5);
    EXPECT_FLOAT_EQ(o.right, 9);
    EXPECT_FLOAT_EQ(o.bottom, 9);
    EXPECT_FALSE(o.movedX);

    // The gap test looks at the row of the box bottom, in the rule's column.
    cells.solid = {{5, 5}, {6, 6}};
    EXPECT_FALSE(o.gapAhead(0, 0));
    // Moved 10 right, the centre 15 falls in column 6, and cell (6, 5) is free. The solid (6, 6)
    // below does not count.
    EXPECT_TRUE(o.gapAhead(10, 0));
    EXPECT_FLOAT_EQ(o.x, 5);
    EXPECT_FLOAT_EQ(o.left, 1);
}

TEST_F(ObjectTest, BlockedAtMeetsSolidObjectsOfItsCollisionGroups) {
    // The hero's record group is 1, and it collides with objects whose record group is 0.
    auto hero = makeRecord("Hero", {5, 5, 5, 5}, {}, 1);
    hero->collisionGroups = {0};
    const std::int32_t heroIndex = addRecord(std::move(hero));
    const std::int32_t wall = addRecord(makeRecord("Wall", {5, 5, 5, 5}, {}, 0));
    const std::int32_t other = addRecord(makeRecord("Other", {5, 5, 5, 5}, {}, 1));
    Object& h = spawn(heroIndex, 0, 0);
    Object& w = spawn(wall, 20, 0);
    Object& stranger = spawn(other, -20, 0);
    // Only objects of the solid collision type block.
    w.collisionType = kSolidCollisionType;
    stranger.collisionType = kSolidCollisionType;
    // The hero moved 10 right spans 5..15, which only touches the wall at 15..25. Moved 11, it
    // overlaps.
    EXPECT_FALSE(h.blockedAt(10, 0)); // touching
    EXPECT_TRUE(h.blockedAt(11, 0));
    EXPECT_FALSE(h.blockedAt(-11, 0)); // not one of its groups
    w.enabled = false;
    EXPECT_FALSE(h.blockedAt(11, 0));
    w.enabled = true;
    w.removed = true;
    EXPECT_FALSE(h.blockedAt(11, 0));
    w.removed = false;
    w.collisionType = 1;
    EXPECT_FALSE(h.blockedAt(11, 0));

    // A solid object of its own collision group does not block itself.
    auto self = makeRecord("Self", {5, 5, 5, 5}, {}, 0);
    self->collisionGroups = {0};
    Object& s = spawn(addRecord(std::move(self)), 100, 100);
    s.collisionType = kSolidCollisionType;
    // s is in group 0 and lists group 0, yet it does not block itself.
    EXPECT_FALSE(s.blockedAt(1, 0));
    EXPECT_FALSE(h.blockedAt(0, 0));
}

// --- Attachment -----------------------------------------------------------------------------------------

TEST_F(ObjectTest, AttachmentFollowsAndDetaches) {
    Object& parent = spawn(plain, 100, 100);
    Object& child = spawn(plain, 0, 0);
    Object& grandchild = spawn(plain, 0, 0);
    // x is 100 + 10 + 3 = 113, while attachOffsetX keeps 10. y is 100 - 5.
    child.attachTo(parent, 10, -5, 3);
    grandchild.attachTo(child, 1, 1);
    EXPECT_FLOAT_EQ(child.x, 113);
    EXPECT_FLOAT_EQ(child.y, 95);
    EXPECT_FLOAT_EQ(child.attachOffsetX, 10);
    EXPECT_EQ(child.parent, &parent);
    EXPECT_EQ(parent.children, (std::vector<Item*>{&child}));

    // Moves pass down the chain as moves: the grandchild ends at 107 + 10 + 3 + 1 = 121 and 50 - 5
    // + 1 = 46, with frameDY 46 - 96 = -50.
    parent.moveByX(7);
    parent.moveToY(50);
    EXPECT_FLOAT_EQ(grandchild.x, 121);
    EXPECT_FLOAT_EQ(grandchild.y, 46);
    EXPECT_TRUE(grandchild.movedX);
    EXPECT_FLOAT_EQ(grandchild.frameDY, -50);

    // Attaching elsewhere leaves the old parent; cycles are refused.
    child.attachTo(grandchild, 0, 0);
    EXPECT_EQ(child.parent, &parent);
    // Reattaching removes the grandchild from child's list and appends it to the parent's list.
    grandchild.attachTo(parent, 0, 0);
    EXPECT_TRUE(child.children.empty());
    EXPECT_EQ(parent.children, (std::vector<Item*>{&child, &grandchild}));

    child.detach();
    EXPECT_EQ(child.parent, nullptr);
    EXPECT_EQ(parent.children, (std::vector<Item*>{&grandchild}));
    parent.moveByX(1);
    // A detached child no longer follows: it stays at 120 when the parent moves.
    EXPECT_FLOAT_EQ(child.x, 120);
}

TEST_F(ObjectTest, DestroyingAnItemDetachesItAndReleasesItsChildren) {
    auto parent = std::make_unique<Object>();
    auto middle = std::make_unique<Object>();
    // Built directly, with no level, to test only the destructor's links.
    Object child;
    middle->attachTo(*parent, 0, 0);
    child.attachTo(*middle, 0, 0);
    // Destroying the middle object removes it from its parent and marks its own child removed with
    // no parent.
    middle.reset();
    EXPECT_TRUE(parent->children.empty());
    EXPECT_TRUE(child.removed);
    EXPECT_EQ(child.parent, nullptr);
    parent.reset(); // nothing of the middle object is left in it
}

// --- Views --------------------------------------------------------------------------------------------

TEST_F(ObjectTest, ViewsSwitchByNameAndKeepTheirAppearance) {
    Object& o = spawn(plain, 0, 0);
    ASSERT_TRUE(o.view);
    EXPECT_EQ(o.view->data.name, "Stand");
    // Colour and flip are set on the current view to check that they carry over to the next one.
    o.view->colour = Colour{0.5f, 0.25f, 1, 1};
    o.setFacing(1);
    o.setViewByName("Walk");
    EXPECT_EQ(o.view->data.name, "Walk");
    EXPECT_EQ(o.view->colour, (Colour{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(o.view->flip & kFlipX, kFlipX);

    // Asking for the current name keeps the same view object, and an unknown name changes nothing.
    const ObjectView* walking = o.view.get();
    o.setViewByName("Walk"); // the current view keeps running
    EXPECT_EQ(o.view.get(), walking);
    o.setViewByName("Missing");
    EXPECT_EQ(o.view.get(), walking);

    auto skeletal = makeRecord("Skeleton");
    skeletal->views.push_back(std::make_unique<test::LoggedViewData>("Bones", true));
    skeletal->views.push_back(std::make_unique<test::LoggedViewData>("Walk"));
    Object& s = spawn(addRecord(std::move(skeletal)), 0, 0);
    const ObjectView* bones = s.view.get();
    // With Bones first, the object keeps that view and passes Walk to it to play.
    s.setViewByName("Walk");
    EXPECT_EQ(s.view.get(), bones);
    EXPECT_EQ(viewLog(), (std::vector<std::string>{"play Bones Walk"}));
}

TEST_F(ObjectTest, ObjectsWithoutViewsGetTheEmptyView) {
    Object& o = spawn(addRecord(makeRecord("Bare", {1, 1, 1, 1})), 0, 0);
    ASSERT_TRUE(o.view);
    EXPECT_TRUE(o.view->data.name.empty());
    // The empty view takes name switches and updates like any other.
    o.setViewByName("");
    o.update();
    EXPECT_TRUE(o.onScreen); // no camera: nothing culls it
}

TEST_F(ObjectTest, ExtraViewsAreNamedOnceAndDrawnOverTheMainView) {
    Object& o = spawn(plain, 0, 0);
    o.addExtraView("Glow");
    o.addExtraView("Glow");
    o.addExtraView("Walk");
    o.addExtraView("Missing");
    // The second Glow and the unknown Missing are ignored, leaving two.
    ASSERT_EQ(o.extraViews.size(), 2u);
    o.highlighted = true;
    o.update();
    o.render();
    // Update runs the main view, then the extra views in order of adding. Render draws each view
    // followed by its highlight, since highlighted is set.
    EXPECT_EQ(viewLog(), (std::vector<std::string>{"update Stand", "update Glow", "update Walk", "draw Stand",
                                                   "highlight Stand", "draw Glow", "highlight Glow",
                                                   "draw Walk", "highlight Walk"}));
    // Removal is by name and keeps the order of the rest.
    o.removeExtraView("Glow");
    ASSERT_EQ(o.extraViews.size(), 1u);
    EXPECT_EQ(o.extraViews[0]->data.name, "Walk");
    o.clearExtraViews();
    EXPECT_TRUE(o.extraViews.empty());
}

TEST_F(ObjectTest, DrawingPutsTheObjectIntoTheWorldMatrixAndRestoresIt) {
    Object& o = spawn(plain, 30, 40);
    o.update();
    const sys::Matrix before = sys::matrixTranslation(1, 2, 0);
    device().setTransform(sys::TransformKind::World, before);
    sys::Matrix seen;
    struct Probe : ObjectView {
        Probe(const ObjectViewData& d, sys::Matrix& out) : ObjectView(d), seen(out) {}
        // Captures the world matrix that is in force while the view draws.
        void draw() override { seen = sys::graphics().transform(sys::TransformKind::World); }
        sys::Matrix& seen;
    };
    o.view = std::make_unique<Probe>(o.view->data, seen);
    o.scaleX = 2;
    o.render();
    const sys::Vec4 origin = sys::transformPoint(seen, 1, 0, 0);
    // Point (1, 0) is scaled by 2, moved to the position (30, 40), then by the prior translation
    // (1, 2), giving (33, 42).
    EXPECT_FLOAT_EQ(origin.x, 2 + 30 + 1);
    EXPECT_FLOAT_EQ(origin.y, 40 + 2);
    // render restores the world matrix it found.
    EXPECT_EQ(device().transform(sys::TransformKind::World), before);

    // Hidden, disabled or off-screen objects draw nothing.
    for (auto hide : {+[](Object& x) { x.visible = false; }, +[](Object& x) { x.enabled = false; },
                      +[](Object& x) { x.onScreen = false; }}) {
        Object& h = spawn(plain, 0, 0);
        h.update();
        hide(h);
        // Cleared so the update's log entries do not count.
        viewLog().clear();
        h.render();
        EXPECT_TRUE(viewLog().empty());
    }
}

// --- Scripts ------------------------------------------------------------------------------------------

TEST_F(ObjectTest, FindUpdateByTypeTag) {
    Object& o = spawn(plain, 0, 0);
    std::vector<ActionPtr> actions;
    for (std::int32_t tag : {4, 7, 7}) {
        // A one-step action that finishes at once; only its type tag matters here.
        auto action = test::step([](test::Step&) { return ActionResult::Finished; })->createAction(nullptr);
        action->typeTag = tag;
        actions.push_back(action);
        o.addUpdateAction(action);
    }
    // With two actions tagged 7, the first one added is returned.
    EXPECT_EQ(o.findUpdate(7), actions[1].get());
    EXPECT_EQ(o.findUpdate(4), actions[0].get());
    EXPECT_EQ(o.findUpdate(9), nullptr);
}

TEST_F(ObjectTest, UpdateRunsScriptsAndViewsOnlyWhileUpdating) {
    Object& o = spawn(plain, 0, 0);
    std::vector<std::string> ran;
    o.addRunningAction(test::logStep(ran, "running", {ActionResult::Continuing})->createAction(&o));
    o.moveByX(4);
    o.update();
    EXPECT_EQ(ran, (std::vector<std::string>{"running"}));
    // update begins a new frame, which clears the motion from moveByX.
    EXPECT_FALSE(o.movedX); // the frame started
    o.updating = false;
    o.onScreen = false;
    viewLog().clear();
    o.update();
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_TRUE(viewLog().empty());
    // While not updating, scripts and views are skipped, but onScreen is still recomputed.
    EXPECT_TRUE(o.onScreen); // visibility is kept up to date all the same
    o.enabled = false;
    o.onScreen = false;
    o.update();
    // A disabled object keeps the onScreen value it had.
    EXPECT_FALSE(o.onScreen);
}

// --- Records ------------------------------------------------------------------------------------------

// An object record's payload with two resolutions.
Bytes recordBytes(std::int32_t viewCount = 0, std::int32_t viewKind = 0) {
    Bytes b;
    // Box sides, then z offset.
    b.i32(1).i32(2).i32(3).i32(4).i32(-7);
    test::str(b, "Crate").i32(1);
    // Each set point carries an (x, y) pair per resolution; the reader keeps the second pair, so
    // point 0 is (12, 13) and point 1 is (22, 23).
    b.i32(2).i32(10).i32(11).i32(12).i32(13).i32(20).i32(21).i32(22).i32(23); // two set points
    b.i32(2).i32(0).i32(1);                                                   // collision groups
    b.i32(viewCount);
    // Each view is written as its kind alone.
    for (std::int32_t i = 0; i < viewCount; ++i) b.i32(viewKind);
    test::label(test::str(b.i32(1), "onInit").i32(0).i32(1), "crate");
    return b;
}

TEST_F(ObjectTest, RecordsReadEveryFieldForTheCurrentResolution) {
    auto stream = files.open(recordBytes());
    ObjectData record;
    record.read(*stream);
    // The reader must consume the whole record, no more and no less.
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_EQ((std::vector<std::int32_t>{record.boxLeft, record.boxRight, record.boxUp, record.boxDown,
                                         record.zOffset, record.group}),
              (std::vector<std::int32_t>{1, 2, 3, 4, -7, 1}));
    EXPECT_EQ(record.name, "Crate");
    ASSERT_EQ(record.setPoints.size(), 2u);
    EXPECT_EQ(record.setPoints[0].x, 12);
    EXPECT_EQ(record.setPoints[1].y, 23);
    EXPECT_EQ(record.collisionGroups, (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(record.views.empty());
    ASSERT_TRUE(record.script);
    EXPECT_TRUE(record.script->findHandler("onInit"));
}

TEST_F(ObjectTest, DamagedRecordsNeverCrash) {
    const Bytes whole = recordBytes();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* logLine;
    };
    std::vector<Case> cases = {
        {"cut in the set points", std::vector<std::uint8_t>(whole.data.begin(), whole.data.begin() + 40),
         "Object Crate: the record is truncated"},
        {"huge counts",
         Bytes().i32(0).i32(0).i32(0).i32(0).i32(0).u8(0).i32(0).i32(0x7FFFFFFF).i32(0x7FFFFFFF),
         "the record is truncated"},
        {"a view kind that is not built", recordBytes(1, 99),
         "Object Crate: view 0 has unknown kind 99; the rest of the record is skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the log so logged() holds only this case's lines.
        std::filesystem::remove(console.logPath());
        auto stream = files.open(c.bytes);
        ObjectData record;
        record.read(*stream);
        // Even a damaged record ends with a script object and no views.
        ASSERT_TRUE(record.script);
        EXPECT_TRUE(record.views.empty());
        EXPECT_NE(logged().find(c.logLine), std::string::npos) << logged();
    }
}

TEST_F(ObjectTest, InstancesCountUsesOfTheirRecord) {
    auto record = makeRecord("Counted", {}, {"Stand"});
    ObjectData& counted = *record;
    const std::int32_t index = addRecord(std::move(record));
    Object& first = spawn(index, 0, 0);
    spawn(index, 0, 0);
    // Each spawn adds one use to the record.
    EXPECT_EQ(counted.useCount, 2);
    first.removed = true;
    // A removed object still counts until the layer's update drops it.
    layer->update();
    EXPECT_EQ(counted.useCount, 1);
    content->releaseUnused();
    // releaseUnused keeps a record that is still in use.
    EXPECT_TRUE(counted.loaded);
    layer->items.clear();
    EXPECT_EQ(counted.useCount, 0);
    content->releaseUnused();
    // With no uses left, releaseUnused unloads the record and frees its views.
    EXPECT_FALSE(counted.loaded);
    EXPECT_TRUE(counted.views.empty());
}

} // namespace
} // namespace bramble
