/*
 * Updates and draws the special image items. A row item draws a list of view indices side by side
 * at a fixed spacing. The direction arrow reads two world objects through script references on
 * each update. It then either turns its angle toward the target at a limited speed, or, in edge
 * mode, sits on the target or is clamped to a screen border. Touch items only read and copy their
 * data. The embedded level owns a Level and wraps every call into it in a guard that restores the
 * host's current level, script and camera.
 */
#include "gui/gui_special.h"

#include "app/engine.h"
#include "content/file_stream.h"
#include "platform/window.h"
#include "world/camera.h"
#include "world/level.h"
#include "world/object.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

} // namespace

// --- Elements ------------------------------------------------------------------------------------

void GuiElements::loadFrom(FileStream& stream) {
    GuiImage::loadFrom(stream);
    // Read after the image fields; the order has to match the file layout.
    spacing = stream.readInt32();
}

void GuiElements::copyFrom(const GuiItem& other) {
    GuiImage::copyFrom(other);
    const auto& source = static_cast<const GuiElements&>(other);
    spacing = source.spacing;
    // The index list is copied by value, so later appends to either item leave the other
    // unchanged.
    elements = source.elements;
}

void GuiElements::update() {
    if (!enabled || !active) return;
    // Each listed occurrence is updated, so a view listed three times advances three times per
    // frame.
    for (std::int32_t i : elements)
        if (GuiView* v = view(i)) v->update();
}

void GuiElements::render() {
    if (!drawable()) return;
    float at = x;
    for (std::int32_t i : elements) {
        if (GuiView* v = view(i)) v->draw(at, y, colour);
        // Spacing advances even past an index with no view, so the later entries keep their
        // places. Example: x 100 and spacing 20 place the entries at 100, 120, 140.
        at += static_cast<float>(spacing);
    }
}

void GuiElements::renderClipped(float left, float right, float top, float bottom) {
    if (!drawable()) return;
    float at = x;
    for (std::int32_t i : elements) {
        // Same layout as render, with each view clipped to the given rectangle.
        if (GuiView* v = view(i)) v->drawClipped(at, y, left, right, top, bottom, colour);
        at += static_cast<float>(spacing);
    }
}

std::int32_t GuiElements::viewIndexById(std::int32_t id) const {
    if (views.empty()) return -1;
    const auto found =
        std::find_if(views.begin(), views.end(), [id](const auto& v) { return v && v->id == id; });
    // A miss gives 0 rather than -1, so an unknown id adds or removes view 0. Only an empty view
    // list gives -1, which makes appendElement add nothing.
    return found == views.end() ? 0 : static_cast<std::int32_t>(found - views.begin());
}

void GuiElements::appendElement(std::int32_t id) {
    // A script appending in a loop must not grow the row without bound.
    constexpr std::size_t kMaxElements = 4096;
    const std::int32_t i = viewIndexById(id);
    if (i >= 0 && elements.size() < kMaxElements) elements.push_back(i);
}

void GuiElements::removeElement(std::int32_t id) {
    // Only the first matching entry is erased. With no views the search is for -1, which no
    // appended entry holds, so nothing is removed.
    const auto found = std::find(elements.begin(), elements.end(), viewIndexById(id));
    if (found != elements.end()) elements.erase(found);
}

// --- Direction -----------------------------------------------------------------------------------

float GuiDirection::bearing(float dx, float dy) {
    // Zero and axis-aligned cases return at once, so atan never sees a division by dy = 0.
    if (dx == 0 && dy == 0) return 0;
    if (dx == 0) return dy > 0 ? 180.0f : 0.0f;
    if (dy == 0) return dx > 0 ? 90.0f : 270.0f;
    // e is the angle off the vertical axis, and the three returns place it in its quadrant.
    // Examples: (1, -1) gives e = -45 and returns 45, (1, 1) returns 135, (-1, 1) returns 225 and
    // (-1, -1) returns 315.
    const float e = std::atan(dx / dy) * kRadiansToDegrees;
    if (dy > 0) return 180 - e;
    if (dx > 0) return -e;
    return 360 - e;
}

void GuiDirection::loadFrom(FileStream& stream) {
    GuiImage::loadFrom(stream);
    mode = stream.readInt32();
    stream.readInt32(); // reserved
    turnSpeed = static_cast<float>(stream.readInt32());
    distance = static_cast<float>(stream.readInt32());
    closeDistance = static_cast<float>(stream.readInt32());
    // Without a window the view size counts as 0.
    const float viewWidth = singletons().window ? window().viewWidth() : 0.0f;
    const float viewHeight = singletons().window ? window().viewHeight() : 0.0f;
    // x and y act as offsets from the view centre, and each margin is the free space between the
    // item's box and that side of the view. Example: view 800 wide, x -300, width 64 give a left
    // margin of 68 and a right margin of 668.
    leftMargin = viewWidth / 2 + x - width / 2;
    rightMargin = viewWidth - width - leftMargin;
    topMargin = viewHeight / 2 + y - height / 2;
    bottomMargin = viewHeight - height - topMargin;
}

void GuiDirection::copyFrom(const GuiItem& other) {
    GuiImage::copyFrom(other);
    const auto& s = static_cast<const GuiDirection&>(other);
    mode = s.mode;
    turnSpeed = s.turnSpeed;
    distance = s.distance;
    closeDistance = s.closeDistance;
    leftMargin = s.leftMargin;
    rightMargin = s.rightMargin;
    topMargin = s.topMargin;
    bottomMargin = s.bottomMargin;
    source = s.source;
    target = s.target;
    angle = s.angle;
    offset = s.offset;
    isClose = s.isClose;
}

void GuiDirection::update() {
    if (!enabled || !active) return;
    updateImage();
    const auto* from = dynamic_cast<const Object*>(source.get());
    const auto* to = dynamic_cast<const Object*>(target.get());
    // If either reference holds no Object, the arrow keeps its last angle and position.
    if (!from || !to) return;
    if (mode == kDirectionEdge)
        followAtEdge(*from, *to);
    else
        turn(*from, *to);
    // Only the current view advances, after the angle and position have been set.
    if (GuiView* v = view(current)) v->update();
}

void GuiDirection::turn(const Object& from, const Object& to) {
    float goal = bearing(to.x - from.x, to.y - from.y);
    // The shorter way round, from wherever the angle has come to.
    while (goal - angle > 180) goal -= 360;
    while (angle - goal > 180) goal += 360;
    // step caps the turn per frame, and min or max stops it at the goal without overshoot.
    const float step = turnSpeed * frameDelta();
    if (goal > angle)
        angle = std::min(goal, angle + step);
    else if (goal < angle)
        angle = std::max(goal, angle - step);
    // fmod brings 370 back to 10, and the next line lifts negative results into 0..360.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0) angle += 360;
}

void GuiDirection::followAtEdge(const Object& from, const Object& to) {
    const Camera* camera = singletons().currentCamera;
    // Without a current camera nothing changes, and no closeness is reported.
    if (!camera) return;
    const float half = distance / 2;
    // The target counts as in view while a distance-wide square around it overlaps the camera
    // rectangle shrunk by the margins.
    const bool inView =
        camera->left + leftMargin <= to.x + half && camera->right - rightMargin >= to.x - half &&
        camera->top + topMargin <= to.y + half && camera->bottom - bottomMargin >= to.y - half;
    if (inView) {
        // In view, the arrow sits on the target and points along the source-to-target line, and
        // render pushes it out by distance along its own axis.
        angle = bearing(to.x - from.x, to.y - from.y);
        x = to.x - camera->x;
        y = to.y - camera->y;
        offset = distance;
    } else {
        // Out of view, the direction is measured from the camera's position rather than from the
        // source, and the arrow is placed on that ray relative to the camera.
        const float dx = to.x - camera->x, dy = to.y - camera->y;
        angle = bearing(dx, dy);
        const GuiView* v = view(current);
        const float vw = v ? v->width / 2 : 0.0f, vh = v ? v->height / 2 : 0.0f;
        // The margins keep the arrow inside the view on every side.
        const float rightX = camera->halfViewWidth - vw - rightMargin;
        const float leftX = vw - camera->halfViewWidth + leftMargin;
        const float bottomY = camera->halfViewHeight - vh - bottomMargin;
        const float topY = vh - camera->halfViewHeight + topMargin;
        // lower means the ray points into the bottom half, since 180 is straight down.
        const bool lower = angle >= 90 && angle <= 270;
        const float bandY = lower ? bottomY : topY;
        if (dx == 0) {
            // Straight up or down: the line never meets a side.
            x = 0;
            y = bandY;
        } else {
            const float slope = dy / dx;
            // The ray is first cut at the left or right border, and a point beyond the top or
            // bottom band is cut at the band instead. Example: half view 400 by 300, half arrow
            // 16, no margins, dx 100, dy 200: angle about 153, x 384, y 768 > 284, so y becomes
            // 284 and x becomes 142.
            x = angle < 180 ? rightX : leftX;
            y = slope * x;
            if ((lower && y > bandY) || (!lower && y < bandY)) {
                y = bandY;
                // A slope of 0 keeps the border x instead of dividing by zero.
                x = slope != 0 ? bandY / slope : x;
            }
        }
        // At the edge there is no push-out, so the arrow's centre stays on the computed point.
        offset = 0;
    }
    // Closeness is reported only from edge mode; turning mode leaves isClose as it is.
    reportCloseness(from, to);
}

void GuiDirection::reportCloseness(const Object& from, const Object& to) {
    // A zero or negative closeDistance switches the reports off.
    if (closeDistance <= 0) return;
    const float d = std::hypot(to.x - from.x, to.y - from.y);
    // isClose makes each crossing fire once: onMoveCloser on entering closeDistance, onMoveAway on
    // leaving it, and nothing while staying on one side. A distance exactly equal to closeDistance
    // counts as close.
    if (!isClose && d <= closeDistance) {
        isClose = true;
        fireEvent("onMoveCloser", this);
    } else if (isClose && d > closeDistance) {
        isClose = false;
        fireEvent("onMoveAway", this);
    }
}

void GuiDirection::render() {
    if (!drawable()) return;
    GuiView* v = view(current);
    if (!v) return;
    // The arrow is pushed out by offset along its own y axis, turned by angle about its origin,
    // moved to (x, y) and then taken into the GUI's current world; the view is drawn at 0, 0
    // inside that frame.
    const sys::Matrix local = matrixMultiply(
        matrixMultiply(sys::matrixTranslation(0, offset, 0), sys::matrixRotationZ(angle * kDegreesToRadians)),
        sys::matrixTranslation(x, y, 0));
    ScopedWorld world(matrixMultiply(local, currentWorld()));
    v->draw(0, 0, colour);
}

// --- Touch items ---------------------------------------------------------------------------------

void GuiTouch::loadFrom(FileStream& stream) {
    GuiImage::loadFrom(stream);
    key = stream.readInt32();
}

void GuiTouch::copyFrom(const GuiItem& other) {
    GuiImage::copyFrom(other);
    key = static_cast<const GuiTouch&>(other).key;
}

void GuiTouchPad::loadFrom(FileStream& stream) {
    GuiImage::loadFrom(stream);
    mode = stream.readInt32();
    radius = static_cast<float>(stream.readInt32());
    // Kept in step with radius both here and in copyFrom.
    radiusSquared = radius * radius;
    threshold = static_cast<float>(stream.readInt32());
    knobView = stream.readInt32();
}

void GuiTouchPad::copyFrom(const GuiItem& other) {
    GuiImage::copyFrom(other);
    const auto& s = static_cast<const GuiTouchPad&>(other);
    mode = s.mode;
    radius = s.radius;
    radiusSquared = s.radiusSquared;
    threshold = s.threshold;
    knobView = s.knobView;
}

void GuiTouchPad::update() {
    if (enabled) updateImage();
}

void GuiTouchPad::render() {
    if (!drawable()) return;
    for (const auto& v : views)
        if (v) v->draw(x, y, colour);
}

// --- Embedded level ------------------------------------------------------------------------------

namespace {

// The embedded level makes itself current while it runs; the host's level, its script and camera
// are current again afterwards.
class KeepCurrentLevel {
public:
    KeepCurrentLevel()
        : level_(singletons().currentLevel), script_(singletons().currentLevelScript),
          camera_(singletons().currentCamera) {}
    // Runs on every way out of the scope, so a level call that returns early or throws still
    // leaves the host's level current.
    ~KeepCurrentLevel() {
        singletons().currentLevel = level_;
        singletons().currentLevelScript = script_;
        singletons().currentCamera = camera_;
    }
    KeepCurrentLevel(const KeepCurrentLevel&) = delete;
    KeepCurrentLevel& operator=(const KeepCurrentLevel&) = delete;

private:
    Level* level_;
    Script* script_;
    Camera* camera_;
};

} // namespace

GuiLevel::GuiLevel() : GuiItem(GuiItemType::Level) {}

GuiLevel::~GuiLevel() {
    // Destroying the level may change what is current; the guard restores the host's state
    // afterwards.
    const KeepCurrentLevel keep;
    level.reset();
}

void GuiLevel::loadLevel() {
    const KeepCurrentLevel keep;
    // Any previous level is destroyed here as well, inside the same guard.
    level = std::make_unique<Level>();
    level->load(levelName);
}

void GuiLevel::loadFrom(FileStream& stream) {
    GuiItem::loadFrom(stream);
    levelName = stream.readString();
    // The level loads as soon as its name is read, during the GUI's own load.
    loadLevel();
}

void GuiLevel::copyFrom(const GuiItem& other) {
    GuiItem::copyFrom(other);
    levelName = static_cast<const GuiLevel&>(other).levelName;
    // The copy loads its own level rather than sharing the source's, so the two run separately.
    loadLevel();
}

void GuiLevel::update() {
    if (!enabled || !active) return;
    // The script steps run with the host's level current; only the level's update runs inside the
    // guard.
    GuiItem::update();
    const KeepCurrentLevel keep;
    if (level) level->update();
}

void GuiLevel::render() {
    if (!drawable() || !level) return;
    const KeepCurrentLevel keep;
    // The level is drawn offset by the item's position within the GUI's current world.
    ScopedWorld world(matrixMultiply(sys::matrixTranslation(x, y, 0), currentWorld()));
    level->render();
}

} // namespace bramble
