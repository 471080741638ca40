/*
 * Reads skeletal animation data and checks it before any view uses it. Skeleton::read takes the
 * animations, then the node tree through AnimationItemData::read, then the draw-list ids.
 * AnimationItemData::read recurses into each node's children and records the chain from the root
 * down to that node. Only after everything is consumed does Skeleton::read decide `fault`,
 * checking in turn tree faults, short data, missing animations, unresolved ids, and each listed
 * node's key lists and ancestors. AnimationKeys::sample relies on those checks, since it indexes
 * its key list without testing for emptiness.
 */
#include "view/skeleton.h"

#include "content/file_stream.h"

#include <algorithm>

namespace bramble {

namespace {

// Deeper trees are damage: nobody authors a skeleton this deep, and the reader recurses.
constexpr int kMaxDepth = 256;
constexpr const char* kCutShort = "it is cut short";

// The smallest stream footprint of each part, so that no count makes us allocate beyond the
// bytes that are there.
constexpr std::int32_t kAnimationBytes = 4 + 4 + 4 + 4 + 1 + 1;
// One key is an integer time in milliseconds plus five floats, 24 bytes in all.
constexpr std::int32_t kKeyBytes = 4 + 5 * 4;
constexpr std::int32_t kKeyListBytes = 4;
constexpr std::int32_t kNodeBytes = 4 + 1 + 4 + 1 + 7 * 4 + 4 + 4;

// A count, bounded by the bytes left; a count they cannot hold marks the data cut short.
std::int32_t boundedCount(FileStream& stream, std::int32_t entryBytes, bool& cut) {
    const std::int32_t claimed = stream.readInt32();
    // Zero or negative claims read nothing and do not count as cut.
    if (claimed <= 0) return 0;
    const std::int32_t room = stream.bytesLeft() / entryBytes;
    if (claimed > room) cut = true;
    // With 50 bytes left and 24 per key, room is 2, so a claim of 5 sets `cut` and yields 2.
    return std::min(claimed, room);
}

std::string describe(const char* what, std::int32_t id) {
    return std::string(what) + " " + std::to_string(id);
}

} // namespace

void AnimationData::read(FileStream& stream) {
    name = stream.readString();
    reserved = stream.readInt32();
    lengthFactorA = stream.readInt32();
    lengthFactorB = stream.readInt32();
    randomStart = stream.readByte() != 0;
    loop = stream.readByte() != 0;
}

float AnimationData::length() const {
    // The product wraps like the 32-bit integer it was.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(lengthFactorA) *
                                                   static_cast<std::uint32_t>(lengthFactorB));
    // Factors 100 and 20 give 2000 milliseconds, that is 2.0 seconds.
    return static_cast<float>(product) * 0.001f;
}

void AnimationKeysData::read(FileStream& stream, bool& cut) {
    const std::int32_t n = boundedCount(stream, kKeyBytes, cut);
    for (auto* channel : {&times, &xs, &ys, &rotations, &scaleXs, &scaleYs}) {
        channel->clear();
        channel->reserve(static_cast<std::size_t>(n));
    }
    for (std::int32_t i = 0; i < n; ++i) {
        times.push_back(static_cast<float>(stream.readInt32()) * 0.001f);
        xs.push_back(stream.readFloat());
        ys.push_back(stream.readFloat());
        rotations.push_back(stream.readFloat());
        scaleXs.push_back(stream.readFloat());
        scaleYs.push_back(stream.readFloat());
    }
}

void AnimationItemData::read(FileStream& stream, AnimationItemData* parentNode, int depth,
                             std::string& fault) {
    parent = parentNode;
    // The parent's chain is complete before its children are read, so copying it and appending
    // this node keeps the root first.
    chain = parent ? parent->chain : std::vector<const AnimationItemData*>{};
    chain.push_back(this);
    id = stream.readInt32();
    name = stream.readString();
    frame = stream.readInt32();
    visible = stream.readByte() != 0;
    pivotX = stream.readFloat();
    pivotY = stream.readFloat();
    x = stream.readFloat();
    y = stream.readFloat();
    rotation = stream.readFloat();
    scaleX = stream.readFloat();
    scaleY = stream.readFloat();
    bool cut = false;
    const std::int32_t lists = boundedCount(stream, kKeyListBytes, cut);
    keys.assign(static_cast<std::size_t>(lists), {});
    for (auto& list : keys) list.read(stream, cut);
    const std::int32_t count = boundedCount(stream, kNodeBytes, cut);
    // Only the first fault is kept; a later one never overwrites it.
    if (cut && fault.empty()) fault = kCutShort;
    // Children beyond the maximum depth are not read, which keeps the recursion bounded.
    if (count > 0 && depth >= kMaxDepth) {
        if (fault.empty()) fault = "its node tree is nested too deeply";
        return;
    }
    // Reading stops at the first fault, since the stream position is no longer reliable.
    for (std::int32_t i = 0; i < count && fault.empty(); ++i) {
        children.push_back(std::make_unique<AnimationItemData>());
        children.back()->read(stream, this, depth + 1, fault);
    }
}

const AnimationItemData* AnimationItemData::findItemById(std::int32_t wanted) const {
    if (id == wanted) return this;
    for (const auto& child : children)
        if (const AnimationItemData* found = child->findItemById(wanted)) return found;
    return nullptr;
}

void AnimationKeys::sample(float t) {
    const AnimationKeysData& k = *list;
    const std::size_t n = k.size();
    // A time at or after the last key leaves `at` on the last key with f 0.
    std::size_t at = n - 1;
    float f = 0;
    for (std::size_t i = 1; i < n; ++i) {
        // With times {0, 1, 3} and t 2, the break comes at i = 2, so at = 1 and f = 0.5. A t of −1
        // gives at = 0 and f = −1, extending the first segment backwards.
        if (t < k.times[i]) {
            at = i - 1;
            const float span = k.times[i] - k.times[i - 1];
            // Two keys at one time before the first key have no slope to extrapolate along.
            f = span != 0 ? (t - k.times[i - 1]) / span : 0.0f;
            break;
        }
    }
    // Clamped so that the last key pairs with itself.
    const std::size_t next = std::min(at + 1, n - 1);
    const auto lerp = [&](const std::vector<float>& v) { return v[at] + f * (v[next] - v[at]); };
    x = lerp(k.xs);
    y = lerp(k.ys);
    rotation = lerp(k.rotations);
    scaleX = lerp(k.scaleXs);
    scaleY = lerp(k.scaleYs);
}

void Skeleton::read(FileStream& stream) {
    fault.clear();
    animations.clear();
    drawList.clear();
    bool cut = false;
    // This `cut` covers only the animation and draw counts; the tree reports through `fault`
    // instead.
    const std::int32_t animationCount = boundedCount(stream, kAnimationBytes, cut);
    animations.resize(static_cast<std::size_t>(animationCount));
    for (auto& animation : animations) animation.read(stream);
    root = std::make_unique<AnimationItemData>();
    root->read(stream, nullptr, 0, fault);
    const std::int32_t drawCount = boundedCount(stream, 4, cut);
    std::vector<std::int32_t> ids;
    // The ids are read before any fault is decided, so the whole record is consumed either way.
    for (std::int32_t i = 0; i < drawCount; ++i) ids.push_back(stream.readInt32());
    if (!fault.empty()) return;
    if (cut || stream.truncated()) {
        fault = kCutShort;
        return;
    }
    if (animations.empty()) {
        fault = "it has no animations";
        return;
    }
    for (const std::int32_t wanted : ids) {
        const AnimationItemData* node = root->findItemById(wanted);
        if (!node) {
            fault = describe("its draw list names node", wanted) + ", which is not in the tree";
            return;
        }
        drawList.push_back(node);
    }
    // Only listed nodes are ever sampled or drawn, so only they must hold up.
    for (const AnimationItemData* node : drawList) {
        // Each listed node needs a key list for every animation, since views index keys by
        // animation number.
        if (node->keys.size() < animations.size()) {
            fault = describe("node", node->id) + " has " + std::to_string(node->keys.size()) +
                    " key lists for " + std::to_string(animations.size()) + " animations";
            return;
        }
        for (std::size_t a = 0; a < animations.size(); ++a)
            if (node->keys[a].size() == 0) {
                fault = describe("node", node->id) + " has no keys for animation " + std::to_string(a);
                return;
            }
        // The chain includes the node itself. For node 5 under 2 under root 1, nodes 1 and 2 must
        // both be listed as well.
        for (const AnimationItemData* ancestor : node->chain)
            if (std::none_of(drawList.begin(), drawList.end(),
                             [&](const AnimationItemData* listed) { return listed->id == ancestor->id; })) {
                fault = describe("node", node->id) + " hangs from node " + std::to_string(ancestor->id) +
                        ", which is not in the draw list";
                return;
            }
    }
}

} // namespace bramble
