/*
 * Tests level input and set-camera actions. The fixture loads an empty level and adds a probe
 * layer with two objects, A at x 100 and B at x -100, whose hover, leave and click handlers trace
 * "A+", "A-", "Ak" and so on. It also gives a controlling item script down, click and up handlers
 * that trace D, K and U. Each input test first runs an input record on the controller, then drives
 * frames that set the pointer and button and run the controller's update actions, and compares the
 * trace. The camera tests build set-camera records and check the camera fields that each operation
 * leaves.
 */
#include "content/text.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "level_fixture.h"
#include "script/action_factory.h"
#include "world/camera.h"
#include "world/layer_collision.h"
#include "world/layer_item.h"
#include "world/object.h"

#include <cstring>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::HandlerSpec;
using test::str;
using test::traceAction;
using test::traced;

// A set-variable record that appends the resolved `source` to "$trace".
Bytes appendResolved(const std::string& source) {
    // Only the trace-variable name and the source text vary between calls; the other fields are
    // fixed, so the handler's trace ends with whatever `source` resolves to when the handler runs.
    Bytes b;
    str(str(b.i32(32).i32(1), "$trace").i32(3).i32(1), source);
    return b;
}

// The stream returned by files.open is a temporary that lasts only until the end of this
// statement.
std::unique_ptr<ScriptData> handlers(const std::vector<HandlerSpec>& specs, test::StreamFiles& files) {
    Bytes b;
    test::definition(b, specs);
    return std::make_unique<ScriptData>(*files.open(b));
}

class LevelActionTest : public test::LevelTest {
protected:
    // Each spot pairs an object with its place on the layer and a size of 20. The tests rely on x
    // 0 and x -37.8 touching neither object.
    LevelActionTest() {
        level = loadLevel(test::levelBytes({}));
        level->layers.push_back(std::make_unique<test::ProbeLayer>("0", log));
        // The cast is sound because the layer pushed on the line above is a ProbeLayer.
        layer = static_cast<test::ProbeLayer*>(level->layers.back().get());
        for (const char* mark : {"A", "B"}) {
            auto object = std::make_unique<Object>();
            const std::string m = mark;
            // All three handlers trace the object's mark plus a suffix, so the trace tells which
            // object got which event.
            object->scriptData = handlers(
                {traced("onOver", m + "+"), traced("onOut", m + "-"), traced("onClick", m + "k")}, files);
            objects.push_back(std::move(object));
        }
        layer->spots = {{objects[0].get(), 100, 0, 20}, {objects[1].get(), -100, 0, 20}};
        // A press on empty ground traces "D " and then the resolved "b0". With the pointer at
        // -37.8 this gives "D -37" in ModesOnEmptyGround.
        controller.scriptData = handlers({{"onDown", {traceAction("D"), appendResolved("b0")}},
                                          traced("onClick", "K"),
                                          traced("onUp", "U")},
                                         files);
        // Frames only reach scripts while this is set; ModesOnEmptyGround shows that a press made
        // with it off is lost.
        level->inputEnabled = true;
    }
    // Objects are destroyed in the destructor body, while the controller, level and layer still
    // exist. SetCameraTargetAndHardLock shows that destroying an object reaches back into the
    // level's camera.
    ~LevelActionTest() override { objects.clear(); }

    // Builds action data from the record and runs it as a one-action list on `self`.
    void run(const Bytes& record, Script& self) {
        runList(self, {createActionData(*files.open(record))}, &self);
    }
    // The record carries a binding name and a mode. "press" is the default binding, and the tests
    // use "nothing" for a binding the game lacks.
    void startInput(std::int32_t mode, const std::string& binding = "press") {
        Bytes b;
        str(b.i32(92), binding).i32(mode);
        run(b, controller);
    }
    // One frame with the pointer at (x, y) and the button held or not.
    void frame(float x, float y, bool held) {
        nextFrame();
        input.setMouse(x, y);
        input.mouseButton(0, held);
        controller.runUpdateActions();
    }

    std::vector<std::string> log;
    std::unique_ptr<Level> level;
    test::ProbeLayer* layer = nullptr;
    std::vector<std::unique_ptr<Object>> objects;
    // An item script outside every layer; its update list holds the input action that startInput
    // adds.
    Script controller{ScriptKind::Item};
};

// The expected traces show, for each mode, what one press and release on empty ground produces.
// Mode 0 fires down on the press, 1 fires click on the release, 2 fires down and up, 3 fires down
// with b0 resolved to -37 (truncated from -37.8), and 7 fires nothing.
TEST_F(LevelActionTest, ModesOnEmptyGround) {
    struct Case {
        std::int32_t mode;
        const char* expected;
    } cases[] = {
        {0, "D "}, {1, "K "}, {2, "D U "}, {3, "D -37"}, {7, ""},
    };
    for (const Case& c : cases) {
        // Cancelling and then running the update list drops the previous mode's input action, so
        // only one action traces per case.
        controller.cancelUpdateActions();
        controller.runUpdateActions();
        startInput(c.mode);
        // Cleared after the start, so starting the input adds nothing to the expected text.
        clearTrace();
        // The pointer stays at -37.8, away from both A and B: press on the second frame, release
        // on the fourth, and one idle frame to show that nothing fires late.
        frame(-37.8f, 5, false);
        frame(-37.8f, 5, true);
        frame(-37.8f, 5, true);
        frame(-37.8f, 5, false);
        frame(-37.8f, 5, false);
        EXPECT_EQ(trace(), c.expected) << "mode " << c.mode;
    }
    // Switched off, or watching a binding the game does not have.
    clearTrace();
    level->inputEnabled = false;
    // A press while input is off, then a release after it is back on: neither frame traces
    // anything.
    frame(0, 0, true);
    level->inputEnabled = true;
    frame(0, 0, false);
    controller.cancelUpdateActions();
    controller.runUpdateActions();
    // A fresh input action is watching the unknown binding, so the held button below traces
    // nothing.
    startInput(0, "nothing");
    frame(0, 0, true);
    EXPECT_EQ(trace(), "");
}

// A click needs the press and the release on the same object. Object events go to the object's own
// handlers, and the controller hears only presses on empty ground.
TEST_F(LevelActionTest, HoverAndClickOnObjects) {
    startInput(0);
    struct Step {
        float x;
        bool held;
        const char* expected;
    } steps[] = {
        {100, false, "A+ "},                       // over A
        {-100, false, "A- B+ "},                   // to B
        {-100, true, ""},                          // press on B: no event for the controlling script
        {-100, false, "Bk "},                      // released on B
        {-100, true, ""},                          // press on B...
        {100, true, "B- A+ "},                     // ...moved to A...
        {100, false, ""},                          // ...released there: no click
        {0, false, "A- "},       {0, true, "D "},  // a press on empty ground goes to the controlling script
        {100, true, "A+ "},      {100, false, ""}, // released on A, but it was not pressed there
    };
    // The steps run in order on one input action, so each expectation depends on the hover and
    // press state left by the step before it.
    for (const Step& s : steps) {
        clearTrace();
        frame(s.x, 0, s.held);
        EXPECT_EQ(trace(), s.expected) << s.x << (s.held ? " held" : "");
    }
}

// While the GUI claims the pointer, the object under it loses hover and gets neither pick nor
// press.
TEST_F(LevelActionTest, AGuiItemUnderThePointerTakesItFromTheWorld) {
    startInput(0);
    level->gui = std::make_unique<Gui>();
    GuiItem item;
    frame(100, 0, false);
    EXPECT_EQ(trace(), "A+ ");
    clearTrace();
    // Set by hand, so the level sees the pointer as over a GUI item.
    level->gui->hovered = &item;
    frame(100, 0, true);
    EXPECT_EQ(trace(), "A- ") << "no pick, no press";
    EXPECT_EQ(level->pickedObject, nullptr);
    clearTrace();
    frame(100, 0, false);
    level->gui->hovered = nullptr;
    level->gui->releasedOnItem = true; // the frame a button of it is released
    frame(100, 0, false);
    EXPECT_EQ(trace(), "");
    level->gui->releasedOnItem = false;
    // Once the release flag is off, the object under the pointer gets hover again.
    frame(100, 0, false);
    EXPECT_EQ(trace(), "A+ ");
}

// A GUI record: an empty definition, `itemCount`, then the root panel (id 0, a pointer container)
// holding a panel (id 1) at (0, 0) that holds a 20 x 20 button (id 2) whose click traces "B".
Bytes taggedGui() {
    // Writes a float's bit pattern as an int32, copied through memcpy.
    const auto f32 = [](Bytes& b, float v) -> Bytes& {
        std::int32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return b.i32(bits);
    };
    // The head shared by all three items: type, id, a byte of 1, mouse mode, position and size for
    // the single resolution, the scale and colour floats, and then the item's handlers.
    const auto head = [&](Bytes& b, std::int32_t type, std::int32_t id, std::int32_t mouseMode,
                          std::int32_t size, const std::vector<HandlerSpec>& handlers) -> Bytes& {
        b.i32(type).i32(id).u8(1).i32(mouseMode);
        b.i32(0).i32(0).i32(0).i32(0).i32(size).i32(size); // the one resolution
        for (int i = 0; i < 6; ++i) f32(b, 1);             // its scale, the colour
        return test::definition(b, handlers);
    };
    Bytes b;
    // Three items follow the empty definition: the root panel, the inner panel and the button.
    test::definition(b, {}).i32(3);
    head(b, 0, 0, 1, 200, {}).u8(0).i32(0).i32(1);
    head(b, 0, 1, 1, 100, {}).u8(0).i32(0).i32(1);
    // The button is type 2 with mouse mode 2 and a size of 20; its onClick traces "B".
    head(b, 2, 2, 2, 20, {traced("onClick", "B")});
    test::lengthString(b.i32(1).i32(0).i32(0), "")
        .i32(20)
        .i32(20)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0);                                                              // a static view
    b.i32(0);                                                                 // current view
    b.i32(0).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0); // states, extras
    return b.u8(0).u8(0);
}

// Set operation 20 gives an object a copy of a GUI panel; the object is then picked and clicked through
// that GUI, even under another object picked by its box.
TEST_F(LevelActionTest, AnObjectIsClickedThroughTheGuiItWasGiven) {
    // The level is loaded again through the manager so that the set action can find the GUI file
    // that is written next under the module folder.
    level = loadLevel(test::levelBytes({}), test::MainData(), false);
    level->inputEnabled = true;
    test::writeFile(std::filesystem::path(manager->moduleFolder()) / "Content/Data/Gui/Tag",
                    taggedGui().data);
    // The level owns the layer, and the test keeps a raw pointer to it.
    auto owned = std::make_unique<LayerItem>();
    LayerItem* layerItems = owned.get();
    layerItems->level = level.get();
    level->layers.push_back(std::move(owned));
    // Both objects are created with new and handed to the layer by addItem; the test never deletes
    // them.
    auto* tagged = new Object;
    auto* boxed = new Object;
    for (auto [object, mark] : {std::pair{tagged, "G"}, std::pair{boxed, "T"}}) {
        object->scriptData = handlers(
            {traced("onOver", std::string(mark) + "+"), traced("onClick", std::string(mark) + "k")}, files);
        object->layer = layerItems;
        layerItems->addItem(object); // the boxed object last, on top
        // Both objects sit at x 100, so one pointer position lies over both of them.
        object->setX(100);
    }
    // The tagged object is picked through its GUI and the boxed one by its 30 × 30 × 30 × 30 box,
    // as the test's comment describes.
    tagged->pickMode = 3;
    boxed->pickMode = 2;
    boxed->setBox(30, 30, 30, 30);
    Bytes attach;
    // The set action's four arguments are the GUI file name "Tag" and three values; the -5 becomes
    // the root's x, as checked below.
    for (const char* text : {"Tag", "1", "-5", "0"}) str(attach, text);
    Bytes set;
    // A set record with target "t", operation 20 and four arguments; it runs on the tagged object
    // itself.
    str(set.i32(115), "t").i32(20).i32(4);
    set.data.insert(set.data.end(), attach.data.begin(), attach.data.end());
    run(set, *tagged);
    ASSERT_NE(tagged->gui, nullptr);
    EXPECT_EQ(tagged->gui->owner, tagged);
    EXPECT_EQ(tagged->gui->root->x, -5);

    startInput(0);
    clearTrace();
    // Although the boxed object is on top, the tagged object's GUI wins the hover.
    frame(100, 0, false);
    EXPECT_EQ(trace(), "G+ ") << "the GUI takes the pointer over the box above";
    frame(100, 0, true);
    frame(100, 0, false);
    // The press and release on the button trace the button's "B", then the object's own click
    // "Gk".
    EXPECT_EQ(trace(), "G+ B Gk ");
    clearTrace();
    frame(125, 0, false); // beyond the button, still in the box
    EXPECT_EQ(trace(), "T+ ");
}

// The camera's place and zoom map the screen pointer to world x as screen ÷ zoom + camera x.
TEST_F(LevelActionTest, PickingUsesWorldCoordinates) {
    startInput(0);
    level->camera->x = 50;
    level->camera->zoomX = level->camera->zoomY = 2;
    frame(25, 0, false); // 25 ÷ 2 + 50 = 62.5: not on A
    EXPECT_EQ(trace(), "");
    // Here 100 ÷ 2 + 50 = 100, which lands exactly on A.
    frame(100, 0, false); // 100: A
    EXPECT_EQ(trace(), "A+ ");
}

// Panning starts only after the pointer has moved ten units from the press point. Each frame the
// camera then closes part of the remaining distance, namely distance × frameDelta × 10. For
// instance, with a frameDelta of 0.02 the first step is 12 × 0.02 × 10 = 2.4, and the next is (12
// − 2.4) × 0.2 = 1.92.
TEST_F(LevelActionTest, DragPansOnlyAfterTenUnitsAndSnapsOnRelease) {
    startInput(0);
    level->panZoomEnabled = 1;
    Camera& c = *level->camera;
    frame(0, 0, false);
    frame(0, 0, true); // armed on empty ground
    frame(5, 0, true);
    EXPECT_EQ(c.x, 0.0f) << "not far enough yet";
    frame(12, 0, true);
    const float firstStep = 12 * game.frameDelta * 10;
    EXPECT_FLOAT_EQ(c.x, -firstStep);
    frame(12, 0, true);
    EXPECT_FLOAT_EQ(c.x, -firstStep - (12 - firstStep) * game.frameDelta * 10);
    clearTrace();
    // Releasing the button rounds the camera to a whole unit. The move to 40 with the button up
    // then leaves the camera where it is.
    frame(12, 0, false);
    EXPECT_EQ(c.x, std::round(c.x)) << "snapped to a whole unit";
    const float snapped = c.x;
    frame(40, 0, false);
    EXPECT_EQ(c.x, snapped);
    // A short press does not pan; neither does a press that starts on an object.
    for (const float start : {0.0f, 100.0f}) {
        frame(start, 0, true);
        frame(start + 4, 0, true);
        frame(start + 4, 0, false);
        frame(start + 60, 0, true);
        frame(start + 60, 0, false);
        EXPECT_EQ(c.x, snapped) << start;
    }
}

// One notch up from zoom 1 gives 1.1 and uses up the wheel. Ten notches down stop at minZoom, and
// with panZoomEnabled 0 the wheel does nothing.
TEST_F(LevelActionTest, WheelZoomsWithinTheLimits) {
    startInput(0);
    level->panZoomEnabled = 1;
    input.setWheel(1);
    frame(0, 0, false);
    EXPECT_FLOAT_EQ(level->camera->zoomX, 1.1f);
    EXPECT_EQ(input.wheel(), 0) << "used up";
    for (int i = 0; i < 10; ++i) {
        input.setWheel(-1);
        frame(0, 0, false);
    }
    EXPECT_FLOAT_EQ(level->camera->zoomX, level->minZoom);
    level->panZoomEnabled = 0;
    input.setWheel(1);
    frame(0, 0, false);
    EXPECT_FLOAT_EQ(level->camera->zoomX, level->minZoom) << "off";
}

// --- Set camera ---------------------------------------------------------------------------------------

// A collision layer's grid: 10 × 5 cells of 64 × 32 on a 640 × 160 layer.
class GridLayer : public LayerCollision {
public:
    // The grid covers the layer exactly: 10 × 64 = 640 and 5 × 32 = 160.
    GridLayer() {
        grid.columns = 10;
        grid.rows = 5;
        grid.cellWidth = 64;
        grid.cellHeight = 32;
        setSize(640, 160);
    }
    // Returning the grid lets set-camera operation 2 turn cell numbers into bounds.
    const CellGrid* cellGrid() const override { return &grid; }
    CellGrid grid;
};

// A set-camera record: kind 11, the operation, the argument count, then each argument as a
// length-prefixed string.
Bytes setCamera(std::int32_t operation, const std::vector<std::string>& args) {
    Bytes b;
    b.i32(11).i32(operation).i32(static_cast<std::int32_t>(args.size()));
    for (const std::string& a : args) str(b, a);
    return b;
}

// The cases run in order on one camera and state carries over. A case that expects an earlier
// value shows that the operation changed nothing: too few arguments for 4, operation 2 with no
// collision layer, "s" or "d" with one value, "c" with none, and the unknown 42. Extra arguments,
// such as the fifth "99", are ignored.
TEST_F(LevelActionTest, SetCameraOperations) {
    Camera& c = *level->camera;
    // Giving %y the value 7 makes a resolved argument distinguishable from the raw text "%y".
    controller.variables.push_back(std::make_unique<Var>("%y", "7"));
    const auto bounds = [&] {
        return std::vector<std::int32_t>{c.boundsLeft, c.boundsTop, c.boundsRight, c.boundsBottom};
    };
    struct Case {
        std::int32_t operation;
        std::vector<std::string> args;
        std::function<bool()> holds;
    } cases[] = {
        {3, {"chase"}, [&] { return c.mode == CameraMode::Chase; }},
        {3, {"xyz"}, [&] { return c.mode == CameraMode::Chase; }},
        {3, {}, [&] { return c.mode == CameraMode::Chase; }},
        {3, {"hard"}, [&] { return c.mode == CameraMode::Hard; }},
        {3, {"point"}, [&] { return c.mode == CameraMode::Point; }},
        {3, {"shift"}, [&] { return c.mode == CameraMode::Shift; }},
        {3, {"auto"}, [&] { return c.mode == CameraMode::Auto; }},
        {4,
         {"-10", "-20", "30", "40", "99"},
         [&] {
             return bounds() == std::vector<std::int32_t>{-10, -20, 30, 40};
         }},
        {4,
         {"1", "2", "3"},
         [&] {
             return bounds() == std::vector<std::int32_t>{-10, -20, 30, 40};
         }},
        {2,
         {"1", "2", "3"},
         [&] {
             return bounds() == std::vector<std::int32_t>{-10, -20, 30, 40};
         }},
        {5, {"60"}, [&] { return c.edgeMargin == 60; }},
        {6, {"c", "3"}, [&] { return c.chaseFactorX == 3 && c.chaseFactorY == 3; }},
        {6, {"c", "3", "4.5"}, [&] { return c.chaseFactorX == 3 && c.chaseFactorY == 4.5f; }},
        {6, {"p", "5"}, [&] { return c.pointFactorX == 5 && c.pointFactorY == 5; }},
        {6, {"s", "6", "7"}, [&] { return c.idleFactorX == 6 && c.idleFactorY == 7; }},
        {6, {"s", "9"}, [&] { return c.idleFactorX == 6 && c.idleFactorY == 7; }},
        {6,
         {"d", "1", "2", "3", "4"},
         [&] {
             return c.movingFactorX == 1 && c.movingFactorY == 2 && c.riseFactor == 3 && c.fallFactor == 4;
         }},
        {6, {"d", "9"}, [&] { return c.movingFactorX == 1 && c.fallFactor == 4; }},
        {6, {"c"}, [&] { return c.chaseFactorX == 3 && c.chaseFactorY == 4.5f; }},
        {7,
         {"100", "-5"},
         [&] { return c.lookAheadX == 100 && c.offsetY == -5 && c.currentLookAheadX == 0; }},
        {8, {"1.5"}, [&] { return c.lookAheadX == 1.5f && c.offsetY == -5; }},
        {9, {"-2.5"}, [&] { return c.offsetY == -2.5f && c.lookAheadX == 1.5f; }},
        // Arguments are used as written, not resolved.
        {9, {"%y"}, [&] { return c.offsetY == textToFloat("%y"); }},
        {42, {"1"}, [&] { return c.offsetY == textToFloat("%y"); }},
    };
    for (const Case& k : cases) {
        run(setCamera(k.operation, k.args), controller);
        EXPECT_TRUE(k.holds()) << k.operation << " " << (k.args.empty() ? "" : k.args[0]);
    }
}

// The layer is centred on 0, so its columns start at -320 and its rows at -80. Column 2 starts at
// -320 + 2 × 64 = -192, column 3 ends at -320 + 4 × 64 = -64, and row 1 starts at -80 + 32 = -48.
// Row 99 ends at the layer's bottom, 80.
TEST_F(LevelActionTest, SetCameraCellBoundsNeedACollisionLayer) {
    Camera& c = *level->camera;
    auto grid = std::make_unique<GridLayer>();
    level->collisionLayer = grid.get();
    level->layers.push_back(std::move(grid));
    run(setCamera(2, {"2", "1", "3", "99"}), controller);
    EXPECT_EQ(std::vector<std::int32_t>({c.boundsLeft, c.boundsRight, c.boundsTop, c.boundsBottom}),
              std::vector<std::int32_t>({-192, -64, -48, 80}));
    // With no arguments the bounds are the whole layer, ±320 by ±80.
    run(setCamera(2, {}), controller);
    EXPECT_EQ(std::vector<std::int32_t>({c.boundsLeft, c.boundsRight, c.boundsTop, c.boundsBottom}),
              std::vector<std::int32_t>({-320, 320, -80, 80}));
}

TEST_F(LevelActionTest, SetCameraTargetAndHardLock) {
    Camera& c = *level->camera;
    Object& self = *objects[0];
    level->objectTable = {objects[0].get(), objects[1].get()};
    self.x = 10;
    self.y = 20;
    // "t" makes the running object the target.
    run(setCamera(0, {"t"}), self);
    EXPECT_EQ(c.target, &self);
    run(setCamera(1, {}), self);
    // The lock puts the camera at x 260 and y 20 for an object at (10, 20).
    EXPECT_EQ(c.x, 260.0f);
    EXPECT_EQ(c.y, 20.0f);
    // "1" picks entry 1 of the level's object table.
    run(setCamera(0, {"1"}), self);
    EXPECT_EQ(c.target, objects[1].get());
    c.dx = 3;
    // "none" clears the target and also zeroes the camera's dx.
    run(setCamera(0, {"none"}), self);
    EXPECT_EQ(c.target, nullptr);
    EXPECT_EQ(c.dx, 0.0f);
    run(setCamera(1, {}), self);
    EXPECT_EQ(c.x, 260.0f) << "no target, no lock";
    // An object that goes is no target any more.
    run(setCamera(0, {"0"}), self);
    // Destroying the targeted object clears the camera's target.
    objects.clear();
    EXPECT_EQ(c.target, nullptr);
}

// With no level, both the input frame and the camera records trace nothing and change nothing.
TEST_F(LevelActionTest, WithoutALevelNothingHappens) {
    level.reset();
    startInput(0);
    frame(0, 0, true);
    run(setCamera(3, {"chase"}), controller);
    run(setCamera(0, {"t"}), controller);
    EXPECT_EQ(trace(), "");
}

} // namespace
} // namespace bramble
