#pragma once
// Tile and background layers under test: the view fixture (strip image, game clock, log), four
// tile records (red and green still frames, a blue/yellow animation, named layers), a camera the
// test places by hand, and writers for the layers' payloads.

#include "../view/view_support.h"
#include "view/tile_view.h"
#include "world/camera.h"
#include "world/layer_background.h"
#include "world/layer_tile.h"
#include "world/tile_data.h"

#include <optional>

namespace bramble::test {

// Record indexes of the fixture's tiles.
enum TileRecord : std::int32_t { kRed = 0, kGreen = 1, kBlink = 2, kNamed = 3 };

// A layer's name and empty script, the cell and grid size, then the cells (none: empty).
inline Bytes tileLayer(std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t cols, std::int32_t rows,
                       const std::vector<std::optional<std::int32_t>>& cells) {
    Bytes b;
    str(b, "tiles").i32(0).i32(tileWidth).i32(tileHeight).i32(cols).i32(rows);
    for (const auto& cell : cells) {
        b.u8(cell ? 1 : 0);
        if (cell) b.i32(*cell);
    }
    return b;
}

struct Scroll {
    std::int32_t modeX = 0, modeY = 0;
    float parallaxX = 0, parallaxY = 0, speedX = 0, speedY = 0;
    std::int32_t offsetX = 0, offsetY = 0;
    bool centreX = false, centreY = false;
};

inline Bytes backgroundLayer(Bytes grid, const Scroll& s) {
    grid.i32(s.modeX).i32(s.modeY);
    for (float v : {s.parallaxX, s.parallaxY, s.speedX, s.speedY}) f32(grid, v);
    return grid.i32(s.offsetX).i32(s.offsetY).u8(s.centreX ? 1 : 0).u8(s.centreY ? 1 : 0);
}

class TileLayerTest : public ViewTest {
protected:
    TileLayerTest() {
        for (const Bytes& b : {Bytes().i32(0).i32(0).i32(0), Bytes().i32(0).i32(0).i32(1)}) addRecord(b);
        Bytes blink;
        frameTiming(blink.i32(1).i32(0), {2, 3}, 100, true, 0);
        addRecord(blink);
        Bytes named;
        str(str(named.i32(2).i32(2), "Day").i32(0).i32(0), "Night").i32(0).i32(3);
        addRecord(named);
        singletons().currentCamera = &camera;
        look(0, 0);
    }
    ~TileLayerTest() override { singletons().currentCamera = nullptr; }

    void addRecord(const Bytes& b) {
        auto record = std::make_unique<TileData>();
        auto stream = files.open(b);
        record->read(*stream);
        data().tiles.push_back(std::move(record));
    }

    // The camera centred on (x, y) showing the whole 64 × 64 device; dx, dy the move from before.
    void look(float x, float y) {
        camera.dx = x - camera.x;
        camera.dy = y - camera.y;
        camera.x = x;
        camera.y = y;
        camera.viewWidth = camera.viewHeight = kSide;
        camera.halfViewWidth = camera.halfViewHeight = kSide / 2;
        camera.left = x - kSide / 2;
        camera.right = x + kSide / 2;
        camera.top = y - kSide / 2;
        camera.bottom = y + kSide / 2;
    }

    template <class L>
    std::unique_ptr<L> load(const Bytes& b, float levelWidth = kSide, float levelHeight = kSide) {
        auto layer = std::make_unique<L>();
        layer->setSize(levelWidth, levelHeight);
        auto stream = files.open(b);
        layer->loadLayer(*stream);
        return layer;
    }

    // The centres of the quads drawn since the last call, in device pixels from the top left.
    std::vector<std::pair<float, float>> drawnCentres() {
        std::vector<std::pair<float, float>> out;
        for (const TracedDraw& d : draws()) {
            float x = 0, y = 0;
            for (const TracedVertex& v : d.vertices) {
                x += v.x;
                y += v.y;
            }
            const auto n = static_cast<float>(d.vertices.size());
            out.emplace_back(x / n, y / n);
        }
        clearTrace();
        return out;
    }

    Camera camera;
};

} // namespace bramble::test
