/*
 * Checks the camera's motion rules on a camera that makeCamera builds, an 800 × 600 view in ±1000
 * bounds, stepped mostly with a 1/60 s frame. The tests cover becoming the current camera, the
 * look-ahead glide, easing into a bound and the edge codes it sets (1 left, 2 right, 3 top, 4
 * bottom), per-frame deltas, and the Shift, Hard, Point and Auto modes. They also cover cell
 * bounds and moveBy. The fixture's destructor clears the current-camera pointer because step
 * stores the fixture camera's address there.
 */
#include "app/engine.h"
#include "world/camera.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

constexpr float kFrame = 1.0f / 60;

// A camera with an 800 × 600 view inside bounds of ±1000: x stays in [-600, 600], y in [-700, 700].
Camera makeCamera() {
    Camera c;
    c.viewWidth = 800;
    c.viewHeight = 600;
    // The half sizes are set by hand to match the view; the position limits come from them: 1000 −
    // 400 = 600 for x, 1000 − 300 = 700 for y.
    c.halfViewWidth = 400;
    c.halfViewHeight = 300;
    c.setBounds(-1000, 1000, -1000, 1000);
    c.updateRect();
    return c;
}

CameraTargetState at(float x, float y) {
    CameraTargetState t;
    t.x = x;
    t.y = y;
    return t;
}

class CameraTest : public ::testing::Test {
protected:
    // step records &c as the current camera, and c dies with the fixture, so the pointer is
    // cleared before the next test.
    ~CameraTest() override { singletons().currentCamera = nullptr; }
    Camera c = makeCamera();
};

TEST_F(CameraTest, UpdateMakesItCurrent) {
    c.step(nullptr, kFrame);
    EXPECT_EQ(singletons().currentCamera, &c);
}

TEST_F(CameraTest, LookAheadGlidesToTheOtherSideWithoutOvershooting) {
    CameraTargetState t = at(0, 0);
    t.dirX = -1;
    float previous = c.currentLookAheadX;
    // Two seconds of frames: each frame must lower the look-ahead and never pass -lookAheadX, and
    // after frame 59, the end of the first second, it must already be below zero.
    for (int frame = 0; frame < 120; ++frame) {
        c.step(&t, kFrame);
        EXPECT_LT(c.currentLookAheadX, previous);
        EXPECT_GE(c.currentLookAheadX, -c.lookAheadX);
        previous = c.currentLookAheadX;
        if (frame == 59) {
            EXPECT_LT(c.currentLookAheadX, 0.0f) << "past the middle within a second";
        }
    }
    // A long frame would carry it past the far side: it stops there.
    c.step(&t, 1.5f);
    // The far side for this camera is -250, the value the target x plus look-ahead gives in the
    // Hard mode test (100 + 250 = 350).
    EXPECT_EQ(c.currentLookAheadX, -250.0f);
    t.dirX = 1;
    c.step(&t, 1.5f);
    EXPECT_EQ(c.currentLookAheadX, 250.0f);
}

TEST_F(CameraTest, ApproachingABoundSlowsInTheMarginAndStopsOnIt) {
    c.mode = CameraMode::Chase;
    // With no look-ahead the horizontal goal is the target's x alone, so only the bound of 600
    // limits it.
    c.lookAheadX = 0;
    const CameraTargetState far = at(5000, 5000);
    float x = c.x;
    for (int frame = 0; frame < 600 && c.edgeX == 0; ++frame) {
        c.step(&far, kFrame);
        ASSERT_LE(c.x, 600.0f);
        // Within 140 units of the limit each step is at most the remaining gap times followX times
        // the frame; at x 500 that is 100 · followX / 60, plus a thousandth for rounding.
        if (x > 600.0f - 140.0f) {
            EXPECT_LE(c.x - x, (600.0f - x) * c.followX * kFrame + 1e-3f) << "eased inside the margin";
        }
        x = c.x;
    }
    // The loop only stops early once edgeX is set, so this holds only if all 600 frames passed
    // without reaching the bound.
    EXPECT_EQ(c.edgeX, 0) << "easing alone never quite arrives";
    // A step long enough to cover the rest lands exactly on the bound.
    c.step(&far, 1.0f);
    EXPECT_EQ(c.x, 600.0f);
    EXPECT_EQ(c.edgeX, 2);
    EXPECT_EQ(c.y, 700.0f);
    EXPECT_EQ(c.edgeY, 4);
    const CameraTargetState back = at(-5000, -5000);
    c.step(&back, kFrame);
    EXPECT_LT(c.x, 600.0f);
    EXPECT_EQ(c.edgeX, 0) << "moving back inside clears the edge";
    EXPECT_EQ(c.edgeY, 0);
    // The other sides.
    c.step(&back, 2.0f);
    EXPECT_EQ(c.x, -600.0f);
    EXPECT_EQ(c.edgeX, 1);
    EXPECT_EQ(c.y, -700.0f);
    EXPECT_EQ(c.edgeY, 3);
}

TEST_F(CameraTest, AFrameWithoutMovementHasNoDelta) {
    c.mode = CameraMode::Shift;
    // Shift mode applies the pending amounts on the next step, so dx and dy equal them for that
    // one frame only.
    c.pendingX = 30;
    c.pendingY = -10;
    c.step(nullptr, kFrame);
    EXPECT_EQ(c.dx, 30.0f);
    EXPECT_EQ(c.dy, -10.0f);
    c.step(nullptr, kFrame);
    EXPECT_EQ(c.dx, 0.0f);
    EXPECT_EQ(c.dy, 0.0f);
    // Without a target these modes must zero a stale dx of 5 and leave x at the 30 the shift gave.
    for (CameraMode mode : {CameraMode::Chase, CameraMode::Auto, CameraMode::Hard}) {
        c.mode = mode;
        c.dx = 5;
        c.step(nullptr, kFrame);
        EXPECT_EQ(c.dx, 0.0f) << "no target, no movement";
        EXPECT_EQ(c.x, 30.0f);
    }
    c.dx = c.dy = 5;
    c.setTarget(nullptr);
    EXPECT_EQ(c.dx, 0.0f);
    EXPECT_EQ(c.dy, 0.0f);
}

TEST_F(CameraTest, ShiftAppliesOnceWithinTheBounds) {
    c.mode = CameraMode::Shift;
    // The pending 5000 is clamped to the limit of 600 and then cleared, and the view rect follows:
    // right = 600 + 400 = 1000.
    c.pendingX = 5000;
    c.step(nullptr, kFrame);
    EXPECT_EQ(c.x, 600.0f);
    EXPECT_EQ(c.edgeX, 2);
    EXPECT_EQ(c.pendingX, 0.0f);
    EXPECT_EQ(c.right, 1000.0f);
    c.step(nullptr, kFrame);
    EXPECT_EQ(c.x, 600.0f);
}

TEST_F(CameraTest, AutoModeKeepsStillInsideTheDeadBandWhileTheTargetIsInTheAir) {
    struct Case {
        const char* what;
        float targetY, frameDY;
        bool movedY, onGround, platformFollow;
        int direction; // of the camera's vertical move
    } cases[] = {
        {"falling inside the band", 50, 5, true, false, true, 0},
        {"rising inside the band", -100, -5, true, false, true, 0},
        {"falling below the band", 300, 5, true, false, true, 1},
        {"rising above the band", -300, -5, true, false, true, -1},
        {"standing inside the band", 50, 0, false, true, true, 1},
        {"landed inside the band", -50, 5, true, true, true, -1},
        {"climbing without the band", 50, 5, true, false, false, 1},
    };
    for (const Case& k : cases) {
        Camera cam = makeCamera();
        // Placing the target at the camera's x minus its look-ahead makes the horizontal goal
        // equal the current x, so only the vertical rule can move the camera; direction is the
        // sign of y after one step.
        CameraTargetState t = at(cam.x - cam.currentLookAheadX, k.targetY);
        t.dirX = 1;
        t.frameDY = k.frameDY;
        t.movedY = k.movedY;
        t.onGround = k.onGround;
        cam.platformFollow = k.platformFollow;
        cam.step(&t, kFrame);
        const int moved = cam.y > 0 ? 1 : cam.y < 0 ? -1 : 0;
        EXPECT_EQ(moved, k.direction) << k.what;
        EXPECT_EQ(cam.x, 0.0f) << k.what;
    }
}

TEST_F(CameraTest, AutoModeFollowFactorsSeekTheirGoals) {
    CameraTargetState t = at(0, 400);
    t.dirX = 1;
    t.movedX = true;
    t.movedY = true;
    t.frameDY = 10;
    c.step(&t, kFrame);
    EXPECT_GT(c.followX, 2.0f) << "toward the moving factor";
    EXPECT_GT(c.followY, 1.0f) << "toward the fall factor";
    // Stopped at the bottom bound, a fall no longer speeds the camera up.
    Camera stopped = makeCamera();
    // Edge code 4 is the bottom bound, so the fall factor is not applied and followY stays at 1.
    stopped.edgeY = 4;
    stopped.step(&t, kFrame);
    EXPECT_EQ(stopped.followY, 1.0f);
    // Rising out of the band.
    Camera rising = makeCamera();
    t.y = -400;
    t.frameDY = -10;
    rising.step(&t, kFrame);
    EXPECT_GT(rising.followY, 1.0f);
    EXPECT_LT(rising.followY, c.followY) << "the rise factor is the gentler one";
}

TEST_F(CameraTest, HardModeLocksOnTheTargetWithinTheBounds) {
    c.mode = CameraMode::Hard;
    c.offsetY = -20;
    CameraTargetState t = at(100, 50);
    c.step(&t, kFrame);
    // x is the target's 100 plus the look-ahead of 250, y is 50 + offsetY (−20) = 30, and dx is
    // the whole jump from 0.
    EXPECT_EQ(c.x, 350.0f);
    EXPECT_EQ(c.y, 30.0f);
    EXPECT_EQ(c.dx, 350.0f);
    t.x = 5000;
    c.step(&t, kFrame);
    EXPECT_EQ(c.x, 600.0f);
    EXPECT_EQ(c.edgeX, 2);
}

TEST_F(CameraTest, PointModeGlidesToAGoalKeptInsideTheBounds) {
    struct Case {
        float v, expected;
    } cases[] = {{10000, 600}, {-10000, -600}, {100, 350}};
    for (const Case& k : cases) {
        c.setPointX(k.v);
        EXPECT_EQ(c.pointX, k.expected) << k.v;
    }
    c.offsetY = 10;
    // setPointY adds offsetY and clamps: −5000 + 10 is held at −700, and 100 + 10 gives 110.
    c.setPointY(-5000);
    EXPECT_EQ(c.pointY, -700.0f);
    c.setPointY(100);
    EXPECT_EQ(c.pointY, 110.0f);
    c.mode = CameraMode::Point;
    float x = c.x;
    // Five seconds of Point mode must approach 350 without ever moving back or past it.
    for (int frame = 0; frame < 300; ++frame) {
        c.step(nullptr, kFrame);
        EXPECT_GE(c.x, x);
        EXPECT_LE(c.x, 350.0f);
        x = c.x;
    }
    EXPECT_NEAR(c.x, 350.0f, 1.0f);
    EXPECT_NEAR(c.y, 110.0f, 1.0f);
}

TEST_F(CameraTest, CellBoundsStayInsideTheGrid) {
    // 10 columns × 5 rows of 64 × 32 on a layer of 640 × 160 centred on the origin.
    struct Case {
        std::int32_t colFrom, colTo, rowFrom, rowTo;
        std::int32_t left, right, top, bottom;
    } cases[] = {
        {0, 9, 0, 4, -320, 320, -80, 80},
        {-5, 20, -1, 99, -320, 320, -80, 80},
        {2, 3, 1, 1, -192, -64, -48, -16},
        {12, 12, 7, 7, 256, 320, 48, 80},
    };
    for (const Case& k : cases) {
        c.setBoundsCells(k.colFrom, k.colTo, k.rowFrom, k.rowTo, 10, 5, 64, 32, 320, 80);
        EXPECT_EQ(std::vector<std::int32_t>({c.boundsLeft, c.boundsRight, c.boundsTop, c.boundsBottom}),
                  std::vector<std::int32_t>({k.left, k.right, k.top, k.bottom}))
            << k.colFrom << "," << k.colTo << "," << k.rowFrom << "," << k.rowTo;
    }
    // On a 1 × 1 grid of 10 with half extent 20.5: left = 0 − 20.5 becomes −20, and right = 10 −
    // 20.5 becomes −10.
    c.setBoundsCells(0, 0, 0, 0, 1, 1, 10, 10, 20.5f, 20.5f);
    EXPECT_EQ(c.boundsLeft, -20) << "truncated toward zero";
    EXPECT_EQ(c.boundsRight, -10);
}

TEST_F(CameraTest, MoveByCarriesThePreviousPositionAlong) {
    c.mode = CameraMode::Shift;
    c.pendingX = 10;
    c.step(nullptr, kFrame);
    // moveBy shifts prevX and prevY by the same amount, so the difference stays the 10 from the
    // shift step. The rect follows: x 110 − 400 = −290, and y −40 − 300 = −340.
    c.moveBy(100, -40);
    EXPECT_EQ(c.x - c.prevX, 10.0f) << "a teleport is no scrolling";
    EXPECT_EQ(c.y - c.prevY, 0.0f);
    EXPECT_EQ(c.left, -290.0f);
    EXPECT_EQ(c.top, -340.0f);
}

} // namespace
} // namespace bramble
