#pragma once
// The tile layer: a fixed grid of tiles centred on the world origin, cell (col, row) at index
// col + row × cols, cell (0, 0) centred at (originX, originY). It draws only the occupied cells
// under the camera and updates tile animations only when some tile is animated.

#include "world/layer.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace bramble {

class Tile;

// A half-open range of grid cells.
struct CellRange {
    std::int32_t colFrom = 0, colTo = 0, rowFrom = 0, rowTo = 0;
};

// The cells of a grid centred on the world origin (half its size given) that the current camera's
// rectangle meets; empty without a camera or with a cell size of no width or height. The range may
// reach beyond the grid.
CellRange visibleCellRange(float halfWidth, float halfHeight, float cellWidth, float cellHeight);

class LayerTile : public Layer {
public:
    LayerTile();
    ~LayerTile() override;

    // The layer base, then cell size, grid size and one presence byte (and a tile record index
    // when set) per cell. A grid larger than the bytes left could describe is not read.
    void loadLayer(FileStream& stream) override;
    // While enabled: the visible range, then (only when a tile is animated) the tiles in it.
    void update() override;
    // While enabled: the occupied cells of the visible range.
    void render() override;
    // The cells under the camera's rectangle, half-open; nothing without a camera.
    void computeVisibleRange() override;

    // Every tile showing named image layers switches to the layer of that name.
    void selectLayer(std::string_view layerName);
    // A cell index from a float that may be anything a camera and a cell size can make.
    static std::int32_t cellIndex(float v);
    // The tile of a cell inside the grid, or none.
    Tile* tileAt(std::int32_t col, std::int32_t row) const;

    float tileWidth = 0, tileHeight = 0;
    std::int32_t cols = 0, rows = 0;
    std::vector<std::unique_ptr<Tile>> tiles;
    float originX = 0, originY = 0;
    std::int32_t colFrom = 0, colTo = 0, rowFrom = 0, rowTo = 0;
    bool animated = false;

protected:
    explicit LayerTile(LayerKind layerKindValue);
};

// Defined by the tile layer's source: new, empty tile and background layers.
std::unique_ptr<Layer> makeTileLayer();
std::unique_ptr<Layer> makeBackgroundLayer();

} // namespace bramble
