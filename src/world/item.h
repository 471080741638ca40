#pragma once
// Items: the things an item layer holds and draws — objects and particles. An item is a script
// with a position, the flags that decide whether it updates, draws and can be picked, and an
// attachment tree: a child follows every move of its parent and is removed with it. The tree does
// not own anything; the layer owns its items.

#include "script/script.h"

#include <cstdint>
#include <vector>

namespace bramble {

class Object;

class Item : public Script {
public:
    Item();
    // Detaches from the parent, cancels every action, and marks each child removed (its layer
    // deletes it at its next update) with its parent cleared.
    ~Item() override;

    // --- Placement (the base assigns or adds; objects keep their box and motion in step) ----------
    // Moves the children by the difference; records no motion.
    virtual void setX(float v);
    virtual void setY(float v);
    // Motion to a place: plain assignment in the base.
    virtual void moveToX(float v);
    virtual void moveToY(float v);
    // Motion by an amount; the children move along.
    virtual void moveByX(float d);
    virtual void moveByY(float d);

    // The second drawing pass of item layers whose level asks for one.
    virtual void drawOverlay() {}
    // Recomputes onScreen.
    virtual void updateVisibility() {}
    // The object this item gives for a pointer at the world point, or none.
    virtual Object* pickAt(float px, float py);

    // Places the item at the parent's position plus the offset (plus `extraX` horizontally, the
    // attach action's facing correction) and makes it follow the parent.
    void attachTo(Item& newParent, float ox, float oy, float extraX = 0.0f);
    void detach();

    std::int32_t particleWord = 0; // particles' own use; objects leave it 0
    bool enabled = true;
    bool visible = true;
    bool onScreen = false;
    bool updating = true;
    bool removed = false;
    float x = 0.0f, y = 0.0f;
    std::int32_t zOffset = 0; // added to y for depth sorting
    Item* parent = nullptr;
    float attachOffsetX = 0.0f, attachOffsetY = 0.0f;
    std::vector<Item*> children; // not owned

protected:
    void moveChildrenX(float d);
    void moveChildrenY(float d);
};

} // namespace bramble
