#pragma once
// Kind 2: the skeletal view. The definition holds the skeleton (animations, node tree, draw list);
// each view keeps a clock, one item per draw-list entry with its sampled keys and visibility, and
// draws the items back to front by composing their node chains on the world matrix.

#include "view/object_view.h"
#include "view/skeleton.h"

#include <string>
#include <vector>

namespace bramble {

class ObjectViewAnimationData : public ObjectViewData {
public:
    ObjectViewAnimationData() : ObjectViewData(2) {}
    // None when the skeleton failed its checks at load.
    std::unique_ptr<ObjectView> createView() const override;
    void load(FileStream& stream) override;

    Skeleton skeleton;
    // The nodes' half sizes are measured once, on the first update of any view.
    mutable bool sizesComputed = false;
};

class ObjectViewAnimation : public ObjectView {
public:
    explicit ObjectViewAnimation(const ObjectViewAnimationData& definition);

    void update() override;
    void draw() override;
    // Never at an end: a skeleton plays on.
    bool isAtEnd() const override { return false; }
    bool playAnimation(std::string_view animation) override;

    // Restarts the clock on that animation and switches every node to its keys; an index the
    // skeleton does not have changes nothing.
    void play(std::int32_t index);
    // The first animation of exactly that name, else animation 0.
    void playByName(std::string_view animation);
    // The first item (draw order) whose node has exactly that name.
    void setItemVisible(std::string_view itemName, bool visible);

    float time = 0;
    float length = 0;
    bool loop = false;
    std::vector<AnimationItem> items;

private:
    const Skeleton& skeleton_;
};

} // namespace bramble
