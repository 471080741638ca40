// The description of collision records and collision layers, checked against the engine's readers:
// every sample is read to exactly its last byte, and a level's collision layer round-trips through
// pack and dump.
#include "engine_game_fixture.h"
#include "world/collision_data.h"
#include "world/layer_collision.h"
#include "world/level.h"

#include <gtest/gtest.h>

namespace {

using namespace bramble;
using namespace bramble::tool;

using CollisionSchema = test::EngineGameTest;

// The record's shape, cell kind and zone key are set to non-default values, so each field read
// back shows the engine consumed it at the right offset; "fall" is expected to read as shape 6.
TEST_F(CollisionSchema, TheEngineReadsACollisionRecordToItsLastByte) {
    Json sample = sampleRecord(records::collision, context);
    sample["shape"] = "fall";
    sample["cellKind"] = "oneWay";
    sample["zoneKey"] = 12;
    auto stream = streamOf(records::collision, sample);
    CollisionData record;
    record.read(*stream);
    // Zero bytes left shows the engine's reader and the description agree on the whole record's
    // length, not only on its leading fields.
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_EQ(record.shape, 6);
    EXPECT_TRUE(record.isOneWay());
    EXPECT_EQ(record.zoneKey, 12);
    // The tool's own decoder must also turn the encoded bytes back into the same JSON, so the
    // sample survives a pack and a dump.
    EXPECT_EQ(decodeRecordBytes(records::collision,
                                ByteReader(encodeRecordBytes(records::collision, sample, context), "c"),
                                context),
              sample);
}

TEST_F(CollisionSchema, ALevelsCollisionLayerIsReadWholeAndLaterLayersStillLoad) {
    for (int i = 0; i < 3; ++i) {
        // Three loaded collision records are registered so that record index 2, named by a grid
        // cell, resolves to content->collisions[2]; with fewer records that lookup would have
        // nothing to point at.
        auto record = std::make_unique<CollisionData>();
        record->loaded = true;
        content->collisions.push_back(std::move(record));
    }
    Json level = sampleRecord(records::level, context);
    Json collision, plain;
    // Keeps the last collision layer and the last plain layer of the sample level; the test needs
    // a collision layer, which the next line checks.
    for (const Json& layer : level["layers"]) {
        if (layer["kind"] == "collision") collision = layer;
        if (layer["kind"] == "plain") plain = layer;
    }
    ASSERT_TRUE(collision.is_object());
    // The plain layer is renamed and placed after the collision layer, so finding "After" at index
    // 1 shows the loader resumed at the right byte after reading the whole grid.
    plain["name"] = "After";
    level["layers"] = Json::array({collision, plain});
    auto stream = levelStream(level);
    Level loaded;
    loaded.loadFrom(*stream);
    EXPECT_EQ(stream->bytesLeft(), 0);
    ASSERT_EQ(loaded.layerCount(), 2);
    ASSERT_NE(loaded.collisionLayer, nullptr);
    const LayerCollision& grid = *loaded.collisionLayer;
    EXPECT_EQ(grid.cols, collision["grid"]["cols"].get<std::int32_t>());
    EXPECT_EQ(grid.cellWidth, collision["grid"]["cellWidth"].get<float>());
    // The sample's third cell is {"record": 2, "tag": 7}.
    ASSERT_NE(grid.cellAt(2, 0), nullptr);
    EXPECT_EQ(grid.cellAt(2, 0)->tag, 7);
    // Compared by address: the cell must point at the registered record object itself.
    EXPECT_EQ(grid.cellAt(2, 0)->data, content->collisions[2].get());
    EXPECT_EQ(loaded.layers[1]->name, "After");
}

TEST_F(CollisionSchema, GridCellsOfTheWrongShapeAreNamed) {
    Json level = sampleRecord(records::level, context);
    Json collision;
    for (const Json& layer : level["layers"])
        if (layer["kind"] == "collision") collision = layer;
    // Replacing the second cell object with a string must make encoding throw, with the message
    // naming the path of the offending cell.
    collision["grid"]["cells"][1] = "wall";
    level["layers"] = Json::array({collision});
    try {
        encodeRecordBytes(records::level, level, context);
        FAIL() << "a text cell was accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("grid.cells[1]"), std::string::npos) << e.what();
    }
}

} // namespace
