#pragma once
// The special image items and the embedded level: a row of repeated views (lives, stars), an
// arrow pointing from one world object to another (kept at the screen edge when the target is out
// of view), touch buttons and touch pads (image items carrying data for touch controls), and a
// level running inside a GUI.

#include "gui/gui_image.h"
#include "script/script_ref.h"

#include <memory>
#include <string>
#include <vector>

namespace bramble {

class Level;
class Object;

class GuiElements : public GuiImage {
public:
    GuiElements() : GuiImage(GuiItemType::Elements) {}

    // Every listed view advances; the script steps are not run.
    void update() override;
    // The k-th listed view at (x + k × spacing, y) in the parent's coordinates.
    void render() override;
    void renderClipped(float left, float right, float top, float bottom) override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    // Appends the first view with this id (else view 0).
    void appendElement(std::int32_t id);
    // Removes the first entry showing the view with this id (else view 0).
    void removeElement(std::int32_t id);
    void clearElements() { elements.clear(); }

    std::int32_t spacing = 0;
    // Indices of the views shown, in order.
    std::vector<std::int32_t> elements;

private:
    // The first view with this id, else 0; -1 when there are no views.
    std::int32_t viewIndexById(std::int32_t id) const;
};

enum GuiDirectionMode : std::int32_t { kDirectionTurning = 0, kDirectionEdge = 1 };

class GuiDirection : public GuiImage {
public:
    GuiDirection() : GuiImage(GuiItemType::Direction) {}

    // With both objects set: turns toward the target (mode 0) or follows it, keeping to the screen
    // edge while it is out of view (mode 1), and reports coming close or moving away.
    void update() override;
    // Turned by angle about the item's position, pushed out by offset along the arrow.
    void render() override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    // Degrees from (0, −1) toward +x: 0 up, 90 right, 180 down, 270 left.
    static float bearing(float dx, float dy);

    std::int32_t mode = kDirectionTurning;
    float turnSpeed = 180; // degrees per second
    float distance = 0;
    float closeDistance = 0;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    ScriptRef source;
    ScriptRef target;
    float angle = 0;
    float offset = 0;
    bool isClose = false;

private:
    void turn(const Object& from, const Object& to);
    void followAtEdge(const Object& from, const Object& to);
    void reportCloseness(const Object& from, const Object& to);
};

// A touch button: an image with the key it stands for.
class GuiTouch : public GuiImage {
public:
    GuiTouch() : GuiImage(GuiItemType::Touch) {}
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;
    std::int32_t key = 0;
};

// A touch pad: an image whose views (pad and knob) are all drawn.
class GuiTouchPad : public GuiImage {
public:
    GuiTouchPad() : GuiImage(GuiItemType::TouchPad) {}
    // The image update while enabled, also when inactive.
    void update() override;
    // Every view at the item's position in the parent's coordinates, in view order.
    void render() override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    std::int32_t mode = 0;
    float radius = 0, radiusSquared = 0;
    float threshold = 0;
    std::int32_t knobView = -1;
};

class GuiLevel : public GuiItem {
public:
    GuiLevel();
    ~GuiLevel() override;

    // The script steps, then the level's update.
    void update() override;
    // The level under the item's position.
    void render() override;
    void loadFrom(FileStream& stream) override;
    // A copy loads its own level of the same name.
    void copyFrom(const GuiItem& other) override;

    std::string levelName;
    std::unique_ptr<Level> level;

private:
    void loadLevel();
};

} // namespace bramble
