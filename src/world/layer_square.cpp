/*
 * Keeps a row-major grid of element keys and kinds for tile-matching play and turns grid states
 * into level events. Searches gather cells into a shared match list and then fire one event per
 * gathered key, with the key in argument b0. The visited marks stop a search from going back over
 * cells, and each search resets the match list before filling it. Any event can run script code
 * that edits the grid or destroys the layer, so every firing loop stops as soon as the layer is
 * gone. Loading sizes all per-cell arrays together and registers the layer with its level.
 */
#include "world/layer_square.h"

#include "app/console.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "script/registers.h"
#include "world/level.h"
#include "world/object.h"

#include <algorithm>
#include <cmath>

namespace bramble {

std::unique_ptr<Layer> makeSquareLayer() {
    return std::make_unique<LayerSquare>();
}

LayerSquare::LayerSquare() : LayerItem(LayerKind::Square) {}
LayerSquare::~LayerSquare() = default;

void LayerSquare::loadLayer(FileStream& stream) {
    // Not the item layer's reading: this kind has no size or placed objects in the file.
    Layer::loadLayer(stream);
    // Cell size, columns and rows follow the base layer in this order. The cell count is formed in
    // 64 bits, so a product like 100000 × 100000 is refused instead of overflowing int32.
    cellSize = static_cast<float>(stream.readInt32());
    cols = stream.readInt32();
    rows = stream.readInt32();
    const std::int64_t count = static_cast<std::int64_t>(cols) * rows;
    if (cols <= 0 || rows <= 0 || count > kMaxCells) {
        log("Square layer %s: a grid of %d x %d cells is left empty", name.c_str(), cols, rows);
        cols = rows = 0;
    }
    halfCell = cellSize / 2;
    cellCount = cols * rows;
    const auto n = static_cast<std::size_t>(cellCount);
    // All five per-cell arrays share cellCount as their size, and every index check (inside, cell
    // < cellCount, matchCount < cellCount) depends on that. Keys and kinds start at -1, the empty
    // mark.
    keys.assign(n, -1);
    kinds.assign(n, -1);
    visited.assign(n, 0);
    matchCells.assign(n, 0);
    matchKeys.assign(n, 0);
    matchCount = 0;
    // The grid is centred on the origin: with cellSize 64 and 8 columns, originX is -256, so the
    // grid spans -256 to 256.
    originX = -cellSize * static_cast<float>(cols) / 2;
    originY = -cellSize * static_cast<float>(rows) / 2;
    // Registering here lets the level find its grid-match layer. Without a level the layer still
    // loads but is not registered.
    if (level) level->squareLayer = this;
}

void LayerSquare::update() {
    if (enabled) updateItems();
}

void LayerSquare::render() {
    if (!enabled) return;
    for (auto& item : items) item->render();
}

Object* LayerSquare::pickAt(float px, float py) {
    if (!enabled || !pickable) return nullptr;
    return pickFirst(px, py, false);
}

// --- Cells ---------------------------------------------------------------------------------------------

std::int32_t LayerSquare::keyAt(std::int32_t row, std::int32_t col) const {
    return inside(row, col) ? keys[static_cast<std::size_t>(indexOf(row, col))] : -1;
}

std::int32_t LayerSquare::kindAt(std::int32_t row, std::int32_t col) const {
    return inside(row, col) ? kinds[static_cast<std::size_t>(indexOf(row, col))] : -1;
}

std::int32_t LayerSquare::cellOf(std::int32_t key) const {
    // A linear scan from index 0, so a key stored in two cells is found only in the earlier row,
    // or the leftmost cell within one row.
    const auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? -1 : static_cast<std::int32_t>(it - keys.begin());
}

std::int32_t LayerSquare::rowOf(std::int32_t key) const {
    const std::int32_t i = cellOf(key);
    return i < 0 ? 0 : i / cols;
}

std::int32_t LayerSquare::colOf(std::int32_t key) const {
    const std::int32_t i = cellOf(key);
    return i < 0 ? 0 : i % cols;
}

void LayerSquare::setKey(std::int32_t row, std::int32_t col, std::int32_t key) {
    if (inside(row, col)) keys[static_cast<std::size_t>(indexOf(row, col))] = key;
}

void LayerSquare::setKind(std::int32_t row, std::int32_t col, std::int32_t elementKind) {
    if (inside(row, col)) kinds[static_cast<std::size_t>(indexOf(row, col))] = elementKind;
}

void LayerSquare::setKindAt(std::int32_t cell, std::int32_t elementKind) {
    if (cell >= 0 && cell < cellCount) kinds[static_cast<std::size_t>(cell)] = elementKind;
}

void LayerSquare::moveCell(std::int32_t row, std::int32_t col, std::int32_t row2, std::int32_t col2) {
    if (!inside(row, col) || !inside(row2, col2)) return;
    const auto from = static_cast<std::size_t>(indexOf(row, col));
    const auto to = static_cast<std::size_t>(indexOf(row2, col2));
    // Key and kind are saved before the source is emptied, so moving a cell onto itself leaves it
    // unchanged rather than empty.
    const std::int32_t key = keys[from], elementKind = kinds[from];
    keys[from] = kinds[from] = -1;
    keys[to] = key;
    kinds[to] = elementKind;
}

void LayerSquare::swapKeys(std::int32_t key, std::int32_t key2) {
    const std::int32_t a = cellOf(key), b = cellOf(key2);
    if (a < 0 || b < 0) return;
    // Keys and kinds are swapped together so each key keeps its kind; swapping a key with itself
    // changes nothing.
    std::swap(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    std::swap(kinds[static_cast<std::size_t>(a)], kinds[static_cast<std::size_t>(b)]);
}

void LayerSquare::removeKey(std::int32_t key) {
    const std::int32_t i = cellOf(key);
    if (i >= 0) keys[static_cast<std::size_t>(i)] = kinds[static_cast<std::size_t>(i)] = -1;
}

void LayerSquare::clearCell(std::int32_t row, std::int32_t col) {
    if (!inside(row, col)) return;
    const auto i = static_cast<std::size_t>(indexOf(row, col));
    keys[i] = kinds[i] = -1;
}

std::int32_t LayerSquare::cellX(std::int32_t col) const {
    // The centre is the cell's left edge plus half a cell, rounded up before wholePart: cellSize
    // 64 and originX -256 put column 0 at ceil(-224) = -224 and column 3 at -32.
    return wholePart(std::ceil(cellSize * static_cast<float>(col) + halfCell + originX));
}

std::int32_t LayerSquare::cellY(std::int32_t row) const {
    return wholePart(std::ceil(cellSize * static_cast<float>(row) + halfCell + originY));
}

std::int32_t LayerSquare::fallTarget(std::int32_t row, std::int32_t col) const {
    // A start outside the grid is returned as given, and the loop stops at the bottom row. With 5
    // rows, rows 2 and 3 empty and row 4 filled, an element at row 1 falls to row 3.
    if (!inside(row, col)) return row;
    while (row < rows - 1 && isEmpty(row + 1, col)) ++row;
    return row;
}

bool LayerSquare::areAdjacent(std::int32_t key, std::int32_t key2) const {
    const std::int32_t a = cellOf(key), b = cellOf(key2);
    if (a < 0 || b < 0) return false;
    // Only shared edges count: diagonal neighbours fail both tests, and a key paired with itself
    // has distance 0 and is not adjacent.
    const std::int32_t ra = a / cols, ca = a % cols, rb = b / cols, cb = b % cols;
    return (ra == rb && std::abs(ca - cb) == 1) || (ca == cb && std::abs(ra - rb) == 1);
}

// --- Match list and marks ----------------------------------------------------------------------------

void LayerSquare::appendMatch(std::int32_t cell) {
    // The list holds at most cellCount entries, the size of matchCells and matchKeys, and further
    // cells are dropped. The key is stored at append time, so events report the keys as they were
    // during the search.
    if (matchCount >= cellCount) return;
    matchCells[static_cast<std::size_t>(matchCount)] = cell;
    matchKeys[static_cast<std::size_t>(matchCount)] = keys[static_cast<std::size_t>(cell)];
    ++matchCount;
}

void LayerSquare::clearVisited() {
    std::fill(visited.begin(), visited.end(), std::uint8_t{0});
}

void LayerSquare::markMatchesVisited() {
    for (std::int32_t m = 0; m < matchCount; ++m)
        visited[static_cast<std::size_t>(matchCells[static_cast<std::size_t>(m)])] = 1;
}

bool LayerSquare::fireOnLevel(const char* event, std::int32_t b0) {
    if (!level) return true;
    // The reference is taken before firing so the result can tell whether a handler destroyed the
    // layer. Callers stop on false and touch no member afterwards.
    const ScriptRef alive(this);
    setArgument(0, intToText(b0));
    level->fireEvent(event, level);
    return static_cast<bool>(alive);
}

bool LayerSquare::fireForMatches(const char* event) {
    const std::vector<std::int32_t> matched(matchKeys.begin(), matchKeys.begin() + matchCount);
    // The first handler that destroys the layer ends the loop, and the remaining keys are not
    // fired.
    for (std::int32_t key : matched)
        if (!fireOnLevel(event, key)) return false;
    return true;
}

// --- Runs and groups ----------------------------------------------------------------------------------

std::int32_t LayerSquare::run(std::int32_t row, std::int32_t col, std::int32_t elementKind,
                              bool alongColumn) {
    // A visited start gives 0, so a cell already claimed starts no second run. The start counts
    // towards the length whatever its kind; findMatches and checkSwap start only at cells of
    // elementKind.
    if (!inside(row, col) || visited[static_cast<std::size_t>(indexOf(row, col))]) return 0;
    std::int32_t length = 1;
    if (kindAt(row, col) == elementKind) appendMatch(indexOf(row, col));
    const std::int32_t dr = alongColumn ? 1 : 0, dc = alongColumn ? 0 : 1;
    // Walks away from the start both ways and stops at the edge, a visited cell or another kind.
    // In a row A A A B, a start at column 1 gives 1, column 0 makes 2, column 2 makes 3, and
    // column 3 stops the walk, so 3 is returned.
    for (const std::int32_t direction : {-1, 1}) {
        std::int32_t r = row + direction * dr, c = col + direction * dc;
        while (inside(r, c) && !visited[static_cast<std::size_t>(indexOf(r, c))] &&
               kindAt(r, c) == elementKind) {
            appendMatch(indexOf(r, c));
            ++length;
            r += direction * dr;
            c += direction * dc;
        }
    }
    return length;
}

std::int32_t LayerSquare::columnRun(std::int32_t row, std::int32_t col, std::int32_t elementKind) {
    return run(row, col, elementKind, true);
}

std::int32_t LayerSquare::rowRun(std::int32_t row, std::int32_t col, std::int32_t elementKind) {
    return run(row, col, elementKind, false);
}

void LayerSquare::findMatches(std::int32_t elementKind) {
    // Cells are scanned in index order. Each run of three or more is marked visited before its
    // events fire, so its cells start no later run and later runs stop at them. A start claimed by
    // its column run gives 0 for its row run.
    clearVisited();
    for (std::int32_t i = 0; i < cellCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (kinds[at] != elementKind || visited[at]) continue;
        const std::int32_t row = i / cols, col = i % cols;
        // Clearing before each run keeps a short run's cells out of the next run's events.
        clearMatches();
        if (columnRun(row, col, elementKind) > 2) {
            markMatchesVisited();
            // A handler that destroyed the layer ends the search at once.
            if (!fireForMatches("onMach3Same")) return;
        }
        clearMatches();
        if (rowRun(row, col, elementKind) > 2) {
            markMatchesVisited();
            if (!fireForMatches("onMach3Same")) return;
        }
    }
}

void LayerSquare::checkSwap(std::int32_t key, std::int32_t key2) {
    const std::int32_t a = cellOf(key), b = cellOf(key2);
    if (a < 0 || b < 0) return;
    // Both kinds are read before any event, so b's runs use the kind b held when the check began,
    // even after handlers for a's runs.
    const std::int32_t c = kinds[static_cast<std::size_t>(a)], d = kinds[static_cast<std::size_t>(b)];
    // Visited is cleared once and no run marks it, so the column and row runs through one cell
    // both include that cell, and a's runs may overlap b's.
    clearVisited();
    const struct {
        std::int32_t cell, elementKind;
        const char* event;
    } cells[] = {{a, c, "onMach3SameA"}, {b, d, "onMach3SameB"}};
    for (const auto& [cell, elementKind, event] : cells) {
        for (const bool alongColumn : {true, false}) {
            clearMatches();
            // For each cell the column run comes first, then the row run. The first
            // destroyed-layer result stops all remaining checks.
            if (run(cell / cols, cell % cols, elementKind, alongColumn) > 2 && !fireForMatches(event)) return;
        }
    }
}

void LayerSquare::sameGroup(std::int32_t row, std::int32_t col) {
    // An empty kind (-1) raises no event; this includes a start outside the grid.
    const std::int32_t elementKind = kindAt(row, col);
    if (elementKind == -1) return;
    clearMatches();
    clearVisited();
    // Depth first, trying up, down, left and right from each cell in turn; kept on a stack of its
    // own so a large board cannot exhaust the call stack.
    static constexpr std::int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    struct Frame {
        std::int32_t row, col, tried;
    };
    std::vector<Frame> stack;
    const auto join = [&](std::int32_t r, std::int32_t c) {
        if (!inside(r, c)) return;
        const auto at = static_cast<std::size_t>(indexOf(r, c));
        // Cells are marked when they join, not when popped, so each enters the stack and the match
        // list at most once. Cells with no key are left out even when their kind matches.
        if (visited[at] || keys[at] == -1 || kinds[at] != elementKind) return;
        visited[at] = 1;
        appendMatch(indexOf(r, c));
        stack.push_back({r, c, 0});
    };
    join(row, col);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.tried == 4) {
            stack.pop_back();
            continue;
        }
        const std::int32_t r = top.row + kSteps[top.tried][0], c = top.col + kSteps[top.tried][1];
        // tried is advanced before join because join's push_back may reallocate the stack and
        // leave top dangling.
        ++top.tried;
        join(r, c);
    }
    // No minimum size applies: a lone keyed cell of the kind fires one event.
    fireForMatches("onSquareSame");
}

// --- Filling and falling -------------------------------------------------------------------------------

void LayerSquare::fill(Script& script, const std::vector<std::string>& names) {
    const auto n = static_cast<std::int32_t>(names.size());
    // With at least three names, each cell excludes at most two values (above and left), so the
    // retry loop finds a free kind within two steps. With fewer names it could exclude every value
    // and never end.
    if (n < 3) return;
    std::vector<std::int32_t> table(static_cast<std::size_t>(cellCount), -1);
    // The fill goes column by column, top to bottom, so the cells above and to the left are drawn
    // before each cell that compares against them.
    for (std::int32_t col = 0; col < cols; ++col)
        for (std::int32_t row = 0; row < rows; ++row) {
            const std::int32_t above = row > 0 ? table[static_cast<std::size_t>(indexOf(row - 1, col))] : -1;
            const std::int32_t left = col > 0 ? table[static_cast<std::size_t>(indexOf(row, col - 1))] : -1;
            std::int32_t k = randomUpTo(n - 1);
            while (k == above || k == left) k = (k + 1) % n;
            table[static_cast<std::size_t>(indexOf(row, col))] = k;
        }
    const ScriptRef alive(&script), layerAlive(this);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(table.size()); ++i) {
        // Checked before every event, since any handler may destroy the script or this layer.
        if (!alive || !layerAlive) return;
        // Events go out in index order, row by row; b2 carries the kind's name, not its number.
        setArgument(0, intToText(i / cols));
        setArgument(1, intToText(i % cols));
        setArgument(2, names[static_cast<std::size_t>(table[static_cast<std::size_t>(i)])]);
        script.fireEvent("onFillElement", this);
    }
}

void LayerSquare::fireEmpty() {
    // b0 is a flat cell index: index 9 with 4 columns is row 2, column 1.
    for (std::int32_t i = 0; i < cellCount; ++i)
        if (keys[static_cast<std::size_t>(i)] == -1 && !fireOnLevel("onSquareEmpty", i)) return;
}

void LayerSquare::fireConsolidate() {
    for (std::int32_t col = 0; col < cols; ++col) {
        bool gap = false;
        // The scan runs bottom up, so gap turns on at the lowest empty cell. A column reading,
        // from the bottom, key 7, empty, key 9, key 4 fires for 9 and then 4, and not for 7.
        for (std::int32_t row = rows - 1; row >= 0; --row) {
            const std::int32_t key = keyAt(row, col);
            if (key == -1)
                gap = true;
            else if (gap && !fireOnLevel("onConsolidate", key))
                return;
        }
    }
}

void LayerSquare::consolidateColumns() {
    for (std::int32_t col = 0; col < cols; ++col) {
        clearMatches();
        bool gap = false;
        for (std::int32_t row = rows - 1; row >= 0; --row) {
            // Same bottom-up scan as fireConsolidate, but the keys are gathered first and fired
            // together. A column empty only at its top still sets gap and gets its done event with
            // no keys.
            if (isEmpty(row, col))
                gap = true;
            else if (gap)
                appendMatch(indexOf(row, col));
        }
        // Columns with no empty cell raise neither event.
        if (!gap) continue;
        if (!fireForMatches("onConsolidateCol") || !fireOnLevel("onConsolidateColDone", col)) return;
    }
}

} // namespace bramble
