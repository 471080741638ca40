// The road network and the grid-match layer per frame. Road following: N objects walk a 10×10 town
// of named crossings (every crossing a routing target, a quarter of the roads curved), each sent
// somewhere new on arrival; one iteration is one level update, with the time per object as a
// counter. Grid match: one full cycle on a 64×64 board: runs of every kind, a few flood-filled
// groups, the gaps' falls reported and the empty cells reported, with level handlers (empty ones)
// receiving every event.
#include "app/engine.h"
#include "app/game.h"
#include "bench_world.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "script/action_factory.h"
#include "script/script_data.h"
#include "system/graphics.h"
#include "system/headless/headless_backend.h"
#include "system/system.h"
#include "world/actions_road.h"
#include "world/layer_item.h"
#include "world/layer_road.h"
#include "world/layer_square.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bramble;

using Bytes = std::vector<std::uint8_t>;

// Writes the value as four little-endian bytes through an unsigned cast, so −1 becomes ff ff ff
// ff.
void putInt(Bytes& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// The length goes in one byte, so only strings up to 255 characters keep their true length.
void putText(Bytes& b, const std::string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// Crossings are kSpacing pixels apart, so the town spans 1200 pixels each way.
constexpr std::int32_t kSide = 10, kSpacing = 120;

// A town of kSide × kSide crossings joined to their neighbours; the next hops follow the shortest
// number of roads (across first, then down).
Bytes townBytes() {
    // Payload order: name, a zero, the extent, the point count, then each point's record. After
    // that come the target list, the n × n next-hop table and the links.
    const std::int32_t n = kSide * kSide;
    Bytes b;
    putText(b, "roads");
    putInt(b, 0);
    putInt(b, kSide * kSpacing);
    putInt(b, kSide * kSpacing);
    putInt(b, n);
    for (std::int32_t i = 0; i < n; ++i) {
        // Positions are centred on the origin: column 0 is at −600, column 9 at 480.
        putInt(b, (i % kSide) * kSpacing - kSide * kSpacing / 2);
        putInt(b, (i / kSide) * kSpacing - kSide * kSpacing / 2);
        putText(b, "P" + std::to_string(i));
        for (int e = 0; e < 4; ++e) putInt(b, 10);
        b.push_back(0);
        putInt(b, 0);
    }
    putInt(b, n);
    // Lists every point, 0 to n − 1, as a target.
    for (std::int32_t i = 0; i < n; ++i) putInt(b, i);
    // Row i, column t holds the hop from i towards t. For i = 12 (col 2, row 1) and t = 35 (col 5,
    // row 3), the columns differ, so the hop is 13. Equal columns step by ±kSide, and i == t
    // yields i.
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t t = 0; t < n; ++t) {
            const std::int32_t col = i % kSide, row = i / kSide, tc = t % kSide, tr = t / kSide;
            const std::int32_t next = col != tc   ? i + (tc > col ? 1 : -1)
                                      : row != tr ? i + (tr > row ? kSide : -kSide)
                                                  : i;
            putInt(b, next);
        }
    // Links go to their own buffer because their count must precede them but is only known after
    // the loop.
    Bytes links;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i)
        for (const std::int32_t j : {i + 1, i + kSide}) {
            // Skips the right neighbour of the last column, which would wrap to the next row: i =
            // 9, j = 10 is dropped. It also skips any j past the last point.
            if ((j == i + 1 && i % kSide == kSide - 1) || j >= n) continue;
            ++count;
            putInt(links, i);
            putInt(links, j);
            // For example, i = 0, j = 10 is curved and i = 1, j = 2 is not. The four floats are
            // bit_cast so putInt writes their raw bytes.
            const bool curved = (i + j) % 4 == 0;
            links.push_back(curved ? 1 : 0);
            if (curved)
                for (const float f : {20.0f, -30.0f, -20.0f, 30.0f})
                    putInt(links, std::bit_cast<std::int32_t>(f));
        }
    // 10 rows × 9 across plus 9 × 10 down gives 180 links.
    putInt(b, count);
    b.insert(b.end(), links.begin(), links.end());
    return b;
}

class World {
public:
    // The singletons point at this world's content and game from construction on.
    World() : backend_(std::make_unique<sys::HeadlessBackend>(sys::HeadlessConfig{})) {
        sys::graphics().create({});
        folder_ = std::filesystem::temp_directory_path() / "bramble-road-square-bench";
        std::filesystem::create_directories(folder_);
        content_ = std::make_unique<Data>(folder_.string() + "/");
        content_->resolutions.resize(1);
        auto record = std::make_unique<ObjectData>();
        record->loaded = true;
        record->name = "Walker";
        record->boxLeft = record->boxRight = record->boxUp = 8;
        content_->objects.push_back(std::move(record));
        singletons().data = content_.get();
        singletons().game = &game_;
        game_.frameDelta = 1.0f / 60;
        level_ = std::make_unique<Level>();
    }
    // The level goes first, while content and game still exist. Then the singletons are cleared,
    // before the members they point to are destroyed.
    ~World() {
        level_.reset();
        bench::forgetWorld();
    }

    // The layer is given its level and joins the level before loadLayer reads the payload.
    template <class L>
    L& addLayer(const Bytes& payload) {
        auto owned = std::make_unique<L>();
        L& layer = *owned;
        layer.level = level_.get();
        level_->layers.push_back(std::move(owned));
        layer.loadLayer(*open(payload));
        return layer;
    }

    // Each object takes a new negative index and is listed among the level's created objects. The
    // layer owns it after release(). Each action record is parsed, attached and run once on the
    // object.
    Object& add(LayerItem& layer, const std::vector<Bytes>& actions) {
        auto object = std::make_unique<Object>();
        object->layer = &layer;
        object->setData(content_->object(0));
        object->index = --level_->nextCreatedIndex;
        level_->createdObjects.push_back(object.get());
        Object& o = *object;
        layer.addItem(object.release());
        o.initObject();
        for (const Bytes& bytes : actions) createActionData(*open(bytes))->createAction(&o)->run(o);
        return o;
    }

    // Each payload gets a fresh numbered file (a0, a1, …) that is written in full, then reopened
    // for reading.
    std::unique_ptr<FileStream> open(const Bytes& bytes) {
        const std::filesystem::path path = folder_ / ("a" + std::to_string(files_++));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return FileStream::openRead(path.string());
    }

    Level& level() { return *level_; }

private:
    sys::ScopedBackend backend_;
    std::filesystem::path folder_;
    std::unique_ptr<Data> content_;
    Game game_;
    std::unique_ptr<Level> level_;
    int files_ = 0;
};

void BM_RoadFollowers(benchmark::State& state) {
    World world;
    LayerRoad& road = world.addLayer<LayerRoad>(townBytes());
    Bytes items;
    putText(items, "people");
    putInt(items, 0);
    putInt(items, 2000);
    putInt(items, 2000);
    putInt(items, 0);
    LayerItem& people = world.addLayer<LayerItem>(items);
    Bytes behaviour, follower;
    // Every walker gets a type 9 record and a type 110 record with the fields shown.
    // roadFollowerOf then finds the follower on the object.
    putInt(behaviour, 9);
    putText(behaviour, "t");
    putInt(follower, 110);
    putText(follower, "t");
    putInt(follower, 0);
    putInt(follower, 0);
    putText(follower, "");
    std::mt19937 random(7);
    // Targets are drawn from 0 to pointCount − 1, that is 0 to 99.
    std::uniform_int_distribution<std::int32_t> point(0, road.pointCount() - 1);
    std::uniform_real_distribution<float> speed(60, 240);
    const auto count = static_cast<int>(state.range(0));
    std::vector<ActionMoveRoad*> followers;
    for (int i = 0; i < count; ++i) {
        Object& o = world.add(people, {behaviour, follower});
        o.maxSpeedX = speed(random);
        ActionMoveRoad* f = roadFollowerOf(o);
        f->place(road.points[static_cast<std::size_t>(point(random))]->name);
        followers.push_back(f);
    }
    // Each idle follower gets a random crossing. A pick may equal where it already stands.
    const auto sendOn = [&] {
        for (ActionMoveRoad* f : followers)
            if (!f->moving) f->goTo(road.points[static_cast<std::size_t>(point(random))].get());
    };
    // Thirty untimed frames let the followers spread out before measuring.
    for (int i = 0; i < 30; ++i) {
        sendOn();
        world.level().update();
    }
    for (auto _ : state) {
        sendOn();
        world.level().update();
    }
    // The inverted rate gives seconds per object per frame.
    state.counters["perObject"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoadFollowers)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_GridMatchCycle(benchmark::State& state) {
    World world;
    // Every event the cycle raises has a handler (with nothing in it), so dispatch is measured too.
    Bytes handlers;
    // Event names as the script records spell them. Each handler carries two zero fields.
    const char* events[] = {"onMach3Same", "onSquareSame", "onConsolidateCol", "onConsolidateColDone",
                            "onSquareEmpty"};
    putInt(handlers, static_cast<std::int32_t>(std::size(events)));
    for (const char* event : events) {
        putText(handlers, event);
        putInt(handlers, 0);
        putInt(handlers, 0);
    }
    // Handlers are installed on the level before the board exists.
    world.level().scriptData = std::make_unique<ScriptData>(*world.open(handlers));
    Bytes grid;
    putText(grid, "board");
    putInt(grid, 0);
    // The last two fields make the 64 × 64 board, so cellCount is 4096.
    putInt(grid, 48);
    putInt(grid, 64);
    putInt(grid, 64);
    LayerSquare& board = world.addLayer<LayerSquare>(grid);
    // Five kinds at random with one cell in eight empty: runs, groups and gaps everywhere.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> kind(0, 4), gap(0, 7);
    // Snapshot of the board: keys hold the cell index or −1 for an empty cell, and kinds hold 0 to
    // 4 or −1.
    std::vector<std::int32_t> keys(static_cast<std::size_t>(board.cellCount)), kinds(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool empty = gap(random) == 0;
        keys[i] = empty ? -1 : static_cast<std::int32_t>(i);
        kinds[i] = empty ? -1 : kind(random);
    }
    // Restoring the snapshot first makes every iteration start from the same board, whatever the
    // previous cycle changed.
    for (auto _ : state) {
        board.keys = keys;
        board.kinds = kinds;
        // One match pass per kind, 0 to 4.
        for (std::int32_t k = 0; k < 5; ++k) board.findMatches(k);
        // Flood-fills from eight cells on the diagonal: (0, 0), (8, 8) up to (56, 56).
        for (std::int32_t g = 0; g < 8; ++g) board.sameGroup(g * 8, g * 8);
        board.consolidateColumns();
        board.fireEmpty();
    }
}
BENCHMARK(BM_GridMatchCycle)->Unit(benchmark::kMicrosecond);

} // namespace
