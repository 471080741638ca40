// Golden screenshots of the image drawing operations whose geometry is easiest to get subtly
// wrong: progress bars, pies, clipping on each side, mirrored and tinted frames.
#include "picture_fixtures.h"
#include "platform/image.h"
#include "support/golden.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

// Draws the quadrant sprite, so that every cut and mirror shows which part of the frame landed where.
class ImageGoldenTest : public DrawingTest {
protected:
    ImageGoldenTest() {
        write("quadrants.png", quadrantsPng());
        startData();
        sprite.loadFromFile("quadrants.png");
        device.setAlphaBlend(true);
        device.clear({}, 0xff303030);
    }

    bool matches(const std::string& name) { return matchesGolden(name, kSide, kSide, device.backBuffer()); }

    sys::GraphicsDevice& device = sys::graphics();
    Image sprite;
};

TEST_F(ImageGoldenTest, ProgressBarsAndPies) {
    const Colour faint{1, 1, 1, 0.25f}, full;
    // Each bar over its whole frame drawn faint, so the share shown can be seen.
    // Top row: mode 0 keeps the left half, mode 1 the part right of a quarter.
    sprite.drawFrameAt(0, -30, -30, 28, 12, faint);
    sprite.drawFramePartial(0, 0, -30, -30, 28, 12, 0.5f, full);
    sprite.drawFrameAt(0, 2, -30, 28, 12, faint);
    sprite.drawFramePartial(1, 0, 2, -30, 28, 12, 0.25f, full);
    // Second row: mode 2 grows half way up from the bottom edge, mode 3 three quarters down.
    sprite.drawFrameAt(0, -30, -16, 12, 16, faint);
    sprite.drawFramePartial(2, 0, -30, 0, 12, 16, 0.5f, full);
    sprite.drawFrameAt(0, -16, -16, 12, 16, faint);
    sprite.drawFramePartial(3, 0, -16, -16, 12, 16, 0.75f, full);
    // Pies: a quarter, a half (tinted yellow) and the whole ellipse (faded).
    sprite.drawPie(0, 16, -8, 16, 16, 119, full);
    sprite.drawPie(0, -16, 17, 28, 28, 238, Colour{1, 1, 0, 1});
    sprite.drawPie(0, 16, 17, 28, 20, 476, Colour{1, 1, 1, 0.5f});
    EXPECT_TRUE(matches("image_bars_pies"));
}

TEST_F(ImageGoldenTest, ClippedOnEachSideMirroredAndTinted) {
    // A 3 × 3 grid of 20-unit cells; a cut sprite has its whole frame drawn faint behind it.
    const auto cell = [](int i) { return -21.0f + 21.0f * static_cast<float>(i); };
    const Colour full;
    struct Cut {
        float left, right, top, bottom; // relative to the cell's centre
    };
    const std::vector<Cut> cuts{
        {-4, 10, -10, 10}, // the left quarter cut off
        {-10, 4, -10, 10}, // the right quarter
        {-10, 10, -4, 10}, // the top quarter
        {-10, 10, -10, 4}, // the bottom quarter
        {-5, 5, -5, 5},    // every side
    };
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const float cx = cell(static_cast<int>(i % 3)), cy = cell(static_cast<int>(i / 3));
        const Cut& c = cuts[i];
        sprite.drawFrameAt(0, cx - 8, cy - 8, 16, 16, Colour{1, 1, 1, 0.15f});
        if (i == 4)
            sprite.drawFrameClipped(0, cx, cy, 16, 16, cx + c.left, cx + c.right, cy + c.top, cy + c.bottom,
                                    full);
        else
            sprite.drawFrameClippedAt(0, cx - 8, cy - 8, 16, 16, cx + c.left, cx + c.right, cy + c.top,
                                      cy + c.bottom, full);
    }
    // The rest of the grid: mirrored both ways; in x, tinted cyan; in y, faded red; both ways,
    // narrowed and tinted magenta.
    sprite.drawFrame(0, cell(2), cell(1), 16, 16, full, kFlipBoth);
    sprite.drawFrame(0, cell(0), cell(2), 16, 16, Colour{0, 1, 1, 1}, kFlipX);
    sprite.drawFrame(0, cell(1), cell(2), 16, 16, Colour{1, 0, 0, 0.5f}, kFlipY);
    sprite.drawFrame(0, cell(2), cell(2), 12, 16, Colour{1, 0, 1, 1}, kFlipBoth);
    EXPECT_TRUE(matches("image_clipped_mirrored"));
}

} // namespace
