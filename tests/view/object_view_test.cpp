// Object views: the kind factory, the frame timing modes and the shared state of mode 2, the
// filler's segments and box, the text view's cull width, highlight drawing, copyAppearance, and
// golden pictures of static, animated, filler and text views.
#include "platform/font.h"
#include "view/object_view_kinds.h"
#include "view_support.h"
#include "world/camera.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

class ObjectViewTest : public ViewTest {
protected:
    std::unique_ptr<ObjectViewAnimatedData> animated(const std::vector<std::int32_t>& frames, std::int32_t ms,
                                                     bool loop, std::int32_t mode, bool randomStart = false) {
        Bytes b;
        frameTiming(viewCommon(b, {}), frames, ms, loop, mode, randomStart);
        return loadView<ObjectViewAnimatedData>(1, b);
    }
    std::unique_ptr<ObjectViewFillerData> filler(std::int32_t direction, std::int32_t sw, std::int32_t sh,
                                                 std::int32_t fill, ViewCommon common = {}) {
        Bytes b;
        viewCommon(b, common).i32(1).i32(direction).i32(sw).i32(sh).i32(fill);
        return loadView<ObjectViewFillerData>(3, b);
    }
    static ObjectViewAnimated& asAnimated(ObjectView& view) { return static_cast<ObjectViewAnimated&>(view); }
};

TEST_F(ObjectViewTest, KindsMakeTheirClassesAndReadTheCommonFields) {
    EXPECT_EQ(createObjectViewData(5), nullptr);
    EXPECT_EQ(createObjectViewData(-1), nullptr);
    Bytes b;
    viewCommon(
        b,
        {.name = "Stand", .image = 0, .width = 20, .height = 10, .offsetX = 3, .offsetY = -4, .flip = kFlipY})
        .i32(2);
    const std::int32_t uses = strip->useCount;
    auto definition = loadView<ObjectViewStaticData>(0, b);
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->kind, 0);
    EXPECT_EQ(definition->name, "Stand");
    EXPECT_EQ(definition->image, strip);
    EXPECT_EQ(strip->useCount, uses + 1);
    EXPECT_EQ(definition->width, 20);
    EXPECT_EQ(definition->offsetY, -4);
    EXPECT_EQ(definition->frame, 2);
    auto view = createObjectView(definition.get());
    EXPECT_EQ(view->flip, kFlipY);
    EXPECT_TRUE(view->isAtEnd());
    for (std::int32_t kind : {1, 2, 3, 4}) EXPECT_EQ(createObjectViewData(kind)->kind, kind);
    definition.reset();
    EXPECT_EQ(strip->useCount, uses);
}

TEST_F(ObjectViewTest, OwnTimerAdvancesOneFramePerUpdateAndStopsOrWraps) {
    struct Case {
        bool loop;
        std::vector<float> deltas;
        std::vector<std::int32_t> frames; // after each update
        std::vector<bool> atEnd;
    };
    const Case cases[] = {
        // A delta of several durations still moves one frame.
        {false, {0.06f, 0.06f, 1.0f, 0.1f, 0.1f}, {0, 1, 2, 2, 2}, {false, false, true, true, true}},
        {true, {0.15f, 0.1f, 0.1f, 0.02f, 0.2f}, {1, 2, 0, 0, 1}, {false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        auto definition = animated({3, 2, 1}, 100, c.loop, 0);
        auto view = createObjectView(definition.get());
        auto& a = asAnimated(*view);
        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            nextFrame(c.deltas[i]);
            view->update();
            EXPECT_EQ(a.clock.frame, c.frames[i]) << i;
            EXPECT_EQ(view->isAtEnd(), c.atEnd[i]) << i;
        }
    }
}

TEST_F(ObjectViewTest, RealTimeModeCatchesUpByWholeFramesAndAlwaysWraps) {
    game.frameStamp = 1000;
    auto definition = animated({0, 1, 2, 3}, 100, false, 1);
    auto view = createObjectView(definition.get());
    auto& a = asAnimated(*view);
    const std::pair<std::int32_t, std::int32_t> steps[] = {
        {50, 0},   // half a frame
        {100, 1},  // 150 ms: one; the reference moves to 100 ms
        {280, 0},  // 430 ms: three more, wrapped although the view does not loop
        {1050, 2}, // 1480 ms: ten more
    };
    std::int32_t i = 0;
    for (const auto& [ms, frame] : steps) {
        game.frameStamp += ms;
        view->update();
        EXPECT_EQ(a.clock.frame, frame) << i++;
    }
}

TEST_F(ObjectViewTest, SharedModeShowsOneFrameAdvancedOncePerGameFrame) {
    for (std::int32_t mode : {2, 7}) {
        SCOPED_TRACE(mode);
        auto definition = animated({0, 1, 2}, 100, true, mode);
        auto first = createObjectView(definition.get());
        auto second = createObjectView(definition.get());
        // Three views update in the same game frame: the shared timer moves once.
        nextFrame(0.15f);
        first->update();
        second->update();
        first->update();
        EXPECT_EQ(asAnimated(*first).clock.frame, 1);
        EXPECT_EQ(asAnimated(*second).clock.frame, 1);
        // A long frame moves the shared frame by one only.
        nextFrame(0.5f);
        second->update();
        first->update();
        EXPECT_EQ(asAnimated(*first).clock.frame, 2);
        EXPECT_EQ(asAnimated(*second).clock.frame, 2);
        EXPECT_EQ(definition->timing.shared.frame, 2);
        // A view made later joins the shared frame on its first update.
        auto late = createObjectView(definition.get());
        nextFrame(0.01f);
        late->update();
        EXPECT_EQ(asAnimated(*late).clock.frame, 0);
        EXPECT_EQ(definition->timing.shared.frame, 0);
    }
}

TEST_F(ObjectViewTest, RandomStartDrawsOneNumberAndFramelessDefinitionsMakeNoView) {
    seedRandom(11);
    const int drawn = randomUpTo(3);
    seedRandom(11);
    auto definition = animated({0, 1, 2, 3}, 100, true, 0, true);
    EXPECT_EQ(asAnimated(*createObjectView(definition.get())).clock.frame, drawn);

    auto empty = animated({}, 100, true, 0);
    EXPECT_EQ(empty->createView(), nullptr);
    auto view = createObjectView(empty.get());
    EXPECT_EQ(&view->data != empty.get(), true);
    view->draw();
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(logText(), "Animated view View has no frames; it is not drawn\r\n");
}

TEST_F(ObjectViewTest, FillerSegmentsSitBetweenTheAnchorAndTheFarEnd) {
    struct Case {
        std::int32_t direction, fill;
        std::vector<std::pair<float, float>> segments;
    };
    const Case cases[] = {
        {0, 8, {}}, // not above one segment: nothing
        {0, 5, {}},
        {0, 24, {{-16, 0}, {-8, 0}}}, // an exact multiple: 16 and 8 toward -x
        {0, 20, {{-12, 0}, {-4, 0}}}, // ceil(20 / 8) - 1 = 2
        {1, 20, {{12, 0}, {4, 0}}},
        {2, 20, {{0, -10}, {0, 0}}}, // rows step by the segment height (10), counted in widths
        {3, 20, {{0, 10}, {0, 0}}},
        {9, 20, {}}, // no such direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.fill);
        auto definition = filler(c.direction, 8, 10, c.fill);
        auto view = createObjectView(definition.get());
        auto& f = static_cast<ObjectViewFiller&>(*view);
        EXPECT_EQ(f.segments(), c.segments);
        EXPECT_TRUE(view->isAtEnd());
    }
    // A zero segment width or an absurd fill length ends cleanly.
    auto zero = filler(0, 0, 10, 100);
    EXPECT_TRUE(static_cast<ObjectViewFiller&>(*createObjectView(zero.get())).segments().empty());
    auto huge = filler(0, 1, 1, 1);
    auto view = createObjectView(huge.get());
    static_cast<ObjectViewFiller&>(*view).setFillLength(3.0e38f);
    EXPECT_LE(static_cast<ObjectViewFiller&>(*view).segments().size(), 65536u);
}

TEST_F(ObjectViewTest, VisibilityMeetsTheCameraWithBoundariesIncludedAndFillersStretched) {
    Camera camera;
    camera.left = -100;
    camera.right = 100;
    camera.top = -50;
    camera.bottom = 50;
    singletons().currentCamera = &camera;
    // A 10 × 10 view offset by (5, 0): its box is x + 5 ± 10, y ± 10.
    Bytes b;
    viewCommon(b, {.width = 10, .height = 10, .offsetX = 5}).i32(0);
    auto definition = loadView<ObjectViewStaticData>(0, b);
    auto still = createObjectView(definition.get());
    struct Case {
        float x, y;
        bool visible;
    };
    const Case cases[] = {
        {-115, 0, true}, {-115.5f, 0, false}, // the right edge touches the camera's left
        {105, 0, true},  {105.5f, 0, false},  // the left edge touches its right
        {0, 60, true},   {0, -60.5f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(still->isVisible(c.x, c.y), c.visible) << c.x << "," << c.y;

    // A filler reaching 50 toward -x is seen from further right; toward +y from further up.
    auto left = filler(0, 8, 8, 50, {.width = 10, .height = 10});
    auto down = filler(3, 8, 8, 50, {.width = 10, .height = 10});
    EXPECT_TRUE(createObjectView(left.get())->isVisible(160, 0));
    EXPECT_FALSE(createObjectView(left.get())->isVisible(-160, 0));
    EXPECT_TRUE(createObjectView(down.get())->isVisible(0, -110));
    EXPECT_FALSE(createObjectView(down.get())->isVisible(0, 110));

    // A text view is culled as 200 wide whatever its data says.
    Bytes t;
    viewCommon(t, {.width = 4, .height = 4});
    for (int i = 0; i < 4; ++i) f32(t, 1);
    t.i32(-1).i32(0).i32(0).u8(0).i32(-1);
    auto text = loadView<ObjectViewTextData>(4, t);
    EXPECT_TRUE(createObjectView(text.get())->isVisible(300, 0));
    EXPECT_FALSE(createObjectView(text.get())->isVisible(301, 0));
    singletons().currentCamera = nullptr;
}

TEST_F(ObjectViewTest, HighlightDrawsAddedInTheHighlightColourAndRestoresBlending) {
    Bytes b;
    viewCommon(b, {}).i32(1);
    auto definition = loadView<ObjectViewStaticData>(0, b);
    auto view = createObjectView(definition.get());
    game.objectHighlightColour = Colour{1, 0, 0, 0.5f};
    view->drawHighlight();
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertices[0].colour, Colour(1, 0, 0, 0.5f).toDeviceColour());
    EXPECT_NE(backend->trace().find("blend one filter"), std::string::npos) << backend->trace();
    EXPECT_EQ(device.destBlend(), sys::DestBlend::InvSrcAlpha);

    // A filler and a text view have no highlight.
    auto f = filler(0, 8, 8, 40);
    clearTrace();
    createObjectView(f.get())->drawHighlight();
    EXPECT_TRUE(draws().empty());
}

TEST_F(ObjectViewTest, CopyAppearanceTakesColourAndFlip) {
    auto definition = animated({0}, 100, true, 0);
    auto from = createObjectView(definition.get());
    from->colour = Colour{0.5f, 0.25f, 1, 0.75f};
    from->flip = kFlipBoth;
    auto to = createObjectView(filler(0, 8, 8, 8).get());
    to->copyAppearance(*from);
    EXPECT_EQ(to->colour, from->colour);
    EXPECT_EQ(to->flip, kFlipBoth);
}

TEST_F(ObjectViewTest, GoldenStaticAnimatedAndFillerViews) {
    // Top left: a static frame, mirrored; top right: an animated view three frames on, tinted.
    Bytes s;
    viewCommon(s, {.width = 16, .height = 16, .offsetX = -14, .offsetY = -14, .flip = kFlipX}).i32(1);
    auto still = loadView<ObjectViewStaticData>(0, s);
    createObjectView(still.get())->draw();
    Bytes a;
    frameTiming(viewCommon(a, {.width = 16, .height = 12, .offsetX = 14, .offsetY = -14}), {0, 1, 2, 3}, 100,
                true, 0);
    auto moving = loadView<ObjectViewAnimatedData>(1, a);
    auto view = createObjectView(moving.get());
    view->colour = Colour{1, 1, 1, 0.6f};
    for (int i = 0; i < 3; ++i) {
        nextFrame(0.1f);
        view->update();
    }
    view->draw();
    view->drawHighlight();
    // Bottom: fillers toward -x (from the right edge) and toward -y.
    auto row = filler(0, 8, 8, 48, {.width = 8, .height = 8, .offsetX = 24, .offsetY = 20});
    createObjectView(row.get())->draw();
    auto column =
        filler(2, 8, 6, 30, {.width = 6, .height = 6, .offsetX = -26, .offsetY = 28, .flip = kFlipY});
    createObjectView(column.get())->draw();
    EXPECT_TRUE(matches("view_static_animated_filler"));
}

TEST_F(ObjectViewTest, GoldenTextViewInItsOwnColour) {
    // Font 0: every code below 128 a white block 3 × 5, spacing 1, lines 6 apart.
    write("glyphs.png", solidPng(8, 8, {255, 255, 255, 255}));
    Image glyphs;
    glyphs.loadFromFile("glyphs.png");
    glyphs.frames.assign(128, UV{0, 3.0f / 8, 5.0f / 8, 0});
    glyphs.frames[' '].reset();
    auto font = std::make_unique<Font>();
    font->loaded = true;
    font->image = &glyphs;
    font->spacing = 1;
    font->lineHeight = 6;
    font->glyphHeight = 5;
    font->glyphWidths.assign(128, 3);
    data().fonts.push_back(std::move(font));
    data().localizations.push_back(std::make_unique<Localization>(Localization{u"ab cd efg hi"}));

    // A 24 × 20 box, centred text, wrapped; offset to the lower right.
    Bytes b;
    viewCommon(b, {.width = 24, .height = 20, .offsetX = 8, .offsetY = 6});
    for (float c : {0.0f, 1.0f, 0.5f, 1.0f}) f32(b, c);
    b.i32(0).i32(2).i32(2).u8(1).i32(0);
    auto definition = loadView<ObjectViewTextData>(4, b);
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->width, 200); // the cull width, whatever the data says
    EXPECT_EQ(definition->text.boxWidth(), 24);
    EXPECT_EQ(definition->text.boxHeight(), 20);
    auto view = createObjectView(definition.get());
    view->colour = Colour{1, 0, 0, 1}; // not used by text views
    view->draw();
    view->drawHighlight();
    EXPECT_TRUE(view->isAtEnd());
    EXPECT_TRUE(matches("view_text"));
    view.reset();
    definition.reset();
}

} // namespace
