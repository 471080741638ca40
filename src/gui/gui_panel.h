#pragma once
// The container item: children in drawing order, optional clipping to its rectangle, an anchor to
// the view's edges, and the GUI particles shown on it.

#include "gui/gui_item.h"

#include <memory>
#include <vector>

namespace bramble {

enum GuiAnchor : std::int32_t {
    kAnchorNone = 0,
    kAnchorLeft = 1,
    kAnchorRight = 2,
    kAnchorTop = 3,
    kAnchorBottom = 4,
    kAnchorLeftTop = 5,
    kAnchorLeftBottom = 6,
    kAnchorRightTop = 7,
    kAnchorRightBottom = 8,
};

class GuiPanel : public GuiItem {
public:
    explicit GuiPanel(GuiItemType itemType = GuiItemType::Panel) : GuiItem(itemType) { mouseMode = kMouseCheck; }
    ~GuiPanel() override;

    void update() override;
    void render() override;
    void renderClipped(float left, float right, float top, float bottom) override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;
    // Later children (drawn on top) win.
    GuiItem* findItemAt(float px, float py) override;

    // Moves the panel to the view edges its anchor names (half view size w2 × h2).
    void applyAnchor(float w2, float h2);
    // Takes ownership of a particle effect: the panel updates and draws it, and drops it once it has
    // finished. Only effects given an id are also listed in the GUI, by the action that shows them.
    void addParticle(std::unique_ptr<GuiParticle> particle);

    bool clip = false;
    std::int32_t anchor = kAnchorNone;
    std::vector<std::unique_ptr<GuiItem>> children;
    std::vector<std::unique_ptr<GuiParticle>> ownParticles;

protected:
    // Scale, rotation about the centre, position: a panel's own matrix.
    sys::Matrix panelMatrix() const;
    // Reads the child count and the children (type, then the child).
    void loadChildren(FileStream& stream);
    void copyChildren(const GuiPanel& source);
};

} // namespace bramble
