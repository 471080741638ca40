// Object and layer property actions: the set operations, the get properties, distances, set points
// and layer switches.

#include "world/actions_properties.h"
#include "world_support.h"

#include <functional>

namespace bramble::test {
namespace {

const ActionFactory& propertiesFactory() {
    static const ActionFactory factory = [] {
        // Only the property actions are registered, so records of any other kind cannot be built
        // by this factory.
        ActionFactory f;
        registerObjectPropertyActions(f);
        return f;
    }();
    return factory;
}

class PropertyActionTest : public WorldTest {
protected:
    PropertyActionTest() {
        layer->name = "items";
        // Two views, so operations 22 and 34 can name "Glow". The two set points are (5, -6) and
        // (7, 8).
        auto record = makeRecord("Crate", {10, 30, 20, 0}, {"Stand", "Glow"});
        record->setPoints = {{5, -6}, {7, 8}};
        crate = addRecord(std::move(record));
        // %out starts as "kept" so the tests can see when an action writes nothing. %y is "4" for
        // the resolved-argument case.
        addVariable(std::make_unique<Var>("%out", "kept"), level.get());
        addVariable(std::make_unique<Var>("%y", "4"), level.get());
    }

    void run(const Bytes& bytes) {
        auto stream = files.open(bytes.data);
        ActionPtr action = createActionData(*stream)->createAction(nullptr);
        EXPECT_EQ(stream->bytesLeft(), 0);
        // Every property action here is expected to finish at once.
        EXPECT_EQ(action->run(*level), ActionResult::Finished);
    }
    void set(const Object& o, std::int32_t operation, const std::vector<std::string>& arguments) {
        Bytes b;
        str(b.i32(115), std::to_string(o.index))
            .i32(operation)
            .i32(static_cast<std::int32_t>(arguments.size()));
        for (const std::string& a : arguments) str(b, a);
        run(b);
    }
    // The get record names the object, the property and the output variable; the result is read
    // back from %out.
    std::string get(const Object& o, std::int32_t property) {
        Bytes b;
        str(str(b.i32(104), std::to_string(o.index)).i32(property), "%out");
        run(b);
        return out();
    }
    std::string out() { return resolveVariable("%out", level.get(), level.get())->value(); }

    ScopedActionFactory properties{propertiesFactory()};
    std::int32_t crate = 0;
};

// Each case runs on a fresh crate at (100, 200) with speedX 50. For example, 6 resolves %y to 4,
// 14 adds -5 to y 200, 15 with "0" faces left, 35 zeroes speedX, 21 with "150" leaves alpha at 1,
// and 99 changes nothing.
TEST_F(PropertyActionTest, SetOperationsChangeTheirFieldsAndNothingElse) {
    struct Case {
        std::int32_t operation;
        std::vector<std::string> arguments;
        std::function<bool(const Object&)> holds;
    } cases[] = {
        {0, {"false"}, [](const Object& o) { return !o.enabled; }},
        {0, {"TRUE"}, [](const Object& o) { return !o.enabled; }}, // only "true" as written
        {1, {"0.25"}, [](const Object& o) { return o.view->colour.alpha == 0.25f; }},
        {21, {"150"}, [](const Object& o) { return o.view->colour.alpha == 1; }},
        {6, {"%y", "9"}, [](const Object& o) { return o.decelX == 4 && o.gravity == 9; }},
        {8, {"120"}, [](const Object& o) { return o.maxSpeedX == 120 && o.maxSpeedY == 120; }},
        {8, {"120", "30"}, [](const Object& o) { return o.maxSpeedX == 120 && o.maxSpeedY == 30; }},
        {11, {"40"}, [](const Object& o) { return o.x == 40; }},
        {14, {"-5"}, [](const Object& o) { return o.y == 195; }},
        {15, {"0", "70"}, [](const Object& o) { return o.dirX == -1 && o.speedX == 70; }},
        {16, {"-1", "70"}, [](const Object& o) { return o.dirY == -1 && o.speedY == 70; }},
        {17, {"1"}, [](const Object& o) { return o.dirX == 1 && o.facing == 1; }},
        {26, {"45"}, [](const Object& o) { return o.rotation == 45; }},
        {27, {"2"}, [](const Object& o) { return o.view->flip == 2; }},
        {27, {"3"}, [](const Object& o) { return o.view->flip == 3; }},
        {35, {"2", "3"}, [](const Object& o) { return o.speedX == 0 && o.scaleX == 2 && o.scaleY == 3; }},
        {38, {"2"}, [](const Object& o) { return o.scaleX == 1; }}, // needs two
        {22, {"Glow"}, [](const Object& o) { return o.extraViews.size() == 1; }},
        {34, {"Glow"}, [](const Object& o) { return o.view->data.name == "Glow"; }},
        {46, {"12"}, [](const Object& o) { return o.zOffset == 12; }},
        {47, {"false"}, [](const Object& o) { return !o.visible; }},
        {99, {"1"}, [](const Object& o) { return o.enabled && o.x == 100; }},
    };
    for (const Case& c : cases) {
        Object& o = spawn(crate, 100, 200);
        o.speedX = 50;
        set(o, c.operation, c.arguments);
        EXPECT_TRUE(c.holds(o)) << "operation " << c.operation;
    }
    Object& untouched = spawn(crate, 100, 200);
    set(untouched, 0, {});
    // With no argument, operation 0 leaves the object enabled.
    EXPECT_TRUE(untouched.enabled) << "no arguments, no change";
}

TEST_F(PropertyActionTest, StandingOnAnObjectResolvesItsNameOnce) {
    Object& ground = spawn(crate, 0, 300);
    addVariable(std::make_unique<Var>("%ground", std::to_string(ground.index)), level.get());
    // The value of %name is the text "%ground" itself.
    addVariable(std::make_unique<Var>("%name", "%ground"), level.get());
    Object& o = spawn(crate, 0, 0);
    set(o, 19, {"%ground"});
    EXPECT_FLOAT_EQ(o.y, ground.top); // the crate's box reaches 0 below its position
    o.setY(0);
    set(o, 19, {"%name"}); // its value "%ground" is read once: no object number, no object
    EXPECT_FLOAT_EQ(o.y, 0);
}

TEST_F(PropertyActionTest, GuiOnTopTurnsTheOverlayPassOnButNotOff) {
    Object& o = spawn(crate, 0, 0);
    set(o, 41, {"true"});
    // Setting the option on any object turns on the level's overlay pass, and turning it off on
    // that object does not turn the pass off.
    EXPECT_TRUE(level->overlayPass);
    set(o, 41, {"false"});
    EXPECT_FALSE(o.guiOnTop);
    EXPECT_TRUE(level->overlayPass);
}

TEST_F(PropertyActionTest, GetWritesTruncatedValuesAndLeavesUnknownPropertiesAlone) {
    // Values are truncated toward zero: 10.9 gives "10" and -3.5 gives "-3".
    Object& o = spawn(crate, 10.9f, -3.5f);
    EXPECT_EQ(get(o, 1), "10");
    EXPECT_EQ(get(o, 2), "-3");
    EXPECT_EQ(get(o, 0), std::to_string(o.index));
    EXPECT_EQ(get(o, 8), "1");
    EXPECT_EQ(get(o, 7), "-1");
    // The value is reset, so the next two reads show that properties 9 and 42 write nothing.
    resolveVariable("%out", level.get(), level.get())->setValue("kept");
    EXPECT_EQ(get(o, 9), "kept");
    EXPECT_EQ(get(o, 42), "kept");
}

TEST_F(PropertyActionTest, DistancesAndSetPoints) {
    Object& a = spawn(crate, 0, 0);
    Object& b = spawn(crate, 30, 40.9f);
    Bytes distance;
    str(str(str(distance.i32(60), std::to_string(a.index)), std::to_string(b.index)), "%out");
    run(distance);
    // From (0, 0) to (30, 40.9) the distance is about 50.72, written as "50".
    EXPECT_EQ(out(), "50");

    auto setPoint = [&](const std::string& point, std::int32_t mode) {
        Bytes p;
        str(str(str(p.i32(130), std::to_string(b.index)), point).i32(mode), "%out");
        str(p, "%y");
        run(p);
        return out() + "," + resolveVariable("%y", level.get(), level.get())->value();
    };
    // Mode 0 gives the stored point (7, 8). Mode 1 adds it to b's position: (30 + 5, 40.9 − 6) =
    // (35, 34.9), written as 35 and 34.
    EXPECT_EQ(setPoint("1", 0), "7,8");
    EXPECT_EQ(setPoint("0", 1), "35,34");
    // There is no point 2, so %out and %y keep the previous "35,34".
    EXPECT_EQ(setPoint("2", 1), "35,34") << "no third point: nothing written";
}

TEST_F(PropertyActionTest, LayerSwitchesAndMovingAnObjectToAnotherLayer) {
    auto owned = std::make_unique<LayerItem>();
    LayerItem& front = *owned;
    front.name = "front";
    front.level = level.get();
    level->layers.push_back(std::move(owned));
    Object& o = spawn(crate, 0, 0);
    set(o, 44, {"front"});
    EXPECT_EQ(o.layer, &front);
    ASSERT_EQ(front.items.size(), 1u);
    EXPECT_TRUE(layer->items.empty());
    set(o, 44, {"nowhere"});
    EXPECT_EQ(o.layer, &front);

    auto setLayer = [&](const char* name, std::int32_t operation, const char* argument) {
        Bytes b;
        str(str(b.i32(134), name).i32(operation).i32(1), argument);
        run(b);
    };
    // The layer record names the layer, the operation and one argument: 2 sets the sort mode, 3
    // the draw order, 0 enabled, 1 pickable.
    setLayer("front", 2, "Up");
    EXPECT_EQ(front.sortMode, LayerItem::kIncreasing);
    setLayer("front", 3, "Down");
    EXPECT_FALSE(front.drawReversed);
    setLayer("front", 0, "false");
    EXPECT_FALSE(front.enabled);
    setLayer("front", 1, "false");
    EXPECT_FALSE(front.pickable);
}

} // namespace
} // namespace bramble::test
