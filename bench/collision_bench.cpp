// Collision per frame: N objects falling under gravity and bouncing off the solid cells of a
// 200×200 cell grid (world collision), and N objects of one group colliding with each other
// (object-to-object collision). Each iteration is one level update; the counters give the time
// per object, so the growth with N shows directly. World collision costs the same per object
// whatever N; object-to-object collision asks the group index for the members near each mover, so
// at the same density (the field grows with N) its cost per object stays flat too.
#include "app/engine.h"
#include "app/game.h"
#include "bench_world.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "script/action_factory.h"
#include "system/graphics.h"
#include "system/headless/headless_backend.h"
#include "system/system.h"
#include "world/collision_data.h"
#include "world/layer_collision.h"
#include "world/layer_item.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bramble;

constexpr std::int32_t kCells = 200, kCellSize = 32;

void putInt(std::vector<std::uint8_t>& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
void putText(std::vector<std::uint8_t>& b, const std::string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

class Scene {
public:
    explicit Scene(bool withGrid) : backend_(std::make_unique<sys::HeadlessBackend>(sys::HeadlessConfig{})) {
        sys::graphics().create({});
        folder_ = std::filesystem::temp_directory_path() / "bramble-collision-bench";
        std::filesystem::create_directories(folder_);
        content_ = std::make_unique<Data>(folder_.string() + "/");
        content_->resolutions.resize(1);
        content_->groupNames = {"crowd"};
        auto record = std::make_unique<ObjectData>();
        record->loaded = true;
        record->name = "Walker";
        record->boxLeft = record->boxRight = 8;
        record->boxUp = 16;
        record->group = 0;
        record->collisionGroups = {0};
        content_->objects.push_back(std::move(record));
        auto solid = std::make_unique<CollisionData>();
        solid->loaded = true;
        content_->collisions.push_back(std::move(solid));
        singletons().data = content_.get();
        singletons().game = &game_;
        game_.frameDelta = 1.0f / 60;

        level_ = std::make_unique<Level>();
        if (withGrid) addGrid();
        auto owned = std::make_unique<LayerItem>();
        layer_ = owned.get();
        layer_->level = level_.get();
        level_->layers.push_back(std::move(owned));
    }
    ~Scene() {
        level_.reset();
        bench::forgetWorld();
    }

    // A grid with a floor every eight rows and a pillar every twelve columns.
    void addGrid() {
        std::vector<std::uint8_t> b;
        putText(b, "collision");
        putInt(b, 0);
        putInt(b, kCellSize);
        putInt(b, kCellSize);
        putInt(b, kCells);
        putInt(b, kCells);
        for (std::int32_t row = 0; row < kCells; ++row)
            for (std::int32_t col = 0; col < kCells; ++col) {
                const bool solid = row % 8 == 7 || (col % 12 == 0 && row % 8 >= 5);
                b.push_back(solid ? 1 : 0);
                if (!solid) continue;
                putInt(b, 0);
                putInt(b, 1);
            }
        auto grid = std::make_unique<LayerCollision>();
        grid->level = level_.get();
        grid->loadLayer(*open(b));
        level_->layers.push_back(std::move(grid));
    }

    // An object at (x, y) with the behaviours these action records attach.
    Object& add(float x, float y, const std::vector<std::vector<std::uint8_t>>& behaviours) {
        auto object = std::make_unique<Object>();
        object->layer = layer_;
        object->setData(content_->object(0));
        object->index = --level_->nextCreatedIndex;
        level_->createdObjects.push_back(object.get());
        Object& o = *object;
        layer_->addItem(object.release());
        o.setX(x);
        o.setY(y);
        o.initObject();
        for (const auto& bytes : behaviours) createActionData(*open(bytes))->createAction(&o)->run(o);
        return o;
    }

    static std::vector<std::uint8_t> behaviour(std::int32_t type,
                                               std::initializer_list<std::int32_t> ints = {}) {
        std::vector<std::uint8_t> b;
        putInt(b, type);
        putText(b, "t");
        for (std::int32_t v : ints) putInt(b, v);
        return b;
    }

    void update() { level_->update(); }

private:
    std::unique_ptr<FileStream> open(const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path path = folder_ / ("a" + std::to_string(files_++));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return FileStream::openRead(path.string());
    }

    sys::ScopedBackend backend_;
    std::filesystem::path folder_;
    std::unique_ptr<Data> content_;
    Game game_;
    std::unique_ptr<Level> level_;
    LayerItem* layer_ = nullptr;
    int files_ = 0;
};

// Falling, walking objects kept out of the cells; they land, walk into pillars and turn back.
void BM_WorldCollision(benchmark::State& state) {
    Scene scene(true);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> across(-3100, 3100), down(-3100, 3100), speed(30, 200);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        Object& o = scene.add(across(random), down(random), {Scene::behaviour(0), Scene::behaviour(1, {3})});
        o.decelX = 0;
        o.setMotionX(i % 2 == 0 ? 1 : -1, speed(random));
    }
    for (int i = 0; i < 30; ++i) scene.update();
    for (auto _ : state) scene.update();
    state.counters["perObject"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldCollision)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Objects of one group moving among each other as solids, about one per 180×180 pixels. Every 50
// frames they go back to where they started, so the density stays the same however long it runs.
void BM_ObjectCollision(benchmark::State& state) {
    Scene scene(false);
    std::mt19937 random(5);
    const auto count = static_cast<int>(state.range(0));
    const float half = 90.0f * std::sqrt(static_cast<float>(count));
    std::uniform_real_distribution<float> across(-half, half), down(-half, half), speed(30, 200);
    struct Start {
        Object* object;
        float x, y;
    };
    std::vector<Start> starts;
    for (int i = 0; i < count; ++i) {
        const float x = across(random), y = down(random);
        Object& o = scene.add(x, y, {Scene::behaviour(13), Scene::behaviour(4)});
        o.collisionType = 3;
        o.setMaxSpeed(speed(random), speed(random));
        o.dirX = i % 2 == 0 ? 1 : -1;
        o.dirY = i % 3 == 0 ? 1 : -1;
        starts.push_back({&o, x, y});
    }
    int frame = 0;
    for (auto _ : state) {
        scene.update();
        if (++frame % 50 != 0) continue;
        state.PauseTiming();
        for (const Start& s : starts) {
            s.object->setX(s.x);
            s.object->setY(s.y);
            s.object->resetMotion();
        }
        state.ResumeTiming();
    }
    state.counters["perObject"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObjectCollision)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

} // namespace
