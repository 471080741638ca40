// Tile records and tile views: each kind read from its record, the instance count a tile holds,
// animated tiles on their timer, named image layers, and records that cannot be shown.
#include "view/tile_view.h"
#include "view_support.h"
#include "world/tile_data.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

class TileViewTest : public ViewTest {
protected:
    TileData& record(const Bytes& b) {
        auto owned = std::make_unique<TileData>();
        auto stream = files.open(b);
        owned->read(*stream);
        data().tiles.push_back(std::move(owned));
        return *data().tiles.back();
    }
    // The image frames the traced draws showed, by their left texture coordinate.
    std::vector<int> drawnFrames() {
        std::vector<int> frames;
        for (const TracedDraw& d : draws())
            frames.push_back(static_cast<int>(std::min(d.vertices[0].u, d.vertices[1].u) * 4.0f + 0.5f));
        clearTrace();
        return frames;
    }
};

TEST_F(TileViewTest, EachKindReadsItsRecordAndDrawsInTheTileColour) {
    TileData& still = record(Bytes().i32(0).i32(0).i32(2));
    Bytes layers;
    str(str(layers.i32(2).i32(2), "Day").i32(0).i32(1), "Night").i32(0).i32(3);
    TileData& named = record(layers);
    Bytes moving;
    frameTiming(moving.i32(1).i32(0), {3, 1}, 100, false, 0);
    TileData& animated = record(moving);
    EXPECT_EQ(strip->useCount, baseUses + 4); // one per image field read
    EXPECT_EQ(still.viewKind, 0);
    EXPECT_EQ(named.viewKind, 2);
    EXPECT_EQ(animated.viewKind, 1);

    game.tileColour = Colour{1, 1, 1, 0.5f};
    Tile a(*data().tile(0));
    Tile b(*data().tile(1));
    Tile c(*data().tile(2));
    EXPECT_EQ(still.useCount, 1);
    a.draw(0, 0, 10, 10);
    b.draw(0, 0, 10, 10);
    c.draw(0, 0, 10, 10);
    const auto d = draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].vertices[0].colour, game.tileColour.toDeviceColour());
    EXPECT_EQ(drawnFrames(), (std::vector<int>{2, 1, 3}));
    EXPECT_FALSE(a.view->isAtEnd());
    EXPECT_FALSE(b.view->isAtEnd());

    // The animated tile runs on its own timer and stops on its last frame.
    nextFrame(0.15f);
    c.update();
    c.draw(0, 0, 10, 10);
    EXPECT_EQ(drawnFrames(), std::vector<int>{1});
    EXPECT_TRUE(c.view->isAtEnd());

    // Named layers: the first of the name; an unknown name keeps the current one.
    auto& layered = static_cast<TileViewLayers&>(*b.view);
    layered.selectLayer("Night");
    b.draw(0, 0, 10, 10);
    layered.selectLayer("Dusk");
    b.draw(0, 0, 10, 10);
    layered.selectLayer("Day");
    b.draw(0, 0, 10, 10);
    EXPECT_EQ(drawnFrames(), (std::vector<int>{3, 3, 1}));
}

TEST_F(TileViewTest, TilesGiveTheirUseBackAndUnloadingGivesTheImagesBack) {
    TileData& still = record(Bytes().i32(0).i32(0).i32(2));
    {
        Tile a(*data().tile(0));
        Tile b(*data().tile(0));
        EXPECT_EQ(still.useCount, 2);
    }
    EXPECT_EQ(still.useCount, 0);
    EXPECT_EQ(strip->useCount, baseUses + 1);
    still.unload();
    EXPECT_EQ(strip->useCount, baseUses);
    EXPECT_FALSE(still.loaded);
}

TEST_F(TileViewTest, RecordsThatCannotBeShownDrawNothing) {
    Bytes frameless;
    frameTiming(frameless.i32(1).i32(0), {}, 100, true, 0);
    Bytes layersOfAbsurdCount;
    layersOfAbsurdCount.i32(2).i32(1 << 30);
    const std::vector<std::pair<Bytes, std::string>> cases{
        {Bytes().i32(7).i32(0).i32(1), "Tile view kind 7 is not known; the tile shows nothing\r\n"},
        {frameless, "Animated tile view has no frames; it is not drawn\r\n"},
        {layersOfAbsurdCount, ""},
        {Bytes().i32(0).i32(99).i32(0), ""}, // an image outside the table
    };
    for (const auto& [bytes, log] : cases) {
        std::filesystem::remove(console.logPath());
        TileData& r = record(bytes);
        Tile tile(*data().tile(static_cast<int>(data().tiles.size()) - 1));
        tile.update();
        tile.draw(0, 0, 10, 10);
        EXPECT_TRUE(draws().empty());
        EXPECT_EQ(logText(), log);
        EXPECT_EQ(r.useCount, 1);
    }
}

} // namespace
