#include "world/item.h"

#include <algorithm>

namespace bramble {

Item::Item() : Script(ScriptKind::Item) {}

Item::~Item() {
    detach();
    cancelAllActions();
    for (Item* child : children) {
        child->removed = true;
        child->parent = nullptr;
    }
    children.clear();
}

void Item::setX(float v) {
    moveChildrenX(v - x);
    x = v;
}

void Item::setY(float v) {
    moveChildrenY(v - y);
    y = v;
}

void Item::moveToX(float v) {
    x = v;
}

void Item::moveToY(float v) {
    y = v;
}

void Item::moveByX(float d) {
    x += d;
    moveChildrenX(d);
}

void Item::moveByY(float d) {
    y += d;
    moveChildrenY(d);
}

Object* Item::pickAt(float, float) {
    return nullptr;
}

void Item::attachTo(Item& newParent, float ox, float oy, float extraX) {
    // A cycle would make every move recurse without end: such an attachment is refused.
    for (Item* up = &newParent; up; up = up->parent)
        if (up == this) return;
    // An item listed under two parents would move twice per step; re-attaching moves it.
    detach();
    setX(newParent.x + ox + extraX);
    setY(newParent.y + oy);
    parent = &newParent;
    attachOffsetX = ox;
    attachOffsetY = oy;
    newParent.children.push_back(this);
}

void Item::detach() {
    if (!parent) return;
    auto& siblings = parent->children;
    if (auto it = std::find(siblings.begin(), siblings.end(), this); it != siblings.end()) siblings.erase(it);
    parent = nullptr;
}

void Item::moveChildrenX(float d) {
    if (d == 0.0f || children.empty()) return;
    // A child's own move may detach something; walk a copy so the loop stays valid.
    const std::vector<Item*> list = children;
    for (Item* child : list) child->moveByX(d);
}

void Item::moveChildrenY(float d) {
    if (d == 0.0f || children.empty()) return;
    const std::vector<Item*> list = children;
    for (Item* child : list) child->moveByY(d);
}

} // namespace bramble
