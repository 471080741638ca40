#pragma once
// Road networks and grid-match boards for tests: a note action whose handlers log the event's
// argument registers, the road and grid-match actions in the test factory, level handlers built
// from (event, note) pairs, and the content bytes of road layers.

#include "collision_support.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "world/actions_road.h"
#include "world/actions_square.h"
#include "world/layer_road.h"
#include "world/layer_square.h"

#include <bit>
#include <sstream>
#include <utility>

namespace bramble::test {

// Index 10 here: logs its text with every word resolved ("M b0" logs "M 12").
class NoteData : public ActionData {
public:
    explicit NoteData(FileStream& stream) : text(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string text;
};

class NoteAction : public ActionOf<NoteData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        std::istringstream words(data().text);
        std::string word, line;
        while (words >> word)
            line += (line.empty() ? "" : " ") + std::string(resolveValue(word, &self, other()));
        streamLog().push_back(line);
        return ActionResult::Finished;
    }
};

inline ActionPtr NoteData::createAction(Script* other) const {
    return std::make_shared<NoteAction>(*this, other);
}

inline const ActionFactory& roadSquareFactory() {
    static const ActionFactory factory = [] {
        ActionFactory f = worldActionFactory();
        f.add<NoteData>(10);
        registerRoadActions(f);
        registerSquareActions(f);
        return f;
    }();
    return factory;
}

inline Bytes& note(Bytes& b, std::string_view text) {
    return str(b.i32(10), text);
}

// A definition of one-note handlers: {event, note text}.
inline std::unique_ptr<ScriptData>
noteHandlers(StreamFiles& files, const std::vector<std::pair<std::string, std::string>>& handlers) {
    Bytes b;
    b.i32(static_cast<std::int32_t>(handlers.size()));
    for (const auto& [event, text] : handlers) note(str(b, event).i32(0).i32(1), text);
    return std::make_unique<ScriptData>(*files.open(b.data));
}

// A record with a count and that many texts.
inline Bytes& texts(Bytes& b, const std::vector<std::string>& items) {
    b.i32(static_cast<std::int32_t>(items.size()));
    for (const std::string& item : items) str(b, item);
    return b;
}

struct RoadPointSpec {
    std::string name;
    std::int32_t x = 0, y = 0;
    std::int32_t extent = 0; // the same on every side
    bool blocked = false;
};

struct RoadCurveSpec {
    std::int32_t from = 0, to = 0;
    bool curved = false;
    float c1x = 0, c1y = 0, c2x = 0, c2y = 0; // offsets from the two ends
};

struct RoadSpec {
    std::vector<RoadPointSpec> points;
    std::vector<std::int32_t> targets;
    std::vector<std::vector<std::int32_t>> nextHop; // one row per point
    std::vector<RoadCurveSpec> connections;
    std::int32_t claimedPoints = -1;
};

// A road layer's payload after its kind, for a game of `resolutions` resolutions: position r of a
// point is (x, y) for the last resolution and (x + 1000, y + 1000) for the others.
inline Bytes roadLayerBytes(const RoadSpec& spec, int resolutions = 2) {
    Bytes b;
    str(b, "road").i32(0).i32(1000).i32(800);
    b.i32(spec.claimedPoints >= 0 ? spec.claimedPoints : static_cast<std::int32_t>(spec.points.size()));
    for (const RoadPointSpec& p : spec.points) {
        for (int r = 0; r < resolutions; ++r) {
            const std::int32_t shift = r == resolutions - 1 ? 0 : 1000;
            b.i32(p.x + shift).i32(p.y + shift);
        }
        str(b, p.name).i32(p.extent).i32(p.extent).i32(p.extent).i32(p.extent).u8(p.blocked ? 1 : 0);
        b.i32(0);
    }
    b.i32(static_cast<std::int32_t>(spec.targets.size()));
    for (std::int32_t t : spec.targets) b.i32(t);
    for (const auto& row : spec.nextHop)
        for (std::int32_t hop : row) b.i32(hop);
    b.i32(static_cast<std::int32_t>(spec.connections.size()));
    for (const RoadCurveSpec& c : spec.connections) {
        b.i32(c.from).i32(c.to).u8(c.curved ? 1 : 0);
        if (c.curved)
            for (float f : {c.c1x, c.c1y, c.c2x, c.c2y}) b.i32(std::bit_cast<std::int32_t>(f));
    }
    return b;
}

class RoadSquareTest : public CollisionWorldTest {
protected:
    template <class L>
    L& loadLayer(const Bytes& payload) {
        auto owned = std::make_unique<L>();
        L& loaded = *owned;
        loaded.level = level.get();
        level->layers.push_back(std::move(owned));
        loaded.loadLayer(*files.open(payload.data));
        return loaded;
    }
    // Runs an action record on the level with the level as both scripts.
    void runOnLevel(const Bytes& action) {
        auto stream = files.open(action.data);
        ActionDataPtr definition = createActionData(*stream);
        EXPECT_EQ(stream->bytesLeft(), 0);
        definition->createAction(level.get())->run(*level);
    }
    // Extra register xN, where the tests have actions write their outputs.
    static std::string extra(int n) { return registers().extras[static_cast<std::size_t>(n)]; }

    ScopedActionFactory roadSquareActions{roadSquareFactory()};
};

} // namespace bramble::test
