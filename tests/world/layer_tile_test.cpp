// Tile layers: the grid and its origin, the visible range under the camera (also beyond a grid
// smaller than the view), animated tiles updated only in range, named image layers, damaged
// grids, and a golden picture of a tile layer over scrolled backgrounds.
#include "tile_layer_support.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

using Cells = std::vector<std::optional<std::int32_t>>;

TEST_F(TileLayerTest, ReadsTheGridCentredOnTheOrigin) {
    auto layer = load<LayerTile>(tileLayer(8, 4, 3, 2, {kRed, std::nullopt, kGreen, kNamed, 99, kRed}));
    EXPECT_EQ(layer->layerKind, 1);
    EXPECT_EQ(layer->cols, 3);
    EXPECT_EQ(layer->rows, 2);
    EXPECT_EQ(layer->width, 24);
    EXPECT_EQ(layer->height, 8);
    EXPECT_EQ(layer->originX, 4 - 12);
    EXPECT_EQ(layer->originY, 2 - 4);
    EXPECT_TRUE(layer->tileAt(0, 0));
    EXPECT_FALSE(layer->tileAt(1, 0));
    EXPECT_FALSE(layer->tileAt(1, 1)); // a record that does not exist
    EXPECT_EQ(layer->tileAt(0, 1)->data, data().tiles[kNamed].get());
    EXPECT_FALSE(layer->tileAt(3, 0));
    EXPECT_FALSE(layer->tileAt(-1, 0));
    EXPECT_EQ(data().tiles[kRed]->useCount, 2);
    EXPECT_TRUE(layer->animated); // a named-layer tile is not a still one
    EXPECT_FALSE(load<LayerTile>(tileLayer(8, 4, 2, 1, {kRed, kGreen}))->animated);
    layer.reset();
    EXPECT_EQ(data().tiles[kRed]->useCount, 0);
}

TEST_F(TileLayerTest, VisibleRangeIsHalfOpenAndDrawsOnlyOccupiedCellsInsideTheGrid) {
    // A 12 × 12 grid of 8-pixel cells (96 wide) under a 64 × 64 view.
    Cells cells(144, kRed);
    cells[6 + 6 * 12] = std::nullopt;
    auto layer = load<LayerTile>(tileLayer(8, 8, 12, 12, cells));
    struct Case {
        float x, y;
        std::int32_t colFrom, colTo, rowFrom, rowTo;
    };
    const Case cases[] = {
        {0, 0, 2, 10, 2, 10},   // (-32 + 48) / 8 = 2, (48 + 32) / 8 = 10
        {3, -5, 2, 11, 1, 10},  // 19 / 8 truncated, 83 / 8 rounded up
        {-60, 0, -5, 3, 2, 10}, // -44 / 8 truncated toward zero; cells left of the grid are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        look(c.x, c.y);
        layer->update();
        EXPECT_EQ(layer->colFrom, c.colFrom);
        EXPECT_EQ(layer->colTo, c.colTo);
        EXPECT_EQ(layer->rowFrom, c.rowFrom);
        EXPECT_EQ(layer->rowTo, c.rowTo);
    }
    look(0, 0);
    layer->update();
    layer->render();
    EXPECT_EQ(drawnCentres().size(), 8u * 8u - 1u); // the empty cell draws nothing

    // A grid smaller than the view: every cell once, nothing beyond it.
    auto small = load<LayerTile>(tileLayer(8, 8, 2, 2, {kRed, kGreen, kRed, kGreen}));
    small->update();
    small->render();
    const auto centres = drawnCentres();
    EXPECT_EQ(centres.size(), 4u);

    layer->enabled = false;
    layer->render();
    EXPECT_TRUE(drawnCentres().empty());
}

TEST_F(TileLayerTest, OnlyAnimatedLayersUpdateTilesAndOnlyThoseInRange) {
    // Three blinking cells, 64 pixels apart: only the middle one is under the camera.
    auto layer = load<LayerTile>(tileLayer(64, 64, 3, 1, {kBlink, kBlink, kBlink}), 192, 64);
    ASSERT_TRUE(layer->animated);
    nextFrame(0.15f);
    layer->update();
    EXPECT_EQ(layer->colFrom, 1);
    EXPECT_EQ(layer->colTo, 2);
    const auto frameOf = [&](int col) {
        return static_cast<TileViewAnimated&>(*layer->tileAt(col, 0)->view).clock.frame;
    };
    EXPECT_EQ(frameOf(0), 0);
    EXPECT_EQ(frameOf(1), 1);
    EXPECT_EQ(frameOf(2), 0);

    layer->enabled = false;
    nextFrame(0.15f);
    layer->update();
    EXPECT_EQ(frameOf(1), 1);
}

TEST_F(TileLayerTest, SelectLayerSwitchesEveryNamedLayerTile) {
    auto layer = load<LayerTile>(tileLayer(8, 8, 3, 1, {kNamed, kRed, kNamed}));
    layer->selectLayer("Night");
    EXPECT_EQ(static_cast<TileViewLayers&>(*layer->tileAt(0, 0)->view).current, 1u);
    EXPECT_EQ(static_cast<TileViewLayers&>(*layer->tileAt(2, 0)->view).current, 1u);
    layer->selectLayer("Noon");
    EXPECT_EQ(static_cast<TileViewLayers&>(*layer->tileAt(2, 0)->view).current, 1u);
}

TEST_F(TileLayerTest, GridsLargerThanTheirBytesAreNotRead) {
    const Bytes cases[] = {
        tileLayer(8, 8, 1 << 20, 1 << 20, {}),
        tileLayer(8, 8, 65536, 65536, {}),                               // the product overflows 32 bits
        tileLayer(8, 8, -4, 3, {}), tileLayer(0, 8, 2, 1, {kRed, kRed}), // no cell width: nothing is in view
    };
    for (const Bytes& b : cases) {
        auto layer = load<LayerTile>(b);
        layer->update();
        layer->render();
        EXPECT_TRUE(drawnCentres().empty());
    }
    EXPECT_EQ(logText(), "Tile layer tiles: 1048576 x 1048576 cells claimed, room for 0\r\n"
                         "Tile layer tiles: 65536 x 65536 cells claimed, room for 0\r\n");
}

TEST_F(TileLayerTest, GoldenTilesOverScrolledBackgrounds) {
    // Back: a fixed sky of 24 × 24 cells (red, green) glued 5 pixels right of the camera.
    // Middle: a relative band of 16 × 8 blinking cells at parallax 2, scrolled by the camera.
    // Front: a tile layer of 8 × 8 cells with holes, red, green and named (night) cells.
    auto sky = load<LayerBackground>(
        backgroundLayer(tileLayer(24, 24, 2, 1, {kRed, kGreen}), {.modeX = 2, .modeY = 2, .offsetX = 5}));
    auto band =
        load<LayerBackground>(backgroundLayer(tileLayer(16, 8, 1, 2, {kBlink, std::nullopt}),
                                              {.modeX = 1, .modeY = 1, .parallaxX = 2, .parallaxY = 1}));
    Cells cells(25, std::nullopt);
    for (int i = 0; i < 25; i += 3) cells[static_cast<std::size_t>(i)] = i % 2 ? kGreen : kRed;
    cells[12] = kNamed;
    auto front = load<LayerTile>(tileLayer(8, 8, 5, 5, cells));
    front->selectLayer("Night");
    for (int frame = 0; frame < 3; ++frame) {
        nextFrame(0.05f);
        look(6.0f * static_cast<float>(frame + 1), 2.0f * static_cast<float>(frame + 1));
        sky->update();
        band->update();
        front->update();
    }
    // The camera's transform: the world point it looks at goes to the centre.
    device.setTransform(sys::TransformKind::World,
                        sys::matrixMultiply(sys::matrixTranslation(-camera.x, -camera.y, 0),
                                            device.transform(sys::TransformKind::World)));
    sky->render();
    band->render();
    front->render();
    EXPECT_TRUE(matches("layers_tiles_backgrounds"));
}

} // namespace
