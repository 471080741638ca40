#pragma once
// Framed and scrolling panels. A window draws a nine-slice frame of one image behind its children;
// a scroll panel lets the pointer drag its children, which coast on after release and never leave
// the panel's range.

#include "gui/gui_panel.h"

#include <array>

namespace bramble {

class Image;

class GuiWindow : public GuiPanel {
public:
    GuiWindow() : GuiPanel(GuiItemType::Window) {}
    ~GuiWindow() override;

    // Scale, rotation and position (no anchor); the frame, then every child unclipped, then the
    // particles.
    void render() override;
    void renderClipped(float left, float right, float top, float bottom) override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    // Image frames: top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right.
    std::array<std::int32_t, 9> frames{};
    float leftWidth = 0, rightWidth = 0, topHeight = 0, bottomHeight = 0;
    float centreWidth = 0, centreHeight = 0;
    // Column centres (left, middle, right) and row centres (top, middle, bottom).
    std::array<float, 3> columnX{};
    std::array<float, 3> rowY{};

    Image* image() const { return image_; }

private:
    void holdImage(Image* image);
    // Calls draw(frame, centre x, centre y, width, height) for each of the nine slices.
    template <class Draw>
    void forEachSlice(Draw draw) const;
    void layOut();

    Image* image_ = nullptr;
};

class GuiPanelScroll : public GuiPanel {
public:
    GuiPanelScroll() : GuiPanel(GuiItemType::PanelScroll) {}

    // The panel's update, then dragging, coasting and stopping.
    void update() override;
    // Position only (no scale or rotation); no particles.
    void render() override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;
    // False while dragging, so nothing under the pointer takes the press back.
    bool containsPoint(float px, float py) const override;
    GuiItem* findItemAt(float px, float py) override;

    // Moves the children by (dx, dy), clamped so that the content stays within the range; a clamped
    // axis stops coasting.
    void scrollBy(float dx, float dy);
    // Brings `item` (a child) to the panel's centre, as far as the range allows.
    void scrollTo(const GuiItem& item);
    // The range and the content's distance from the left and top edges, from the children's boxes.
    void measureContent();

    float dragFactor = 10;
    float deceleration = 100;
    // width − content width, height − content height: negative when the content is larger.
    float rangeX = 0, rangeY = 0;
    float offsetX = 0, offsetY = 0;
    bool scrollEnabled = true;
    mutable bool pointerInside = false;
    bool childUnderPointer = false;
    bool pressedHere = false;
    bool dragging = false;
    float anchorX = 0, anchorY = 0;
    float velocityX = 0, velocityY = 0;
    float directionX = 1, directionY = 1;

private:
    void followPointer();
};

} // namespace bramble
