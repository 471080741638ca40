#pragma once
// Skeletal animation data: a tree of nodes, each one frame of the view's image with its own pivot,
// position, rotation and scale, animated by one key list per named animation. The tree belongs to
// the view definition and is shared; AnimationKeys and AnimationItem are the per-view state.
//
// Content that breaks what drawing relies on (too few key lists, an empty key list, a draw-list id
// missing from the tree, a listed node whose ancestor is not listed) is caught at load: the reader
// reports it and the view kind refuses to make views of it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class FileStream;

// One named animation. Its length is the product of two factors, in milliseconds.
struct AnimationData {
    std::string name;
    std::int32_t reserved = 0;
    std::int32_t lengthFactorA = 0, lengthFactorB = 0;
    bool randomStart = false;
    bool loop = false;

    void read(FileStream& stream);
    // Seconds; the factors multiply as integers, as the content was authored.
    float length() const;
};

// The keys of one node for one animation: times in seconds and five parallel channels.
struct AnimationKeysData {
    std::vector<float> times, xs, ys, rotations, scaleXs, scaleYs;

    // `cut` is set when the key count claims more keys than the bytes left hold.
    void read(FileStream& stream, bool& cut);
    std::size_t size() const { return times.size(); }
};

class AnimationItemData {
public:
    // Reads the node and, recursively, its children. Counts cut short and nesting deeper than the
    // reader allows are reported in `fault` (the first only) and end the reading of children.
    void read(FileStream& stream, AnimationItemData* parentNode, int depth, std::string& fault);
    // This node if the id matches, else the first match among the children, depth first.
    const AnimationItemData* findItemById(std::int32_t wanted) const;

    std::int32_t id = 0;
    std::string name;
    std::int32_t frame = 0;
    bool visible = true;
    float pivotX = 0, pivotY = 0;
    float x = 0, y = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    std::vector<AnimationKeysData> keys; // one per animation of the view
    std::vector<std::unique_ptr<AnimationItemData>> children;
    AnimationItemData* parent = nullptr;
    // Root first, this node last.
    std::vector<const AnimationItemData*> chain;
    // Half the frame's size; filled on the view's first update, once the image can be measured.
    mutable float halfWidth = 0, halfHeight = 0;
};

// The current values of one node's channels, sampled from its key list in use.
struct AnimationKeys {
    const AnimationKeysData* list = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 0, scaleY = 0;

    // Linear between the keys around t, before the first key along the first segment, after the
    // last key held; one key holds everywhere. Rotation is interpolated like the rest: no wrapping.
    void sample(float t);
};

// One entry of a view's draw list.
struct AnimationItem {
    const AnimationItemData* data = nullptr;
    AnimationKeys keys;
    bool visible = true;
    // The items of this view standing for the data chain's nodes, root first.
    std::vector<const AnimationItem*> chain;
};

// The skeletal part of a view definition: animations, the tree and the draw list.
struct Skeleton {
    std::vector<AnimationData> animations;
    std::unique_ptr<AnimationItemData> root;
    std::vector<const AnimationItemData*> drawList; // back to front
    // Why the data cannot be drawn, or empty when it can.
    std::string fault;

    // Animations, tree, draw list; then the checks that decide `fault`.
    void read(FileStream& stream);
};

} // namespace bramble
