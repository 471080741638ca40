// A level's frame with a crowd: N objects (500 to 32,000) that move every frame in an item layer kept
// in increasing depth order, half of them inside the camera's rectangle and half far outside it. Each
// iteration is one level update (scripts, camera, the layer's update, visibility and depth sort)
// and one level draw; the time per iteration is the time per frame.
//
// The objects' records list no views yet, so each object draws the empty view: the figure covers
// the world's own work (motion, sorting, culling, the per-object world matrix), not sprite drawing.
#include "app/engine.h"
#include "content/data.h"
#include "script/action.h"
#include "system/graphics.h"
#include "system/headless/headless_backend.h"
#include "system/system.h"
#include "world/camera.h"
#include "world/layer_item.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using namespace bramble;

constexpr float kFrameTime = 1.0f / 60.0f;

// Walks its object back and forth inside a band and bobs it up and down, so the depth order keeps
// changing a little from frame to frame.
class Wander : public Action {
public:
    Wander(Object& object, float low, float high) : object_(object), low_(low), high_(high) {}
    void update() override {
        object_.integrateX(kFrameTime, 49.0f);
        if (object_.x < low_) object_.dirX = 1;
        if (object_.x > high_) object_.dirX = -1;
        object_.moveByY(object_.dirY * 0.5f);
        if (++frames_ % 40 == 0) object_.dirY = -object_.dirY;
    }

private:
    Object& object_;
    float low_, high_;
    int frames_ = 0;
};

// Jumps its object to a new depth every frame: the depth order is shuffled each frame, the sort's
// worst case.
class Scatter : public Action {
public:
    Scatter(Object& object, std::uint32_t seed) : object_(object), random_(seed) {}
    void update() override { object_.setY(std::uniform_real_distribution<float>(-300, 300)(random_)); }

private:
    Object& object_;
    std::mt19937 random_;
};

class Crowd {
public:
    Crowd(int count, bool scattered)
        : backend_(std::make_unique<sys::HeadlessBackend>(sys::HeadlessConfig{})) {
        sys::graphics().create({});
        content_ = std::make_unique<Data>(std::filesystem::temp_directory_path().string() + "/");
        content_->resolutions.resize(1);
        auto record = std::make_unique<ObjectData>();
        record->loaded = true;
        record->name = "Walker";
        record->boxLeft = record->boxRight = record->boxUp = record->boxDown = 8;
        content_->objects.push_back(std::move(record));
        singletons().data = content_.get();

        level_ = std::make_unique<Level>();
        level_->camera = std::make_unique<Camera>();
        Camera& camera = *level_->camera;
        camera.viewWidth = 1024;
        camera.viewHeight = 768;
        camera.halfViewWidth = 512;
        camera.halfViewHeight = 384;
        camera.updateRect();
        auto owned = std::make_unique<LayerItem>();
        LayerItem& layer = *owned;
        layer.level = level_.get();
        layer.sortMode = LayerItem::kIncreasing;
        level_->layers.push_back(std::move(owned));

        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(-400, 400), down(-300, 300), speed(50, 300);
        for (int i = 0; i < count; ++i) {
            // Every second object lives far to the right of the camera.
            const float shift = i % 2 == 0 ? 0.0f : 20000.0f;
            auto object = std::make_unique<Object>();
            object->layer = &layer;
            object->setData(content_->object(0));
            object->index = --level_->nextCreatedIndex;
            level_->createdObjects.push_back(object.get());
            Object& o = *object;
            layer.addItem(object.release());
            o.setX(across(random) + shift);
            o.setY(down(random));
            o.initObject();
            o.decelX = 0;
            o.setMotionX(i % 3 == 0 ? 1 : -1, speed(random));
            if (scattered)
                o.addUpdateAction(std::make_shared<Scatter>(o, static_cast<std::uint32_t>(i)));
            else
                o.addUpdateAction(std::make_shared<Wander>(o, shift - 450, shift + 450));
        }
    }
    ~Crowd() {
        level_.reset();
        singletons().currentLevel = nullptr;
        singletons().currentLevelScript = nullptr;
        singletons().currentCamera = nullptr;
        singletons().data = nullptr;
    }

    void frame() {
        level_->update();
        level_->render();
    }
    std::int64_t onScreen() const {
        std::int64_t n = 0;
        for (const auto& item : static_cast<LayerItem&>(*level_->layers[0]).items)
            n += item->onScreen ? 1 : 0;
        return n;
    }

private:
    sys::ScopedBackend backend_;
    std::unique_ptr<Data> content_;
    std::unique_ptr<Level> level_;
};

// The depth sort keeps the frame's cost per object flat as the crowd grows, whether the order
// changes a little (wandering) or entirely (scattered) from frame to frame.
void levelFrames(benchmark::State& state, bool scattered) {
    const auto count = static_cast<int>(state.range(0));
    Crowd crowd(count, scattered);
    crowd.frame();
    for (auto _ : state) crowd.frame();
    state.counters["onScreen"] = static_cast<double>(crowd.onScreen());
    state.counters["perObject"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations()); // frames per second beside the time per frame
}
void BM_LevelFrameSortedObjects(benchmark::State& state) {
    levelFrames(state, false);
}
void BM_LevelFrameScatteredDepths(benchmark::State& state) {
    levelFrames(state, true);
}
// Leaving the level: every object goes with its layer and takes itself out of the level's lists.
void BM_LevelTeardown(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto crowd = std::make_unique<Crowd>(count, false);
        state.ResumeTiming();
        crowd.reset();
    }
    state.counters["perObject"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelTeardown)->Arg(500)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LevelFrameSortedObjects)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameScatteredDepths)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
