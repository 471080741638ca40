// Skeletal views: key sampling at and between keys, the clock and its loop, playing by name,
// node visibility, the checks that keep damaged skeletons from being drawn, and a golden picture
// of a small tree drawn back to front with turned, scaled and mirrored nodes.
#include "view/object_view_animation.h"
#include "view_support.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

// A key holds a time in milliseconds and the five transform values that keyList writes.
struct Key {
    std::int32_t ms = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct Node {
    std::int32_t id = 0;
    std::string name = {};
    std::int32_t frame = 0;
    bool visible = true;
    float pivotX = 0, pivotY = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    std::vector<std::vector<Key>> keys = {}; // one list per animation
    std::vector<Node> children = {};
};

struct Animation {
    std::string name = {};
    // The tests read an animation's length as factorA × factorB milliseconds: 3 × 100 gives 0.3 s
    // and 2 × 500 gives 1 s.
    std::int32_t factorA = 1, factorB = 1000; // one second
    bool randomStart = false, loop = true;
};

// The list is written as a count, then each key's time followed by x, y, rotation, scaleX and
// scaleY.
Bytes& keyList(Bytes& b, const std::vector<Key>& keys) {
    b.i32(static_cast<std::int32_t>(keys.size()));
    for (const Key& k : keys) {
        b.i32(k.ms);
        for (float v : {k.x, k.y, k.rotation, k.scaleX, k.scaleY}) f32(b, v);
    }
    return b;
}

// Children are written recursively after the parent's key lists, so the nesting of the bytes
// follows the depth of the tree.
Bytes& node(Bytes& b, const Node& n) {
    str(b.i32(n.id), n.name).i32(n.frame).u8(n.visible ? 1 : 0);
    for (float v : {n.pivotX, n.pivotY, n.x, n.y, n.rotation, n.scaleX, n.scaleY}) f32(b, v);
    b.i32(static_cast<std::int32_t>(n.keys.size()));
    for (const auto& list : n.keys) keyList(b, list);
    b.i32(static_cast<std::int32_t>(n.children.size()));
    for (const Node& child : n.children) node(b, child);
    return b;
}

// The layout is the common view header, the animations (each a name, a 0, the two factors and two
// flag bytes), the root node, and then the draw-list ids.
Bytes skeletal(const std::vector<Animation>& animations, const Node& root,
               const std::vector<std::int32_t>& drawList, ViewCommon common = {}) {
    Bytes b;
    viewCommon(b, common);
    b.i32(static_cast<std::int32_t>(animations.size()));
    for (const Animation& a : animations)
        str(b, a.name).i32(0).i32(a.factorA).i32(a.factorB).u8(a.randomStart ? 1 : 0).u8(a.loop ? 1 : 0);
    node(b, root);
    b.i32(static_cast<std::int32_t>(drawList.size()));
    for (std::int32_t id : drawList) b.i32(id);
    return b;
}

// A still key list: one key of neutral values.
std::vector<Key> still() {
    return {Key{}};
}

class SkeletonTest : public ViewTest {
protected:
    std::unique_ptr<ObjectViewAnimationData> load(const Bytes& b) {
        return loadView<ObjectViewAnimationData>(2, b);
    }
    // createView returns null for a damaged skeleton; the released null pointer then makes an
    // empty result.
    std::unique_ptr<ObjectViewAnimation> make(const ObjectViewAnimationData& definition) {
        std::unique_ptr<ObjectView> view = definition.createView();
        return std::unique_ptr<ObjectViewAnimation>(static_cast<ObjectViewAnimation*>(view.release()));
    }
};

TEST(AnimationKeysTest, SamplesLinearlyHoldsAfterTheLastKeyAndExtrapolatesBeforeTheFirst) {
    AnimationKeysData data;
    // Keys at 1 s, 2 s and 4 s; rotation runs from 350 to 10 degrees the long way (no wrapping).
    data.times = {1, 2, 4};
    data.xs = {10, 20, 0};
    data.ys = {0, -4, -4};
    data.rotations = {350, 10, 10};
    data.scaleXs = {1, 2, 2};
    data.scaleYs = {1, 1, 3};
    struct Case {
        float t, x, y, rotation, scaleX, scaleY;
    };
    // Before the first key the first segment's slope is extended back: for x, 10 - 0.5 × 10 = 5;
    // for rotation, a slope of -340 per second over -0.5 s gives 350 + 170 = 520.
    const Case cases[] = {
        {1.5f, 15, -2, 180, 1.5f, 1}, // half way along the first segment
        {2.0f, 20, -4, 10, 2, 1},     // exactly on a key: that key's values
        {3.0f, 10, -4, 10, 2, 2},     // half way along the second segment
        {4.0f, 0, -4, 10, 2, 3},      // on the last key
        {9.0f, 0, -4, 10, 2, 3},      // held after it
        {0.5f, 5, 2, 520, 0.5f, 1},   // before the first key, along the first segment
    };
    for (const Case& c : cases) {
        AnimationKeys keys;
        keys.list = &data;
        keys.sample(c.t);
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(keys.x, c.x);
        EXPECT_FLOAT_EQ(keys.y, c.y);
        EXPECT_FLOAT_EQ(keys.rotation, c.rotation);
        EXPECT_FLOAT_EQ(keys.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(keys.scaleY, c.scaleY);
    }

    AnimationKeysData one;
    one.times = {0.25f};
    one.xs = {7};
    one.ys = {8};
    one.rotations = {9};
    one.scaleXs = {2};
    one.scaleYs = {3};
    // A single key gives its values at every time, including times before it.
    for (float t : {-1.0f, 0.0f, 0.25f, 100.0f}) {
        AnimationKeys keys;
        keys.list = &one;
        keys.sample(t);
        EXPECT_EQ(keys.x, 7);
        EXPECT_EQ(keys.scaleY, 3);
    }
}

TEST_F(SkeletonTest, ReadsTheTreeChainsAndDrawList) {
    Node root{.id = 1, .name = "body", .keys = {still()}};
    Node arm{.id = 2, .name = "arm", .frame = 1, .keys = {still()}};
    arm.children.push_back(Node{.id = 3, .name = "hand", .frame = 2, .keys = {still()}});
    root.children.push_back(arm);
    auto definition = load(skeletal({{"Idle"}}, root, {3, 1, 2}));
    ASSERT_TRUE(definition);
    const Skeleton& s = definition->skeleton;
    EXPECT_EQ(s.fault, "");
    ASSERT_EQ(s.drawList.size(), 3u);
    EXPECT_EQ(s.drawList[0]->name, "hand");
    ASSERT_EQ(s.drawList[0]->chain.size(), 3u);
    EXPECT_EQ(s.drawList[0]->chain[0]->id, 1);
    EXPECT_EQ(s.drawList[0]->chain[1]->id, 2);
    EXPECT_EQ(s.drawList[0]->parent->id, 2);
    // A search for an id absent from the tree gives null.
    EXPECT_EQ(s.root->findItemById(4), nullptr);

    auto view = make(*definition);
    ASSERT_TRUE(view);
    // Items follow the draw list {3, 1, 2}, so items[0] is the hand, items[1] the body and
    // items[2] the arm.
    ASSERT_EQ(view->items.size(), 3u);
    // The hand's runtime chain is body, arm, hand: the items of this view, found by id.
    ASSERT_EQ(view->items[0].chain.size(), 3u);
    // The runtime chain points at this view's items, not at the nodes of the definition.
    EXPECT_EQ(view->items[0].chain[0], &view->items[1]);
    EXPECT_EQ(view->items[0].chain[1], &view->items[2]);
    EXPECT_EQ(view->items[0].chain[2], &view->items[0]);
    EXPECT_FALSE(view->isAtEnd());
}

TEST_F(SkeletonTest, DamagedSkeletonsAreReportedAndMakeNoView) {
    const Node leaf{.id = 2, .name = "leaf", .keys = {still(), still()}};
    struct Case {
        const char* what;
        std::vector<Animation> animations;
        Node root;
        std::vector<std::int32_t> drawList;
        const char* log;
    };
    const std::vector<Animation> two{{"A"}, {"B"}};
    const std::vector<Case> cases{
        {"too few key lists",
         two,
         Node{.id = 1, .keys = {still()}, .children = {leaf}},
         {1, 2},
         "Skeletal view View is not drawn: node 1 has 1 key lists for 2 animations"},
        {"an empty key list",
         two,
         Node{.id = 1, .keys = {still(), {}}, .children = {leaf}},
         {1, 2},
         "Skeletal view View is not drawn: node 1 has no keys for animation 1"},
        {"a draw-list id not in the tree",
         two,
         Node{.id = 1, .keys = {still(), still()}, .children = {leaf}},
         {1, 5},
         "Skeletal view View is not drawn: its draw list names node 5, which is not in the tree"},
        {"an ancestor not listed",
         two,
         Node{.id = 1, .keys = {still(), still()}, .children = {leaf}},
         {2},
         "Skeletal view View is not drawn: node 2 hangs from node 1, which is not in the draw list"},
        {"no animations", {}, Node{.id = 1}, {1}, "Skeletal view View is not drawn: it has no animations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is removed first, so that logText holds only this case's line.
        std::filesystem::remove(console.logPath());
        auto definition = load(skeletal(c.animations, c.root, c.drawList));
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->createView(), nullptr);
        // The fallback built for a skeleton that cannot be drawn is the empty view, of kind -1.
        EXPECT_EQ(createObjectView(definition.get())->data.kind, -1); // the empty view
        EXPECT_EQ(logText(), std::string(c.log) + "\r\n");
    }
    // Only listed nodes are drawn, so an unlisted node may lack keys.
    Node root{.id = 1, .keys = {still(), still()}};
    // Node 9 has no key lists and is absent from the draw list.
    root.children.push_back(Node{.id = 9});
    auto fine = load(skeletal(two, root, {1}));
    EXPECT_NE(fine->createView(), nullptr);
}

TEST_F(SkeletonTest, CutAndDeeplyNestedStreamsEndCleanly) {
    Node root{.id = 1, .keys = {still()}};
    Node* at = &root;
    for (int depth = 0; depth < 400; ++depth) {
        at->children.push_back(Node{.id = depth + 2, .keys = {still()}});
        at = &at->children.back();
    }
    auto deep = load(skeletal({{"A"}}, root, {1}));
    // A chain of 401 nodes is refused with a fault instead of being drawn.
    EXPECT_EQ(deep->skeleton.fault, "its node tree is nested too deeply");
    EXPECT_EQ(deep->createView(), nullptr);

    Bytes whole = skeletal({{"A"}}, Node{.id = 1, .keys = {still()}}, {1});
    // Every strictly shorter prefix, including the empty one, must leave a fault and yield no
    // view.
    for (std::size_t size = 0; size < whole.data.size(); ++size) {
        Bytes cut;
        cut.data.assign(whole.data.begin(), whole.data.begin() + static_cast<std::ptrdiff_t>(size));
        auto definition = load(cut);
        EXPECT_EQ(definition->createView(), nullptr) << size;
        EXPECT_NE(definition->skeleton.fault, "") << size;
    }
}

TEST_F(SkeletonTest, ClockLoopsOncePerUpdateAndNonLoopingHoldsTheLastKeys) {
    Node root{.id = 1,
              .keys = {{Key{.ms = 0, .x = 0}, Key{.ms = 1000, .x = 100}},
                       {Key{.ms = 0, .x = 0}, Key{.ms = 1000, .x = 100}}}};
    auto definition =
        load(skeletal({{"Loop", 1, 1000, false, true}, {"Once", 1, 1000, false, false}}, root, {1}));
    auto view = make(*definition);
    EXPECT_FLOAT_EQ(view->length, 1.0f);
    nextFrame(0.25f);
    view->update();
    // At 0.25 s of the 1 s segment from 0 to 100, x is 25.
    EXPECT_FLOAT_EQ(view->items[0].keys.x, 25);
    // A delta beyond the length takes the length off once: 0.25 + 2.5 - 1 = 1.75, held at the end.
    nextFrame(2.5f);
    view->update();
    EXPECT_FLOAT_EQ(view->time, 1.75f);
    EXPECT_FLOAT_EQ(view->items[0].keys.x, 100);
    nextFrame(0.5f);
    view->update();
    // 1.75 + 0.5 = 2.25, which is past the length, so one length is taken off, leaving 1.25.
    EXPECT_FLOAT_EQ(view->time, 1.25f);

    view->playByName("Once");
    EXPECT_FALSE(view->loop);
    EXPECT_EQ(view->time, 0);
    // The non-looping clock is not wrapped: 3 s stays 3 s, and x holds its last key, 100.
    nextFrame(3.0f);
    view->update();
    EXPECT_FLOAT_EQ(view->time, 3.0f);
    EXPECT_FLOAT_EQ(view->items[0].keys.x, 100);
    EXPECT_FALSE(view->isAtEnd());
}

TEST_F(SkeletonTest, PlayByNameSwitchesKeysAndUnknownNamesPlayTheFirst) {
    Node root{.id = 1, .keys = {{Key{.x = 1}}, {Key{.x = 2}}, {Key{.x = 3}}}};
    // Walk lasts 2 × 500 ms and the first Jump 3 × 100 ms; the key lists give x 1, 2 and 3 for the
    // three animations.
    auto definition =
        load(skeletal({{"Walk", 2, 500}, {"Jump", 3, 100, false, false}, {"Jump", 1, 1}}, root, {1}));
    auto view = make(*definition);
    const auto sampled = [&] {
        view->update();
        return view->items[0].keys.x;
    };
    EXPECT_EQ(sampled(), 1);
    EXPECT_TRUE(view->playAnimation("Jump")); // the first of two of that name
    EXPECT_EQ(sampled(), 2);
    EXPECT_FLOAT_EQ(view->length, 0.3f);
    view->playByName("jump"); // names match exactly
    EXPECT_EQ(sampled(), 1);
    EXPECT_FLOAT_EQ(view->length, 1.0f);
    // An out-of-range index leaves the first animation's keys playing.
    view->play(7); // not an animation of this skeleton
    EXPECT_EQ(sampled(), 1);
}

TEST_F(SkeletonTest, SetItemVisibleChangesTheFirstOfSharedNamesAndSurvivesPlay) {
    Node root{.id = 1, .name = "body", .keys = {still(), still()}};
    root.children.push_back(Node{.id = 2, .name = "eye", .keys = {still(), still()}});
    root.children.push_back(Node{.id = 3, .name = "eye", .visible = false, .keys = {still(), still()}});
    // In the draw list {1, 3, 2}, items[1] is the hidden eye (id 3) and items[2] the visible one
    // (id 2).
    auto definition = load(skeletal({{"A"}, {"B"}}, root, {1, 3, 2}));
    auto view = make(*definition);
    EXPECT_FALSE(view->items[1].visible); // initial flags come from the data
    view->setItemVisible("eye", true);
    EXPECT_TRUE(view->items[1].visible); // id 3 comes first in draw order
    view->setItemVisible("eye", false);
    EXPECT_FALSE(view->items[1].visible);
    EXPECT_TRUE(view->items[2].visible);
    // An unknown name changes no flag, and play(1) keeps the flags that were set before it.
    view->setItemVisible("nose", false);
    view->play(1);
    EXPECT_FALSE(view->items[1].visible);
    EXPECT_TRUE(view->items[0].visible);
}

TEST_F(SkeletonTest, DrawsNodesBackToFrontThroughTheirChains) {
    // A red body, a green arm turned by its keys about its pivot and scaled, a blue hand on the
    // arm, and a hidden yellow node whose child still draws.
    Node root{.id = 1, .name = "body", .frame = 0, .keys = {still()}};
    // The arm's keys turn it from 0 to 180 over 1 s, so after 0.5 s it stands at 90 degrees about
    // its pivot.
    Node arm{.id = 2,
             .name = "arm",
             .frame = 1,
             .pivotX = -4,
             .x = 12,
             .scaleX = 1.5f,
             .keys = {{Key{.ms = 0, .rotation = 0}, Key{.ms = 1000, .rotation = 180}}}};
    arm.children.push_back(Node{.id = 3, .name = "hand", .frame = 2, .x = 10, .keys = {still()}});
    root.children.push_back(arm);
    Node hidden{.id = 4, .name = "hidden", .frame = 3, .visible = false, .y = -14, .keys = {still()}};
    hidden.children.push_back(Node{.id = 5, .frame = 3, .x = -12, .scaleY = 0.5f, .keys = {still()}});
    root.children.push_back(hidden);
    auto definition =
        load(skeletal({{"Turn"}}, root, {1, 2, 3, 4, 5}, ViewCommon{.offsetX = -6, .offsetY = 6}));
    auto view = make(*definition);
    nextFrame(0.5f);
    view->update();
    view->draw();
    // The same skeleton mirrored in x, tinted, lower down.
    auto mirrored = make(*definition);
    mirrored->flip = kFlipX;
    mirrored->colour = Colour{1, 1, 1, 0.5f};
    mirrored->update();
    // The world transform is moved 20 down for the mirrored copy, and the check after drawing
    // confirms the draw leaves that transform as it found it.
    const sys::Matrix world = device.transform(sys::TransformKind::World);
    device.setTransform(sys::TransformKind::World,
                        sys::matrixMultiply(sys::matrixTranslation(0, 20, 0), world));
    mirrored->draw();
    EXPECT_EQ(device.transform(sys::TransformKind::World),
              sys::matrixMultiply(sys::matrixTranslation(0, 20, 0), world));
    // The frame drawn must match the stored picture named view_skeletal.
    EXPECT_TRUE(matches("view_skeletal"));
}

} // namespace
