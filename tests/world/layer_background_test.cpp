// Background layers: the four scroll rules, parallax, speed, offsets and centring, endless
// wrapping also for negative cells, and backgrounds narrower than the view.
#include "platform/window.h"
#include "tile_layer_support.h"
#include "world/level.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

using Cells = std::vector<std::optional<std::int32_t>>;

TEST(LayerBackgroundWrapTest, NegativeCellsWrapFromTheFarEnd) {
    const std::array<std::array<std::int32_t, 3>, 7> cases{{
        {0, 3, 0},
        {2, 3, 2},
        {3, 3, 0},
        {7, 3, 1},
        {-1, 3, 2},
        {-3, 3, 0},
        {-7, 3, 2},
    }};
    for (const auto& [index, count, cell] : cases)
        EXPECT_EQ(LayerBackground::wrap(index, count), cell) << index;
}

class LayerBackgroundTest : public TileLayerTest {
protected:
    // A background of 16 × 16 cells, `cols` × 1, with the scroll given.
    std::unique_ptr<LayerBackground> background(const Scroll& s, std::int32_t cols = 2) {
        return load<LayerBackground>(backgroundLayer(tileLayer(16, 16, cols, 1, Cells(cols, kRed)), s));
    }
    // Moves the camera by (dx, dy) and runs one frame of `seconds`.
    void step(LayerBackground& layer, float dx, float dy, float seconds = 0.0f) {
        nextFrame(seconds);
        look(camera.x + dx, camera.y + dy);
        layer.update();
    }
};

TEST_F(LayerBackgroundTest, ReadsItsRulesAndStartsScrolledOrCentred) {
    auto window = std::make_unique<Window>();
    singletons().window = window.get();
    window->computeViewSize(40, 30);
    auto plain = background({.modeX = 1,
                             .modeY = 3,
                             .parallaxX = 0,
                             .parallaxY = 4,
                             .speedX = 2,
                             .speedY = -1,
                             .offsetX = 7,
                             .offsetY = -9});
    EXPECT_EQ(plain->layerKind, 0);
    EXPECT_EQ(plain->modeX, 1);
    EXPECT_EQ(plain->modeY, 3);
    EXPECT_EQ(plain->parallaxX, 1); // 0 in the file means 1
    EXPECT_EQ(plain->parallaxY, 4);
    EXPECT_EQ(plain->speedX, 2);
    EXPECT_EQ(plain->offsetY, -9);
    EXPECT_EQ(plain->originX, 16 - 16); // tile width - half the layer's 32
    EXPECT_EQ(plain->originY, 16 - 8);
    auto centred = background({.centreX = true, .centreY = true}, 4);
    const float w = window->viewWidth(), h = window->viewHeight();
    EXPECT_FLOAT_EQ(centred->originX, 16 - 32 - (64 - w) * 0.5f);
    EXPECT_FLOAT_EQ(centred->originY, 16 - 8 - (16 - h) * 0.5f);
    singletons().window = nullptr;
}

TEST_F(LayerBackgroundTest, FixedRuleStaysGluedToTheScreen) {
    for (std::int32_t offset : {0, 5, -21}) {
        auto layer = background({.modeX = 2, .modeY = 2, .offsetX = offset});
        look(0, 0);
        for (float dx : {10.0f, -37.0f, 100.0f}) {
            step(*layer, dx, dx / 2);
            EXPECT_EQ(layer->drawOriginX - camera.x, static_cast<float>(offset));
            EXPECT_EQ(layer->drawOriginY - camera.y, 0);
        }
    }
}

TEST_F(LayerBackgroundTest, RelativeRuleMovesByTheCameraOverTheParallaxPlusItsSpeed) {
    struct Case {
        float parallax, speed, dx, seconds;
        float moved; // the origin's move in the world over one step
    };
    const Case cases[] = {
        {2, 0, 10, 0, 5}, // half the camera's speed relative to the world
        {1, 0, 10, 0, 0}, // parallax 1: fixed in the world, scrolls like the level
        {4, 0, -8, 0, -6},       {2, 30, 0, 0.5f, 15}, // a camera at rest: only its own speed
        {2, -30, 10, 0.5f, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parallax << " " << c.speed << " " << c.dx);
        look(0, 0);
        auto layer =
            background({.modeX = 1, .modeY = 1, .parallaxX = c.parallax, .parallaxY = 1, .speedX = c.speed});
        step(*layer, 0, 0);
        const float before = layer->originX;
        step(*layer, c.dx, 3, c.seconds);
        EXPECT_FLOAT_EQ(layer->originX - before, c.moved);
        EXPECT_FLOAT_EQ(layer->drawOriginX, layer->originX - 8);
        EXPECT_FLOAT_EQ(layer->originY, 8); // parallax 1 vertically
    }
}

TEST_F(LayerBackgroundTest, DriftRuleMovesItsOffset) {
    auto layer =
        background({.modeX = 3, .modeY = 3, .parallaxX = 2, .parallaxY = 1, .speedX = 10, .offsetX = 4});
    look(0, 0);
    step(*layer, 20, 6, 1.0f);
    EXPECT_FLOAT_EQ(layer->offsetX, 4 + 10 - 10);
    EXPECT_FLOAT_EQ(layer->originX, camera.x + 4);
    EXPECT_FLOAT_EQ(layer->offsetY, -6);
    EXPECT_FLOAT_EQ(layer->drawOriginY, camera.y - 6);
}

TEST_F(LayerBackgroundTest, ProportionalRuleCrossesItsWidthOnceAcrossTheLevel) {
    // A level 192 wide under a 64-wide view; a background of 8 cells, 128 wide.
    Level level;
    level.width = 192;
    level.height = 64;
    auto layer = background({.modeX = 0, .modeY = 0}, 8);
    layer->level = &level;
    const float s = 128 - 64; // layer width - window width (the view's, without a window)
    for (float p : {0.0f, 0.5f, 1.0f}) {
        look(-64 + 128 * p, 0);
        layer->update();
        EXPECT_FLOAT_EQ(layer->originX, camera.x + s * 0.5f - s * p - 64 + 16) << p;
        EXPECT_FLOAT_EQ(layer->drawOriginX, layer->originX - 8);
    }
    // Relative to the camera the background moved by s - its own half range.
    look(-64, 0);
    layer->update();
    const float left = layer->drawOriginX - camera.x;
    look(64, 0);
    layer->update();
    EXPECT_FLOAT_EQ(left - (layer->drawOriginX - camera.x), s);
    // A level exactly as wide as the view does not divide by zero.
    level.width = 64;
    layer->update();
    EXPECT_FLOAT_EQ(layer->originX, camera.x + s * 0.5f - 64 + 16);
}

TEST_F(LayerBackgroundTest, NarrowBackgroundsRepeatToCoverTheViewAlsoLeftOfCellZero) {
    // One 16-pixel cell under a 64-pixel view, scrolled to several places, cells drawn with
    // their wrapped tile: the drawn cells must cover the camera's whole rectangle without a hole.
    const Scroll scrolls[] = {{.modeX = 1, .modeY = 1},
                              {.modeX = 2, .modeY = 2, .offsetX = 0},
                              {.modeX = 2, .modeY = 2, .offsetX = 3, .offsetY = -5}};
    for (const Scroll& s : scrolls) {
        for (float x : {0.0f, -100.0f, 37.0f, -1000.5f}) {
            SCOPED_TRACE(testing::Message() << s.modeX << " " << s.offsetX << " at " << x);
            auto layer = load<LayerBackground>(
                backgroundLayer(tileLayer(16, 16, 3, 1, {kRed, kGreen, std::nullopt}), s));
            look(x, 0);
            layer->update();
            // Every column of the view lies in some drawn cell.
            for (float px = camera.left; px <= camera.right; px += 1) {
                bool covered = false;
                for (std::int32_t a = layer->colFrom; a <= layer->colTo; ++a) {
                    const float centre = static_cast<float>(a) * 16 + layer->drawOriginX;
                    covered = covered || (px >= centre - 8 && px <= centre + 8);
                }
                ASSERT_TRUE(covered) << px;
            }
            // Cells left of cell 0 show the grid's far end; the empty cell draws nothing.
            const auto expected = [&] {
                std::size_t n = 0;
                for (std::int32_t a = layer->colFrom; a <= layer->colTo; ++a)
                    if (LayerBackground::wrap(a, 3) != 2)
                        n += static_cast<std::size_t>(layer->rowTo - layer->rowFrom + 1);
                return n;
            }();
            clearTrace();
            layer->render();
            EXPECT_EQ(drawnCentres().size(), expected);
        }
    }
}

TEST_F(LayerBackgroundTest, AnimatedBackgroundTilesUpdateThroughWrappedCells) {
    auto layer =
        load<LayerBackground>(backgroundLayer(tileLayer(16, 16, 1, 1, {kBlink}), {.modeX = 2, .modeY = 2}));
    ASSERT_TRUE(layer->animated);
    nextFrame(0.15f);
    layer->update();
    // The one tile shows in every repeated cell but runs at its own pace: one update per frame.
    EXPECT_GT(layer->colTo - layer->colFrom, 2);
    EXPECT_FLOAT_EQ(static_cast<TileViewAnimated&>(*layer->tileAt(0, 0)->view).clock.timer, 0.05f);
    EXPECT_EQ(static_cast<TileViewAnimated&>(*layer->tileAt(0, 0)->view).clock.frame, 1);
    auto still = background({.modeX = 2, .modeY = 2});
    EXPECT_FALSE(still->animated);
}

} // namespace
