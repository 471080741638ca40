#pragma once
// Small worlds with solid ground: a collision layer drawn as rows of characters, object records
// whose handlers log the events they get, the collision and behaviour actions written as content
// bytes, and frames stepped with a fixed frame time.

#include "app/game.h"
#include "content/file_stream.h"
#include "script/script_data.h"
#include "world/actions_behaviours.h"
#include "world/actions_collision.h"
#include "world/actions_movement.h"
#include "world/actions_properties.h"
#include "world/collision_data.h"
#include "world/layer_collision.h"
#include "world_support.h"

#include <map>
#include <string>
#include <vector>

namespace bramble::test {

inline const ActionFactory& worldActionFactory() {
    static const ActionFactory factory = [] {
        ActionFactory f = testFactory();
        registerCollisionActions(f);
        registerBehaviourActions(f);
        registerMovementActions(f);
        registerObjectPropertyActions(f);
        return f;
    }();
    return factory;
}

// An action record: type index, then the object reference "t" (the running script).
inline Bytes onSelf(std::int32_t type) {
    Bytes b;
    return std::move(str(b.i32(type), "t"));
}

class CollisionWorldTest : public WorldTest {
protected:
    CollisionWorldTest() {
        singletons().game = &game;
        game.frameDelta = 1.0f / 60;
    }
    ~CollisionWorldTest() override {
        level.reset();
        singletons().game = nullptr;
    }

    // The collision layer, rows of cells: '.' empty, '#' solid, '=' one-way platform, 'z' zone of
    // key 5, '/' a slope rising to the right across the cell, '\' one falling. Every cell has `tag`.
    LayerCollision& grid(const std::vector<std::string>& rows, std::int32_t cell = 32, std::int32_t tag = 7) {
        Bytes b;
        str(b, "collision").i32(0);
        const auto cols = static_cast<std::int32_t>(rows.empty() ? 0 : rows.front().size());
        b.i32(cell).i32(cell).i32(cols).i32(static_cast<std::int32_t>(rows.size()));
        for (const std::string& row : rows)
            for (char c : row) {
                if (c == '.') {
                    b.u8(0);
                    continue;
                }
                b.u8(1).i32(recordFor(c)).i32(tag);
            }
        return loadGrid(b);
    }

    LayerCollision& loadGrid(const Bytes& payload) {
        auto owned = std::make_unique<LayerCollision>();
        LayerCollision& loaded = *owned;
        loaded.level = level.get();
        level->layers.insert(level->layers.begin(), std::move(owned));
        loaded.loadLayer(*files.open(payload.data));
        return loaded;
    }

    std::int32_t recordFor(char c) {
        if (auto it = cellRecords.find(c); it != cellRecords.end()) return it->second;
        auto record = std::make_unique<CollisionData>();
        record->loaded = true;
        record->shape = c == '/' ? 5 : c == '\\' ? 6 : 0;
        record->cellKind = c == '=' ? kCellOneWay : c == 'z' ? kCellZone : 0;
        record->zoneKey = c == 'z' ? 5 : 0;
        content->collisions.push_back(std::move(record));
        return cellRecords[c] = static_cast<std::int32_t>(content->collisions.size() - 1);
    }

    // A record whose handler for each event labels the event's name.
    std::int32_t body(const std::string& name, Box box, const std::vector<std::string>& events,
                      std::vector<std::string> views = {}, std::int32_t group = -1) {
        auto record = makeRecord(name, box, std::move(views), group);
        Bytes b;
        b.i32(static_cast<std::int32_t>(events.size()));
        for (const std::string& event : events) label(str(b, event).i32(0).i32(1), event);
        record->script = std::make_unique<ScriptData>(*files.open(b.data));
        return addRecord(std::move(record));
    }

    // Runs an action record with the object as the running script (and as other script).
    ActionResult run(Object& o, const Bytes& action) {
        auto stream = files.open(action.data);
        ActionDataPtr definition = createActionData(*stream);
        EXPECT_EQ(stream->bytesLeft(), 0);
        return definition->createAction(&o)->run(o);
    }
    void collideWorld(Object& o, std::int32_t mode = 3) {
        Bytes b = onSelf(1);
        run(o, b.i32(mode));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            game.frameStamp += 16667;
            level->update();
        }
    }
    std::vector<std::string> events() {
        std::vector<std::string> logged = streamLog();
        streamLog().clear();
        return logged;
    }

    Game game;
    ScopedActionFactory worldActions{worldActionFactory()};
    std::map<char, std::int32_t> cellRecords;
};

} // namespace bramble::test
