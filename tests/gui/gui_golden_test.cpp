// Golden screenshots of the widgets in each of their states: button looks, glow and highlight;
// transformed images, text and counters; clipping panels; progress bars in every mode.
#include "gui/gui_button.h"
#include "gui/gui_panel.h"
#include "gui/gui_progress.h"
#include "gui/gui_text.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using namespace test;

class GuiGoldenTest : public GuiTest {
protected:
    std::unique_ptr<Gui> guiOf(const std::vector<Bytes>& children, std::int32_t itemCount = 16) {
        return load(
            guiRecord({}, itemCount, panel(Item{.id = 0, .width = 64, .height = 64}, 0, 0, children)));
    }
};

TEST_F(GuiGoldenTest, ButtonStates) {
    // Views: normal red, glow green, down blue, locked white, disabled the whole sprite; the
    // normal and over looks have a small whole-sprite extra in their corner.
    ButtonViews views{.normal = 0, .glow = 1, .down = 2, .locked = 3, .disabled = 4};
    std::vector<Bytes> buttons;
    const float xs[] = {-20, 0, 20};
    for (std::int32_t i = 0; i < 6; ++i) {
        Item item{.id = i + 1,
                  .x = static_cast<std::int32_t>(xs[i % 3]),
                  .y = i < 3 ? -12 : 12,
                  .width = 14,
                  .height = 14};
        buttons.push_back(buttonItem(item, {kRed, kGreen, kBlue, kWhite, kWhole}, views));
    }
    auto gui = guiOf(buttons);
    struct Look {
        std::int32_t state;
        float glow;
        bool highlight;
    } looks[] = {{kButtonNormal, 0, false}, {kButtonNormal, 0.5f, false}, {kButtonOver, 1, true},
                 {kButtonDown, 0, false},   {kButtonLocked, 0, false},    {kButtonDisabled, 0, false}};
    for (std::int32_t i = 0; i < 6; ++i) {
        auto& b = static_cast<GuiButton&>(*gui->item(i + 1));
        b.state = looks[i].state;
        b.glowColour.alpha = looks[i].glow;
        b.highlight = looks[i].highlight;
    }
    gui->render();
    EXPECT_TRUE(matches("gui_button_states"));
}

TEST_F(GuiGoldenTest, TransformedImagesTextAndACounter) {
    // Top row: an image turned 30° about a pivot at its corner, one scaled 1.5 × 0.5, one tinted
    // half-transparent cyan. Bottom: a wrapped centred text and a counter at 42.
    Item turned{.id = 1, .x = -20, .y = -18, .pivotX = 5, .pivotY = 5, .width = 10, .height = 10};
    Item scaled{.id = 2, .x = 2, .y = -18, .width = 10, .height = 10, .scaleX = 1.5f, .scaleY = 0.5f};
    Item tinted{.id = 3, .x = 22, .y = -18, .width = 10, .height = 10, .colour = {0, 1, 1, 0.5f}};
    Item text{.id = 4, .y = 6, .width = 40, .height = 14};
    Item counter{.id = 5, .y = 22, .width = 40, .height = 8, .colour = {1, 1, 0, 1}};
    auto gui = guiOf({imageItem(turned, {kWhole}), imageItem(scaled, {kWhole}), imageItem(tinted, {kWhole}),
                      textItem(text, 0), textItem(counter, 0, 2, 2, 100, 0)});
    gui->item(1)->rotation = 30;
    static_cast<GuiText&>(*gui->item(4)).text.setParameterText(0, "123456789");
    static_cast<GuiCounter&>(*gui->item(5)).setBoth(42);
    gui->render();
    EXPECT_TRUE(matches("gui_images_text_counter"));
}

TEST_F(GuiGoldenTest, AClippingPanelCutsItsChildren) {
    // A 40 × 30 clipping panel: an image over its left edge, a button over its top right corner,
    // a nested panel whose image crosses the bottom edge, a text across the right edge. Outside
    // the panel an unclipped image for comparison.
    Bytes nested = panel(Item{.id = 5, .x = -4, .y = 10, .width = 10, .height = 10}, 0, 0,
                         {imageItem(Item{.id = 6, .y = 4}, {kBlue})});
    Bytes clipped =
        panel(Item{.id = 1, .y = -6, .width = 40, .height = 30}, 1, 0,
              {imageItem(Item{.id = 2, .x = -20}, {kWhole}),
               buttonItem(Item{.id = 3, .x = 18, .y = -14}, {kRed, kGreen, kBlue, kWhite}),
               textItem(Item{.id = 4, .x = 16, .y = 2, .width = 20, .height = 8}, 0, 0, 2), nested});
    auto gui = guiOf({clipped, imageItem(Item{.id = 7, .x = -20, .y = 24}, {kWhole})});
    static_cast<GuiText&>(*gui->item(4)).text.setParameterText(0, "777");
    gui->render();
    EXPECT_TRUE(matches("gui_panel_clipped"));
}

TEST_F(GuiGoldenTest, ProgressInEveryMode) {
    // Rows of 24 × 6 bars at 60 of 100: modes 1 to 6 (5 and 6 repeat 3 times); mode 7 a pie; mode 0
    // four segments of the quadrant frames.
    std::vector<Bytes> items;
    for (std::int32_t mode = 1; mode <= 6; ++mode) {
        const std::int32_t row = (mode - 1) / 2, column = (mode - 1) % 2;
        Item item{.id = mode, .x = column == 0 ? -16 : 16, .y = -26 + row * 10, .width = 24, .height = 6};
        items.push_back(progressItem(item, {kWhole}, {.mode = mode, .segments = 3}, 24, 6));
    }
    items.push_back(progressItem(Item{.id = 7, .x = -16, .y = 16, .width = 20, .height = 20}, {kWhole},
                                 {.mode = 7}, 20, 20));
    // Segment views all draw at the item position with their own offsets.
    Item segments{.type = 6, .id = 8, .x = 16, .y = 16, .width = 20, .height = 20};
    Bytes seg = segments.head();
    seg.i32(4);
    const std::int32_t offsets[4][2] = {{-5, -5}, {5, -5}, {-5, 5}, {5, 5}};
    for (std::int32_t i = 0; i < 4; ++i) {
        seg.i32(0).i32(i);
        lengthString(seg, "");
        seg.i32(1)
            .i32(1)
            .i32(0)
            .i32(0)
            .i32(9)
            .i32(9)
            .i32(offsets[i][0])
            .i32(offsets[i][1])
            .i32(0)
            .i32(0)
            .i32(i);
    }
    seg.i32(0).i32(0).i32(0).i32(4).i32(100);
    f32(f32(seg, 1), 0.25f).u8(0);
    f32(f32(seg, 1), 1);
    items.push_back(seg);
    auto gui = guiOf(items);
    for (std::int32_t id = 1; id <= 8; ++id) static_cast<GuiProgress&>(*gui->item(id)).setValue(60);
    gui->render();
    EXPECT_TRUE(matches("gui_progress_modes"));
}

} // namespace
} // namespace bramble
