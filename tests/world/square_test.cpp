// The grid-match layer on small hand-made boards: runs down columns and along rows (ties, L and T
// shapes), the runs through swapped cells, flood-filled groups, falls and a cascade, random filling,
// the action's operations, its own item list, and boards or cells that are not there.

#include "content/text.h"
#include "road_square_support.h"
#include "world/actions_objects.h"

#include <gtest/gtest.h>
#include <set>

namespace bramble::test {
namespace {

// Fixture for the grid-match layer: every test loads its own boards into the level and reads back
// what the level script's handlers note.
class SquareTest : public RoadSquareTest {
protected:
    SquareTest() {
        // Replaces the level script. Each handler notes its letter and then its arguments, so
        // onMach3Same fired for key 100 reads "M 100", and onFillElement notes row, column and
        // kind.
        level->scriptData = noteHandlers(files, {{"onMach3Same", "M b0"},
                                                 {"onMach3SameA", "A b0"},
                                                 {"onMach3SameB", "B b0"},
                                                 {"onSquareSame", "S b0"},
                                                 {"onConsolidate", "C b0"},
                                                 {"onConsolidateCol", "K b0"},
                                                 {"onConsolidateColDone", "D b0"},
                                                 {"onSquareEmpty", "E b0"},
                                                 {"onFillElement", "F b0 b1 b2"}});
    }

    // The payload is the name "grid", an empty script, the cell size, the columns and the rows. No
    // cells follow, so board() sets every key and kind itself.
    static Bytes gridBytes(std::int32_t cellSize, std::int32_t cols, std::int32_t rows) {
        Bytes b;
        str(b, "grid").i32(0).i32(cellSize).i32(cols).i32(rows);
        return b;
    }
    // A board drawn as rows: '.' empty, letters are kinds (a = 0, b = 1, ...); the key of cell i is
    // 100 + i.
    LayerSquare& board(const std::vector<std::string>& rows) {
        // Every row must be at least as long as the first, because each row is indexed up to this
        // width.
        const auto cols = static_cast<std::int32_t>(rows.front().size());
        LayerSquare& g = loadLayer<LayerSquare>(gridBytes(40, cols, static_cast<std::int32_t>(rows.size())));
        for (std::int32_t r = 0; r < static_cast<std::int32_t>(rows.size()); ++r)
            for (std::int32_t c = 0; c < cols; ++c) {
                const char k = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                if (k == '.') continue;
                // Indexes run row by row, so in a board two wide the cell at (3, 0) is index 6 and
                // has key 106. The expected events quote these keys.
                g.setKey(r, c, 100 + g.indexOf(r, c));
                g.setKind(r, c, k - 'a');
            }
        return g;
    }
    // Runs action 148 on the level with the operation number and its text arguments.
    void square(std::int32_t operation, const std::vector<std::string>& arguments) {
        Bytes b;
        runOnLevel(texts(b.i32(148).i32(operation), arguments));
    }
};

using Events = std::vector<std::string>;

TEST_F(SquareTest, FindMatchesReportsRunsOfThreeOrMoreOnceEach) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Events expected;
    };
    const Case cases[] = {
        {"a column of four; other kinds are not looked at",
         {"ab", "ab", "ab", "a."},
         {"M 100", "M 102", "M 104", "M 106"}},
        {"a row of two", {"aa.", "b.b"}, {}},
        {"two equal runs, in cell order",
         {"a.a", "a.a", "a.a"},
         {"M 100", "M 103", "M 106", "M 102", "M 105", "M 108"}},
        {"an L: the column takes the corner and the row keeps two",
         {"aaa", "a..", "a.."},
         {"M 100", "M 103", "M 106"}},
        {"an L whose row keeps three",
         {"a...", "a...", "aaaa"},
         {"M 100", "M 104", "M 108", "M 109", "M 110", "M 111"}},
        {"a T: the row takes the stem's top", {"aaa", ".a.", ".a."}, {"M 100", "M 101", "M 102"}},
        {"a plus: the column first", {".a.", "aaa", ".a."}, {"M 101", "M 104", "M 107"}},
    };
    // Each case loads a fresh board, so runs from one case do not carry into the next.
    for (const Case& k : cases) {
        LayerSquare& g = board(k.rows);
        g.findMatches(0);
        EXPECT_EQ(events(), k.expected) << k.what;
    }
}

TEST_F(SquareTest, HandlersThatSearchAgainDoNotDisturbTheReportUnderWay) {
    // Keys are 100 to 102 along the top row and 103 below 100. The row makes a run, but the column
    // holds only two cells.
    LayerSquare& g = board({"aaa", "a.."});
    // Each run member's handler asks for its group, which fills the match list anew.
    Bytes b;
    // One stream, b, holds both handlers. The run handler notes its key and then runs operation 11
    // on that key, which asks for the key's group.
    note(str(b.i32(2), "onMach3Same").i32(0).i32(2), "M b0");
    texts(b.i32(148).i32(11), {"b0"});
    note(str(b, "onSquareSame").i32(0).i32(1), "S b0");
    // Installed after board(), so these handlers replace the fixture's handlers for this test.
    level->scriptData = std::make_unique<ScriptData>(*files.open(b.data));
    g.findMatches(0);
    Events runs, groups;
    for (const std::string& e : events()) (e[0] == 'M' ? runs : groups).push_back(e);
    EXPECT_EQ(runs, (Events{"M 100", "M 101", "M 102"}));
    // All three run members ask for the group of the four a cells, 100 to 103, so 3 × 4 = 12 group
    // events come back.
    EXPECT_EQ(groups.size(), 12u);
}

TEST_F(SquareTest, CheckSwapReportsTheRunsThroughBothCellsWithoutMarkingThem) {
    // Keys 100 to 108. The a cells are column 0 and the bottom row, and the b cells are column 2
    // above the bottom row.
    LayerSquare& g = board({"a.b", "a.b", "aaa"});
    // The first cell's corner is in both of its runs; the second cell has a column of two only.
    g.checkSwap(106, 105);
    EXPECT_EQ(events(), (Events{"A 106", "A 103", "A 100", "A 106", "A 107", "A 108"}));
    // Cell 102 sits in a column of only two b cells, 102 and 105. The run through 108 goes along
    // the bottom row from 108 back to 106, and these runs use the B handler.
    g.checkSwap(102, 108);
    EXPECT_EQ(events(), (Events{"B 108", "B 107", "B 106"}));
    g.checkSwap(102, 999);
    EXPECT_TRUE(events().empty()) << "a key that is not on the board";
}

TEST_F(SquareTest, SameGroupFloodFillsDepthFirstUpDownLeftRight) {
    // Traced from 100: down is the b at 103, so the fill goes right to 101, down to 104, down to
    // 107, then left to 106 and right to 108.
    LayerSquare& g = board({"aab", "bab", "aaa"});
    g.sameGroup(0, 0);
    EXPECT_EQ(events(), (Events{"S 100", "S 101", "S 104", "S 107", "S 106", "S 108"}));
    g.sameGroup(1, 2);
    EXPECT_EQ(events(), (Events{"S 105", "S 102"}));
    g.clearCell(1, 1);
    g.sameGroup(1, 1);
    EXPECT_TRUE(events().empty()) << "an empty cell has no group";
}

TEST_F(SquareTest, MatchesVanishColumnsFallAndTheFallMakesANewRun) {
    // The run is the row 106 to 108. Cells 100 and 103 sit above the gap it leaves, and 109 sits
    // below it.
    LayerSquare& g = board({"b..", "b..", "aaa", "b.."});
    g.findMatches(0);
    EXPECT_EQ(events(), (Events{"M 106", "M 107", "M 108"}));
    for (std::int32_t key : {106, 107, 108}) g.removeKey(key);
    g.fireConsolidate();
    EXPECT_EQ(events(), (Events{"C 103", "C 100"}));
    // Columns 1 and 2 have gaps but nothing above them: done with no element to move.
    g.consolidateColumns();
    const Events falls{"K 103", "K 100", "D 0", "D 1", "D 2"};
    ASSERT_EQ(events(), falls);
    // What a script does with the report: each element to its fall target, lowest first.
    for (std::int32_t key : {103, 100}) {
        const std::int32_t row = g.rowOf(key), col = g.colOf(key);
        // Moving 103 first matters: 103 drops to row 2, so the fall target of 100 is then row 1.
        g.moveCell(row, col, g.fallTarget(row, col), col);
    }
    EXPECT_EQ(g.keyAt(1, 0), 100);
    EXPECT_EQ(g.keyAt(0, 0), -1);
    g.findMatches(1);
    // Column 0 now reads b, b, b in rows 1 to 3, and these are keys 100, 103 and 109.
    EXPECT_EQ(events(), (Events{"M 100", "M 103", "M 109"}));
    EXPECT_EQ(g.fallTarget(3, 0), 3) << "the bottom row";
    // Column 1 is empty all the way down, so a cell at its top would fall to the bottom row.
    EXPECT_EQ(g.fallTarget(0, 1), 3);
    // A column whose only gap is at the top has nothing to move.
    LayerSquare& top = board({".", "a", "b"});
    top.consolidateColumns();
    EXPECT_EQ(events(), Events{"D 0"});
    top.fireEmpty();
    EXPECT_EQ(events(), Events{"E 0"});
}

TEST_F(SquareTest, FillDrawsNoNeighboursAlikeAndReportsEveryCell) {
    LayerSquare& g = loadLayer<LayerSquare>(gridBytes(40, 6, 5));
    // The kinds are drawn at random, so the neighbour checks repeat over five fills of 6 × 5 = 30
    // cells.
    for (int attempt = 0; attempt < 5; ++attempt) {
        g.fill(*level, {"red", "green", "blue"});
        const Events got = events();
        ASSERT_EQ(got.size(), 30u);
        std::vector<std::string> kinds;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Events come in row-major order: cell i is at row i / 6 and column i % 6.
            const std::string prefix = "F " + std::to_string(i / 6) + " " + std::to_string(i % 6) + " ";
            ASSERT_EQ(got[i].rfind(prefix, 0), 0u) << got[i];
            kinds.push_back(got[i].substr(prefix.size()));
        }
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            // Each kind is checked against its left neighbour, and further down against the cell
            // above it.
            if (i % 6 > 0) {
                EXPECT_NE(kinds[i], kinds[i - 1]) << i;
            }
            if (i >= 6) {
                EXPECT_NE(kinds[i], kinds[i - 6]) << i;
            }
        }
    }
    EXPECT_EQ(g.keyAt(0, 0), -1) << "the handlers fill the grid, not fill";
    LayerSquare& one = loadLayer<LayerSquare>(gridBytes(40, 1, 1));
    std::set<std::string> drawn;
    // With no neighbours, 60 draws from a single cell should show all three kinds.
    for (int i = 0; i < 60; ++i) {
        one.fill(*level, {"x", "y", "z"});
        drawn.insert(events().at(0));
    }
    EXPECT_EQ(drawn.size(), 3u);
    one.fill(*level, {"x", "y"});
    EXPECT_TRUE(events().empty()) << "two kinds could not keep neighbours apart";
}

TEST_F(SquareTest, TheActionsOperationsReadAndWriteTheLevelsGrid) {
    LayerSquare& g = board({"ab.", "ba.", "..a"});
    // Sets the key of row 0, column 2 to 55. Operation 3 sets a kind and operation 17 reads a key
    // into register x0.
    square(1, {"0", "2", "55"});
    square(3, {"0", "2", "1"});
    square(17, {"0", "2", "x0"});
    EXPECT_EQ(extra(0), "55");
    EXPECT_EQ(g.kindAt(0, 2), 1);
    square(3, {"5", "3"}); // by index
    EXPECT_EQ(g.kindAt(1, 2), 3);
    // Operation 8 finds a key's row and column, and operation 9 does the same for an index. Index
    // 7 of a board three wide is row 2, column 1.
    square(8, {"55", "x1", "x2"});
    EXPECT_EQ(extra(1) + extra(2), "02");
    square(9, {"7", "x1", "x2"});
    EXPECT_EQ(extra(1) + extra(2), "21");
    square(7, {"1", "2", "x3", "x4"}); // cells of 40 centred on the origin
    EXPECT_EQ(extra(3) + "," + extra(4), "40,0");
    square(10, {"1", "2", "x5"});
    EXPECT_EQ(extra(5), "1");
    square(12, {"0", "2", "x6"});
    EXPECT_EQ(extra(6), "1");
    // Operation 14 tests whether two keys are side by side. Keys 100 and 101 are, but 100 and 104
    // touch only at a corner.
    square(14, {"100", "101", "x7"});
    EXPECT_EQ(extra(7), "1");
    square(14, {"100", "104", "x7"});
    EXPECT_EQ(extra(7), "0") << "diagonal";
    // A swap carries each key's kind with it, so 103's b kind ends up at (0, 1).
    square(15, {"101", "103"});
    EXPECT_EQ(g.keyAt(0, 1), 103);
    EXPECT_EQ(g.kindAt(0, 1), 1);
    square(13, {"103", "101"}); // after that swap: b b in row 0, nothing of three
    EXPECT_TRUE(events().empty());
    // Moves the cell at (0, 2), which holds key 55 with kind 1, to (2, 1) and leaves its old cell
    // empty.
    square(2, {"0", "2", "2", "1"});
    EXPECT_EQ(g.keyAt(2, 1), 55);
    EXPECT_EQ(g.keyAt(0, 2), -1);
    // Operation 4 clears a cell, either by its key or by its row and column.
    square(4, {"55"});
    EXPECT_EQ(g.keyAt(2, 1), -1);
    square(4, {"0", "0"});
    EXPECT_EQ(g.keyAt(0, 0), -1);
    square(11, {"104"});
    EXPECT_EQ(events(), Events{"S 104"}) << "(2, 2) only touches it at a corner";
    square(11, {"999"});
    EXPECT_TRUE(events().empty()) << "no group for a key that is not on the board";
    square(16, {});
    EXPECT_TRUE(events().empty()) << "no arguments: nothing";
    square(16, {"-"});
    EXPECT_EQ(events().size(), 5u);
    square(1, {"0", "0"}); // a count that fits no form
    square(40, {"0", "0", "1"});
    EXPECT_EQ(g.keyAt(0, 0), -1);
}

TEST_F(SquareTest, ObjectsCreatedIntoTheLayerAreUpdatedAndRemovedByIt) {
    LayerSquare& g = board({"a"});
    ActionFactory lifecycle;
    registerObjectLifecycleActions(lifecycle);
    // The create action comes from the lifecycle actions, which are added only for the length of
    // this test.
    const ScopedActionFactory withCreate(lifecycle);
    const std::int32_t record = addRecord(makeRecord("Gem", {10, 10, 10, 10}));
    Bytes create;
    // The create action with record, the layer name "grid" and position (20, 20). The new object's
    // id goes into register x8.
    str(str(str(str(str(str(create.i32(97), "n"), std::to_string(record)), "grid"), "20"), "20").u8(0), "x8");
    runOnLevel(create);
    ASSERT_EQ(g.items.size(), 1u);
    Object* gem = level->findObject(textToInt(extra(8)));
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->layer, &g);
    gem->removed = true;
    // A level update drops the removed object from the layer's items and from the level's lookup.
    level->update();
    EXPECT_TRUE(g.items.empty());
    EXPECT_EQ(level->findObject(textToInt(extra(8))), nullptr);
}

TEST_F(SquareTest, BoardsAndCellsThatAreNotThereChangeNothing) {
    // Zero or negative columns, a board of 100000 × 100000, and a width of 2^30 columns. All of
    // them must come out as a board with no cells.
    for (const auto& [cols, rows] : {std::pair{0, 5}, {-3, 4}, {100000, 100000}, {1 << 30, 4}}) {
        LayerSquare& g = loadLayer<LayerSquare>(gridBytes(40, cols, rows));
        EXPECT_EQ(g.cellCount, 0);
        // Even an empty board is still registered as the level's square layer.
        EXPECT_EQ(level->squareLayer, &g);
        g.setKey(0, 0, 1);
        g.findMatches(0);
        g.consolidateColumns();
        g.sameGroup(0, 0);
        g.fill(*level, {"x", "y", "z"});
        square(9, {"3", "x1", "x2"});
        EXPECT_TRUE(events().empty());
    }
    EXPECT_NE(logged().find("Square layer grid: a grid of 100000 x 100000 cells is left empty"),
              std::string::npos);
    LayerSquare& g = board({"aa", "aa"});
    // Writes outside the 2 × 2 board are ignored rather than wrapped. Row 0, column 2 does not
    // land on cell 2.
    g.setKey(0, 2, 7); // column 2 of row 0 is not cell 0 of row 1
    g.setKey(-1, 0, 7);
    g.moveCell(0, 0, 5, 5);
    g.moveCell(9, 9, 0, 0);
    // Index 4 lies just past the four cells, and row 2 lies past the last row.
    g.setKindAt(4, 1);
    g.clearCell(2, 0);
    EXPECT_EQ(g.keyAt(1, 0), 102);
    EXPECT_EQ(g.keyAt(0, 0), 100);
    EXPECT_EQ(g.keyAt(0, 2), -1);
    // The fall target of a row that is off the board is that row itself.
    EXPECT_EQ(g.fallTarget(7, 0), 7);
    g.sameGroup(5, 5);
    EXPECT_EQ(g.rowOf(7), 0) << "a key not on the board reads as row 0";
    g.sameGroup(0, 0);
    // The four a cells still form one group, because none of the stray writes reached the board.
    EXPECT_EQ(events().size(), 4u);
    // Cell positions beyond the number range saturate.
    LayerSquare& vast = loadLayer<LayerSquare>(gridBytes(INT32_MAX, 3, 3));
    EXPECT_EQ(vast.cellX(2), INT32_MAX);
    EXPECT_EQ(vast.cellY(-5), INT32_MIN);
}

} // namespace
} // namespace bramble::test
