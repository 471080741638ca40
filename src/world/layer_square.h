#pragma once
// The grid-match layer: a grid of cells centred on the world origin for tile-matching play. Each
// cell holds an element key (what the script placed there, typically an object's level index) and
// a kind (what matching compares); -1 marks an empty cell. The layer never makes or draws elements
// itself: scripts do, reacting to the events it raises (in argument registers b0, b1, b2). It
// keeps an item list of its own for the objects that show the elements, created into it like into
// an item layer, and updates, draws and picks them.
//
// Cell (row, col) is at index col + row × cols; row 0 is the top. Every operation checks its cells:
// one outside the grid reads as empty and changes nothing.

#include "world/layer_item.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bramble {

class LayerSquare : public LayerItem {
public:
    LayerSquare();
    ~LayerSquare() override;

    // The layer base, then cell size, columns and rows; every cell empty. A grid of no cells or of
    // more than kMaxCells is left empty, with a log line. Makes this the level's grid-match layer.
    void loadLayer(FileStream& stream) override;
    // While enabled: each item in order (removed ones are destroyed); the layer's own actions do not run.
    void update() override;
    // While enabled: each item, first to last.
    void render() override;
    // While enabled and pickable: the first item, first to last, that takes the pointer.
    Object* pickAt(float px, float py) override;

    // Grids larger than this are refused (a 4096 x 4096 board is far beyond any game).
    static constexpr std::int64_t kMaxCells = 1 << 22;

    // --- Cells --------------------------------------------------------------------------------------
    bool inside(std::int32_t row, std::int32_t col) const {
        return row >= 0 && row < rows && col >= 0 && col < cols;
    }
    std::int32_t indexOf(std::int32_t row, std::int32_t col) const { return col + row * cols; }
    // -1 outside the grid.
    std::int32_t keyAt(std::int32_t row, std::int32_t col) const;
    std::int32_t kindAt(std::int32_t row, std::int32_t col) const;
    // The first cell holding the key, or -1.
    std::int32_t cellOf(std::int32_t key) const;
    // The row or column of the first cell holding the key; 0 when none does.
    std::int32_t rowOf(std::int32_t key) const;
    std::int32_t colOf(std::int32_t key) const;
    void setKey(std::int32_t row, std::int32_t col, std::int32_t key);
    void setKind(std::int32_t row, std::int32_t col, std::int32_t elementKind);
    void setKindAt(std::int32_t cell, std::int32_t elementKind);
    // Copies key and kind to (row2, col2) and empties the source.
    void moveCell(std::int32_t row, std::int32_t col, std::int32_t row2, std::int32_t col2);
    // Exchanges the cells of two keys when both are present.
    void swapKeys(std::int32_t key, std::int32_t key2);
    // Empties the first cell holding the key.
    void removeKey(std::int32_t key);
    void clearCell(std::int32_t row, std::int32_t col);
    bool isEmpty(std::int32_t row, std::int32_t col) const { return keyAt(row, col) == -1; }
    // The cell centre in whole units.
    std::int32_t cellX(std::int32_t col) const;
    std::int32_t cellY(std::int32_t row) const;
    // The row an element at (row, col) falls to: down while the cell below is empty.
    std::int32_t fallTarget(std::int32_t row, std::int32_t col) const;
    // Both keys present, their cells sharing an edge.
    bool areAdjacent(std::int32_t key, std::int32_t key2) const;

    // --- Searches and the events they raise -----------------------------------------------------------
    // Draws a kind table with no two neighbours alike and fires "onFillElement" on `script` (the
    // layer as other script) for every cell: b0 row, b1 column, b2 the kind's name. Needs 3 names.
    void fill(Script& script, const std::vector<std::string>& names);
    // "onSquareEmpty" on the level for every empty cell, b0 its index.
    void fireEmpty();
    // Per column, bottom up: "onConsolidate" (b0 key) for every element above an empty cell.
    void fireConsolidate();
    // Per column with a gap: "onConsolidateCol" (b0 key) for every element above the lowest gap,
    // bottom up, then "onConsolidateColDone" (b0 column).
    void consolidateColumns();
    // Runs of three or more of the kind down columns and along rows: "onMach3Same" per key. A cell
    // belongs to one run only.
    void findMatches(std::int32_t elementKind);
    // After a swap: the runs through the first key's cell ("onMach3SameA") and the second's
    // ("onMach3SameB"), column then row each.
    void checkSwap(std::int32_t key, std::int32_t key2);
    // The connected cells of the same kind as (row, col): "onSquareSame" per key.
    void sameGroup(std::int32_t row, std::int32_t col);

    // The run through (row, col) down its column or along its row, the start included: its length
    // (0 when the start is visited) with its cells of `kind` appended to the match list.
    std::int32_t columnRun(std::int32_t row, std::int32_t col, std::int32_t elementKind);
    std::int32_t rowRun(std::int32_t row, std::int32_t col, std::int32_t elementKind);

    float cellSize = 0, halfCell = 0;
    std::int32_t cellCount = 0, cols = 0, rows = 0;
    std::vector<std::int32_t> keys, kinds;
    std::vector<std::uint8_t> visited;
    std::int32_t matchCount = 0;
    std::vector<std::int32_t> matchCells, matchKeys;
    float originX = 0, originY = 0;

private:
    void clearMatches() { matchCount = 0; }
    void appendMatch(std::int32_t cell);
    void clearVisited();
    void markMatchesVisited();
    // Fire the event on the level once per matched key (b0; from a copy, as handlers may search
    // again), or once with b0; false when a handler destroyed the layer.
    bool fireForMatches(const char* event);
    bool fireOnLevel(const char* event, std::int32_t b0);
    std::int32_t run(std::int32_t row, std::int32_t col, std::int32_t elementKind, bool alongColumn);
};

// Defined by the grid-match layer's source: a new, empty grid-match layer.
std::unique_ptr<Layer> makeSquareLayer();

} // namespace bramble
