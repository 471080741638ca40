/*
 * A container item that owns its children and its particle effects. Loading reads its own fields,
 * then each child by type number through createGuiItem, and copying rebuilds the children from the
 * source. update steps the script, then the children, then the particles. render draws the
 * children under the panel's matrix, clipped or not, and findItemAt walks them for the pointer
 * target. A single depth counter limits how deep nested panels read children.
 */
#include "gui/gui_panel.h"

#include "app/engine.h"
#include "content/file_stream.h"
#include "platform/window.h"

#include <algorithm>

namespace bramble {

namespace {

// Real trees are a handful of levels deep; a damaged file must not recurse without bound.
constexpr int kMaxPanelDepth = 64;

// One counter shared by every panel load, raised for the length of each loadChildren call, so
// nested loads see their depth.
int& panelDepth() {
    static int depth = 0;
    return depth;
}

// Scope guard: the counter drops again however loadChildren exits.
struct NestedPanel {
    NestedPanel() { ++panelDepth(); }
    ~NestedPanel() { --panelDepth(); }
};

} // namespace

GuiPanel::~GuiPanel() {
    // Each owned effect is taken off the GUI's list before the panel goes.
    for (const auto& particle : ownParticles)
        if (gui) gui->removeParticle(particle.get());
}

void GuiPanel::update() {
    if (!enabled || !active) return;
    GuiItem::update();
    for (const auto& child : children) child->update();
    // Finished effects leave the GUI's list and are erased without a last update; erase returns
    // the next element, so none is skipped.
    for (auto it = ownParticles.begin(); it != ownParticles.end();) {
        if ((*it)->finished()) {
            if (gui) gui->removeParticle(it->get());
            it = ownParticles.erase(it);
        } else {
            (*it)->update();
            ++it;
        }
    }
}

// Positions are relative to the view centre: with half view width 400 and half width 50, a left
// anchor gives x = 50 − 400 = −350, putting the panel's left edge on the view's. Corner anchors
// set both axes.
void GuiPanel::applyAnchor(float w2, float h2) {
    const bool left = anchor == kAnchorLeft || anchor == kAnchorLeftTop || anchor == kAnchorLeftBottom;
    const bool right = anchor == kAnchorRight || anchor == kAnchorRightTop || anchor == kAnchorRightBottom;
    const bool top = anchor == kAnchorTop || anchor == kAnchorLeftTop || anchor == kAnchorRightTop;
    const bool bottom =
        anchor == kAnchorBottom || anchor == kAnchorLeftBottom || anchor == kAnchorRightBottom;
    if (left) x = halfWidth - w2;
    if (right) x = w2 - halfWidth;
    if (top) y = halfHeight - h2;
    if (bottom) y = h2 - halfHeight;
}

void GuiPanel::render() {
    if (!drawable()) return;
    // Reapplied each frame, so an anchored panel follows the view size; this is skipped when no
    // window exists.
    if (anchor != kAnchorNone && singletons().window)
        applyAnchor(window().halfViewWidth(), window().halfViewHeight());
    ScopedWorld world(matrixMultiply(panelMatrix(), currentWorld()));
    for (const auto& child : children) {
        // The clip rectangle is the panel's own, in its coordinates around its centre.
        if (clip)
            child->renderClipped(-halfWidth, halfWidth, -halfHeight, halfHeight);
        else
            child->render();
    }
    for (const auto& particle : ownParticles) particle->draw();
}

sys::Matrix GuiPanel::panelMatrix() const {
    // Panels turn about their centre: no pivot.
    return matrixMultiply(
        matrixMultiply(sys::matrixScaling(scaleX, scaleY, 1), sys::matrixRotationZ(rotation * 0.017453292f)),
        sys::matrixTranslation(x, y, 0));
}

// Only translation applies here, and the clip and anchor fields are ignored. The rectangle shifts
// into panel coordinates: left −100 with x 30 becomes −130 for the children.
void GuiPanel::renderClipped(float left, float right, float top, float bottom) {
    if (!drawable()) return;
    ScopedWorld world(matrixMultiply(sys::matrixTranslation(x, y, 0), currentWorld()));
    for (const auto& child : children) child->renderClipped(left - x, right - x, top - y, bottom - y);
}

void GuiPanel::loadFrom(FileStream& stream) {
    GuiItem::loadFrom(stream);
    clip = stream.readByte() != 0;
    anchor = stream.readInt32();
    loadChildren(stream);
}

void GuiPanel::loadChildren(FileStream& stream) {
    // The depth stays raised while the children load, including their own nested panels.
    const NestedPanel nested;
    // Children are read until the count or the data runs out (each takes bytes, so a damaged
    // count cannot loop long); too deep a tree reads no more children.
    const std::int32_t claimed = stream.readInt32();
    // Past kMaxPanelDepth the count is still read, but no children are.
    const std::int32_t count = panelDepth() > kMaxPanelDepth ? 0 : claimed;
    for (std::int32_t i = 0; i < count && stream.bytesLeft() > 0; ++i) {
        auto child = createGuiItem(stream.readInt32());
        child->gui = gui;
        child->parent = this;
        // gui and parent are set and the child stored before loadFrom, which registers it with the
        // GUI; the raw pointer stays valid after the move into the vector.
        GuiItem* raw = child.get();
        children.push_back(std::move(child));
        raw->loadFrom(stream);
    }
}

void GuiPanel::copyFrom(const GuiItem& other) {
    GuiItem::copyFrom(other);
    const auto& source = static_cast<const GuiPanel&>(other);
    clip = source.clip;
    // Copies are never anchored.
    anchor = kAnchorNone;
    copyChildren(source);
}

void GuiPanel::copyChildren(const GuiPanel& source) {
    for (const auto& sourceChild : source.children) {
        auto child = createGuiItem(sourceChild->type);
        child->gui = gui;
        child->parent = this;
        GuiItem* raw = child.get();
        children.push_back(std::move(child));
        raw->copyFrom(*sourceChild);
    }
}

// The point moves into panel coordinates by x and y only. Each hit overwrites result, so the last
// matching child wins, and a check-mode child with nothing inside leaves the earlier result.
GuiItem* GuiPanel::findItemAt(float px, float py) {
    if (!enabled || !visible || mouseMode == kMouseIgnore) return nullptr;
    const float lx = px - x, ly = py - y;
    GuiItem* result = nullptr;
    for (const auto& child : children) {
        if (!child->containsPoint(lx, ly)) continue;
        if (child->mouseMode == kMouseCheck) {
            if (GuiItem* inner = child->findItemAt(lx, ly)) result = inner;
        } else if (child->mouseMode == kMouseFull) {
            result = child.get();
        }
    }
    return result;
}

void GuiPanel::addParticle(std::unique_ptr<GuiParticle> particle) {
    ownParticles.push_back(std::move(particle));
}

} // namespace bramble
