#pragma once
// The collision layer: the world's solid geometry as a grid of cells centred on the world origin,
// cell (col, row) at index col + row × cols, cell (0, 0) centred at (originX, originY). Each
// occupied cell is a Collision (record and tag). The level's last collision layer answers the cell
// queries of objects, world collision, the zone behaviours and the controls; it is disabled by
// default and only updates and draws (its records' images, for debugging) once a script enables it.
//
// Cell rules turn an object's box into a column or row. Columns and rows outside the grid hold no
// cell: the grid never wraps a column into the neighbouring row.

#include "world/layer.h"
#include "world/layer_tile.h"
#include "world/object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bramble {

class Collision;

class LayerCollision : public Layer, public CollisionCells {
public:
    LayerCollision();
    ~LayerCollision() override;

    // The layer base, then cell size, grid size and one presence byte (and a collision record
    // index and a tag when set) per cell. A grid larger than the bytes left could describe is not
    // read. Makes this the level's collision layer and sets the level's maxStep.
    void loadLayer(FileStream& stream) override;
    // While enabled: the visible range.
    void update() override;
    // While enabled: each occupied cell of the visible range draws its record's frame.
    void render() override;
    void computeVisibleRange() override;
    const CellGrid* cellGrid() const override { return &grid_; }

    // --- Cell rules -----------------------------------------------------------------------------
    // Column rules: -1 left edge, 0 centre, 1 right edge, 2 leading edge, 3 15 units ahead of it.
    // Row rules: -1 top edge, 0 centre, 1 bottom edge, 2 just above the bottom.
    std::int32_t columnOf(const Object& object, std::int32_t rule) const override;
    std::int32_t rowOf(const Object& object, std::int32_t rule) const override;
    bool blocks(std::int32_t col, std::int32_t row) const override {
        return blockingCell(col, row) != nullptr;
    }

    // --- Cell queries ---------------------------------------------------------------------------
    const Collision* cellAt(std::int32_t col, std::int32_t row) const;
    // The cell unless it is a zone.
    const Collision* blockingCell(std::int32_t col, std::int32_t row) const;
    // The cell when it is a zone of that key.
    const Collision* zoneCell(std::int32_t col, std::int32_t row, std::int32_t key) const;
    // The first row from `row` down whose cell at col is a zone of that key; 0 when there is none
    // or row is not above the last row.
    std::int32_t zoneRowBelow(std::int32_t col, std::int32_t row, std::int32_t key) const;
    // The top edge of the first blocking cell at or below the object's bottom row, in the column
    // of its centre; 0 when there is none.
    float floorBelow(const Object& object) const;

    float leftEdge(std::int32_t col) const { return cellWidth * static_cast<float>(col) - halfWidth; }
    float topEdge(std::int32_t row) const { return cellHeight * static_cast<float>(row) - halfHeight; }
    // How far the box bottom lies below the row's top edge.
    float penetrationDown(const Object& object, std::int32_t row) const;
    // How far the box top lies above the row's bottom edge.
    float penetrationUp(const Object& object, std::int32_t row) const;
    // How far the box bottom lies below the surface of the cell (its top, or its slope under the
    // box centre).
    float slopeOffset(const Object& object, std::int32_t col, std::int32_t row, const Collision& cell) const;
    // The surface's depth below a cell's top edge, g units from its left edge, for a cell of height h.
    static float slopeDepth(std::int32_t shape, float g, float h);

    float cellWidth = 0, cellHeight = 0;
    std::int32_t cols = 0, rows = 0;
    float originX = 0, originY = 0;
    std::int32_t colFrom = 0, colTo = 0, rowFrom = 0, rowTo = 0;
    std::vector<std::unique_ptr<Collision>> cells;

private:
    CellGrid grid_;
};

// Defined by the collision layer's source: a new, empty collision layer.
std::unique_ptr<Layer> makeCollisionLayer();

} // namespace bramble
