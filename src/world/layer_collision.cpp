/*
 * Holds the level's grid of collision cells and answers where an object's box sits in it.
 * loadLayer reads the cells, sizes the layer from the grid and registers it with the level. The
 * column and row rules turn box edges into cell indexes. The queries tell blocking cells from zone
 * cells and measure how far a box reaches into a row or slope. The layer is centred on the world
 * origin, so adding the half size gives the distance from its left or top edge.
 */
#include "world/layer_collision.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/colour.h"
#include "platform/image.h"
#include "world/collision_data.h"
#include "world/level.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// A cell index from a quotient that may be anything a position and a cell size can make.
std::int32_t truncated(float v) {
    return LayerTile::cellIndex(v);
}

// Flooring first sends negative quotients down a cell: -0.5 becomes -1 before the conversion.
std::int32_t floored(float v) {
    return LayerTile::cellIndex(std::floor(v));
}

} // namespace

std::unique_ptr<Layer> makeCollisionLayer() {
    return std::make_unique<LayerCollision>();
}

LayerCollision::LayerCollision() : Layer(LayerKind::Collision) {}
LayerCollision::~LayerCollision() = default;

void LayerCollision::loadLayer(FileStream& stream) {
    Layer::loadLayer(stream);
    cellWidth = static_cast<float>(stream.readInt32());
    cellHeight = static_cast<float>(stream.readInt32());
    cols = stream.readInt32();
    rows = stream.readInt32();
    cells.clear();
    const std::int64_t count =
        cols > 0 && rows > 0 ? static_cast<std::int64_t>(cols) * static_cast<std::int64_t>(rows) : 0;
    // Every cell takes at least its presence byte.
    if (count > stream.bytesLeft()) {
        log("Collision layer %s: %d x %d cells claimed, room for %d", name.c_str(), cols, rows,
            stream.bytesLeft());
        // A claimed count larger than the bytes left empties the grid before anything is
        // allocated: 1000 by 1000 cells with 5000 bytes left gives 0 by 0.
        cols = rows = 0;
    } else if (count == 0) {
        cols = rows = 0;
    }
    cells.resize(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    std::int32_t missing = 0;
    for (auto& cell : cells) {
        if (stream.readByte() == 0) continue;
        // The index and tag are read even when no record matches, so the cells that follow stay in
        // step with the stream.
        const std::int32_t recordIndex = stream.readInt32();
        const std::int32_t tag = stream.readInt32();
        CollisionData* record = singletons().data ? data().collision(recordIndex) : nullptr;
        if (!record) {
            ++missing;
            continue;
        }
        cell = std::make_unique<Collision>(*record, tag);
    }
    if (missing > 0)
        log("Collision layer %s: %d cells name no collision record; they stay empty", name.c_str(), missing);
    setSize(static_cast<float>(cols) * cellWidth, static_cast<float>(rows) * cellHeight);
    // The origin is the centre of cell 0: 10 columns of 32 give width 320 and originX 16 - 160 =
    // -144.
    originX = cellWidth / 2 - halfWidth;
    originY = cellHeight / 2 - halfHeight;
    grid_ = {cols, rows, cellWidth, cellHeight};
    if (level) {
        level->collisionLayer = this;
        // A step one unit short of a cell never skips a row; a damaged cell height of 1 or less
        // still leaves a step forward rather than none or a backward one.
        level->maxStep = std::max(cellHeight - 1, 1.0f);
    }
}

void LayerCollision::computeVisibleRange() {
    const CellRange range = visibleCellRange(halfWidth, halfHeight, cellWidth, cellHeight);
    colFrom = range.colFrom;
    colTo = range.colTo;
    rowFrom = range.rowFrom;
    rowTo = range.rowTo;
}

void LayerCollision::update() {
    if (enabled) computeVisibleRange();
}

void LayerCollision::render() {
    if (!enabled) return;
    const Colour white;
    // The loops clamp the range into the grid, and cells whose record has no image are skipped.
    for (std::int32_t col = std::max(colFrom, 0); col < std::min(colTo, cols); ++col)
        for (std::int32_t row = std::max(rowFrom, 0); row < std::min(rowTo, rows); ++row)
            if (const Collision* cell = cellAt(col, row); cell && cell->data->image.get())
                cell->data->image.get()->drawFrame(
                    cell->data->frame, static_cast<float>(col) * cellWidth + originX,
                    static_cast<float>(row) * cellHeight + originY, cellWidth, cellHeight, white);
}

// --- Cell rules --------------------------------------------------------------------------------------

std::int32_t LayerCollision::columnOf(const Object& o, std::int32_t rule) const {
    // A cell width that is not positive, or is NaN, puts every object in column 0.
    if (!(cellWidth > 0)) return 0;
    switch (rule) {
    case -1:
        return truncated((halfWidth + o.left) / cellWidth);
    case 1:
        // The 0.01 keeps a right edge lying exactly on a boundary in the cell to its left. With
        // halfWidth 160, cell 32 and right -128, (32 - 0.01) / 32 gives column 0, not 1.
        return truncated((halfWidth + o.right - 0.01f) / cellWidth);
    case 2:
    case 3: {
        // Rules 2 and 3 take the leading edge in the dirX direction, and rule 3 looks 15 units
        // beyond it.
        const float ahead = rule == 3 ? 15.0f : 0.0f;
        return o.dirX == 1 ? floored((halfWidth + o.right + ahead) / cellWidth)
                           : floored((halfWidth + o.left - ahead) / cellWidth);
    }
    default:
        return truncated((o.x + halfWidth + o.boxCentreX) / cellWidth);
    }
}

std::int32_t LayerCollision::rowOf(const Object& o, std::int32_t rule) const {
    if (!(cellHeight > 0)) return 0;
    switch (rule) {
    case -1:
        // The 0.01 puts a top edge lying exactly on a boundary into the row below it.
        return truncated((halfHeight + o.top + 0.01f) / cellHeight);
    case 1:
        return truncated((halfHeight + o.bottom) / cellHeight);
    case 2:
        // Subtracting 0.1 puts a bottom edge lying exactly on a boundary into the row above it: 64
        // with cell 32 gives row 1.
        return floored((halfHeight + o.bottom - 0.1f) / cellHeight);
    default:
        return truncated((o.y + halfHeight + o.boxCentreY) / cellHeight);
    }
}

// --- Cell queries ------------------------------------------------------------------------------------

const Collision* LayerCollision::cellAt(std::int32_t col, std::int32_t row) const {
    if (col < 0 || col >= cols || row < 0 || row >= rows) return nullptr;
    return cells[static_cast<std::size_t>(col) +
                 static_cast<std::size_t>(row) * static_cast<std::size_t>(cols)]
        .get();
}

const Collision* LayerCollision::blockingCell(std::int32_t col, std::int32_t row) const {
    const Collision* cell = cellAt(col, row);
    return cell && !cell->data->isZone() ? cell : nullptr;
}

const Collision* LayerCollision::zoneCell(std::int32_t col, std::int32_t row, std::int32_t key) const {
    const Collision* cell = cellAt(col, row);
    return cell && cell->data->isZone() && cell->data->zoneKey == key ? cell : nullptr;
}

std::int32_t LayerCollision::zoneRowBelow(std::int32_t col, std::int32_t row, std::int32_t key) const {
    // 0 stands for no zone cell. It is also returned when the start is the last row or beyond, and
    // a negative start scans from row 0.
    if (row >= rows - 1) return 0;
    for (std::int32_t r = std::max(row, 0); r < rows; ++r)
        if (zoneCell(col, r, key)) return r;
    return 0;
}

float LayerCollision::floorBelow(const Object& object) const {
    // Scans down the box centre's column from the row of its bottom edge, giving 0 when nothing
    // below blocks.
    const std::int32_t col = columnOf(object, 0);
    for (std::int32_t row = std::max(rowOf(object, 1), 0); row < rows; ++row)
        if (blockingCell(col, row)) return topEdge(row);
    return 0;
}

float LayerCollision::penetrationDown(const Object& o, std::int32_t row) const {
    // How far the bottom reaches past the row's top edge: halfHeight 160, bottom -90, cell 32 and
    // row 2 give 160 - 90 - 64 = 6.
    return halfHeight + o.bottom - cellHeight * static_cast<float>(row);
}

float LayerCollision::penetrationUp(const Object& o, std::int32_t row) const {
    // How far the top reaches above the row's bottom edge: halfHeight 160, cell 32, row 1 and top
    // -100 give 64 - 60 = 4.
    return cellHeight * static_cast<float>(row + 1) - (o.top + halfHeight);
}

float LayerCollision::slopeDepth(std::int32_t shape, float g, float h) {
    // g is the position across the cell and h is its height. Shape 1 with h 32 and g 16 gives 32 -
    // 8 = 24; unknown shapes give 0.
    switch (shape) {
    case 1:
        return h - g / 2;
    case 2:
        return h / 2 + g / 2;
    case 3:
        return h / 2 - g / 2;
    case 4:
        return g / 2;
    case 5:
        return h - g;
    case 6:
        return g;
    default:
        return 0;
    }
}

float LayerCollision::slopeOffset(const Object& o, std::int32_t col, std::int32_t row,
                                  const Collision& cell) const {
    const float f = penetrationDown(o, row);
    if (!cell.data->isSlope()) return f;
    // g is the box centre's distance from the cell's left edge, so the slope's depth at that point
    // is taken off the plain penetration.
    const float g = o.x + halfWidth + o.boxCentreX - cellWidth * static_cast<float>(col);
    return f - slopeDepth(cell.data->shape, g, cellHeight);
}

} // namespace bramble
