/*
 * Loads a fixed grid of tile records and, each frame, works out which cells lie under the current
 * camera, then updates and draws only those. computeVisibleRange runs in update, so render draws
 * the range found by the last update. Camera floats reach cell indices only through cellIndex,
 * which keeps every value castable.
 */
#include "world/layer_tile.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "view/tile_view.h"
#include "world/camera.h"
#include "world/tile_data.h"

#include <algorithm>
#include <cmath>

namespace bramble {

std::unique_ptr<Layer> makeTileLayer() {
    return std::make_unique<LayerTile>();
}

std::int32_t LayerTile::cellIndex(float v) {
    // NaN maps to 0 and other values are clamped to ±1e9 before the cast, since converting a float
    // outside int32's range is undefined in C++. The cast truncates toward zero.
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -1.0e9f, 1.0e9f));
}

LayerTile::LayerTile() : LayerTile(LayerKind::Tile) {}
LayerTile::LayerTile(LayerKind layerKindValue) : Layer(layerKindValue) {}
LayerTile::~LayerTile() = default;

void LayerTile::loadLayer(FileStream& stream) {
    Layer::loadLayer(stream);
    tileWidth = static_cast<float>(stream.readInt32());
    tileHeight = static_cast<float>(stream.readInt32());
    cols = stream.readInt32();
    rows = stream.readInt32();
    tiles.clear();
    animated = false;
    const std::int64_t cells =
        cols > 0 && rows > 0 ? static_cast<std::int64_t>(cols) * static_cast<std::int64_t>(rows) : 0;
    // Every cell takes at least its presence byte.
    if (cells > stream.bytesLeft()) {
        // A claimed grid too large for the bytes left is dropped whole, leaving an empty layer
        // rather than reading past the data. Non-positive sizes also give no cells.
        log("Tile layer %s: %d x %d cells claimed, room for %d", name.c_str(), cols, rows,
            stream.bytesLeft());
        cols = rows = 0;
    } else if (cells == 0) {
        cols = rows = 0;
    }
    tiles.resize(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    for (auto& cell : tiles) {
        // A zero byte leaves the cell empty. A record index the data has no record for is still
        // consumed, so later cells stay aligned, and the cell stays empty.
        if (stream.readByte() == 0) continue;
        const std::int32_t recordIndex = stream.readInt32();
        TileData* record = singletons().data ? data().tile(recordIndex) : nullptr;
        if (!record) continue;
        cell = std::make_unique<Tile>(*record);
        // Any tile with a nonzero view kind turns on per-frame tile updates for the whole layer.
        if (record->viewKind != 0) animated = true;
    }
    setSize(static_cast<float>(cols) * tileWidth, static_cast<float>(rows) * tileHeight);
    // The origin is the centre of cell (0, 0): with 32-wide tiles and a halfWidth of 160, originX
    // is 16 - 160 = -144.
    originX = tileWidth / 2 - halfWidth;
    originY = tileHeight / 2 - halfHeight;
}

Tile* LayerTile::tileAt(std::int32_t col, std::int32_t row) const {
    if (col < 0 || col >= cols || row < 0 || row >= rows) return nullptr;
    return tiles[static_cast<std::size_t>(col) +
                 static_cast<std::size_t>(row) * static_cast<std::size_t>(cols)]
        .get();
}

CellRange visibleCellRange(float halfWidth, float halfHeight, float cellWidth, float cellHeight) {
    const Camera* camera = singletons().currentCamera;
    if (!camera || !(cellWidth > 0) || !(cellHeight > 0)) return {};
    // Left and top are truncated and right and bottom rounded up, giving a half-open range. With
    // half 160, width 32 and a camera from -100 to 100, 60/32 gives 1 and ceil(260/32) gives 9, so
    // columns 1 to 8.
    return {LayerTile::cellIndex((camera->left + halfWidth) / cellWidth),
            LayerTile::cellIndex(std::ceil((halfWidth + camera->right) / cellWidth)),
            LayerTile::cellIndex((camera->top + halfHeight) / cellHeight),
            LayerTile::cellIndex(std::ceil((halfHeight + camera->bottom) / cellHeight))};
}

void LayerTile::computeVisibleRange() {
    const CellRange range = visibleCellRange(halfWidth, halfHeight, tileWidth, tileHeight);
    colFrom = range.colFrom;
    colTo = range.colTo;
    rowFrom = range.rowFrom;
    rowTo = range.rowTo;
}

void LayerTile::update() {
    if (!enabled) return;
    computeVisibleRange();
    if (!animated) return;
    // The range may reach beyond a grid smaller than the view.
    for (std::int32_t col = std::max(colFrom, 0); col < std::min(colTo, cols); ++col)
        for (std::int32_t row = std::max(rowFrom, 0); row < std::min(rowTo, rows); ++row)
            if (Tile* tile = tileAt(col, row)) tile->update();
}

void LayerTile::render() {
    if (!enabled) return;
    for (std::int32_t col = std::max(colFrom, 0); col < std::min(colTo, cols); ++col)
        for (std::int32_t row = std::max(rowFrom, 0); row < std::min(rowTo, rows); ++row)
            if (Tile* tile = tileAt(col, row))
                tile->draw(static_cast<float>(col) * tileWidth + originX,
                           static_cast<float>(row) * tileHeight + originY, tileWidth, tileHeight);
}

void LayerTile::selectLayer(std::string_view layerName) {
    // Only tiles with a view and view kind 2 are cast to the named-layer view; the cast relies on
    // that kind always carrying that view type.
    for (auto& tile : tiles)
        if (tile && tile->view && tile->data->viewKind == 2)
            static_cast<TileViewLayers&>(*tile->view).selectLayer(layerName);
}

} // namespace bramble
