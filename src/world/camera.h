#pragma once
// The camera of a level: the world point shown at the centre of the window, the zoom, the visible
// rectangle tile layers cull against, and the follow behaviours (chase, auto, hard lock, glide to
// a point, shift by script). The camera of the level being updated is the current camera
// (singletons().currentCamera); its update makes it so.

#include <cstdint>

namespace bramble {

class ActionFactory;
class Object;

enum class CameraMode : std::int32_t { Chase = 0, Auto = 1, Hard = 2, Point = 3, Shift = 4 };

// What the follow modes read from the target each frame.
struct CameraTargetState {
    float x = 0, y = 0;
    std::int32_t dirX = 1;
    bool movedX = false, movedY = false;
    float frameDY = 0;
    bool onGround = false;
};

class Camera {
public:
    // The visible rectangle comes from the window's view size now (none without a window).
    Camera();

    // Makes this the current camera and runs the step of the current mode with the game's frame
    // time (0 without a game).
    void update();
    void update(float dt);
    // The same with the target's state given (modes 0-2 read it); what update does with a target.
    void step(const CameraTargetState* target, float dt);

    // The device's world transform: translate(-x, -y) then scale(zoomX, zoomY).
    void applyTransform() const;
    // A null target also stops the camera's frame movement.
    void setTarget(Object* object);
    void setBounds(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
    // Bounds from cells of the current level's last collision layer (indexes kept inside the grid);
    // nothing without one.
    void setBoundsCells(std::int32_t colFrom, std::int32_t colTo, std::int32_t rowFrom, std::int32_t rowTo);
    // The same from the grid's geometry (what setBoundsCells uses once it has the layer).
    void setBoundsCells(std::int32_t colFrom, std::int32_t colTo, std::int32_t rowFrom, std::int32_t rowTo,
                        std::int32_t columns, std::int32_t rows, float cellWidth, float cellHeight,
                        float layerHalfWidth, float layerHalfHeight);
    // The whole grid of the current level's collision layer; nothing without one.
    void setBoundsToGrid();
    // The goal of point mode, offset like the target and kept a half window inside the bounds.
    void setPointX(float v);
    void setPointY(float v);
    // Moves the position and the previous position together (a teleport that must not scroll).
    void moveBy(float ax, float ay);
    // One hard-lock step whatever the mode.
    void hardLock();
    // Recomputes the visible rectangle from the position.
    void updateRect();

    Object* target = nullptr;
    CameraMode mode = CameraMode::Auto;
    std::int32_t boundsLeft = -5000, boundsRight = 5000, boundsTop = -5000, boundsBottom = 5000;
    std::int32_t edgeMargin = 140;
    float lookAheadX = 250;
    float currentLookAheadX = 250;
    float offsetY = 0;
    float x = 0, y = 0;
    float prevX = 0, prevY = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    float viewWidth = 0, viewHeight = 0;
    float halfViewWidth = 0, halfViewHeight = 0;
    float zoomX = 1, zoomY = 1;
    bool releaseEdgeX = true, releaseEdgeY = true;
    float dx = 0, dy = 0;
    std::int32_t edgeX = 0; // 0 inside, 1 stopped at the left bound, 2 at the right
    std::int32_t edgeY = 0; // 0 inside, 3 stopped at the top bound, 4 at the bottom
    float pendingX = 0, pendingY = 0;
    float pointX = 0, pointY = 0;
    bool platformFollow = true;
    std::int32_t riseThreshold = 128;
    std::int32_t fallThreshold = 100;
    float followX = 2, followY = 1;
    float idleFactorX = 2, idleFactorY = 1;
    float movingFactorX = 8, movingFactorY = 2;
    float riseFactor = 3, fallFactor = 24;
    float chaseFactorX = 2, chaseFactorY = 2;
    float pointFactorX = 2, pointFactorY = 2;

private:
    void moveClamped(float sx, float sy, float dt);
    void clampToBounds();
    void finish();
    void stepChase(const CameraTargetState& t, float dt);
    void stepAuto(const CameraTargetState& t, float dt);
    void stepHard(const CameraTargetState& t);
    void stepPoint(float dt);
    void stepShift();
};

// The target's state as the follow modes read it.
CameraTargetState cameraTargetState(const Object& object);

} // namespace bramble
