// The description of object view kinds, skeletons and tile records, checked against the engine's
// own readers: every sample is read to exactly its last byte.
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "engine_game_fixture.h"
#include "platform/input.h"
#include "schema.h"
#include "support/headless.h"
#include "support/temp_folder.h"
#include "view/object_view.h"
#include "view/object_view_animation.h"
#include "view/particle_data.h"
#include "view/tile_view.h"
#include "world/object_data.h"
#include "world/tile_data.h"

#include <gtest/gtest.h>

namespace {

using namespace bramble;
using namespace bramble::tool;

using ViewSchema = test::EngineGameTest;

// For each of the three record types, the sample is encoded to bytes and decoded back, and the
// result must equal the sample JSON; the reader is named after the type for its messages.
TEST_F(ViewSchema, SamplesDecodeToThemselves) {
    for (const RecordType* type : {&records::object, &records::tile, &records::particle}) {
        const Json sample = sampleRecord(*type, context);
        const Bytes bytes = encodeRecordBytes(*type, sample, context);
        EXPECT_EQ(decodeRecordBytes(*type, ByteReader(bytes, type->name), context), sample) << type->name;
    }
}

// The object sample carries five views, one per kind, and the view at index i must have kind i.
TEST_F(ViewSchema, TheEngineReadsEveryObjectViewKindToItsLastByte) {
    const Json sample = sampleRecord(records::object, context);
    ASSERT_EQ(sample["views"].size(), 5u);
    auto stream = streamOf(records::object, sample);
    ObjectData record;
    record.read(*stream);
    // No bytes left and no truncation mean the engine's reader consumed exactly the encoded
    // record.
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_FALSE(stream->truncated());
    ASSERT_EQ(record.views.size(), 5u);
    for (std::size_t i = 0; i < record.views.size(); ++i) {
        const ObjectViewData& view = *record.views[i];
        EXPECT_EQ(view.kind, static_cast<std::int32_t>(i));
        EXPECT_EQ(view.name, sample["views"][i]["name"].get<std::string>());
        // The current resolution's block is the second.
        if (i != 4) {
            EXPECT_EQ(view.width, sample["views"][i]["sizes"][1]["width"].get<float>());
        }
        ASSERT_TRUE(view.shape);
        EXPECT_EQ(view.shape->xs.size(), sample["views"][i]["shape"]["points"].size());
    }
    // The view at index 2 is read as ObjectViewAnimationData; its root's children and key lists
    // must match the sample's counts.
    const auto& skeletal = static_cast<const ObjectViewAnimationData&>(*record.views[2]);
    EXPECT_EQ(skeletal.skeleton.animations.size(), sample["views"][2]["animations"].size());
    EXPECT_EQ(skeletal.skeleton.root->children.size(), sample["views"][2]["root"]["children"].size());
    EXPECT_EQ(skeletal.skeleton.root->keys.size(), sample["views"][2]["root"]["keyLists"].size());
}

TEST_F(ViewSchema, TheEngineReadsEveryTileViewKindToItsLastByte) {
    // The same sample is encoded once per tile view kind, and each must be read to its last byte
    // with a view present.
    for (const char* kind : {"static", "animated", "layers"}) {
        Json sample = sampleRecord(records::tile, context);
        sample["view"]["kind"] = kind;
        auto stream = streamOf(records::tile, sample);
        TileData record;
        record.read(*stream);
        EXPECT_EQ(stream->bytesLeft(), 0) << kind;
        EXPECT_FALSE(stream->truncated()) << kind;
        ASSERT_TRUE(record.view) << kind;
    }
    Json sample = sampleRecord(records::tile, context);
    sample["view"] = sampleRecord(records::tile, context)["view"];
    sample["view"]["kind"] = "layers";
    sample["view"]["layers"] = Json::array(
        {{{"name", "Day"}, {"image", 1}, {"frame", 2}}, {{"name", "Night"}, {"image", 3}, {"frame", 4}}});
    auto stream = streamOf(records::tile, sample);
    TileData record;
    record.read(*stream);
    // "layers" is read back as view kind 2, which makes the cast to TileViewLayersData valid.
    ASSERT_EQ(record.viewKind, 2);
    const auto& layers = static_cast<const TileViewLayersData&>(*record.view);
    ASSERT_EQ(layers.layers.size(), sample["view"]["layers"].size());
    EXPECT_EQ(layers.layers[1].name, sample["view"]["layers"][1]["name"].get<std::string>());
}

TEST_F(ViewSchema, TheEngineReadsAParticleRecordToItsLastByte) {
    const Json sample = sampleRecord(records::particle, context);
    auto stream = streamOf(records::particle, sample);
    ParticleData record;
    record.read(*stream);
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_FALSE(stream->truncated());
    ASSERT_EQ(record.emitters.size(), sample["emitters"].size());
    // The second emitter's curves are checked at their last values, 34 and 30, so values stay
    // attached to the right curves.
    const ParticleEmitterData& emitter = *record.emitters[1];
    EXPECT_EQ(emitter.lifeKeys.size(), 3u);
    EXPECT_EQ(emitter.curves[kAlphaLife].back(), 34.0f) << "curves keep their order";
    EXPECT_EQ(emitter.curves[kSpreadVariation].back(), 30.0f);
    // The engine holds boundsMaxY as 1.5 times the sample value; for example, 10 reads back as 15.
    EXPECT_EQ(record.boundsMaxY, sample["boundsMaxY"].get<float>() * 1.5f);
}

// Giving emitter 0's red curve a single value makes encoding throw ContentError, since each curve
// needs one value per key.
TEST_F(ViewSchema, ParticleCurvesNeedOneValuePerKey) {
    Json sample = sampleRecord(records::particle, context);
    sample["emitters"][0]["curves"]["red"] = Json::array({1.0});
    EXPECT_THROW(encodeRecordBytes(records::particle, sample, context), ContentError);
}

} // namespace
