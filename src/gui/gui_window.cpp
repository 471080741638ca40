/*
 * Draws and loads two panel kinds: a window that paints a nine-slice frame from one image behind
 * its children, and a scroll panel whose children the pointer can drag. A window reads its border
 * sizes from the stream, layOut turns them into slice centres, and both render paths walk the nine
 * slices through forEachSlice before drawing the children. A scroll panel measures its children's
 * box once after loading, giving a range and an offset, and scrollBy is the only method here that
 * moves the children, clamping every move to that range. Each update sends the press state through
 * followPointer, which turns a press into a drag, a drag into coasting and coasting into rest.
 */
#include "gui/gui_window.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"
#include "platform/input.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bramble {

// --- Window --------------------------------------------------------------------------------------

GuiWindow::~GuiWindow() {
    // Passing none lowers the count of the image still held, so a destroyed window stops counting
    // as a user.
    holdImage(nullptr);
}

// Only lowers the old image's count; a caller that needs the new image counted raises it first, as
// copyFrom does.
void GuiWindow::holdImage(Image* image) {
    if (image_) --image_->useCount;
    image_ = image;
}

void GuiWindow::loadFrom(FileStream& stream) {
    GuiPanel::loadFrom(stream);
    const std::int32_t imageIndex = stream.readInt32();
    holdImage(singletons().data ? data().image(imageIndex) : nullptr);
    for (std::int32_t& frame : frames) frame = stream.readInt32();
    leftWidth = static_cast<float>(stream.readInt32());
    rightWidth = static_cast<float>(stream.readInt32());
    topHeight = static_cast<float>(stream.readInt32());
    bottomHeight = static_cast<float>(stream.readInt32());
    const std::int32_t sizeX = stream.readInt32();
    const std::int32_t sizeY = stream.readInt32();
    // The frame is laid out in the size read with the item fields; the replacement size only
    // changes the box the pointer and the anchor see.
    layOut();
    // A zero size in the stream keeps the size read with the item fields.
    if (sizeX != 0) setSize(static_cast<float>(sizeX), height);
    if (sizeY != 0) setSize(width, static_cast<float>(sizeY));
}

// Slice centres are measured from the window's centre. With width 100, halfWidth 50, left 10 and
// right 20, the centre width is 70 and the columns sit at −45, −5 and 40.
void GuiWindow::layOut() {
    centreWidth = width - leftWidth - rightWidth;
    centreHeight = height - topHeight - bottomHeight;
    // The middle slices sit between their neighbours, so borders of unequal size still meet them.
    columnX = {leftWidth / 2 - halfWidth, leftWidth - halfWidth + centreWidth / 2,
               halfWidth - rightWidth / 2};
    rowY = {topHeight / 2 - halfHeight, topHeight - halfHeight + centreHeight / 2,
            halfHeight - bottomHeight / 2};
}

void GuiWindow::copyFrom(const GuiItem& other) {
    GuiPanel::copyFrom(other);
    const auto& source = static_cast<const GuiWindow&>(other);
    // The count is raised before holdImage lowers the old one, so when both windows hold the same
    // image its count never dips on the way.
    if (source.image_) ++source.image_->useCount;
    holdImage(source.image_);
    frames = source.frames;
    leftWidth = source.leftWidth;
    rightWidth = source.rightWidth;
    topHeight = source.topHeight;
    bottomHeight = source.bottomHeight;
    centreWidth = source.centreWidth;
    centreHeight = source.centreHeight;
    columnX = source.columnX;
    rowY = source.rowY;
}

template <class Draw>
void GuiWindow::forEachSlice(Draw draw) const {
    const std::array<float, 3> widths{leftWidth, centreWidth, rightWidth};
    const std::array<float, 3> heights{topHeight, centreHeight, bottomHeight};
    // frames is indexed row by row, matching the order listed for it in the header.
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            draw(frames[row * 3 + column], columnX[column], rowY[row], widths[column], heights[row]);
}

void GuiWindow::render() {
    if (!drawable()) return;
    ScopedWorld world(matrixMultiply(panelMatrix(), currentWorld()));
    if (image_)
        forEachSlice([&](std::int32_t frame, float cx, float cy, float w, float h) {
            image_->drawFrame(frame, cx, cy, w, h, colour, kFlipNone);
        });
    for (const auto& child : children) child->render();
    for (const auto& particle : ownParticles) particle->draw();
}

void GuiWindow::renderClipped(float left, float right, float top, float bottom) {
    if (!visible) return;
    ScopedWorld world(matrixMultiply(sys::matrixTranslation(x, y, 0), currentWorld()));
    // The clip box arrives in the parent's space; subtracting the position puts it in the window's
    // own space, which is also what the children receive. Only position is applied here, with no
    // scale or rotation, and no particles are drawn.
    const float l = left - x, r = right - x, t = top - y, b = bottom - y;
    if (image_)
        forEachSlice([&](std::int32_t frame, float cx, float cy, float w, float h) {
            image_->drawFrameClipped(frame, cx, cy, w, h, l, r, t, b, colour);
        });
    for (const auto& child : children) child->renderClipped(l, r, t, b);
}

// --- Scroll panel --------------------------------------------------------------------------------

namespace {

// A move shorter than this in both axes is still a press on the child below.
constexpr float kDragThreshold = 4;

} // namespace

void GuiPanelScroll::loadFrom(FileStream& stream) {
    GuiPanel::loadFrom(stream);
    dragFactor = static_cast<float>(stream.readInt32());
    deceleration = static_cast<float>(stream.readInt32());
    measureContent();
}

// The content box is the union of the children's boxes. For a panel of width 100 (halfWidth 50)
// whose children span −50 to 150, rangeX is 100 − 200 = −100 and offsetX is 0, so scrolling may
// carry the offset from 0 down to −100.
void GuiPanelScroll::measureContent() {
    float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
    float minY = minX, maxY = maxX;
    for (const auto& child : children) {
        minX = std::min(minX, child->x - child->halfWidth);
        maxX = std::max(maxX, child->x + child->halfWidth);
        minY = std::min(minY, child->y - child->halfHeight);
        maxY = std::max(maxY, child->y + child->halfHeight);
    }
    // No children: empty content at the top-left corner, which nothing can move.
    if (children.empty()) {
        minX = maxX = -halfWidth;
        minY = maxY = -halfHeight;
    }
    rangeX = width - (maxX - minX);
    rangeY = height - (maxY - minY);
    // The offset is the distance from the panel's left or top edge to the content's edge; it is
    // zero or below while the content is inside the range.
    offsetX = minX + halfWidth;
    offsetY = minY + halfHeight;
}

void GuiPanelScroll::copyFrom(const GuiItem& other) {
    GuiPanel::copyFrom(other);
    const auto& source = static_cast<const GuiPanelScroll&>(other);
    rangeX = source.rangeX;
    rangeY = source.rangeY;
    // The children come at their scrolled positions, so the offsets come with them.
    offsetX = source.offsetX;
    offsetY = source.offsetY;
    dragFactor = source.dragFactor;
    deceleration = source.deceleration;
}

bool GuiPanelScroll::containsPoint(float px, float py) const {
    // pointerInside is recorded here for followPointer, which ends any drag or coasting once it is
    // false.
    if (dragging) return false;
    pointerInside = GuiItem::containsPoint(px, py);
    return pointerInside;
}

GuiItem* GuiPanelScroll::findItemAt(float px, float py) {
    GuiItem* found = GuiPanel::findItemAt(px, py);
    // followPointer only takes a press while a child is under the pointer, while it already holds
    // the press, or while nothing is pressed.
    childUnderPointer = found != nullptr;
    return found;
}

void GuiPanelScroll::scrollBy(float dx, float dy) {
    const auto clampAxis = [](float offset, float range, float& d, float& velocity) {
        // Content that fits stays where it was put: there is nothing to bring into view.
        if (range >= 0) {
            velocity = 0;
            d = 0;
        } else if (offset + d > 0) {
            velocity = 0;
            d = -offset;
        } else if (offset + d < range) {
            velocity = 0;
            d = range - offset;
        }
    };
    clampAxis(offsetX, rangeX, dx, velocityX);
    clampAxis(offsetY, rangeY, dy, velocityY);
    // The anchor moves with the content, so the drag velocity (pointer minus anchor) shrinks as
    // the content catches up with the pointer instead of running on.
    anchorX += dx;
    anchorY += dy;
    offsetX += dx;
    offsetY += dy;
    for (const auto& child : children) {
        child->x += dx;
        child->y += dy;
    }
}

void GuiPanelScroll::scrollTo(const GuiItem& item) {
    // The move still goes through scrollBy, so an item near either end of the content stops short
    // of the centre.
    scrollBy(rangeX * 0.5f - offsetX - item.x, rangeY * 0.5f - offsetY - item.y);
}

void GuiPanelScroll::update() {
    // A disabled or inactive panel skips the panel update as well as scrolling.
    if (!enabled || !active) return;
    GuiPanel::update();
    if (scrollEnabled) followPointer();
}

void GuiPanelScroll::followPointer() {
    InputEvent* press = gui ? gui->pressInput : nullptr;
    const bool mine = gui && (childUnderPointer || gui->pressed == this || gui->pressed == nullptr);
    // Any missing condition resets the whole state, so a drag never survives the pointer leaving
    // or the press going elsewhere.
    if (mouseMode == kMouseIgnore || !pointerInside || !mine || !press || !singletons().input) {
        // Leaving the panel stops any coasting.
        pressedHere = dragging = false;
        velocityX = velocityY = 0;
        return;
    }
    const float mx = input().mouseX(), my = input().mouseY();
    const float dt = frameDelta();
    if (press->wentDown()) {
        pressedHere = true;
        anchorX = mx;
        anchorY = my;
    } else if (press->isDown()) {
        // A press becomes a drag only after the pointer moves at least kDragThreshold on one axis;
        // until then the child below keeps the press.
        if (pressedHere &&
            (std::fabs(mx - anchorX) >= kDragThreshold || std::fabs(my - anchorY) >= kDragThreshold)) {
            pressedHere = false;
            dragging = true;
            // Taking over a press cancels it on the child that had it and clears the hovered item,
            // so releasing over that child does not count as a click.
            if (gui->pressed && gui->pressed != this) {
                GuiItem* taken = gui->pressed;
                gui->hovered = nullptr;
                taken->cancelPress();
            }
            gui->pressed = this;
        }
        if (dragging) {
            velocityX = mx - anchorX;
            velocityY = my - anchorY;
            scrollBy(dt * velocityX * dragFactor, dragFactor * dt * velocityY);
        }
    } else if (dragging) {
        dragging = false;
        // Velocity is split into sign and size so that coasting can lower the size to zero without
        // crossing it. A zero velocity gets direction −1, but its size of 0 moves nothing.
        directionX = velocityX > 0 ? 1.0f : -1.0f;
        directionY = velocityY > 0 ? 1.0f : -1.0f;
        velocityX = std::fabs(velocityX);
        velocityY = std::fabs(velocityY);
    } else if (velocityX > 0 || velocityY > 0) {
        // Coasting slows by the deceleration per second and stops at rest, never turning back.
        if (velocityX > 0) velocityX = std::max(0.0f, velocityX - dt * deceleration);
        // With velocity 30, deceleration 100 and dt 0.1, the velocity falls to 20 and the content
        // moves 20 × 0.1 × 10 = 20 units at the default dragFactor.
        if (velocityY > 0) velocityY = std::max(0.0f, velocityY - dt * deceleration);
        scrollBy(directionX * velocityX * dt * dragFactor, dragFactor * dt * directionY * velocityY);
    }
}

void GuiPanelScroll::render() {
    if (!drawable()) return;
    ScopedWorld world(matrixMultiply(sys::matrixTranslation(x, y, 0), currentWorld()));
    for (const auto& child : children) {
        // Clipping uses the panel's box in its own space, the same bounds renderClipped expects.
        if (clip)
            child->renderClipped(-halfWidth, halfWidth, -halfHeight, halfHeight);
        else
            child->render();
    }
}

} // namespace bramble
