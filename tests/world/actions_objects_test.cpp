// Object lifecycle actions: created indexes, removal with children, cancelling a behaviour,
// projectiles, attachment, groups and the events raised on them.

#include "app/game.h"
#include "world/actions_objects.h"
#include "world/actions_visual.h"
#include "world/camera.h"
#include "world_support.h"

#include <bit>

namespace bramble::test {
namespace {

// Gives the object running it a top speed of 300, as a projectile's own script would.
class TopSpeedData : public ActionData {
public:
    // Nothing is read from the stream, so a record of kind 31 is just its four-byte kind.
    explicit TopSpeedData(FileStream&) {}
    ActionPtr createAction(Script* other) const override;
};

class TopSpeedAction : public ActionOf<TopSpeedData> {
public:
    using ActionOf::ActionOf;
    // Scripts that are not Objects are left alone; either way the action finishes at once.
    ActionResult run(Script& self) override {
        if (auto* o = dynamic_cast<Object*>(&self)) o->setMaxSpeed(300);
        return ActionResult::Finished;
    }
};

ActionPtr TopSpeedData::createAction(Script* other) const {
    return std::make_shared<TopSpeedAction>(*this, other);
}

// Built once and shared by every test in this file: a label at 30, the top-speed action at 31, and
// the object-lifecycle and visual-effect actions.
const ActionFactory& objectsFactory() {
    static const ActionFactory factory = [] {
        ActionFactory f;
        f.add<LabelData>(30);
        f.add<TopSpeedData>(31);
        registerObjectLifecycleActions(f);
        registerVisualEffectActions(f);
        return f;
    }();
    return factory;
}

class ObjectActionTest : public WorldTest {
protected:
    // Each crate's onPing handler runs one label record, "ping", which the group test reads back
    // from streamLog.
    ObjectActionTest() {
        singletons().game = &game;
        game.frameDelta = 0.25f;
        layer->name = "items";
        Bytes handlers;
        str(str(handlers.i32(1), "onPing").i32(0).i32(1).i32(30), "ping");
        auto record = makeRecord("Crate", {10, 30, 20, 0}, {"Stand"});
        record->script = std::make_unique<ScriptData>(*files.open(handlers.data));
        crate = addRecord(std::move(record));
        addVariable(std::make_unique<Var>("%out", ""), level.get());
    }
    // The game member dies with the fixture, so the singleton must not keep pointing at it.
    ~ObjectActionTest() override { singletons().game = nullptr; }

    // The check on bytesLeft makes any record writer that leaves bytes unread fail the test. The
    // action runs with the level as its script.
    ActionResult run(const Bytes& bytes) {
        auto stream = files.open(bytes.data);
        ActionPtr action = createActionData(*stream)->createAction(nullptr);
        EXPECT_EQ(stream->bytesLeft(), 0);
        return action->run(*level);
    }
    std::string out() { return resolveVariable("%out", level.get(), level.get())->value(); }
    static std::string ref(const Object& o) { return std::to_string(o.index); }

    // Fields in order: the reference, the crate record's index, layer "items", x, y "7", a zero
    // byte, and the result variable. With reference "n" the position is taken as written.
    Bytes create(const std::string& reference, const std::string& x, const std::string& result) {
        Bytes b;
        str(str(str(str(str(b.i32(97), reference), std::to_string(crate)), "items"), x), "7").u8(0);
        str(b, result);
        return b;
    }

    ScopedActionFactory objects{objectsFactory()};
    Game game;
    std::int32_t crate = 0;
};

// The spawned anchor is -2, and created objects continue downward: -3 placed at 100 + 5, 200 + 7,
// then -4 at x 5.
TEST_F(ObjectActionTest, CreatedObjectsCountDownAndExistUntilTheirLayerDestroysThem) {
    Object& anchor = spawn(crate, 100, 200); // -2
    run(create(ref(anchor), "5", "%out"));
    EXPECT_EQ(out(), "-3");
    run(create("n", "5", "none"));
    Object* placed = level->findObject(-3);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 105) << "placed relative to the reference";
    EXPECT_EQ(placed->y, 207);
    EXPECT_EQ(level->findObject(-4)->x, 5) << "without a reference: where the texts say";
    EXPECT_EQ(out(), "-3") << "\"none\" writes no result";

    // The existence check writes "1" or "0". Removal only marks the object, so it still exists
    // until its layer's next update.
    Bytes exists;
    str(str(exists.i32(162), "-3"), "%out");
    run(exists);
    EXPECT_EQ(out(), "1");
    Bytes remove;
    str(remove.i32(12), "-3");
    run(remove);
    run(exists);
    EXPECT_EQ(out(), "1") << "still there until its layer's next update";
    layer->update();
    run(exists);
    EXPECT_EQ(out(), "0");
}

TEST_F(ObjectActionTest, ARemovedParentTakesItsAttachedChildrenAlong) {
    Object& parent = spawn(crate, 0, 0);
    Object& child = spawn(crate, 50, 50);
    child.setFacing(1);
    Bytes attach;
    str(str(attach.i32(113), ref(parent)), ref(child)).i32(4).i32(6);
    run(attach);
    EXPECT_EQ(child.parent, &parent);
    // Facing right mirrors the offset about the parent's box centre (10): 4 + (-1) x (-10 + 4) - 4.
    EXPECT_FLOAT_EQ(child.x, 6);
    EXPECT_FLOAT_EQ(child.y, 6);
    const std::int32_t childIndex = child.index;
    // After two layer updates the attached child is gone as well.
    parent.removed = true;
    layer->update();
    layer->update();
    EXPECT_EQ(level->findObject(childIndex), nullptr);
}

TEST_F(ObjectActionTest, DetachLeavesTheChildWhereItIs) {
    Object& parent = spawn(crate, 0, 0);
    Object& child = spawn(crate, 50, 50);
    child.attachTo(parent, 10, 0);
    Bytes detach;
    str(str(detach.i32(114), ref(parent)), ref(child));
    run(detach);
    EXPECT_EQ(child.parent, nullptr);
    // Once detached, the child stays at x 10 while the parent moves by 100.
    parent.moveByX(100);
    EXPECT_EQ(child.x, 10);
}

// The selector 13 given to the remove-update record cancels the scaling update, which is only
// taken off the list on the next runUpdateActions.
TEST_F(ObjectActionTest, RemoveUpdateCancelsTheSelectedBehaviourAndClearCancelsByKind) {
    Object& o = spawn(crate, 0, 0);
    Bytes scaling;
    str(scaling.i32(147), ref(o)).u8(0);
    for (float v : {0.0f, 1000.0f, 1.0f, 1.0f, 2.0f, 2.0f}) scaling.i32(std::bit_cast<std::int32_t>(v));
    str(scaling, "");
    run(scaling);
    ASSERT_NE(o.findUpdate(147), nullptr);
    Bytes removeUpdate;
    str(removeUpdate.i32(17), ref(o)).i32(13);
    run(removeUpdate);
    o.runUpdateActions();
    EXPECT_EQ(o.findUpdate(147), nullptr);

    struct Case {
        std::int32_t what;
        bool runningKept, updateKept;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {7, true, true}};
    for (const Case& c : cases) {
        // Each case first empties both lists, so that only this case's two actions are present.
        o.cancelAllActions();
        o.runUpdateActions();
        o.runRunningActions();
        run(scaling); // in the update list
        // A waiting rotation in the running list.
        Bytes waiting;
        // The long "100000" duration keeps the rotation waiting after its first run, so it stays
        // cancellable in the running list.
        str(str(str(str(waiting.i32(15), ref(o)).u8(1), "100000"), "90").i32(0), "");
        auto stream = files.open(waiting.data);
        ActionPtr rotate = createActionData(*stream)->createAction(nullptr);
        rotate->run(o);
        o.addRunningAction(rotate);
        Bytes clear;
        str(clear.i32(67), ref(o)).i32(c.what);
        run(clear);
        EXPECT_EQ(!rotate->cancelled, c.runningKept) << c.what;
        EXPECT_EQ(o.findUpdate(147) != nullptr && !o.findUpdate(147)->cancelled, c.updateKept) << c.what;
    }
}

TEST_F(ObjectActionTest, AProjectileAimedStraightDownFliesWithNoSideSpeed) {
    auto record = makeRecord("Bolt", {1, 1, 1, 1});
    Bytes handlers;
    str(handlers.i32(1), "onCreate").i32(0).i32(1).i32(31);
    record->script = std::make_unique<ScriptData>(*files.open(handlers.data));
    // The bolt's onCreate runs kind 31, so the projectile gets its top speed from its own script.
    const std::int32_t bolt = addRecord(std::move(record));
    Object& shooter = spawn(crate, 100, 100);
    Object& target = spawn(crate, 100, 400);
    shooter.dirX = 1;
    Bytes fire;
    str(str(fire.i32(107), ref(shooter)), ref(target)).i32(bolt).i32(1).i32(0).i32(20).i32(0);
    run(fire);
    ASSERT_EQ(layer->items.size(), 3u);
    auto* p = dynamic_cast<Object*>(layer->items[1].get());
    ASSERT_NE(p, nullptr) << "inserted after the shooter";
    // Shot at (100, 400), straight below the shooter at (100, 100), the bolt starts at y 120 with
    // all 300 of its speed on y and none on x.
    EXPECT_EQ(p->y, 120);
    EXPECT_EQ(p->maxSpeedX, 0);
    EXPECT_EQ(p->maxSpeedY, 300) << "its own script's speed, all of it downward";
    EXPECT_EQ(p->dirY, 1);
    EXPECT_EQ(level->findObject(p->index), nullptr) << "projectiles are not in the created list";
}

TEST_F(ObjectActionTest, GroupEventsReachTheVisibleMembersOrThoseNearTheCamera) {
    // Two group lists, so that group 1 exists.
    level->groupLists.resize(2);
    Object& near = spawn(crate, 100, 200);
    Object& far = spawn(crate, 900, 200);
    Object& outside = spawn(crate, 100, 200);
    for (Object* o : {&near, &far}) {
        Bytes add;
        // Adds the object to group 1. The same record with 1 in place of 0 removes it again, as
        // done below.
        str(add.i32(59), ref(*o)).i32(0).i32(1);
        run(add);
    }
    // Outside is on screen but not in the group, and far is in the group but not on screen.
    near.onScreen = far.onScreen = outside.onScreen = true;
    far.onScreen = false;
    Bytes visible;
    str(visible.i32(152).i32(1), "onPing");
    run(visible);
    EXPECT_EQ(streamLog(), std::vector<std::string>{"ping"}) << "only the visible member of the group";

    streamLog().clear();
    if (!level->camera) level->camera = std::make_unique<Camera>();
    level->camera->x = 0;
    level->camera->y = 0;
    Bytes area;
    str(str(str(str(str(area.i32(153).i32(1), "0"), "90"), "180"), "0"), "onPing");
    run(area); // [0, 90] x [-180, 0]: near's box [90, 130] x [180, 200] is below it
    EXPECT_TRUE(streamLog().empty());
    Bytes wider;
    str(str(str(str(str(wider.i32(153).i32(1), "0"), "90"), "0"), "180"), "onPing");
    run(wider); // [0, 90] x [0, 180]: edges count
    EXPECT_EQ(streamLog(), std::vector<std::string>{"ping"});

    Bytes removeFromGroup;
    str(removeFromGroup.i32(59), ref(near)).i32(1).i32(1);
    run(removeFromGroup);
    EXPECT_EQ(level->groupLists[1], std::vector<Object*>{&far});
}

TEST_F(ObjectActionTest, WaitingForTheEndOfAnAnimationThatHasEndedFinishesAtOnce) {
    Object& o = spawn(crate, 0, 0);
    Bytes wait;
    str(wait.i32(68), ref(o));
    EXPECT_EQ(run(wait), ActionResult::Finished);
}

} // namespace
} // namespace bramble::test
