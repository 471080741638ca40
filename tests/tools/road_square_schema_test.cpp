// The description of road and grid-match layers, checked against the engine's readers: a level
// holding both round-trips through pack and dump and loads to its last byte, and a next-hop table of
// the wrong shape is named.
#include "engine_game_fixture.h"
#include "world/layer_road.h"
#include "world/layer_square.h"
#include "world/level.h"

#include <gtest/gtest.h>

namespace {

using namespace bramble;
using namespace bramble::tool;

using RoadSquareSchema = test::EngineGameTest;

Json sampleLayers(const CodecContext& context, const char* kind) {
    const Json level = sampleRecord(records::level, context);
    for (const Json& layer : level["layers"])
        if (layer["kind"] == kind) return layer;
    return nullptr;
}

TEST_F(RoadSquareSchema, ALevelsRoadAndGridMatchLayersAreReadWholeAndLaterLayersStillLoad) {
    Json road = sampleLayers(context, "road");
    Json square = sampleLayers(context, "square");
    Json plain = sampleLayers(context, "plain");
    ASSERT_TRUE(road.is_object());
    ASSERT_TRUE(square.is_object());
    square["cellSize"] = 40;
    square["cols"] = 3;
    square["rows"] = 2;
    road["network"]["points"][1]["position"][1] = Json{{"x", 250}, {"y", -40}};
    road["connections"][0]["from"] = 0;
    road["connections"][0]["to"] = 1;
    road["connections"][1]["from"] = 2;
    road["connections"][1]["to"] = 1;
    road["connections"][1]["curve"] = nullptr;
    plain["name"] = "After";
    Json level = sampleRecord(records::level, context);
    level["layers"] = Json::array({road, square, plain});
    auto stream = levelStream(level);
    Level loaded;
    loaded.loadFrom(*stream);
    EXPECT_EQ(stream->bytesLeft(), 0);
    ASSERT_EQ(loaded.layerCount(), 3);
    ASSERT_NE(loaded.roadLayer, nullptr);
    const LayerRoad& r = *loaded.roadLayer;
    ASSERT_EQ(r.pointCount(), 3);
    EXPECT_EQ(r.points[1]->name, "P1");
    EXPECT_EQ(r.points[1]->x, 250) << "the current (second) resolution's position";
    EXPECT_EQ(r.points[1]->y, -40);
    EXPECT_TRUE(r.points[1]->blocked);
    ASSERT_EQ(r.targetCount(), 2);
    // P1 goes to P2 on its way to P2 (the second target), a hop of 259.1 units from (250, -40) to (-7, -7).
    EXPECT_EQ(r.nextPoint(r.points[1].get(), 1), r.points[2].get());
    EXPECT_EQ(r.hopLengthAt(r.points[1].get(), 1), 259);
    ASSERT_EQ(r.connections.size(), 2u);
    EXPECT_TRUE(r.connections[0].curved);
    EXPECT_FALSE(r.connections[1].curved);
    ASSERT_NE(loaded.squareLayer, nullptr);
    EXPECT_EQ(loaded.squareLayer->cellCount, 6);
    EXPECT_EQ(loaded.squareLayer->cellSize, 40);
    EXPECT_EQ(loaded.layers[2]->name, "After");
}

TEST_F(RoadSquareSchema, ANextHopTableOfTheWrongShapeIsNamed) {
    Json road = sampleLayers(context, "road");
    road["network"]["nextHop"][2] = Json::array({1});
    Json level = sampleRecord(records::level, context);
    level["layers"] = Json::array({road});
    try {
        encodeRecordBytes(records::level, level, context);
        FAIL() << "a short row was accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("nextHop[2]"), std::string::npos) << e.what();
    }
}

} // namespace
