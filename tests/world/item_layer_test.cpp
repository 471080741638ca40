/*
 * Tests for the item layer: depth sorting on update, removal of flagged items with their children
 * and level bookkeeping, list edits made during the update pass, insertion next to an anchor, the
 * enabled and pickable flags, draw and pick order, pick modes, loading placed objects from level
 * bytes, including damaged ones, and objects carrying a GUI. The ItemLayerTest fixture registers
 * four records named A to D, so order() spells the layer's list as a short string. ObjectGuiTest
 * adds a one-item GUI to an object. Views write to viewLog, which each test clears just before the
 * pass it checks.
 */
#include "content/file_stream.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "gui/gui_panel.h"
#include "platform/input.h"
#include "world_support.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace bramble {
namespace {

using test::Bytes;
using test::makeRecord;
using test::PlacedObject;
using test::viewLog;

class ItemLayerTest : public test::WorldTest {
protected:
    // Each record has a box of 5 on every side, which the picking tests rely on, and records[i]
    // maps 0 to 3 onto A to D.
    ItemLayerTest() {
        for (const char* name : {"A", "B", "C", "D"})
            records.push_back(addRecord(makeRecord(name, {5, 5, 5, 5}, {name})));
    }
    // The record names of the layer's items in list order.
    std::string order() const {
        std::string names;
        // Every name is one letter, so the string reads position by position as the list order.
        for (const auto& item : layer->items) names += static_cast<const Object&>(*item).data->name;
        return names;
    }
    Object& spawnNamed(int i, float px, float py) {
        return spawn(records[static_cast<std::size_t>(i)], px, py);
    }
    std::vector<std::int32_t> records;
};

// --- Depth sorting ----------------------------------------------------------------------------------------

TEST_F(ItemLayerTest, OneSortPassPerUpdateKeepsEqualKeysInOrder) {
    struct Case {
        std::int32_t mode;
        std::vector<float> ys;
        std::vector<std::int32_t> zOffsets;
        const char* expected;
    };
    // Mode 0 leaves the spawn order, mode 1 sorts by falling key and mode 2 by rising key. For
    // example, y values A 3, B 1, C 2, D 0 give ACBD in mode 1 and DBCA in mode 2.
    const Case cases[] = {
        {0, {3, 1, 2, 0}, {0, 0, 0, 0}, "ABCD"},
        {1, {3, 1, 2, 0}, {0, 0, 0, 0}, "ACBD"},
        {2, {3, 1, 2, 0}, {0, 0, 0, 0}, "DBCA"},
        // Equal keys never swap, in either direction.
        {1, {1, 2, 1, 2}, {0, 0, 0, 0}, "BDAC"},
        {2, {2, 1, 2, 1}, {0, 0, 0, 0}, "BDAC"},
        // The depth offset counts as part of y.
        {2, {0, 0, 0, 0}, {3, -1, 0, 2}, "BCDA"},
        {1, {10, 0, 0, 0}, {-10, 0, 0, 1}, "DABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.expected);
        layer->items.clear();
        for (int i = 0; i < 4; ++i) {
            // Spawning adds the item to the end of the layer, so the unsorted order is always
            // ABCD.
            Object& o = spawnNamed(i, 0, c.ys[static_cast<std::size_t>(i)]);
            o.zOffset = c.zOffsets[static_cast<std::size_t>(i)];
        }
        layer->sortMode = c.mode;
        layer->update();
        EXPECT_EQ(order(), c.expected);
    }
}

TEST_F(ItemLayerTest, SortingManyItemsGivesTheOrderOfOneInsertionPass) {
    // Ties, infinities and keys that are not numbers (which nothing passes), in both directions.
    std::mt19937 random(11);
    const float keys[] = {
        0, 1, 2, 2.5f, -4, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const std::int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        layer->items.clear();
        for (int i = 0; i < 400; ++i)
            spawnNamed(i % 4, 0,
                       keys[std::uniform_int_distribution<std::size_t>(0, random() % 20 ? 5 : 6)(random)]);
        std::vector<Item*> expected;
        for (const auto& item : layer->items) expected.push_back(item.get());
        // Reference order: a stable insertion sort on y that moves an item left only while it
        // strictly beats its neighbour. The layer must match this exactly, NaN included.
        for (std::size_t i = 1; i < expected.size(); ++i)
            for (std::size_t j = i; j > 0; --j) {
                const float before = expected[j - 1]->y, here = expected[j]->y;
                // A tie or a NaN on either side makes the test false, so the item stops there.
                if (mode == 1 ? !(before < here) : !(before > here)) break;
                std::swap(expected[j - 1], expected[j]);
            }
        layer->sortMode = mode;
        layer->update();
        std::vector<Item*> got;
        for (const auto& item : layer->items) got.push_back(item.get());
        EXPECT_EQ(got, expected);
    }
}

// --- Update and removal ----------------------------------------------------------------------------------

TEST_F(ItemLayerTest, RemovedItemsLeaveTheLevelAndTakeTheirChildrenAlong) {
    // The table gets eight slots so that slot 3 can hold the one object treated as placed by the
    // level rather than created.
    level->objectTable.assign(8, nullptr);
    Object& placed = spawnNamed(0, 0, 0);
    // Taken out of createdObjects, so only the table entry ties it to the level.
    level->createdObjects.erase(
        std::find(level->createdObjects.begin(), level->createdObjects.end(), &placed));
    placed.index = 3;
    level->objectTable[3] = &placed;
    Object& before = spawnNamed(1, 0, 0); // listed before its parent
    // The trailing 1 puts the parent into groupLists[1], as the assertion below confirms.
    auto grouped = makeRecord("G", {}, {}, 1);
    Object& parent = spawn(addRecord(std::move(grouped)), 0, 0);
    Object& after = spawnNamed(2, 0, 0);
    Object& untouched = spawnNamed(3, 0, 0);
    before.attachTo(parent, 0, 0);
    after.attachTo(parent, 0, 0);
    ASSERT_EQ(level->groupLists[1], (std::vector<Object*>{&parent}));
    level->pickedObject = &parent;

    placed.removed = true;
    parent.removed = true;
    // The list is A(placed), B(before), G(parent), C(after), D. This pass drops A, G and C and
    // clears the table slot, the group list and the picked pointer that referred to them.
    layer->update();
    EXPECT_EQ(level->objectTable[3], nullptr);
    EXPECT_TRUE(level->groupLists[1].empty());
    EXPECT_EQ(level->pickedObject, nullptr);
    // The child listed after its parent goes in the same pass, the one before it in the next.
    EXPECT_EQ(order(), "BD");
    EXPECT_TRUE(before.removed);
    EXPECT_EQ(before.parent, nullptr);
    layer->update();
    EXPECT_EQ(order(), "D");
    // placed was already out of createdObjects, and the three removed objects have left it, so
    // only D remains.
    EXPECT_EQ(level->createdObjects, (std::vector<Object*>{&untouched}));
}

TEST_F(ItemLayerTest, ItemsChangedDuringTheUpdatePass) {
    Object& a = spawnNamed(0, 0, 0);
    Object& b = spawnNamed(1, 0, 0);
    spawnNamed(2, 0, 0);
    // A's update puts a new item in front of itself and takes B out of the list.
    std::unique_ptr<Item> taken;
    a.addRunningAction(test::step([&](test::Step&) {
                           auto extra = std::make_unique<Object>();
                           extra->setData(content->object(records[3]));
                           extra->initObject();
                           layer->insertItemBefore(&a, extra.release());
                           layer->removeItem(&b);
                           taken.reset(&b);
                           return ActionResult::Finished;
                       })->createAction(&a));
    viewLog().clear();
    layer->update();
    // D lands in front of A, which is the item being updated, so this pass does not reach it.
    EXPECT_EQ(order(), "DAC");
    // Every item still in the list was updated once; B was not.
    EXPECT_EQ(viewLog(), (std::vector<std::string>{"update A", "update C"}));
    layer->update();
    // The log is not cleared, so the second pass adds D, A and C to the two lines already there.
    EXPECT_EQ(viewLog().size(), 5u);
}

TEST_F(ItemLayerTest, InsertionNextToAnAnchor) {
    Object& a = spawnNamed(0, 0, 0);
    Object& b = spawnNamed(1, 0, 0);
    auto make = [&](int i) {
        auto o = std::make_unique<Object>();
        o->setData(content->object(records[static_cast<std::size_t>(i)]));
        // The layer takes ownership of the released pointer once it is inserted.
        return o.release();
    };
    // A C B after this call; inserting D before A then gives D A C B.
    layer->insertItemAfter(&a, make(2));
    layer->insertItemBefore(&a, make(3));
    EXPECT_EQ(order(), "DACB");
    layer->removeItem(&b);
    EXPECT_EQ(order(), "DAC");
    // The removed item is no longer owned by the layer, so the test frees it.
    delete &b;
    Object stranger;
    layer->insertItemAfter(&stranger, make(1)); // an anchor not in the list appends
    EXPECT_EQ(order(), "DACB");
    layer->removeItem(&stranger); // nothing
    EXPECT_EQ(order(), "DACB");
}

TEST_F(ItemLayerTest, ADisabledLayerNeitherUpdatesNorDrawsNorPicks) {
    Object& a = spawnNamed(0, 0, 0);
    // Pick mode 2 is plain hit testing against the object's box.
    a.pickMode = 2;
    a.update();
    layer->enabled = false;
    viewLog().clear();
    layer->update();
    layer->render();
    EXPECT_TRUE(viewLog().empty());
    EXPECT_EQ(layer->pickAt(0, 0), nullptr);
    layer->enabled = true;
    // An enabled layer that is not pickable still returns nothing from pickAt.
    layer->pickable = false;
    EXPECT_EQ(layer->pickAt(0, 0), nullptr);
}

// --- Drawing and picking ---------------------------------------------------------------------------------

TEST_F(ItemLayerTest, DrawingAndPickingRunInOppositeOrders) {
    for (int i = 0; i < 3; ++i) spawnNamed(i, 0, 0).pickMode = 2;
    layer->computeVisibleRange();
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        layer->drawReversed = reversed;
        viewLog().clear();
        layer->render();
        const std::vector<std::string> forward{"draw A", "draw B", "draw C"};
        const std::vector<std::string> backward{"draw C", "draw B", "draw A"};
        EXPECT_EQ(viewLog(), reversed ? backward : forward);
        // The item drawn last, on top, is picked.
        Object* picked = layer->pickAt(1, 1);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->data->name, reversed ? "A" : "C");
    }
}

TEST_F(ItemLayerTest, PickModesAndStates) {
    struct Case {
        const char* name;
        std::int32_t mode;
        bool enabled, updating;
        const char* picked;
    };
    // A is always hit-testable underneath, so whenever B declines the pick it falls through to A.
    const Case cases[] = {
        {"never", 0, true, true, "A"},
        {"hit test", 2, true, true, "B"},
        {"GUI then hit test, without a GUI", 1, true, true, "B"},
        {"only through a GUI it does not have", 3, true, true, "A"},
        {"disabled", 2, false, true, "A"},
        {"not updating", 2, true, false, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer->items.clear();
        spawnNamed(0, 0, 0).pickMode = 2;
        Object& top = spawnNamed(1, 0, 0);
        top.pickMode = c.mode;
        top.enabled = c.enabled;
        top.updating = c.updating;
        Object* picked = layer->pickAt(0, 0);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->data->name, c.picked);
        // (50, 50) lies outside both ±5 boxes, so nothing is picked there.
        EXPECT_EQ(layer->pickAt(50, 50), nullptr);
    }
}

// --- Level files -----------------------------------------------------------------------------------------

TEST_F(ItemLayerTest, LoadsPlacedObjectsAndInitialisesThem) {
    layer->items.clear();
    PlacedObject first = test::placed(records[0], 2, 100, 200);
    first.onInitLabels = {"init"};
    PlacedObject second = test::placed(records[1], 5, -10, -20);
    second.ownBox = true;
    second.box = {1, 2, 3, 4};
    // The trailing 2 matches the two-entry resolution table, so each object carries two position
    // blocks.
    auto stream = files.open(test::itemLayer({first, second}, 2));
    LayerItem loaded;
    loaded.level = level.get();
    loaded.loadLayer(*stream);
    // The loader must consume the whole stream, with nothing left unread.
    EXPECT_EQ(stream->bytesLeft(), 0);
    EXPECT_EQ(loaded.name, "items");
    EXPECT_FLOAT_EQ(loaded.width, 800);
    ASSERT_EQ(loaded.items.size(), 2u);
    auto& a = static_cast<Object&>(*loaded.items[0]);
    auto& b = static_cast<Object&>(*loaded.items[1]);
    // The second resolution's position is the current one.
    EXPECT_FLOAT_EQ(a.x, 101);
    EXPECT_FLOAT_EQ(a.y, 201);
    // The left edge is the position, 101, minus the record's box half-width of 5, which gives 96.
    EXPECT_FLOAT_EQ(a.left, 96);
    EXPECT_EQ(a.layer, &loaded);
    EXPECT_EQ(a.index, 2);
    EXPECT_EQ(level->objectTable[2], &a);
    EXPECT_EQ(level->objectTable[5], &b);
    EXPECT_EQ(b.boxLeft, 1);
    // B's own box replaces the record's: y is -19 and its bottom offset is 4.
    EXPECT_FLOAT_EQ(b.bottom, -19 + 4);
    EXPECT_EQ(test::streamLog(), (std::vector<std::string>{"init"}));
    ASSERT_TRUE(a.view);
    EXPECT_EQ(a.view->data.name, "A");
    // Loading one object of record A counts one use of that record.
    EXPECT_EQ(content->objects[static_cast<std::size_t>(records[0])]->useCount, 1);
}

// The same rule as every record with per-resolution blocks: one block per entry of the table.
TEST_F(ItemLayerTest, AnEmptyResolutionTableMeansNoPositionBlocks) {
    layer->items.clear();
    // With zero resolutions, every placed object stores no position block at all.
    content->resolutions.clear();
    content->currentResolution = 0;
    PlacedObject boxed = test::placed(records[1], 5, 70, 80);
    boxed.ownBox = true;
    boxed.box = {1, 2, 3, 4};
    auto stream = files.open(test::itemLayer({test::placed(records[0], 2, 70, 80), boxed}, 0));
    LayerItem loaded;
    loaded.level = level.get();
    loaded.loadLayer(*stream);
    EXPECT_EQ(stream->bytesLeft(), 0);
    ASSERT_EQ(loaded.items.size(), 2u);
    const auto& b = static_cast<Object&>(*loaded.items[1]);
    EXPECT_EQ(b.index, 5);
    EXPECT_EQ(b.boxLeft, 1);
    // The own box is still read even though the position is not.
    EXPECT_FLOAT_EQ(b.x, 0) << "no position stored";
}

TEST_F(ItemLayerTest, BadLevelFilesSkipWhatTheyCannotPlace) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t loaded;
        const char* logLine;
    };
    const PlacedObject good = test::placed(records[0], 1);
    PlacedObject unknown = test::placed(77, 2);
    unknown.onInitLabels = {"never"};
    const PlacedObject outside = test::placed(records[1], 8);
    // Longer than the smallest object, so a cut can fall inside the second one.
    PlacedObject scripted = test::placed(records[0], 1);
    scripted.onInitLabels = {"later"};
    scripted.event = "onLater";
    const Bytes whole = test::itemLayer({scripted, scripted}, 2);
    // Every case keeps exactly one object and writes one log line naming what it could not place.
    std::vector<Case> cases = {
        {"unknown record", test::itemLayer({unknown, good}, 2), 1,
         "Item layer items: object 2 names object record 77, which does not exist; skipped"},
        {"index beyond the table", test::itemLayer({outside}, 2), 1,
         "Item layer items: object level index 8 is outside the object table"},
        {"cut inside an object", std::vector<std::uint8_t>(whole.data.begin(), whole.data.end() - 3), 1,
         "Item layer items: the level file ends inside object 1"},
        {"a count beyond the bytes", test::itemLayer({good}, 2, 1000000), 1,
         "Item layer items: 1000000 objects claimed, room for 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the log file first means logged() holds only this case's lines.
        std::filesystem::remove(console.logPath());
        test::streamLog().clear();
        auto stream = files.open(c.bytes);
        LayerItem loaded;
        loaded.level = level.get();
        loaded.loadLayer(*stream);
        EXPECT_EQ(loaded.items.size(), c.loaded);
        // No label list runs in any case, including the unknown record's "never".
        EXPECT_TRUE(test::streamLog().empty());
        EXPECT_NE(logged().find(c.logLine), std::string::npos) << logged();
    }
}

// --- Objects with a GUI ---------------------------------------------------------------------------------

// A GUI item that logs its drawing ("gui A") and takes the pointer over its 4 × 4 square.
class LoggedGuiItem : public GuiItem {
public:
    explicit LoggedGuiItem(std::string label) : label_(std::move(label)) {
        // kMouseFull makes the item take the pointer, which sets the GUI's hovered item.
        mouseMode = kMouseFull;
        setSize(4, 4);
    }
    void render() override { viewLog().push_back("gui " + label_); }

private:
    std::string label_;
};

class ObjectGuiTest : public ItemLayerTest {
protected:
    // Gives the object a GUI whose one item sits at (gx, gy) from the object's position.
    void attachGui(Object& o, float gx, float gy) {
        // The root panel only checks the pointer; its single child item does the taking.
        o.gui = std::make_unique<Gui>();
        auto panel = std::make_unique<GuiPanel>();
        panel->gui = o.gui.get();
        panel->mouseMode = kMouseCheck;
        auto item = std::make_unique<LoggedGuiItem>(o.data->name);
        item->gui = o.gui.get();
        item->x = gx;
        item->y = gy;
        panel->children.push_back(std::move(item));
        o.gui->root = std::move(panel);
        // Presses are read from the fixture's own button event.
        o.gui->pressInput = &button;
    }
    InputEvent button;
};

TEST_F(ObjectGuiTest, PickModesWithAGui) {
    struct Case {
        const char* name;
        std::int32_t mode;
        float px, py;
        bool picked;
    };
    // The object's box is ±5 around (0, 0); its GUI item is the 4 × 4 square around (20, 0).
    const Case cases[] = {
        {"GUI first: over the GUI", 1, 20, 1, true},      {"GUI first: in the box", 1, 1, 1, true},
        {"hit test only: over the GUI", 2, 20, 1, false}, {"GUI only: over the GUI", 3, 20, 1, true},
        {"GUI only: in the box", 3, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer->items.clear();
        Object& o = spawnNamed(0, 0, 0);
        attachGui(o, 20, 0);
        o.pickMode = c.mode;
        EXPECT_EQ(layer->pickAt(c.px, c.py), c.picked ? &o : nullptr);
        // The GUI is consulted in modes 1 and 3, so hovered is set exactly when one of those modes
        // points at the item.
        EXPECT_EQ(o.gui->hovered != nullptr, c.mode != 2 && c.px == 20);
    }
}

TEST_F(ObjectGuiTest, GuisDrawWithTheirObjectOrInTheOverlayPass) {
    Object& a = spawnNamed(0, 0, 0);
    Object& b = spawnNamed(1, 0, 0);
    attachGui(a, 0, 0);
    attachGui(b, 0, 0);
    b.guiOnTop = true;
    layer->computeVisibleRange();
    struct Case {
        bool overlayPass, reversed;
        std::vector<std::string> drawn;
    };
    // A's GUI draws right after A. B's GUI, marked to go on top, draws only in the overlay pass,
    // after every item. Reversing the draw order moves items, not the overlay.
    const Case cases[] = {
        {false, false, {"draw A", "gui A", "draw B"}},
        {true, false, {"draw A", "gui A", "draw B", "gui B"}},
        {true, true, {"draw B", "draw A", "gui A", "gui B"}},
    };
    for (const auto& c : cases) {
        level->overlayPass = c.overlayPass;
        layer->drawReversed = c.reversed;
        viewLog().clear();
        layer->render();
        EXPECT_EQ(viewLog(), c.drawn);
    }
}

} // namespace
} // namespace bramble
