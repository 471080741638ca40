/*
 * Scrolls a repeating tile grid with the camera and finds the cells under it. computeVisibleRange
 * builds one AxisScroll per axis whose references point at the layer's own offset and origin
 * fields. It applies that axis's rule, so the scroll state carries over between frames, then
 * derives the closed cell ranges. update runs it on every enabled frame before advancing animated
 * tiles. render draws the range with its indexes wrapped into the grid.
 */
#include "world/layer_background.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "platform/window.h"
#include "world/camera.h"
#include "world/level.h"
#include "world/tile_data.h"

#include <algorithm>
#include <cmath>

namespace bramble {

std::unique_ptr<Layer> makeBackgroundLayer() {
    return std::make_unique<LayerBackground>();
}

namespace {

// What one axis of a background scrolls by.
struct AxisView {
    float camera, cameraDelta, halfView, view; // the camera on this axis
    float levelHalf, levelSize;
    float layerHalf, layerSize;
    float window;
    float tile;
};

// The references bind to the layer's fields, so apply writes back through them even on a const
// AxisScroll.
struct AxisScroll {
    std::int32_t mode;
    float parallax, speed;
    float& offset;
    float& origin;
    float& drawOrigin;

    void apply(const AxisView& v, float dt) const {
        // A mode outside 0..3 matches no case and leaves the scroll as it was.
        switch (static_cast<ScrollRule>(mode)) {
        // p is how far the camera centre has crossed the level. With level 2000 and view 400 it
        // runs from 0 at x -800 to 1 at x 800, and the layer slides back by s * p across its extra
        // width. A level no wider than the view gives travel 0, and then p is 0.
        case ScrollRule::Proportional: {
            const float travel = v.levelSize - v.view;
            const float p = travel != 0 ? (v.camera - (v.halfView - v.levelHalf)) / travel : 0.0f;
            const float s = v.layerSize - v.window;
            origin = v.camera + s * 0.5f - s * p - v.layerHalf + v.tile;
            drawOrigin = origin - v.tile * 0.5f;
            break;
        }
        // With parallax 2, a camera move of 10 moves the origin 5, so the layer trails the camera.
        // Parallax 1 cancels the move and pins the layer to the world.
        case ScrollRule::Relative:
            origin += v.cameraDelta;
            if (speed != 0) origin += speed * dt;
            if (parallax != 0) origin -= v.cameraDelta / parallax;
            drawOrigin = origin - v.tile * 0.5f;
            break;
        // offset keeps the drift that has built up; the origin is rebuilt from the camera each
        // frame.
        case ScrollRule::Drift:
            if (speed != 0) offset += speed * dt;
            if (parallax != 0) offset -= v.cameraDelta / parallax;
            drawOrigin = origin = v.camera + offset;
            break;
        case ScrollRule::Fixed:
            drawOrigin = origin = v.camera + offset;
            break;
        }
    }

    // The closed range of cells under low..high. The cells of the fixed rules are centred on the
    // origin, so where the truncated start leaves part of a cell uncovered at the low edge, the
    // range starts one cell earlier.
    void range(float low, float high, float tile, std::int32_t& from, std::int32_t& to) const {
        from = LayerTile::cellIndex((low - origin) / tile);
        // ceil takes in a partly covered last cell: a high edge 2.3 tiles past the origin gives
        // cell 3.
        to = LayerTile::cellIndex(std::ceil((high - origin) / tile));
        from = std::min(from, LayerTile::cellIndex(std::ceil((low - drawOrigin) / tile - 0.5f)));
    }
};

} // namespace

LayerBackground::LayerBackground() : LayerTile(LayerKind::Background) {}

void LayerBackground::loadLayer(FileStream& stream) {
    LayerTile::loadLayer(stream);
    modeX = stream.readInt32();
    modeY = stream.readInt32();
    parallaxX = stream.readFloat();
    parallaxY = stream.readFloat();
    speedX = stream.readFloat();
    speedY = stream.readFloat();
    offsetX = static_cast<float>(stream.readInt32());
    offsetY = static_cast<float>(stream.readInt32());
    centreX = stream.readByte() != 0;
    centreY = stream.readByte() != 0;
    // A stored parallax of 0 reads as 1, which under the relative rule keeps the layer still in
    // the world.
    if (parallaxX == 0) parallaxX = 1;
    if (parallaxY == 0) parallaxY = 1;
    const bool hasWindow = singletons().window != nullptr;
    // The origin starts one tile in from the layer's left edge, and centring shifts it by half the
    // width the window does not show. Example: width 1000, tile 50 and view 400 give -450, then
    // -750 centred. Without a window the view counts as 0.
    originX = tileWidth - halfWidth;
    if (centreX) originX -= (width - (hasWindow ? window().viewWidth() : 0.0f)) * 0.5f;
    originY = tileHeight - halfHeight;
    if (centreY) originY -= (height - (hasWindow ? window().viewHeight() : 0.0f)) * 0.5f;
    drawOriginX = originX - tileWidth * 0.5f;
    drawOriginY = originY - tileHeight * 0.5f;
}

void LayerBackground::computeVisibleRange() {
    const Camera* camera = singletons().currentCamera;
    // The negated comparisons also catch NaN tile sizes. The empty range, with to below from,
    // makes update and render draw or advance nothing.
    if (!camera || !(tileWidth > 0) || !(tileHeight > 0) || cols <= 0 || rows <= 0) {
        colFrom = rowFrom = 0;
        colTo = rowTo = -1;
        return;
    }
    const float dt = frameDelta();
    const bool hasWindow = singletons().window != nullptr;
    const float levelWidth = level ? static_cast<float>(level->width) : width;
    const float levelHeight = level ? static_cast<float>(level->height) : height;
    const AxisScroll x{modeX, parallaxX, speedX, offsetX, originX, drawOriginX};
    const AxisScroll y{modeY, parallaxY, speedY, offsetY, originY, drawOriginY};
    x.apply({camera->x, camera->dx, camera->halfViewWidth, camera->viewWidth, levelWidth * 0.5f, levelWidth,
             halfWidth, width, hasWindow ? window().viewWidth() : camera->viewWidth, tileWidth},
            dt);
    y.apply({camera->y, camera->dy, camera->halfViewHeight, camera->viewHeight, levelHeight * 0.5f,
             levelHeight, halfHeight, height, hasWindow ? window().viewHeight() : camera->viewHeight,
             tileHeight},
            dt);
    x.range(camera->left, camera->right, tileWidth, colFrom, colTo);
    y.range(camera->top, camera->bottom, tileHeight, rowFrom, rowTo);
}

// The C++ remainder keeps the dividend's sign, so -1 % 4 is -1, which is shifted to 3. count must
// be positive; both callers check cols and rows first.
std::int32_t LayerBackground::wrap(std::int32_t index, std::int32_t count) {
    const std::int32_t r = index % count;
    return r < 0 ? r + count : r;
}

template <class Fn>
void LayerBackground::eachCell(Fn&& fn) {
    if (cols <= 0 || rows <= 0) return;
    for (std::int32_t a = colFrom; a <= colTo; ++a)
        for (std::int32_t j = rowFrom; j <= rowTo; ++j)
            if (Tile* tile = tileAt(wrap(a, cols), wrap(j, rows))) fn(*tile, a, j);
}

void LayerBackground::update() {
    if (!enabled) return;
    computeVisibleRange();
    if (!animated || cols <= 0 || rows <= 0) return;
    // A grid cell repeated across the view is still one tile: it advances once per frame, not once
    // per copy shown, so its pace does not depend on how often it repeats.
    const std::int32_t colLast = std::min(colTo, colFrom + cols - 1);
    const std::int32_t rowLast = std::min(rowTo, rowFrom + rows - 1);
    for (std::int32_t a = colFrom; a <= colLast; ++a)
        for (std::int32_t j = rowFrom; j <= rowLast; ++j)
            if (Tile* tile = tileAt(wrap(a, cols), wrap(j, rows))) tile->update();
}

void LayerBackground::render() {
    if (!enabled) return;
    eachCell([this](Tile& tile, std::int32_t a, std::int32_t j) {
        // The unwrapped index sets the position, so each repetition lands one grid width further
        // along.
        tile.draw(static_cast<float>(a) * tileWidth + drawOriginX,
                  static_cast<float>(j) * tileHeight + drawOriginY, tileWidth, tileHeight);
    });
}

} // namespace bramble
