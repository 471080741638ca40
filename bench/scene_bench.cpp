// A full scene's frame on the headless backend: a 1024 × 768 view over a 200 × 200 tile layer of
// 32-pixel cells (every tenth animated, every tenth empty) with three backgrounds of 256-pixel
// cells behind it (two parallax bands and one fixed to the screen), and an item layer of 500
// animated and 50 skeletal objects, nearly all in view. Each iteration pans the camera, updates
// every layer (tile animations, object scripts, views and visibility) and draws the level; the
// time per iteration is the time per frame. Nearly all of it is the software rasterizer filling
// about four and a half screens of blended pixels, by one thread or by every core in bands.
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"
#include "system/graphics.h"
#include "system/headless/headless_backend.h"
#include "system/matrix.h"
#include "system/png_io.h"
#include "system/soft/soft_device.h"
#include "system/system.h"
#include "system/window.h"
#include "view/object_view.h"
#include "world/camera.h"
#include "world/layer_background.h"
#include "world/layer_item.h"
#include "world/layer_tile.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"
#include "world/tile_data.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bramble;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kGrid = 200, kCell = 32;
constexpr int kAnimatedObjects = 500, kSkeletalObjects = 50;
constexpr std::int32_t kBackdropTile = 3;

// Content bytes, little-endian, as the engine reads them.
struct Writer {
    std::vector<std::uint8_t> bytes;
    Writer& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Writer& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Writer& f32(float v) { return i32(std::bit_cast<std::int32_t>(v)); }
    Writer& str(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Name, image 0, one 32 × 32 size block, no flip, no shape.
    Writer& viewCommon(const std::string& name) {
        return str(name).i32(0).i32(32).i32(32).i32(0).i32(0).i32(0).u8(0);
    }
    Writer& frames(std::vector<std::int32_t> list, std::int32_t ms, std::int32_t mode) {
        i32(static_cast<std::int32_t>(list.size()));
        for (std::int32_t f : list) i32(f);
        return i32(ms).u8(1).u8(1).i32(mode);
    }
    // A two-key list turning by `turn` degrees in a second.
    Writer& keys(float turn) {
        i32(2);
        i32(0).f32(0).f32(0).f32(0).f32(1).f32(1);
        return i32(1000).f32(0).f32(0).f32(turn).f32(1).f32(1);
    }
    // A chain of `depth` nodes, each a frame 10 units along its parent, one animation.
    Writer& chain(int id, int depth) {
        i32(id).str("n").i32(id % 4).u8(1).f32(-8).f32(0).f32(10).f32(0).f32(0).f32(1).f32(1);
        i32(1).keys(30.0f * static_cast<float>(id));
        if (depth <= 1) return i32(0);
        i32(1);
        return chain(id + 1, depth - 1);
    }
};

class Scene {
public:
    // `drawThreads` 0: the automatic count, one a core.
    Scene(bool linearFilter, int drawThreads) : backend_(makeBackend(drawThreads)) {
        sys::windows().createWindow(u"Scene", 0, 0, kWidth, kHeight);
        sys::graphics().create({});
        sys::graphics().setTransform(
            sys::TransformKind::Projection,
            sys::matrixMultiply(sys::matrixScaling(1, -1, 1), sys::matrixOrthoLH(kWidth, kHeight, 0, 1)));
        sys::graphics().setAlphaBlend(true);
        sys::graphics().setLinearFilter(linearFilter);
        folder_ = std::filesystem::temp_directory_path() /
                  ("bramble_scene_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        content_ = std::make_unique<Data>(folder_.string() + "/");
        content_->resolutions.resize(1);
        singletons().data = content_.get();
        game_.frequency = 1000000;
        game_.frameDelta = 1.0f / 60.0f;
        singletons().game = &game_;

        // Four 32 × 32 frames of different colours side by side.
        std::vector<std::uint8_t> bgra;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 128; ++x) {
                const int f = x / 32;
                bgra.insert(bgra.end(), {static_cast<std::uint8_t>(60 * f), static_cast<std::uint8_t>(x * 2),
                                         static_cast<std::uint8_t>(y * 8), 255});
            }
        sys::writePng((folder_ / "atlas.png").string(), 128, 32, bgra);
        auto image = std::make_unique<Image>();
        image->loadFromFile("atlas.png");
        image->frames.clear();
        for (int f = 0; f < 4; ++f) image->frames.push_back(UV{f / 4.0f, (f + 1) / 4.0f, 1.0f, 0.0f});
        content_->images.push_back(std::move(image));
        // A 256 × 256 backdrop, drawn at its own size as backgrounds are.
        std::vector<std::uint8_t> sky;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                sky.insert(sky.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 128, 255});
        sys::writePng((folder_ / "sky.png").string(), 256, 256, sky);
        auto backdrop = std::make_unique<Image>();
        backdrop->loadFromFile("sky.png");
        content_->images.push_back(std::move(backdrop));

        // Tiles: two still frames and one animation shared by every tile showing it.
        for (Writer w : {Writer().i32(0).i32(0).i32(0), Writer().i32(0).i32(0).i32(1),
                         Writer().i32(1).i32(0).frames({2, 3}, 200, 2), Writer().i32(0).i32(1).i32(0)}) {
            auto record = std::make_unique<TileData>();
            auto stream = open(w);
            record->read(*stream);
            content_->tiles.push_back(std::move(record));
        }
        // Objects: an animated view on its own timer, and a skeleton of six nodes in two arms.
        auto walker = std::make_unique<ObjectData>();
        Writer animated;
        animated.viewCommon("Walk").frames({0, 1, 2, 3}, 100, 0);
        walker->views.push_back(readView(1, animated));
        auto puppet = std::make_unique<ObjectData>();
        Writer skeletal;
        skeletal.viewCommon("Wave").i32(1).str("Wave").i32(0).i32(1).i32(1000).u8(1).u8(1);
        skeletal.i32(1).str("root").i32(0).u8(1);
        for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}) skeletal.f32(v);
        skeletal.i32(1).keys(10).i32(2).chain(2, 3).chain(5, 2).i32(6);
        for (int id = 1; id <= 6; ++id) skeletal.i32(id);
        puppet->views.push_back(readView(2, skeletal));
        for (auto* record : {walker.get(), puppet.get()}) {
            record->loaded = true;
            record->boxLeft = record->boxRight = record->boxUp = record->boxDown = 16;
        }
        content_->objects.push_back(std::move(walker));
        content_->objects.push_back(std::move(puppet));

        level_ = std::make_unique<Level>();
        level_->width = level_->height = kGrid * kCell;
        level_->halfWidth = level_->halfHeight = static_cast<float>(kGrid * kCell) / 2;
        level_->camera = std::make_unique<Camera>();
        camera_ = level_->camera.get();
        camera_->viewWidth = kWidth;
        camera_->viewHeight = kHeight;
        camera_->halfViewWidth = kWidth / 2;
        camera_->halfViewHeight = kHeight / 2;
        camera_->updateRect();
        singletons().currentCamera = camera_;

        // Backgrounds of 256-unit cells: two bands at parallax 2 and 4, and a frame on the screen.
        addBackground(1, 2.0f, 0);
        addBackground(1, 4.0f, 1);
        addBackground(2, 1.0f, 2);
        Writer tiles = layerHead("ground").i32(kCell).i32(kCell).i32(kGrid).i32(kGrid);
        std::mt19937 random(11);
        for (int i = 0; i < kGrid * kGrid; ++i) {
            const int pick = static_cast<int>(random() % 10);
            if (pick == 0) {
                tiles.u8(0);
                continue;
            }
            tiles.u8(1).i32(pick == 1 ? 2 : pick % 2);
        }
        addLayer(std::make_unique<LayerTile>(), tiles);

        auto owned = std::make_unique<LayerItem>();
        LayerItem& items = *owned;
        items.level = level_.get();
        level_->layers.push_back(std::move(owned));
        std::uniform_real_distribution<float> across(-500, 500), down(-370, 370);
        for (int i = 0; i < kAnimatedObjects + kSkeletalObjects; ++i) {
            auto object = std::make_unique<Object>();
            object->layer = &items;
            object->setData(content_->object(i < kAnimatedObjects ? 0 : 1));
            object->index = --level_->nextCreatedIndex;
            level_->createdObjects.push_back(object.get());
            Object& o = *object;
            items.addItem(object.release());
            o.setX(across(random));
            o.setY(down(random));
            o.initObject();
        }
    }
    ~Scene() {
        level_.reset();
        singletons() = Singletons{};
        content_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The camera pans right by whole pixels (so the parallax bands move by whole pixels too);
    // everything updates, then the level draws.
    void frame() {
        game_.frameStamp += 16667;
        camera_->prevX = camera_->x;
        camera_->x += 4;
        camera_->dx = 4;
        camera_->updateRect();
        for (auto& layer : level_->layers) layer->update();
        level_->render();
        // The frame is drawn by the time anyone looks at it.
        benchmark::DoNotOptimize(sys::graphics().backBuffer().data());
    }

    int drawThreads() const {
        return static_cast<sys::HeadlessBackend&>(sys::backend()).device().drawThreads();
    }

    std::int64_t objectsOnScreen() const {
        std::int64_t n = 0;
        for (const auto& item : static_cast<LayerItem&>(*level_->layers.back()).items)
            n += item->onScreen ? 1 : 0;
        return n;
    }

private:
    static std::unique_ptr<sys::HeadlessBackend> makeBackend(int drawThreads) {
        sys::HeadlessConfig c;
        c.clientWidth = kWidth;
        c.clientHeight = kHeight;
        sys::SoftwareDevice::setDefaultDrawThreads(drawThreads);
        auto backend = std::make_unique<sys::HeadlessBackend>(c);
        sys::SoftwareDevice::setDefaultDrawThreads(0);
        return backend;
    }

    std::unique_ptr<FileStream> open(const Writer& w) {
        const auto path = folder_ / ("part" + std::to_string(parts_++));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(w.bytes.data()),
                   static_cast<std::streamsize>(w.bytes.size()));
        return FileStream::openRead(path.string());
    }
    std::unique_ptr<ObjectViewData> readView(std::int32_t kind, const Writer& w) {
        auto view = createObjectViewData(kind);
        auto stream = open(w);
        view->load(*stream);
        return view;
    }
    static Writer layerHead(const std::string& name) { return std::move(Writer().str(name).i32(0)); }
    void addLayer(std::unique_ptr<Layer> layer, const Writer& w) {
        layer->level = level_.get();
        layer->setSize(static_cast<float>(level_->width), static_cast<float>(level_->height));
        auto stream = open(w);
        layer->loadLayer(*stream);
        level_->layers.push_back(std::move(layer));
    }
    void addBackground(std::int32_t rule, float parallax, std::int32_t tile) {
        Writer w = layerHead("sky").i32(256).i32(256).i32(2).i32(2);
        for (int i = 0; i < 4; ++i) w.u8(1).i32(i == 3 ? tile : kBackdropTile);
        w.i32(rule).i32(rule).f32(parallax).f32(parallax).f32(0).f32(0).i32(0).i32(0);
        w.u8(0).u8(0);
        addLayer(std::make_unique<LayerBackground>(), w);
    }

    sys::ScopedBackend backend_;
    std::filesystem::path folder_;
    std::unique_ptr<Data> content_;
    Game game_;
    std::unique_ptr<Level> level_;
    Camera* camera_ = nullptr;
    int parts_ = 0;
};

// linear 1: bilinear filtering; 0: nearest texel (pixel-art games), which the rasterizer's fast paths
// cover. threads: the threads drawing each frame, 0 for one a core (the default).
void BM_SceneFrame1024x768(benchmark::State& state) {
    Scene scene(state.range(0) != 0, static_cast<int>(state.range(1)));
    scene.frame();
    for (auto _ : state) scene.frame();
    state.counters["objectsOnScreen"] = static_cast<double>(scene.objectsOnScreen());
    state.counters["drawThreads"] = scene.drawThreads();
    state.SetItemsProcessed(state.iterations()); // frames per second beside the time per frame
}
BENCHMARK(BM_SceneFrame1024x768)
    ->ArgNames({"linear", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->UseRealTime() // the other threads' work shows in the time to the frame, not in this one's CPU time
    ->Unit(benchmark::kMillisecond);

} // namespace
