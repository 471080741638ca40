// The description of object records and item layers, checked against the engine's own readers.
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "engine_game_fixture.h"
#include "project.h"
#include "schema.h"
#include "script/script_data.h"
#include "support/headless.h"
#include "support/read_file.h"
#include "support/temp_folder.h"
#include "world/layer_item.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <gtest/gtest.h>

namespace {

using namespace bramble;
using namespace bramble::tool;

// Adds a level that the item-layer test builds; the destructor drops it, so it is gone before the
// base fixture is torn down.
class ObjectSchema : public test::EngineGameTest {
protected:
    ~ObjectSchema() override { level.reset(); }

    // Stays empty unless a test sets it; a layer given this level's pointer must not be used after
    // it is reset.
    std::unique_ptr<Level> level;
};

TEST_F(ObjectSchema, SamplesDecodeToThemselves) {
    // The round trip is tried with one and with three resolutions in the context, since
    // per-resolution fields take their shape from that count.
    for (int resolutions : {1, 3}) {
        context.resolutionCount = resolutions;
        for (const RecordType* type : {&records::object, &records::itemLayer}) {
            // Sample JSON from the description is encoded and decoded again; equality means every
            // field the description writes, it also reads back.
            const Json sample = sampleRecord(*type, context);
            const Bytes bytes = encodeRecordBytes(*type, sample, context);
            EXPECT_EQ(decodeRecordBytes(*type, ByteReader(bytes, type->name), context), sample) << type->name;
        }
    }
}

TEST_F(ObjectSchema, TheEngineReadsAnObjectRecordToItsLastByte) {
    const Json sample = sampleRecord(records::object, context);
    // The sample is encoded and handed to the engine's own ObjectData::read, so the description is
    // checked against the real reader rather than against itself.
    auto stream = streamOf(records::object, sample);
    ObjectData record;
    record.read(*stream);
    // No bytes left and no truncation means the engine and the description agree on the length of
    // every field.
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_FALSE(stream->truncated());
    EXPECT_EQ(record.name, sample["name"].get<std::string>());
    EXPECT_EQ(record.boxDown, sample["boxDown"].get<std::int32_t>());
    ASSERT_EQ(record.setPoints.size(), sample["setPoints"].size());
    // The engine keeps one set-point position, and it must equal the entry at index 1 of the
    // sample's "at" list.
    EXPECT_EQ(record.setPoints[0].x, sample["setPoints"][0]["at"][1]["x"].get<std::int32_t>());
    EXPECT_EQ(record.collisionGroups, sample["collisionGroups"].get<std::vector<std::int32_t>>());
    // The sample carries handlers, so the record must hold a script with the same number of them.
    ASSERT_TRUE(record.script);
    EXPECT_EQ(record.script->handlers.size(), sample["handlers"].size());
}

TEST_F(ObjectSchema, TheEngineReadsAnItemLayerToItsLastByte) {
    // Placed objects must refer to an object record, so record 0 is read from an empty JSON
    // object, leaving every field at its default.
    content->objects.push_back(std::make_unique<ObjectData>());
    content->objects[0]->read(*streamOf(records::object, Json::object()));
    level = std::make_unique<Level>();
    // Two slots, one for each placed object's levelIndex.
    level->objectTable.resize(2);
    Json layerJson = sampleRecord(records::itemLayer, context);
    // Each placed object points at record 0 and takes its own position as levelIndex, so object i
    // should be registered in objectTable[i].
    for (std::size_t i = 0; i < layerJson["objects"].size(); ++i) {
        layerJson["objects"][i]["record"] = 0;
        layerJson["objects"][i]["levelIndex"] = static_cast<int>(i);
    }
    // A null box on the second object checks the optional field's absent path; that object's boxUp
    // is then expected to be 0.
    layerJson["objects"][1]["box"] = nullptr;
    auto stream = streamOf(records::itemLayer, layerJson);
    LayerItem layer;
    // The level must be set before loadLayer, because loading registers each placed object in the
    // level's object table.
    layer.level = level.get();
    layer.loadLayer(*stream);
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_FALSE(stream->truncated());
    ASSERT_EQ(layer.items.size(), 2u);
    const auto& first = static_cast<const Object&>(*layer.items[0]);
    const Json& placed = layerJson["objects"][0];
    EXPECT_FLOAT_EQ(first.x, placed["position"][1]["x"].get<float>());
    EXPECT_EQ(first.boxUp, placed["box"]["up"].get<std::int32_t>());
    EXPECT_EQ(static_cast<const Object&>(*layer.items[1]).boxUp, 0);
    EXPECT_EQ(level->objectTable[1], layer.items[1].get());
    EXPECT_FLOAT_EQ(layer.height, layerJson["height"].get<float>());
}

// Kind-tagged lists and optional records, with kinds made up for the test.
TEST_F(ObjectSchema, VariantsAndOptionalRecords) {
    // Two made-up record kinds, tagged 2 and 5, with a holder that has a kind-tagged list and an
    // optional record of the small kind.
    const RecordType small{"Small", {{"n", FieldKind::Int}}};
    const RecordType large{"Large", {{"text", FieldKind::Text}, {"flag", FieldKind::Flag}}};
    const std::vector<Variant> kinds{{2, "small", &small}, {5, "large", &large}};
    const RecordType holder{"Holder",
                            {{"entries", FieldKind::Variants, {}, nullptr, 0, kinds},
                             {"maybe", FieldKind::Optional, {}, &small}}};
    const Json sample = sampleRecord(holder, context);
    // The sample holds one entry per variant, two in all.
    ASSERT_EQ(sample["entries"].size(), 2u);
    const Bytes bytes = encodeRecordBytes(holder, sample, context);
    EXPECT_EQ(decodeRecordBytes(holder, ByteReader(bytes, "holder"), context), sample);

    // Here the kind is given by its number rather than its name, and the optional record is null.
    const Json byNumber = Json::parse(R"({"entries": [{"kind": 5, "text": "a"}], "maybe": null})");
    const Bytes written = encodeRecordBytes(holder, byNumber, context);
    // The expected bytes read as a four-byte entry count of 1, the four-byte kind 5, the text as a
    // length byte 1 and 'a', the flag left at 0, and a 0 presence byte for the absent optional
    // record.
    EXPECT_EQ(written, (Bytes{1, 0, 0, 0, 5, 0, 0, 0, 1, 'a', 0, 0}));
    // Decoding gives the kind back by its name, not its number.
    EXPECT_EQ(decodeRecordBytes(holder, ByteReader(written, "holder"), context)["entries"][0]["kind"],
              "large");

    const Json unknown = Json::parse(R"({"entries": [{"kind": 9}]})");
    // Kind 9 matches neither variant, so it is refused when encoding and, after the four-byte
    // count and the four-byte kind, when decoding.
    EXPECT_THROW(encodeRecordBytes(holder, unknown, context), ContentError);
    const Bytes unknownBytes{1, 0, 0, 0, 9, 0, 0, 0, 0};
    EXPECT_THROW(decodeRecordBytes(holder, ByteReader(unknownBytes, "holder"), context), ContentError);
    // No entries, then a presence byte of 2, which is neither absent nor present and must be
    // refused.
    const Bytes badFlag{0, 0, 0, 0, 2};
    EXPECT_THROW(decodeRecordBytes(holder, ByteReader(badFlag, "holder"), context), ContentError);

    // Object records with views are not described until their view kinds are.
    EXPECT_THROW(encodeRecordBytes(records::object, Json::parse(R"({"views": [{"kind": 0}]})"), context),
                 ContentError);
}

// Object records pack from fields and dump back to them; records the description cannot carry
// (views of kinds not described) stay bytes.
TEST_F(ObjectSchema, ObjectTablesPackAndDumpAsRecords) {
    Project p;
    // A minimal project: a header, one resolution, and an object table holding an empty slot,
    // eight raw bytes given as hex, and a full sample record.
    p.json = Json::parse(R"({
      "header": {"firstFolder": "Studio", "secondFolder": "Game", "saveFile": "Save.dat"},
      "resolutions": [{"name": "Large", "maxWidth": 1024, "maxHeight": 768, "minWidth": 800, "minHeight": 600,
                       "scale": 1.0}],
      "objects": [null, {"hex": "0100000002000000"}]})");
    Json crate = sampleRecord(records::object, CodecContext{});
    p.json["objects"].push_back(crate);
    // Packed in development layout with no other files, written under the fixture's temp folder,
    // then dumped back into a project.
    const FileSet files = pack(p.json, memoryReader(p.files), Layout::Development);
    writeFiles(files, temp.path() / "game");
    std::vector<std::string> notes;
    const Project back = dump(temp.path() / "game", notes);
    const Json& objects = back.json["objects"];
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(objects[0].is_null());
    // Eight bytes are too few for an object record, so the entry comes back as bytes rather than
    // as fields.
    EXPECT_FALSE(objects[1].contains("boxLeft")); // eight bytes are no object record
    // The full sample must come back field for field.
    EXPECT_EQ(objects[2], crate);
}

} // namespace
