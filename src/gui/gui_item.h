#pragma once
// GUI items: the scriptable nodes of a GUI tree. Every item reads the same leading fields (id,
// enabled, pointer mode, geometry per resolution, colour, script definition); subclasses read their
// own after them. The pointer slots are called by the Gui's dispatch; widgets override them to fire
// their events.

#include "gui/gui.h"
#include "platform/colour.h"
#include "system/matrix.h"

#include <cstdint>

namespace bramble {

// The factory numbers of the item classes, as the content stores them before each item.
enum class GuiItemType : std::int32_t {
    Panel = 0,
    Image = 1,
    Button = 2,
    Text = 3,
    TextInput = 4,
    Counter = 5,
    Progress = 6,
    Direction = 7,
    Elements = 8,
    Window = 9,
    Touch = 10,
    TouchPad = 11,
    Level = 12,
    PanelScroll = 13,
    Video = 14,
    Plain = 15,
};

// How the pointer treats an item.
enum GuiMouseMode : std::int32_t {
    kMouseIgnore = 0,
    kMouseCheck = 1, // the pointer searches inside it (containers)
    kMouseFull = 2,  // the item itself is a target
};

class GuiItem : public GuiBase {
public:
    explicit GuiItem(GuiItemType itemType = GuiItemType::Plain) : type(static_cast<std::int32_t>(itemType)) {}
    ~GuiItem() override;

    // Items load from their GUI's stream, never by name.
    void load(const std::string&) override {}
    // The item's script steps: the running actions, then the update actions.
    void update() override;

    // Reads the item fields, stores the item in its GUI's table, fires "onInit" and queues
    // "onCreate"; subclasses then read their own fields. `gui` (and `parent`) are set before.
    virtual void loadFrom(FileStream& stream);
    // Makes this item a copy of `other` (same class); `gui` and `parent` are set before.
    virtual void copyFrom(const GuiItem& other);

    // (x, y) in the parent's coordinates; scale, rotation and pivot are not considered.
    virtual bool containsPoint(float px, float py) const;
    virtual GuiItem* findItemAt(float px, float py);
    virtual void onPress() {}
    // True when the release counted as a click (the press input is then consumed).
    virtual bool onRelease() { return false; }
    virtual void onReleaseOutside() {}
    virtual void onEnter() {}
    virtual void onLeave() {}
    virtual void cancelPress() {}

    // The item's world matrix under `parentWorld`: pivot, scale, rotation, position.
    sys::Matrix transform(const sys::Matrix& parentWorld) const;
    void setSize(float w, float h);
    bool drawable() const { return enabled && visible; }

    std::int32_t type;
    bool enabled = true;
    bool visible = true;
    bool active = true;
    std::int32_t mouseMode = kMouseIgnore;
    float x = 0, y = 0;
    float pivotX = 0, pivotY = 0;
    float width = 1, height = 1;
    float halfWidth = 0.5f, halfHeight = 0.5f;
    float scaleX = 1, scaleY = 1;
    float rotation = 0; // degrees
    Colour colour;
    GuiItem* parent = nullptr;

protected:
    // Stores the item in its GUI's table, fires "onInit", queues "onCreate".
    void enterGui();
};

// Sets the device's world matrix for a scope and puts the previous one back.
class ScopedWorld {
public:
    explicit ScopedWorld(const sys::Matrix& world);
    ~ScopedWorld();
    ScopedWorld(const ScopedWorld&) = delete;
    ScopedWorld& operator=(const ScopedWorld&) = delete;
    const sys::Matrix& previous() const { return previous_; }

private:
    sys::Matrix previous_;
};

// The device's world matrix now.
sys::Matrix currentWorld();

// A new item of the class of `type`, with its class defaults; a number outside the table ends the
// program ("Can't create gui with type [%d]!").
std::unique_ptr<GuiItem> createGuiItem(std::int32_t type);

} // namespace bramble
