// GUI views: reading each kind, image uses, animation, copies, where every drawing variant puts
// its quad (checked against the image operation it stands for), damaged records, and golden
// screenshots of every variant.
#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "gui_view_fixture.h"
#include "platform/text.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <sstream>

using namespace bramble;
using namespace bramble::test;

namespace {

class GuiViewTest : public GuiViewDrawingTest {
protected:
    GuiViewTest() { singletons().game = &game; }

    // The device calls a drawing makes, without the texture and stream bindings (the device
    // notes those only when they change).
    std::string traceOf(const std::function<void()>& draw) {
        clearTrace();
        draw();
        std::istringstream lines(backend->trace());
        clearTrace();
        std::string trace;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("texture ", 0) != 0 && line.rfind("stream ", 0) != 0) trace += line + "\n";
        return trace;
    }

    Game game;
};

ViewRecord staticRecord() {
    ViewRecord r;
    r.kind = 0;
    r.id = 7;
    r.name = "idle";
    r.geometry = {{12, 10, 3, -2}};
    r.flip = kFlipX;
    r.frame = kGreen;
    return r;
}

ViewRecord animatedRecord(std::vector<std::int32_t> frames, bool loop) {
    ViewRecord r;
    r.kind = 1;
    r.frames = std::move(frames);
    r.durationMs = 100;
    r.loop = loop ? 1 : 0;
    return r;
}

ViewRecord textRecord() {
    ViewRecord r;
    r.kind = 2;
    r.id = 3;
    r.name = "label";
    r.geometry = {{30, 9, 1, 2}};
    r.colour = {1, 0.5f, 0.25f, 0.8f};
    return r;
}

TEST_F(GuiViewTest, ReadsEachKindWithTheCurrentResolutionsGeometry) {
    auto view = read(staticRecord());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->kind(), GuiViewKind::Static);
    EXPECT_EQ(view->id, 7);
    EXPECT_EQ(view->name, "idle");
    EXPECT_EQ((std::array<float, 4>{view->width, view->height, view->offsetX, view->offsetY}),
              (std::array<float, 4>{12, 10, 3, -2}));
    EXPECT_EQ(view->flip, kFlipX);
    auto& still = static_cast<GuiViewStatic&>(*view);
    EXPECT_EQ(still.image(), sprite);
    EXPECT_EQ(still.frame, kGreen);

    ViewRecord a = animatedRecord({kBlue, kWhite, kRed}, false);
    a.durationMs = 250;
    a.randomStart = 0;
    auto animated = read(a);
    ASSERT_NE(animated, nullptr);
    auto& anim = static_cast<GuiViewAnimated&>(*animated);
    EXPECT_EQ(anim.frames, (std::vector<std::int32_t>{kBlue, kWhite, kRed}));
    EXPECT_FLOAT_EQ(anim.frameDuration, 0.25f);
    EXPECT_FALSE(anim.loop);
    EXPECT_EQ(anim.currentFrame(), kBlue);

    auto text = read(textRecord());
    ASSERT_NE(text, nullptr);
    auto& label = static_cast<GuiViewText&>(*text);
    EXPECT_EQ(label.colour, (Colour{1, 0.5f, 0.25f, 0.8f}));
    EXPECT_EQ(label.text().font(), font);
    EXPECT_EQ(label.text().composed(), u"ab");
    EXPECT_EQ(label.text().boxWidth(), 30);
    EXPECT_EQ(label.text().boxHeight(), font->glyphHeight) << "a one-line text is as high as its glyphs";
}

TEST_F(GuiViewTest, AnUnknownKindGivesNoViewAndReadsOnlyTheKind) {
    for (std::int32_t kind : {3, -1, 1000}) {
        auto stream = files.open(Bytes().i32(kind).i32(5).data);
        EXPECT_EQ(GuiView::read(*stream), nullptr) << kind;
        EXPECT_EQ(stream->readInt32(), 5) << kind;
        EXPECT_EQ(GuiView::create(kind), nullptr);
    }
}

TEST_F(GuiViewTest, ImageViewsHoldOneUsePerViewAndGiveItBack) {
    for (ViewRecord record : {staticRecord(), animatedRecord({kRed, kGreen}, true)}) {
        sprite->useCount = 0;
        {
            auto view = read(record);
            EXPECT_EQ(sprite->useCount, 1);
            auto copy = view->clone();
            EXPECT_EQ(sprite->useCount, 2);
            copy->copyFrom(*view); // copying again keeps one use per view
            EXPECT_EQ(sprite->useCount, 2);
        }
        EXPECT_EQ(sprite->useCount, 0) << record.kind;
    }
    font->useCount = 0;
    {
        auto text = read(textRecord());
        auto copy = text->clone();
        EXPECT_EQ(font->useCount, 2);
    }
    EXPECT_EQ(font->useCount, 0);
}

TEST_F(GuiViewTest, AnimationAdvancesOneFramePerUpdateAndLoopsOrStops) {
    struct Case {
        std::vector<std::int32_t> frames;
        bool loop;
        float delta;
        std::vector<std::int32_t> shown; // the image frame after each update
    } cases[] = {
        // 250 ms frames, 187.5 ms updates: what is left over carries into the next frame, and a
        // timer that reaches the duration exactly moves on.
        {{kRed, kGreen, kBlue}, true, 0.1875f, {kRed, kGreen, kBlue, kRed, kRed, kGreen}},
        {{kRed, kGreen, kBlue}, false, 0.1875f, {kRed, kGreen, kBlue, kBlue, kBlue, kBlue}},
        // A long frame still moves one frame at a time.
        {{kRed, kGreen, kBlue}, false, 5.0f, {kGreen, kBlue, kBlue}},
        // No frames in the data: frame 0 of the image, never another.
        {{}, true, 0.5f, {kRed, kRed, kRed}},
    };
    for (const Case& c : cases) {
        ViewRecord r = animatedRecord(c.frames, c.loop);
        r.durationMs = 250;
        if (c.frames.empty()) r.count = 0;
        auto view = read(r);
        game.frameDelta = c.delta;
        std::vector<std::int32_t> shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            view->update();
            shown.push_back(static_cast<GuiViewImage&>(*view).currentFrame());
        }
        EXPECT_EQ(shown, c.shown) << "loop " << c.loop << ", delta " << c.delta;
    }
}

TEST_F(GuiViewTest, ANegativeFrameCountReadsNoIndices) {
    ViewRecord r = animatedRecord({}, true);
    r.count = -4;
    auto view = read(r); // checks the stream is used up exactly
    EXPECT_EQ(static_cast<GuiViewAnimated&>(*view).frames, std::vector<std::int32_t>{0});
}

TEST_F(GuiViewTest, RandomStartPicksAnyFrameOfTheListAndResetRestarts) {
    ViewRecord r = animatedRecord({kRed, kGreen, kBlue, kWhite}, true);
    r.randomStart = 1;
    auto view = read(r);
    auto& anim = static_cast<GuiViewAnimated&>(*view);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        anim.timer = 0.05f;
        anim.reset();
        EXPECT_EQ(anim.timer, 0);
        seen.insert(anim.frame);
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{0, 1, 2, 3}));

    anim.randomStart = false;
    anim.frame = 2;
    anim.reset();
    EXPECT_EQ(anim.frame, 0);
}

TEST_F(GuiViewTest, CopiesCarryTheirKindsStateAndOnlyCommonFieldsAcrossKinds) {
    auto source = read(animatedRecord({kRed, kGreen, kBlue}, false));
    auto& anim = static_cast<GuiViewAnimated&>(*source);
    anim.id = 4;
    anim.frame = 2;
    anim.timer = 0.07f;
    auto copy = source->clone();
    auto& copied = static_cast<GuiViewAnimated&>(*copy);
    EXPECT_EQ(copied.id, 4);
    EXPECT_EQ(copied.frames, anim.frames);
    EXPECT_EQ(copied.frame, 2);
    EXPECT_EQ(copied.timer, 0.07f);
    EXPECT_FALSE(copied.loop);
    EXPECT_EQ(copied.image(), sprite);

    auto text = read(textRecord());
    auto textCopy = text->clone();
    auto& label = static_cast<GuiViewText&>(*textCopy);
    EXPECT_EQ(label.colour, static_cast<GuiViewText&>(*text).colour);
    EXPECT_EQ(label.text().composed(), u"ab");
    EXPECT_EQ(label.text().boxWidth(), 30);

    // A static view copied from a text view takes the common fields and keeps its own image.
    auto still = read(staticRecord());
    still->copyFrom(*text);
    EXPECT_EQ(still->name, "label");
    EXPECT_EQ(still->width, 30);
    EXPECT_EQ(static_cast<GuiViewStatic&>(*still).image(), sprite);
}

// Each variant draws exactly what the image operation it stands for draws, at the owner's point
// plus the view's offset.
TEST_F(GuiViewTest, EveryVariantDrawsTheImageOperationAtThePointPlusTheOffset) {
    auto view = read(staticRecord()); // 12 × 10, offset (3, -2), mirrored in x, frame kGreen
    auto animated = read(animatedRecord({kBlue, kWhite}, true));
    animated->offsetX = -5;
    game.frameDelta = 0.1f;
    animated->update(); // on its second frame
    Image& s = *sprite;
    const Colour tint{1, 0.5f, 0, 0.75f};
    const Colour highlight{0.2f, 0.4f, 0.6f, 0.5f};
    game.guiHighlightColour = highlight;
    const auto additive = [&](const std::function<void()>& draw) {
        sys::graphics().setDestBlend(sys::DestBlend::One);
        draw();
        sys::graphics().setDestBlend(sys::DestBlend::InvSrcAlpha);
    };
    struct Case {
        const char* name;
        std::function<void()> viaView, direct;
    } cases[] = {
        {"plain", [&] { view->draw(4, 6, tint); }, [&] { s.drawFrame(kGreen, 7, 4, 12, 10, tint, kFlipX); }},
        {"partial", [&] { view->drawPartial(2, 4, 6, 0.25f, tint); },
         [&] { s.drawFramePartial(2, kGreen, 7, 4, 12, 10, 0.25f, tint); }},
        {"highlight", [&] { view->drawHighlight(4, 6); },
         [&] { additive([&] { s.drawFrame(kGreen, 7, 4, 12, 10, highlight, kFlipX); }); }},
        {"clipped", [&] { view->drawClipped(4, 6, 0, 9, 1, 20, tint); },
         [&] { s.drawFrameClipped(kGreen, 7, 4, 12, 10, 0, 9, 1, 20, tint); }},
        {"clipped highlight", [&] { view->drawClippedHighlight(4, 6, 0, 9, 1, 20); },
         [&] { additive([&] { s.drawFrameClipped(kGreen, 7, 4, 12, 10, 0, 9, 1, 20, highlight); }); }},
        {"radial", [&] { view->drawRadial(4, 6, 119.9f, tint); },
         [&] { s.drawPie(kGreen, 7, 4, 12, 10, 119, tint); }},
        {"animated plain", [&] { animated->draw(1, 1, tint); },
         [&] { s.drawFrame(kWhite, -4, 1, 16, 16, tint); }},
        {"animated clipped", [&] { animated->drawClipped(1, 1, -8, 0, -8, 0, tint); },
         [&] { s.drawFrameClipped(kWhite, -4, 1, 16, 16, -8, 0, -8, 0, tint); }},
    };
    for (const Case& c : cases) {
        const std::string expected = traceOf(c.direct);
        ASSERT_NE(expected.find("draw"), std::string::npos) << c.name;
        EXPECT_EQ(traceOf(c.viaView), expected) << c.name;
    }
    EXPECT_EQ(sys::graphics().destBlend(), sys::DestBlend::InvSrcAlpha);
}

TEST_F(GuiViewTest, RadialSweepsAreBoundedAndAnimatedViewsHaveNone) {
    auto view = read(staticRecord());
    const auto triangles = [&](float fraction) {
        return tracedDraws(traceOf([&] { view->drawRadial(0, 0, fraction, Colour{}); })).size();
    };
    EXPECT_EQ(triangles(476), 476u);
    EXPECT_EQ(triangles(1e9f), 476u);
    EXPECT_EQ(triangles(-3), 0u);
    EXPECT_EQ(triangles(std::numeric_limits<float>::quiet_NaN()), 0u);
    auto animated = read(animatedRecord({kRed}, true));
    EXPECT_TRUE(tracedDraws(traceOf([&] { animated->drawRadial(0, 0, 200, Colour{}); })).empty());
}

TEST_F(GuiViewTest, TextViewsDrawTheirColourTimesTheGivenOneAndHaveNoOtherLooks) {
    auto view = read(textRecord()); // colour (1, 0.5, 0.25, 0.8)
    auto& label = static_cast<GuiViewText&>(*view);
    const auto firstColour = [&](const std::function<void()>& draw) {
        const auto draws = tracedDraws(traceOf(draw));
        return draws.empty() || draws[0].vertices.empty() ? 0u : draws[0].vertices[0].colour;
    };
    const Colour given{1, 1, 1, 0.5f};
    const std::uint32_t expected = Colour{1, 0.5f, 0.25f, 0.4f}.toDeviceColour();
    EXPECT_EQ(firstColour([&] { view->draw(0, 0, given); }), expected);
    EXPECT_EQ(firstColour([&] { view->drawClipped(0, 0, -32, 32, -32, 32, given); }), expected);
    // The same glyphs the text itself draws, moved by the view's offset (1, 2).
    EXPECT_EQ(traceOf([&] { view->draw(5, 6, given); }), traceOf([&] {
                  label.text().draw(6, 8, Colour{1, 0.5f, 0.25f, 0.4f});
              }));

    EXPECT_TRUE(traceOf([&] { view->drawPartial(0, 0, 0, 0.5f, Colour{}); }).empty());
    EXPECT_TRUE(traceOf([&] { view->drawHighlight(0, 0); }).empty());
    EXPECT_TRUE(traceOf([&] { view->drawClippedHighlight(0, 0, -32, 32, -32, 32); }).empty());
    EXPECT_TRUE(traceOf([&] { view->drawRadial(0, 0, 476, Colour{}); }).empty());
}

TEST_F(GuiViewTest, DamagedRecordsNeverCrashOrAllocateBeyondTheirBytes) {
    ViewRecord huge = animatedRecord({kRed, kGreen}, true);
    huge.count = 0x7fffffff;
    for (const ViewRecord& record :
         {staticRecord(), animatedRecord({kRed, kGreen, kBlue}, true), textRecord(), huge}) {
        ViewRecord r = record;
        r.geometry.insert(r.geometry.begin(), std::array<std::int32_t, 4>{1, 2, 3, 4});
        const std::vector<std::uint8_t> whole = r.bytes().data;
        for (std::size_t n = 0; n < whole.size(); ++n) {
            auto stream = files.open(std::vector<std::uint8_t>(whole.begin(), whole.begin() + n));
            auto view = GuiView::read(*stream);
            if (!view) continue; // not even the kind
            EXPECT_TRUE(stream->truncated()) << n;
            if (auto* anim = dynamic_cast<GuiViewAnimated*>(view.get())) {
                EXPECT_FALSE(anim->frames.empty());
                EXPECT_LE(anim->frames.size(), whole.size() / 4);
                anim->update();
            }
            view->draw(0, 0, Colour{});
            view->drawRadial(0, 0, 476, Colour{});
            (void)view->clone();
        }
    }
}

// --- Golden screenshots ------------------------------------------------------------------------------

TEST_F(GuiViewTest, EveryDrawingVariantOnScreen) {
    // A 3 × 3 grid of 21-unit cells; the owner's point is each cell's centre, the views add
    // their offsets. Cut and partial looks have their whole frame drawn faint behind them.
    const auto cell = [](int i) { return -21.0f + 21.0f * static_cast<float>(i); };
    ViewRecord whole = staticRecord();
    whole.frame = kWhole;
    whole.flip = kFlipNone;
    whole.geometry = {{16, 16, 0, 0}};
    auto sprite16 = read(whole);
    const Colour faint{1, 1, 1, 0.2f}, full;
    const auto faintBehind = [&](float x, float y) { sprite16->draw(x, y, faint); };

    // Row 0: plain with the view's offset and flip; the animated view on its second frame, tinted;
    // the text view.
    auto mirrored = read(staticRecord()); // 12 × 10 at (+3, −2), mirrored in x, green quadrant
    static_cast<GuiViewStatic&>(*mirrored).frame = kWhole;
    mirrored->draw(cell(0), cell(0), full);
    auto animated = read(animatedRecord({kRed, kWhite}, true));
    game.frameDelta = 0.06f;
    animated->update();
    animated->update(); // 2 × 60 ms: on the second frame
    animated->draw(cell(1), cell(0), Colour{1, 1, 0, 1});
    ViewRecord t = textRecord();
    t.geometry = {{18, 9, 0, 0}};
    auto text = read(t);
    text->draw(cell(2), cell(0), Colour{1, 1, 1, 0.75f});

    // Row 1: partial modes 0, 2 and 3 (the bar's corner is the point plus the offset).
    faintBehind(cell(0), cell(1));
    sprite16->drawPartial(0, cell(0) - 8, cell(1) - 8, 0.5f, full);
    faintBehind(cell(1), cell(1));
    sprite16->drawPartial(2, cell(1) - 8, cell(1) + 8, 0.25f, full);
    faintBehind(cell(2), cell(1));
    sprite16->drawPartial(3, cell(2) - 8, cell(1) - 8, 0.75f, full);

    // Row 2: a highlight over the plain look drawn dim (it adds to what is there), clipped to the
    // cell's left and top 12 units, the same clipped and highlighted, a radial sweep of three
    // quarters.
    const Colour dim{0.5f, 0.5f, 0.5f, 1};
    sprite16->draw(cell(0), cell(2), dim);
    sprite16->drawHighlight(cell(0), cell(2));
    faintBehind(cell(1), cell(2));
    const float l = cell(1) - 8, tp = cell(2) - 8;
    sprite16->drawClipped(cell(1), cell(2), l, l + 12, tp, tp + 12, dim);
    sprite16->drawClippedHighlight(cell(1), cell(2), l, l + 12, tp, tp + 12);
    faintBehind(cell(2), cell(2));
    sprite16->drawRadial(cell(2), cell(2), 357, full);
    EXPECT_TRUE(matches("gui_view_variants"));
}

} // namespace
