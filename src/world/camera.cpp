/*
 * Moves a 2D camera each frame under one of five modes: chasing a target, an adaptive follow with
 * look-ahead and a vertical dead band for platformers, a hard lock, easing toward a fixed point,
 * or a one-shot shift. update takes a snapshot of the target object and step dispatches on the
 * mode. Each mode saves prevX/prevY, moves through moveClamped or clampToBounds, and then calls
 * finish, which derives the frame delta dx/dy and the visible rectangle. Both axes share one rule
 * set through Axis, which reports the bound reached in edgeX/edgeY. Bounds are given in world
 * units or in cells of the level's collision grid.
 */
#include "world/camera.h"

#include "app/engine.h"
#include "app/game.h"
#include "platform/window.h"
#include "system/graphics.h"
#include "system/matrix.h"
#include "system/system.h"
#include "world/layer.h"
#include "world/layer_collision.h"
#include "world/level.h"
#include "world/object.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// One axis of the camera, so the horizontal and vertical rules are written once.
struct Axis {
    // pos and edge refer into the camera, so changing them through a copied Axis changes the
    // camera itself; the other fields are read-only copies.
    float& pos;
    float half;
    std::int32_t boundLow, boundHigh;
    float follow;
    bool release;
    std::int32_t& edge;
    std::int32_t edgeLow, edgeHigh;
};

// The allowed centre range is the bounds shrunk by half the view: bounds 0 to 1000 with half 200
// allow 200 to 800. A step that lands inside that range, outside the margin on its side, is taken
// whole. A zero step, or a step away from a bound the camera already lies beyond, changes nothing.
void moveAxis(Axis a, float step, std::int32_t margin, float dt) {
    const float low = static_cast<float>(a.boundLow) + a.half;
    const float high = static_cast<float>(a.boundHigh) - a.half;
    const float m = static_cast<float>(margin);
    const float next = a.pos + step;
    if (low + (step < 0 ? m : 0.0f) < next && next < high - (step > 0 ? m : 0.0f)) {
        a.pos = next;
        // With release set, the edge flag clears as soon as the camera moves freely; without it,
        // the last edge stays recorded.
        if (a.release) a.edge = 0;
    } else if (step < 0 && next < low + m) {
        // Inside the margin the step shrinks with the distance left, so the camera eases to a stop.
        const float limit = a.follow * (low - a.pos) * dt;
        // Here limit is negative, and max keeps the smaller move. For example, follow 2, 50 units
        // from low and dt 0.1 give limit -10, so a step of -30 becomes -10.
        a.pos += std::max(step, limit);
        if (a.pos <= low) {
            a.pos = low;
            a.edge = a.edgeLow;
        } else {
            a.edge = 0;
        }
    } else if (step > 0 && next > high - m) {
        const float limit = (high - a.pos) * a.follow * dt;
        a.pos += std::min(step, limit);
        if (a.pos >= high) {
            a.pos = high;
            a.edge = a.edgeHigh;
        } else {
            a.edge = 0;
        }
    }
}

// Unlike moveAxis there is no margin and no easing: a position on or beyond a bound snaps to it.
void clampAxis(Axis a) {
    const float low = static_cast<float>(a.boundLow) + a.half;
    const float high = static_cast<float>(a.boundHigh) - a.half;
    if (low < a.pos && a.pos < high) {
        if (a.release) a.edge = 0;
    } else if (a.pos <= low) {
        a.pos = low;
        a.edge = a.edgeLow;
    } else {
        a.pos = high;
        a.edge = a.edgeHigh;
    }
}

} // namespace

// Copies just the fields the modes read, so step can also run from a state that comes from no
// object.
CameraTargetState cameraTargetState(const Object& object) {
    CameraTargetState t;
    t.x = object.x;
    t.y = object.y;
    t.dirX = object.dirX;
    t.movedX = object.movedX;
    t.movedY = object.movedY;
    t.frameDY = object.frameDY;
    t.onGround = object.onGround;
    return t;
}

Camera::Camera() {
    // Without a window the view size keeps the members' defaults.
    if (const Window* w = singletons().window) {
        viewWidth = w->viewWidth();
        viewHeight = w->viewHeight();
    }
    halfViewWidth = viewWidth * 0.5f;
    halfViewHeight = viewHeight * 0.5f;
    updateRect();
}

void Camera::update() {
    update(frameDelta());
}

void Camera::update(float dt) {
    if (target) {
        const CameraTargetState state = cameraTargetState(*target);
        step(&state, dt);
    } else {
        step(nullptr, dt);
    }
}

void Camera::step(const CameraTargetState* t, float dt) {
    // Marks this camera as the current one on every step, even when its mode does nothing.
    singletons().currentCamera = this;
    // The delta is reset first, so a mode that returns early, without a target or with nothing
    // pending to shift, reports no motion.
    dx = 0;
    dy = 0;
    switch (mode) {
    case CameraMode::Chase:
        if (t) stepChase(*t, dt);
        break;
    case CameraMode::Auto:
        if (t) stepAuto(*t, dt);
        break;
    case CameraMode::Hard:
        if (t) stepHard(*t);
        break;
    case CameraMode::Point:
        stepPoint(dt);
        break;
    case CameraMode::Shift:
        stepShift();
        break;
    }
}

void Camera::moveClamped(float sx, float sy, float dt) {
    // Edge codes are 1 and 2 for x and 3 and 4 for y; stepAuto tests edgeY == 4 to stop easing
    // toward the fall factor at the bottom bound.
    moveAxis({x, halfViewWidth, boundsLeft, boundsRight, followX, releaseEdgeX, edgeX, 1, 2}, sx, edgeMargin,
             dt);
    moveAxis({y, halfViewHeight, boundsTop, boundsBottom, followY, releaseEdgeY, edgeY, 3, 4}, sy, edgeMargin,
             dt);
}

void Camera::clampToBounds() {
    clampAxis({x, halfViewWidth, boundsLeft, boundsRight, followX, releaseEdgeX, edgeX, 1, 2});
    clampAxis({y, halfViewHeight, boundsTop, boundsBottom, followY, releaseEdgeY, edgeY, 3, 4});
}

void Camera::finish() {
    dx = x - prevX;
    dy = y - prevY;
    updateRect();
}

void Camera::updateRect() {
    left = x - halfViewWidth;
    right = x + halfViewWidth;
    top = y - halfViewHeight;
    bottom = y + halfViewHeight;
}

void Camera::stepChase(const CameraTargetState& t, float dt) {
    prevX = x;
    prevY = y;
    // Each step covers a fraction of the gap per second: factor 5, a gap of 100 and dt 0.016 give
    // 8 units.
    moveClamped((t.x + lookAheadX - x) * chaseFactorX * dt, (t.y + offsetY - y) * chaseFactorY * dt, dt);
    finish();
}

void Camera::stepAuto(const CameraTargetState& t, float dt) {
    prevX = x;
    prevY = y;
    if (t.dirX > 0) {
        // The look-ahead drifts toward +lookAheadX while facing right (dirX > 0) and toward
        // -lookAheadX otherwise, clamped so that it never overshoots.
        currentLookAheadX += (lookAheadX - currentLookAheadX) * dt;
        currentLookAheadX = std::min(currentLookAheadX, lookAheadX);
    } else {
        currentLookAheadX -= (currentLookAheadX + lookAheadX) * dt;
        currentLookAheadX = std::max(currentLookAheadX, -lookAheadX);
    }

    followX += ((t.movedX ? movingFactorX : idleFactorX) - followX) * dt;
    if (platformFollow && !t.onGround) {
        const float e = t.y + offsetY - y;
        // In the air, a rise beyond riseThreshold or a fall beyond fallThreshold eases followY
        // toward its factor. Otherwise followY returns to idle twelve times faster and is capped
        // there.
        if (t.frameDY < 0 && e < static_cast<float>(-riseThreshold)) {
            followY += (riseFactor - followY) * dt;
        } else if (edgeY != 4 && t.frameDY >= 0 && e > static_cast<float>(fallThreshold)) {
            followY += (fallFactor - followY) * dt;
        } else {
            followY += (idleFactorY - followY) * dt * 12;
            followY = std::min(followY, idleFactorY);
        }
    } else if (!platformFollow && t.movedY) {
        followY += (movingFactorY - followY) * dt;
    } else {
        followY += (idleFactorY - followY) * dt;
    }

    const float sx = (t.x + currentLookAheadX - x) * followX * dt;
    const float e = offsetY;
    const float f = t.y + e - y;
    float sy = 0;
    if (!platformFollow) {
        sy = f * followY * dt;
    } else {
        // Standing or not moving vertically, the camera re-centres; in the air it keeps still
        // inside the dead band and follows outside it.
        const bool settled = !t.movedY || t.onGround;
        if (f > static_cast<float>(fallThreshold) || f < static_cast<float>(-riseThreshold))
            sy = settled ? f * chaseFactorY * dt : (f > 0 ? f - e : f + e) * followY * dt;
        else
            sy = settled ? f * chaseFactorY * dt : 0.0f;
    }
    moveClamped(sx, sy, dt);
    finish();
}

void Camera::stepHard(const CameraTargetState& t) {
    prevX = x;
    prevY = y;
    // No easing here; only clampToBounds can keep the camera off the exact target.
    x = t.x + lookAheadX;
    y = t.y + offsetY;
    clampToBounds();
    finish();
}

void Camera::stepPoint(float dt) {
    prevX = x;
    prevY = y;
    followX += (pointFactorX - followX) * dt;
    followY += (pointFactorY - followY) * dt;
    moveClamped(pointFactorX * (pointX - x) * dt, pointFactorY * (pointY - y) * dt, dt);
    finish();
}

void Camera::stepShift() {
    // Nothing pending leaves prevX/prevY, dx/dy and the rectangle untouched.
    if (pendingX == 0 && pendingY == 0) return;
    prevX = x;
    prevY = y;
    x += pendingX;
    y += pendingY;
    pendingX = 0;
    pendingY = 0;
    clampToBounds();
    finish();
}

void Camera::applyTransform() const {
    // Does nothing when the graphics system is not installed.
    if (!sys::installed()) return;
    sys::graphics().setTransform(
        sys::TransformKind::World,
        // World y grows downwards on screen, as the pointer's does; the device's projection has y
        // upwards, so the world is turned over here as GUIs turn theirs over.
        sys::matrixMultiply(sys::matrixTranslation(-x, -y, 0), sys::matrixScaling(zoomX, -zoomY, 1)));
}

void Camera::setTarget(Object* object) {
    target = object;
    // Clearing the target zeroes the frame delta at once rather than waiting for the next step.
    if (!object) {
        dx = 0;
        dy = 0;
    }
}

void Camera::setBounds(std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b) {
    boundsLeft = l;
    boundsRight = r;
    boundsTop = t;
    boundsBottom = b;
}

namespace {

// The current level's collision layer, the one whose grid the cell bounds are measured in.
const Layer* collisionGridLayer() {
    const Level* level = singletons().currentLevel;
    return level ? static_cast<const Layer*>(level->collisionLayer) : nullptr;
}

std::int32_t truncated(float v) {
    return static_cast<std::int32_t>(std::trunc(v));
}

} // namespace

void Camera::setBoundsCells(std::int32_t colFrom, std::int32_t colTo, std::int32_t rowFrom,
                            std::int32_t rowTo) {
    const Layer* layer = collisionGridLayer();
    if (!layer) return;
    const CellGrid& g = *layer->cellGrid();
    setBoundsCells(colFrom, colTo, rowFrom, rowTo, g.columns, g.rows, g.cellWidth, g.cellHeight,
                   layer->halfWidth, layer->halfHeight);
}

void Camera::setBoundsCells(std::int32_t colFrom, std::int32_t colTo, std::int32_t rowFrom,
                            std::int32_t rowTo, std::int32_t columns, std::int32_t rows, float cellWidth,
                            float cellHeight, float layerHalfWidth, float layerHalfHeight) {
    // Indices are clamped into the grid; with zero columns, max holds the range at 0 to 0.
    const auto inGrid = [](std::int32_t i, std::int32_t count) {
        return std::clamp(i, 0, std::max(count - 1, 0));
    };
    colFrom = inGrid(colFrom, columns);
    colTo = inGrid(colTo, columns);
    rowFrom = inGrid(rowFrom, rows);
    rowTo = inGrid(rowTo, rows);
    // Bounds span whole cells, with the layer centred on the origin. Cell width 32, layer half
    // width 320 and columns 2 to 4 give 64 - 320 = -256 to 5 * 32 - 320 = -160.
    setBounds(truncated(cellWidth * static_cast<float>(colFrom) - layerHalfWidth),
              truncated(static_cast<float>(colTo + 1) * cellWidth - layerHalfWidth),
              truncated(cellHeight * static_cast<float>(rowFrom) - layerHalfHeight),
              truncated(static_cast<float>(rowTo + 1) * cellHeight - layerHalfHeight));
}

void Camera::setBoundsToGrid() {
    const Layer* layer = collisionGridLayer();
    if (!layer) return;
    const CellGrid& g = *layer->cellGrid();
    // With an empty grid, g.columns - 1 is -1, which the clamp lifts to 0.
    setBoundsCells(0, g.columns - 1, 0, g.rows - 1);
}

void Camera::setPointX(float v) {
    // The point includes the look-ahead and is clamped to the reachable centre range. The high
    // bound is applied first, so the low bound wins when the view is wider than the bounds.
    pointX = std::min(lookAheadX + v, static_cast<float>(boundsRight) - halfViewWidth);
    pointX = std::max(pointX, static_cast<float>(boundsLeft) + halfViewWidth);
}

void Camera::setPointY(float v) {
    pointY = std::min(offsetY + v, static_cast<float>(boundsBottom) - halfViewHeight);
    pointY = std::max(pointY, static_cast<float>(boundsTop) + halfViewHeight);
}

void Camera::moveBy(float ax, float ay) {
    x += ax;
    y += ay;
    // The previous position moves by the same amount, so x - prevX is unchanged by the jump.
    prevX += ax;
    prevY += ay;
    updateRect();
}

void Camera::hardLock() {
    // Snaps to the target at once, whatever the mode; without a target it does nothing.
    if (!target) return;
    stepHard(cameraTargetState(*target));
}

} // namespace bramble
