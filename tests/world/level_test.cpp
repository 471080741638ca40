/*
 * Checks how a Level loads from bytes in the packed and development layouts, runs its scripts'
 * handlers, survives damaged input, sets its zoom limits, orders each frame's updates and draws,
 * saves, finds and forgets objects, picks, and keeps its camera within bounds. Fixtures build
 * level bytes from a LevelSpec through loadLevel and watch behaviour through a trace string or a
 * log of marks pushed by probe layers and step actions. Constructing or updating a Level makes it
 * current in the singletons, so several tests check or restore currentLevel, currentLevelScript
 * and currentCamera.
 */
#include "gui/gui.h"
#include "level_fixture.h"
#include "script/action_factory.h"
#include "script/resolve.h"
#include "world/camera.h"
#include "world/group_index.h"
#include "world/layer.h"
#include "world/object.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::LevelSpec;
using test::plainLayer;
using test::ProbeLayer;
using test::traced;

// Adds nothing to test::LevelTest; the loading tests share its setup under their own fixture name.
class LevelLoadTest : public test::LevelTest {};

TEST_F(LevelLoadTest, LoadsByNameInBothLayouts) {
    test::MainData tables;
    Bytes shared;
    // The shared definition traces "S" on onInit and "C" on onCreate; the expected trace shows the
    // level's overrides merge with it, so both onInit handlers run, shared one first.
    test::definition(shared, {traced("onInit", "S"), traced("onCreate", "C")});
    tables.scripts = {{"Shared", shared}};
    LevelSpec spec;
    spec.script = "Shared";
    spec.overrides = {traced("onInit", "O", 2), traced("onEnd", "E")};
    spec.objectCount = 3;
    spec.layers = {plainLayer("Back", {traced("onInit", "bi"), traced("onCreate", "bc")}),
                   plainLayer("Front", {traced("onInit", "fi")})};
    // The same tables and level bytes are loaded once per layout, so both must give the same trace
    // and state.
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "development");
        clearTrace();
        startData(tables, {{"Forest", test::levelBytes(spec)}}, packed);
        {
            // Scoped in a block so its destructor runs, firing onEnd and clearing the singletons,
            // before the checks after the block.
            Level level;
            EXPECT_EQ(singletons().currentLevel, &level) << "current from construction";
            level.load("Forest");
            EXPECT_EQ(trace(), "S O bi bc fi C ") << "shared script, merged override, layers, then onCreate";
            EXPECT_EQ(level.width, 2000);
            // The spec's height is 1000, so half of it is 500; the camera bounds below are ±width
            // ÷ 2 and ±height ÷ 2.
            EXPECT_EQ(level.halfHeight, 500.0f);
            ASSERT_TRUE(level.camera);
            EXPECT_EQ(singletons().currentCamera, level.camera.get());
            EXPECT_EQ(singletons().currentLevelScript, &level);
            const Camera& c = *level.camera;
            EXPECT_EQ(std::vector<std::int32_t>({c.boundsLeft, c.boundsRight, c.boundsTop, c.boundsBottom}),
                      std::vector<std::int32_t>({-1000, 1000, -500, 500}));
            EXPECT_EQ(level.objectCount(), 3);
            // The table has three slots yet index 2 finds nothing: the bytes hold no object to
            // fill it.
            EXPECT_EQ(level.findObject(2), nullptr);
            ASSERT_EQ(level.layerCount(), 2);
            EXPECT_EQ(level.findLayer("Front"), level.layers[1].get());
            EXPECT_EQ(level.findLayer("front"), nullptr) << "names are case-sensitive";
            EXPECT_EQ(level.layers[0]->width, 2000.0f) << "layers get the level's size";
            // Clearing here leaves only what destruction adds, so the trace after the block is
            // just onEnd's "E".
            clearTrace();
        }
        EXPECT_EQ(trace(), "E ");
        EXPECT_EQ(singletons().currentLevel, nullptr);
        EXPECT_EQ(singletons().currentLevelScript, nullptr);
        EXPECT_EQ(singletons().currentCamera, nullptr);
    }
}

TEST_F(LevelLoadTest, AScriptNameWithoutAnEntryGivesAnEmptyDefinitionThatOverridesFill) {
    LevelSpec spec;
    spec.script = "Missing";
    spec.overrides = {traced("onCreate", "C", 1)};
    // The missing script gives an empty definition, so only the override's onCreate traces.
    auto level = loadLevel(test::levelBytes(spec));
    EXPECT_EQ(trace(), "C ");
}

TEST_F(LevelLoadTest, DamagedFilesNeverCrash) {
    LevelSpec spec;
    spec.objectCount = 2;
    spec.overrides = {traced("onCreate", "C")};
    spec.layers = {plainLayer("A", {traced("onInit", "a")}), plainLayer("B")};
    const Bytes whole = test::levelBytes(spec);
    // Every truncation of a valid file.
    for (std::size_t n = 0; n < whole.data.size(); ++n) {
        Bytes cut;
        cut.data.assign(whole.data.begin(), whole.data.begin() + static_cast<std::ptrdiff_t>(n));
        auto level = loadLevel(cut, {}, false);
        level->update();
        level->render();
        // A cut file can only lose layers, never gain them beyond the two the whole file holds.
        EXPECT_LE(level->layerCount(), 2);
    }
    // Absurd counts are bounded by the bytes that could hold them.
    Bytes absurd;
    absurd.i32(100).i32(100).u8(0).i32(0).i32(0x7FFFFFFF).i32(0x7FFFFFFF);
    auto level = loadLevel(absurd, {}, false);
    EXPECT_LE(level->objectCount(), 4);
    // An index far past the table finds nothing instead of reading beyond it.
    EXPECT_EQ(level->findObject(0x7FFFFFF0), nullptr);
    // A name no layout has.
    Level missing;
    // An unknown name still leaves a camera, so the frame calls below have one to use.
    missing.load("Nowhere");
    ASSERT_TRUE(missing.camera);
    missing.update();
    missing.render();
}

TEST_F(LevelLoadTest, LayerKindsItCannotReadLeaveANullEntryAndStopTheList) {
    for (const std::int32_t kind : {7, 99, -1}) {
        LevelSpec spec;
        Bytes unknown;
        // The unreadable layer is just its kind followed by a zero.
        unknown.i32(kind).i32(0);
        spec.layers = {plainLayer("A"), unknown, plainLayer("B")};
        spec.overrides = {traced("onCreate", "C")};
        clearTrace();
        auto level = loadLevel(test::levelBytes(spec));
        // Reading stops at the unreadable kind: "A" and a null entry are kept, and "B" is never
        // read.
        ASSERT_EQ(level->layerCount(), 2) << kind;
        EXPECT_EQ(level->layers[1], nullptr);
        EXPECT_EQ(trace(), "C ") << "the level still completes";
        EXPECT_EQ(level->findLayer("B"), nullptr);
        // Every per-frame, picking and saving path must step over the null entry.
        level->update();
        level->render();
        level->pickAt(0, 0);
        auto out = FileStream::openWrite(files.path("save" + std::to_string(kind)));
        level->save(*out);
    }
}

TEST_F(LevelLoadTest, AGuiNamedDuringOnInitLoadsWithTheLevelAndKeepsUpdatingWhilePaused) {
    LevelSpec spec;
    Bytes setGuiName;
    // The onInit override holds one hand-built action ending in the name "Hud"; loading must then
    // create the GUI under that name.
    test::str(setGuiName.i32(131).i32(4).i32(1), "Hud");
    spec.overrides = {{"onInit", {setGuiName}}};
    auto level = loadLevel(test::levelBytes(spec));
    ASSERT_TRUE(level->gui);
    EXPECT_EQ(level->guiName, "Hud");
    int updates = 0;
    level->gui->addRunningAction(test::step([&updates](test::Step&) {
                                     ++updates;
                                     return ActionResult::Continuing;
                                 })->createAction(level->gui.get()));
    // While the level is paused, each update still updates the GUI, so two updates count two
    // steps.
    level->paused = true;
    level->update();
    level->update();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(guiHooks().levelGui(*level), level->gui.get()) << "GUI references reach the level's GUI";
}

TEST_F(LevelLoadTest, ZoomLimitsFollowTheWindowAndLevelSizes) {
    // The window's view is 1024 × 768.
    struct Case {
        std::int32_t w, h;
        float minZoom;
    } cases[] = {
        {2048, 1536, 0.5f},   // both larger: the larger ratio
        {4096, 1000, 0.768f}, // both larger, the height decides
        {2048, 500, 1.0f},    // the height fits
        {800, 3000, 1.0f},    // the width fits
        {0, 0, 1.0f},         // no size to divide by
        {-100, 500, 1.0f},
    };
    // minZoom works out as the larger of 1024 ÷ width and 768 ÷ height, kept at 1 once either axis
    // fits or the size is not positive; for 4096 × 1000 that is max(0.25, 0.768) = 0.768.
    for (const Case& c : cases) {
        LevelSpec spec;
        spec.width = c.w;
        spec.height = c.h;
        auto level = loadLevel(test::levelBytes(spec));
        EXPECT_FLOAT_EQ(level->minZoom, c.minZoom) << c.w << "x" << c.h;
        EXPECT_EQ(level->maxZoom, 2.0f);
    }
}

// --- Per frame -------------------------------------------------------------------------------------

class LevelFrameTest : public test::LevelTest {
protected:
    // Three ProbeLayers marked "0", "1" and "2" log "u" and "d" with their mark when updated and
    // drawn, so the logs show the order of each frame's work.
    LevelFrameTest() {
        LevelSpec spec;
        level = loadLevel(test::levelBytes(spec));
        for (const char* mark : {"0", "1", "2"})
            level->layers.push_back(std::make_unique<ProbeLayer>(mark, log));
        // A running action and an update action that note when they run.
        level->addRunningAction(test::step([this](test::Step&) {
                                    log.push_back("run");
                                    return ActionResult::Continuing;
                                })->createAction(level.get()));
        level->addUpdateAction(
            std::make_shared<test::StepData>([](test::Step&) { return ActionResult::Finished; },
                                             [this] { log.push_back("upd"); })
                ->createAction(level.get()));
    }
    std::vector<std::string> log;
    std::unique_ptr<Level> level;
};

TEST_F(LevelFrameTest, UpdateAndDrawOrders) {
    level->update();
    level->render();
    // An update runs the running actions, then the layers in order, then the update actions;
    // render draws the layers in order.
    EXPECT_EQ(log, (std::vector<std::string>{"run", "u0", "u1", "u2", "upd", "d0", "d1", "d2"}));
    log.clear();
    level->setLayersForward(false);
    level->update();
    level->render();
    EXPECT_EQ(log, (std::vector<std::string>{"run", "u2", "u1", "u0", "upd", "d0", "d1", "d2"}))
        << "backwards updates, drawing unchanged";
    log.clear();
    // A disabled layer is skipped by both update and draw, and a null entry by both as well.
    level->layers[1]->enabled = false;
    level->layers.push_back(nullptr);
    level->update();
    level->render();
    EXPECT_EQ(log, (std::vector<std::string>{"run", "u2", "u0", "upd", "d0", "d2"}));
}

TEST_F(LevelFrameTest, PausedOrSuspendedLevelsStillDraw) {
    level->camera->mode = CameraMode::Shift;
    for (const int which : {0, 1}) {
        log.clear();
        // The first pass pauses and the second suspends; either way an update logs nothing and
        // leaves the Shift camera's pending move unapplied.
        level->paused = which == 0;
        level->suspended = which == 1;
        level->camera->pendingX = 50;
        level->update();
        level->render();
        EXPECT_EQ(log, (std::vector<std::string>{"d0", "d1", "d2"}));
        EXPECT_EQ(level->camera->pendingX, 50.0f) << "the camera does not move";
    }
    level->paused = level->suspended = false;
    level->update();
    // With both flags cleared, one update applies the whole pending shift.
    EXPECT_EQ(level->camera->x, 50.0f);
}

TEST_F(LevelFrameTest, UpdateMakesTheLevelAndItsCameraCurrent) {
    Level other;
    // Constructing other made it current; an update of the fixture's level takes that back.
    EXPECT_EQ(singletons().currentLevel, &other);
    level->update();
    EXPECT_EQ(singletons().currentLevel, level.get());
    EXPECT_EQ(singletons().currentLevelScript, level.get());
    EXPECT_EQ(singletons().currentCamera, level->camera.get());
}

TEST_F(LevelFrameTest, DrawingAppliesTheCameraTransform) {
    level->camera->x = 30;
    level->camera->y = -20;
    level->camera->zoomX = level->camera->zoomY = 2;
    level->render();
    // Camera (30, -20) at zoom 2 maps world (40, -10) to ((40 − 30) × 2, (-10 − -20) × 2) = (20,
    // 20) in world direction, and the device flips y.
    const sys::Vec4 p = sys::transformPoint(sys::graphics().transform(sys::TransformKind::World), 40, -10, 0);
    EXPECT_FLOAT_EQ(p.x, 20.0f);
    // 10 units below the camera in the world: below the centre on screen, where the device's y is up.
    EXPECT_FLOAT_EQ(p.y, -20.0f);
}

TEST_F(LevelFrameTest, SaveWritesTheScriptPartAndEachLayer) {
    const std::string path = files.path("level.sav");
    {
        auto out = FileStream::openWrite(path);
        level->save(*out);
    }
    auto in = FileStream::openRead(path);
    // The script part comes first: variables, then the running actions and update actions, each
    // count followed by one int per action.
    EXPECT_EQ(in->readInt32(), 0) << "no variables";
    EXPECT_EQ(in->readInt32(), 1) << "one running action";
    in->readInt32();
    EXPECT_EQ(in->readInt32(), 1) << "one update action";
    in->readInt32();
    EXPECT_EQ(in->readInt32(), 3) << "layers";
    // Each probe layer writes its name, three zero ints and its kind.
    for (const char* name : {"0", "1", "2"}) {
        EXPECT_EQ(in->readString(), name);
        EXPECT_EQ(in->readInt32(), 0);
        EXPECT_EQ(in->readInt32(), 0);
        EXPECT_EQ(in->readInt32(), 0);
        EXPECT_EQ(in->readInt32(), 5) << "the kind comes last";
    }
    // Nothing follows the last layer.
    EXPECT_EQ(in->bytesLeft(), 0);
}

// --- Objects -----------------------------------------------------------------------------------------

class LevelObjectTest : public LevelFrameTest {
protected:
    LevelObjectTest() {
        // Three slots with 0 and 2 filled and 1 left null, so lookups cover a gap.
        level->objectTable.assign(3, nullptr);
        for (int i = 0; i < 3; ++i) {
            objects.push_back(std::make_unique<Object>());
            objects.back()->index = i;
        }
        level->objectTable[0] = objects[0].get();
        level->objectTable[2] = objects[2].get();
        // Created at run time: -2 and -3, and one not numbered yet.
        for (int i = 0; i < 2; ++i) {
            created.push_back(std::make_unique<Object>());
            // nextCreatedIndex is decremented before use, so the first two created objects get -2
            // and -3; the third keeps its default index and is never found by number.
            created.back()->index = --level->nextCreatedIndex;
            level->createdObjects.push_back(created.back().get());
        }
        created.push_back(std::make_unique<Object>());
        level->createdObjects.push_back(created.back().get());
    }
    ~LevelObjectTest() override {
        // Clears objects before created, the reverse of the order the members would otherwise be
        // destroyed in, and both before the level the base fixture holds.
        objects.clear();
        created.clear();
    }
    std::vector<std::unique_ptr<Object>> objects, created;
};

TEST_F(LevelObjectTest, FindObjectCoversTheTableAndTheCreatedObjects) {
    struct Case {
        std::int32_t index;
        Object* expected;
    } cases[] = {
        {0, objects[0].get()}, {1, nullptr},           {2, objects[2].get()},  {3, nullptr},
        {-1, nullptr},         {-2, created[0].get()}, {-3, created[1].get()}, {-4, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level->findObject(c.index), c.expected) << c.index;
        EXPECT_EQ(level->objectExists(c.index), c.expected != nullptr) << c.index;
        EXPECT_EQ(bramble::findObject(c.index), c.expected) << "through the script core's hook";
    }
}

TEST_F(LevelObjectTest, ResolveObjectDecidesByTheFirstCharacter) {
    Object& self = *objects[0];
    Object& other = *objects[2];
    // Read on self, the variable holds "-2", so "%target" resolves to the first created object.
    self.variables.push_back(std::make_unique<Var>("%target", "-2"));
    struct Case {
        const char* text;
        Object* expected;
    } cases[] = {
        {"n", nullptr}, {"none", nullptr}, {"o", &other},          {"other", &other},
        {"t", &self},   {"this", &self},   {"2", &other},          {"%target", created[0].get()},
        {"1", nullptr}, {"77", nullptr},   {"", objects[0].get()},
    };
    for (const Case& c : cases) EXPECT_EQ(level->resolveObject(c.text, &self, &other), c.expected) << c.text;
    // When the other script is the level itself, "o" has no object to give.
    EXPECT_EQ(level->resolveObject("o", &self, level.get()), nullptr) << "the other script is no object";
}

TEST_F(LevelObjectTest, AnObjectThatGoesIsForgottenEverywhere) {
    level->groupLists.resize(2);
    level->addToGroup(1, *objects[2]);
    level->addToGroup(1, *created[0]);
    level->pickedObject = objects[2].get();
    level->pressedObject = objects[2].get();
    level->camera->setTarget(objects[2].get());
    // Forgetting must clear every place that held the object: the table or created list, its group
    // and group index entry, the picked and pressed pointers and the camera's target.
    level->forgetObject(objects[2].get());
    level->forgetObject(created[0].get());
    EXPECT_EQ(level->findObject(2), nullptr);
    EXPECT_EQ(level->findObject(-2), nullptr);
    EXPECT_EQ(level->findObject(-3), created[1].get());
    EXPECT_TRUE(level->groupLists[1].empty());
    EXPECT_EQ(objects[2]->groupIndex, nullptr) << "the index forgets it too";
    EXPECT_EQ(level->pickedObject, nullptr);
    EXPECT_EQ(level->pressedObject, nullptr);
    EXPECT_EQ(level->camera->target, nullptr);
}

// A level shown in a GUI item lives beside the game's, and content may put the game's objects into
// its groups: they leave those groups when they go, whichever level was filed first, and a level
// that went before them is left alone.
TEST_F(LevelObjectTest, AnObjectInAnotherLevelsGroupsLeavesThemWhenItGoes) {
    Singletons& s = singletons();
    // Constructing a Level makes it current, so the three singletons are saved first and restored
    // after, leaving the fixture's level current.
    const auto made = [&] {
        Level* current = s.currentLevel;
        Script* script = s.currentLevelScript;
        Camera* camera = s.currentCamera;
        auto other = std::make_unique<Level>();
        other->groupLists.resize(2);
        s.currentLevel = current;
        s.currentLevelScript = script;
        s.currentCamera = camera;
        return other;
    };
    auto inner = made();
    level->groupLists.resize(2);
    level->addToGroup(0, *objects[0]); // filed in its own level's index first
    inner->addToGroup(1, *objects[0]);
    inner->addToGroup(1, *created[0]); // filed in the other level's index first
    inner->addToGroup(1, *objects[2]);
    // Destroying these two must drop them from inner's group 1 and its group index, whichever
    // level filed them first.
    objects[0].reset();
    created[0].reset();
    EXPECT_EQ(inner->groupLists[1], std::vector<Object*>{objects[2].get()});
    std::vector<GroupIndex::Candidate> near;
    // A search over huge bounds finds only the object that is still alive.
    inner->groupIndex.gather(1, {-1e6f, 1e6f, -1e6f, 1e6f}, 0, 0, inner->groupIndex.lastSeq(), near);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].object, objects[2].get());

    auto gone = made();
    gone->addToGroup(1, *objects[2]);
    // The level that went first is destroyed before the object leaves its group, so the object
    // must not reach back into it.
    gone.reset();
    objects[2].reset(); // must not reach into the level that went
    EXPECT_TRUE(inner->groupLists[1].empty());
}

TEST_F(LevelObjectTest, PickingAsksTheLayersFromTheTopAndTheTopHitStays) {
    auto& low = static_cast<ProbeLayer&>(*level->layers[0]);
    auto& high = static_cast<ProbeLayer&>(*level->layers[2]);
    // The low layer's wide spot covers the origin and reaches x -20; the high layer's narrow spot
    // sits at (20, 0).
    low.spots = {{objects[0].get(), 0, 0, 50}};
    high.spots = {{objects[2].get(), 20, 0, 10}};
    log.clear();
    level->pickAt(20, 0);
    EXPECT_EQ(level->pickedObject, objects[2].get());
    // Every enabled, pickable layer is asked from the top down, but the first hit is kept even
    // though the low spot also covers (20, 0).
    EXPECT_EQ(log, (std::vector<std::string>{"p2", "p1", "p0"}));
    level->pickedObject = nullptr;
    level->pickAt(-20, 0);
    EXPECT_EQ(level->pickedObject, objects[0].get());
    level->pickedObject = nullptr;
    high.pickable = false;
    level->layers[0]->enabled = false;
    log.clear();
    level->pickAt(20, 0);
    EXPECT_EQ(level->pickedObject, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"p1"}) << "disabled and unpickable layers are not asked";
}

TEST_F(LevelObjectTest, WorldHooksReachTheCurrentLevel) {
    // Makes this level current so the world hooks used by actions and readPointer reach it.
    level->makeCurrent();
    level->pickedObject = objects[0].get();
    // The clear action's picked-object kind.
    Bytes clear;
    clear.i32(48).i32(6);
    runList(*level, {createActionData(*files.open(clear))}, level.get());
    EXPECT_EQ(level->pickedObject, nullptr);

    level->camera->x = 100;
    level->camera->zoomX = 2;
    input.setMouse(50, 10);
    // The pointer's world x is the camera x plus the mouse x over the zoom: 100 + 50 ÷ 2 = 125.
    EXPECT_EQ(readPointer(0), 125) << "the pointer in world units";

    // Edge scrolling asks the current camera for a shift.
    Bytes edge;
    edge.i32(40);
    runList(*level, {createActionData(*files.open(edge))}, level.get());
    input.setMouse(511, 0);
    // The edge-scrolling action runs as an update action, so it is stepped here with the mouse at
    // (511, 0).
    level->runUpdateActions();
    EXPECT_GT(level->camera->pendingX, 0.0f);
    EXPECT_EQ(level->camera->pendingY, 0.0f);
}

// --- Camera operations bounded by the level ----------------------------------------------------------

TEST_F(LevelFrameTest, ZoomStaysWithinTheLimitsOnBothAxes) {
    level->minZoom = 0.5f;
    const float deltas[] = {0.3f, 5.0f, -0.2f, -10.0f, 0.1f};
    for (float d : deltas) {
        const float before = level->camera->zoomX;
        // Starting from zoom 1 the deltas give 1.3, then 2 (clamped from 6.3), 1.8, 0.5 (clamped
        // from -8.2) and 0.6.
        level->zoomBy(d);
        const Camera& c = *level->camera;
        EXPECT_GE(c.zoomX, level->minZoom);
        EXPECT_LE(c.zoomX, level->maxZoom);
        EXPECT_EQ(c.zoomY, c.zoomX);
        EXPECT_FLOAT_EQ(c.zoomX, std::clamp(before + d, level->minZoom, level->maxZoom));
    }
}

TEST_F(LevelFrameTest, PanAndSnapKeepTheViewInsideTheLevel) {
    // The level is 2000 × 1000 and the view 1024 × 768: at zoom 1 x stays within ±488, y within ±116.
    Camera& c = *level->camera;
    // Panning moves the camera against the drag, so a drag of -100.4 puts it at 100.4.
    level->pan(-100.4f, 0);
    EXPECT_FLOAT_EQ(c.x, 100.4f);
    level->snapToPixel();
    EXPECT_FLOAT_EQ(c.x, 100.0f);
    level->pan(0.6f, 0);
    // 100 + 0.6 would be 100.6; the pan moves the camera to 99.4, which rounds to 99.
    level->snapToPixel();
    EXPECT_FLOAT_EQ(c.x, 99.0f) << "to the nearer whole unit";
    level->pan(-5000, 5000);
    // (2000 − 1024) ÷ 2 = 488 and (1000 − 768) ÷ 2 = 116.
    EXPECT_FLOAT_EQ(c.x, 488.0f);
    EXPECT_FLOAT_EQ(c.y, -116.0f);
    c.zoomX = c.zoomY = 2;
    level->pan(-5000, 0);
    EXPECT_FLOAT_EQ(c.x, 744.0f) << "(1000 × 2 − 512) ÷ 2";
    // Zoomed out below the window's size, the level is centred.
    level->minZoom = 0.25f;
    // The clamped zoom 0.25 makes the level 500 × 250 on screen, smaller than the window, so the
    // camera centres on the origin.
    level->zoomBy(-5);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    level->resetCameraZoom();
    // Resetting sets both axes to the level's minZoom.
    EXPECT_EQ(c.zoomX, 0.25f);
    EXPECT_EQ(c.zoomY, 0.25f);
}

TEST_F(LevelFrameTest, ResettingTheZoomActsOnTheCurrentCamera) {
    level->minZoom = 0.5f;
    level->camera->zoomX = level->camera->zoomY = 2;
    std::unique_ptr<Level> other = loadLevel(test::levelBytes(LevelSpec{}));
    ASSERT_EQ(singletons().currentCamera, other->camera.get());
    other->camera->zoomX = other->camera->zoomY = 3;
    // The level's own minZoom of 0.5 is applied to the current camera, which belongs to other.
    level->resetCameraZoom();
    EXPECT_EQ(other->camera->zoomX, 0.5f);
    EXPECT_EQ(other->camera->zoomY, 0.5f);
    EXPECT_EQ(level->camera->zoomX, 2.0f) << "the level's own camera is not the one shown";
}

} // namespace
} // namespace bramble
