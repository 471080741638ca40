// Visual-effect actions on objects: timed rotation and scale (waiting, or living in the object's
// update list), pulse, flicker, fade, particle effects on objects and in layers with their control,
// animation names and filler lengths.

#include "app/game.h"
#include "view/object_view_kinds.h"
#include "view/particle.h"
#include "view/particle_data.h"
#include "world/actions_objects.h"
#include "world/actions_visual.h"
#include "world_support.h"

#include <bit>

namespace bramble::test {
namespace {

// Writes the float's raw 32-bit pattern through the integer writer, so a reader that takes those
// four bytes as a float gets the same value back. It returns the builder so that calls can chain.
Bytes& f32(Bytes& b, float v) {
    return b.i32(std::bit_cast<std::int32_t>(v));
}

// This is a function-local static, so the factory is built on the first call and shared by every
// test after that. Label type 30 is registered here because the hero's "onDone" handler runs a
// type-30 action, and that action is what puts "done" into the stream log.
const ActionFactory& visualFactory() {
    static const ActionFactory factory = [] {
        ActionFactory f;
        f.add<LabelData>(30);
        registerVisualEffectActions(f);
        registerObjectLifecycleActions(f);
        return f;
    }();
    return factory;
}

class VisualActionTest : public WorldTest {
protected:
    // A frameDelta of 0.25 means each run of an action advances a quarter second. A 1000 ms action
    // therefore needs four runs after its start, and a 500 ms action needs two.
    VisualActionTest() {
        singletons().game = &game;
        game.frameDelta = 0.25f;
        Bytes handlers;
        // This is a handler table with one entry, "onDone", whose body is a type-30 action
        // carrying the text "done". Raising that event on the hero is what the stream log records.
        str(str(handlers.i32(1), "onDone").i32(0).i32(1).i32(30), "done");
        auto record = makeRecord("Hero", {10, 30, 20, 0}, {"Stand", "Walk", "Glow"});
        record->script = std::make_unique<ScriptData>(*files.open(handlers.data));
        hero = &spawn(addRecord(std::move(record)), 100, 200);
        layer->name = "items";
        // "%id" starts as "none yet" so that a test can tell whether an action wrote an id or left
        // the variable alone.
        addVariable(std::make_unique<Var>("%id", "none yet"), level.get());
    }
    // The pointer is cleared so that no later test sees this fixture's Game after it is destroyed.
    ~VisualActionTest() override { singletons().game = nullptr; }

    // The action of `bytes`, run once with the level as the running script.
    ActionPtr start(const Bytes& bytes, ActionResult expected) {
        // The action is created with no owner and run once with the level as the running script.
        // The bytesLeft check fails whenever the encoding has fields the reader did not consume,
        // which catches a test that writes one field too many.
        auto stream = files.open(bytes.data);
        ActionPtr action = createActionData(*stream)->createAction(nullptr);
        EXPECT_EQ(stream->bytesLeft(), 0);
        EXPECT_EQ(action->run(*level), expected);
        return action;
    }
    // This builds the smallest particle record the reader accepts: a loop flag, then a float and a
    // byte, then four zero floats, then an emitter count of zero. It returns the record's index in
    // content->particles, which is the number a particle action refers to.
    std::int32_t addParticleRecord(bool loop) {
        Bytes b;
        b.u8(loop ? 1 : 0);
        f32(b, 1).u8(1);
        for (int i = 0; i < 4; ++i) f32(b, 0);
        b.i32(0); // no emitters
        auto record = std::make_unique<ParticleData>();
        record->read(*files.open(b.data));
        content->particles.push_back(std::move(record));
        return static_cast<std::int32_t>(content->particles.size() - 1);
    }
    std::string variable(const char* name) {
        return resolveVariable(name, level.get(), level.get())->value();
    }

    // The visual factory is in force for as long as the fixture lives, so createActionData in
    // start resolves these action types.
    ScopedActionFactory visual{visualFactory()};
    Game game;
    Object* hero = nullptr;
};

// The rotation encoding is: the type, the object, a wait flag, the duration and the angle (both as
// text), an int 0, and the event to raise at the end. An empty event name raises nothing.
Bytes rotate(const std::string& object, bool wait, const std::string& ms, const std::string& angle,
             const std::string& event) {
    Bytes b;
    str(b.i32(15), object).u8(wait ? 1 : 0);
    str(str(str(b, ms), angle).i32(0), event);
    return b;
}

TEST_F(VisualActionTest, WaitingRotationStepsFromTheRunningListAndRaisesItsEventOnTheObject) {
    const std::string index = std::to_string(hero->index);
    // The starting run only sets the rotation up. Each later run adds 90 × 0.25 s / 1 s = 22.5
    // degrees. The fourth run lands exactly on 90 and finishes.
    ActionPtr a = start(rotate(index, true, "1000", "90", "onDone"), ActionResult::Waiting);
    const float expected[] = {22.5f, 45, 67.5f};
    for (float r : expected) {
        EXPECT_EQ(a->run(*level), ActionResult::Waiting);
        EXPECT_FLOAT_EQ(hero->rotation, r);
    }
    EXPECT_EQ(a->run(*level), ActionResult::Finished);
    EXPECT_EQ(hero->rotation, 90);
    EXPECT_EQ(streamLog(), std::vector<std::string>{"done"});

    streamLog().clear();
    // With a zero duration, the first run after the start already finishes.
    ActionPtr silent = start(rotate(index, true, "0", "10", ""), ActionResult::Waiting);
    EXPECT_EQ(silent->run(*level), ActionResult::Finished);
    EXPECT_TRUE(streamLog().empty()) << "no end event without a name";
}

TEST_F(VisualActionTest, ScaleWithoutWaitLivesInTheObjectsUpdateListUnderItsTypeIndex) {
    Bytes b;
    // Wait is 0 here, so start returns Detached. The action then lives in the hero's update list
    // under its type index, 140.
    str(b.i32(140), std::to_string(hero->index)).u8(0);
    str(str(str(b, "500"), "3"), "2").i32(0);
    str(b, "");
    start(b, ActionResult::Detached);
    ASSERT_NE(hero->findUpdate(140), nullptr);
    // From a scale of 1, one quarter second of 500 ms is half the way: x becomes 1 + (3 − 1) × 0.5
    // = 2 and y becomes 1 + (2 − 1) × 0.5 = 1.5.
    hero->runUpdateActions();
    EXPECT_FLOAT_EQ(hero->scaleX, 2);
    EXPECT_FLOAT_EQ(hero->scaleY, 1.5f);
    // The second update reaches the target at 0.5 s. By the third update the action has ended and
    // been dropped from the list.
    hero->runUpdateActions();
    hero->runUpdateActions();
    EXPECT_EQ(hero->scaleX, 3);
    EXPECT_EQ(hero->findUpdate(140), nullptr) << "it ended and its list let it go";
}

TEST_F(VisualActionTest, ScalingPulsesAndReturnsExactlyToTheEarlierScale) {
    // These earlier scales are what the pulse must restore exactly when its time is up, not the
    // values it grew from.
    hero->scaleX = 0.7f;
    hero->scaleY = 0.9f;
    Bytes b;
    str(b.i32(147), std::to_string(hero->index)).u8(0);
    f32(f32(b, 1000), 1000);
    // The last four floats give 1, 1 as the starting scale and 2, 3 as the peak. After 0.75 s, x =
    // 1 + (2 − 1) × 0.75 = 1.75 and y = 1 + (3 − 1) × 0.75 = 2.5.
    for (float v : {1.0f, 1.0f, 2.0f, 3.0f}) f32(b, v);
    str(b, "unused");
    start(b, ActionResult::Detached);
    const float expectedX[] = {1.25f, 1.5f, 1.75f};
    for (float x : expectedX) {
        hero->runUpdateActions();
        EXPECT_FLOAT_EQ(hero->scaleX, x);
    }
    EXPECT_FLOAT_EQ(hero->scaleY, 2.5f);
    hero->runUpdateActions(); // a second: its duration is up
    EXPECT_EQ(hero->scaleX, 0.7f);
    EXPECT_EQ(hero->scaleY, 0.9f);
}

TEST_F(VisualActionTest, FlickerOnAMissingViewChangesNothingUntilItsEnd) {
    hero->view->colour.alpha = 0.4f;
    Bytes b;
    // This flicker lasts 500 ms and names "Nowhere", a view the hero does not have. It therefore
    // runs its course without touching any alpha until it finishes.
    str(b.i32(25), std::to_string(hero->index)).u8(0).i32(500).i32(100);
    f32(f32(b, 0), 1);
    str(b, "Nowhere");
    ActionPtr a = start(b, ActionResult::Continuing);
    EXPECT_EQ(a->run(*level), ActionResult::Continuing);
    EXPECT_EQ(hero->view->colour.alpha, 0.4f);
    // The second run after the start reaches 0.5 s. The end still sets the alpha to 1, even though
    // the view name matched nothing.
    EXPECT_EQ(a->run(*level), ActionResult::Finished);
    EXPECT_EQ(hero->view->colour.alpha, 1);
}

TEST_F(VisualActionTest, FadeFromTheCurrentAlphaReachesEveryView) {
    hero->addExtraView("Glow");
    hero->view->colour.alpha = 0.5f;
    Bytes b;
    // The wait flag is 1 and the duration is 500 ms. A start value of -1 means the fade begins at
    // the view's current alpha of 0.5 and goes to 1.
    str(b.i32(26), std::to_string(hero->index)).u8(1).i32(500);
    f32(f32(b, -1), 1);
    ActionPtr a = start(b, ActionResult::Waiting);
    EXPECT_EQ(hero->view->colour.alpha, 0.5f) << "no alpha in the starting frame";
    EXPECT_EQ(a->run(*level), ActionResult::Waiting);
    // After 0.25 s of 0.5 s the alpha is halfway, 0.5 + (1 − 0.5) × 0.5 = 0.75. The same value is
    // set on the extra "Glow" view.
    EXPECT_FLOAT_EQ(hero->view->colour.alpha, 0.75f);
    EXPECT_FLOAT_EQ(hero->extraViews.at(0)->colour.alpha, 0.75f);
    EXPECT_EQ(a->run(*level), ActionResult::Finished);
    EXPECT_EQ(hero->view->colour.alpha, 1);
}

Bytes showParticle(const std::string& object, std::int32_t record, std::int32_t mode, const std::string& x,
                   const std::string& id) {
    Bytes b;
    // The particle encoding is: the type, the object, the particle record index, the placement
    // mode, the x offset as text, the y offset "5", a flag byte, and the variable that receives
    // the id.
    str(b.i32(23), object).i32(record).i32(mode);
    str(str(b, x), "5").u8(1);
    str(b, id);
    return b;
}

TEST_F(VisualActionTest, AParticleOnAnObjectMirrorsItsOffsetFollowsItAndGetsAnIdOnlyWhenLooping) {
    hero->setFacing(1); // facing right
    const std::string index = std::to_string(hero->index);
    // The first record does not loop. The layer already holds the hero, so adding the effect makes
    // two items.
    start(showParticle(index, addParticleRecord(false), 0, "20", "%id"), ActionResult::Finished);
    ASSERT_EQ(layer->items.size(), 2u);
    auto* effect = dynamic_cast<Particle*>(layer->items[0].get());
    ASSERT_NE(effect, nullptr) << "mode 0 places it before the object";
    // The hero faces right, so the x offset of 20 is subtracted from the box centre instead of
    // added. The y is 200 + 5.
    EXPECT_FLOAT_EQ(effect->x, hero->x + hero->boxCentreX - 20);
    EXPECT_EQ(effect->y, 205);
    EXPECT_EQ(effect->zOffset, hero->zOffset - 5 + 10);
    EXPECT_EQ(variable("%id"), "none yet") << "a non-looping effect gets no id";
    // The effect is attached to the hero, so moving the hero by 7 moves the effect by the same
    // amount.
    hero->moveByX(7);
    EXPECT_FLOAT_EQ(effect->x, hero->x + hero->boxCentreX - 20) << "attached, it follows";

    // A looping record does get an id, written into "%id". Mode 1 inserts the effect after the
    // hero, at index 2, and the level can look it up by that id.
    start(showParticle(index, addParticleRecord(true), 1, "0", "%id"), ActionResult::Finished);
    const std::string id = variable("%id");
    EXPECT_EQ(id, std::to_string(hero->index - 1));
    auto* looping = dynamic_cast<Particle*>(layer->items[2].get());
    ASSERT_NE(looping, nullptr) << "mode 1 places it after the object";
    EXPECT_EQ(level->findItem(std::stoi(id)), looping);

    Bytes remove;
    // Type 94 with kind 3 only marks the effect removed. The layer's next update destroys it, and
    // the lookup by id then returns null.
    str(remove.i32(94), id).i32(3).i32(0);
    start(remove, ActionResult::Finished);
    EXPECT_TRUE(looping->removed);
    layer->update();
    EXPECT_EQ(level->findItem(std::stoi(id)), nullptr)
        << "its layer destroyed it and it left the level's list";
}

// An effect given an index is an item scripts can ask about, detach and remove, but never an object of
// a group list.
TEST_F(VisualActionTest, AnIndexedEffectAnswersTheItemActionsButJoinsNoGroup) {
    // The effect starts attached to the hero. Each block below is a general item action applied to
    // the effect's id.
    const std::string index = std::to_string(hero->index);
    start(showParticle(index, addParticleRecord(true), 1, "0", "%id"), ActionResult::Finished);
    const std::string id = variable("%id");
    auto* looping = dynamic_cast<Particle*>(level->findItem(std::stoi(id)));
    ASSERT_NE(looping, nullptr);
    ASSERT_EQ(looping->parent, hero);

    Bytes exists;
    // The existence query writes "1" into "%id" because the id names a live item.
    str(str(exists.i32(162), id), "%id");
    start(exists, ActionResult::Finished);
    EXPECT_EQ(variable("%id"), "1");

    Bytes group;
    // Adding the effect to group list 0 leaves that list empty, because a particle never joins a
    // group.
    str(group.i32(59), id).i32(0).i32(0);
    start(group, ActionResult::Finished);
    EXPECT_TRUE(level->groupLists.at(0).empty());

    Bytes dettach;
    // Detaching breaks the link on both sides: the effect loses its parent and the hero loses its
    // child.
    str(str(dettach.i32(114), index), id);
    start(dettach, ActionResult::Finished);
    EXPECT_EQ(looping->parent, nullptr);
    EXPECT_TRUE(hero->children.empty());

    Bytes attach;
    // Reattaching uses offsets 4 and -3, so the effect's x becomes hero.x + 4.
    str(str(attach.i32(113), index), id).i32(4).i32(-3);
    start(attach, ActionResult::Finished);
    EXPECT_EQ(looping->parent, hero);
    EXPECT_FLOAT_EQ(looping->x, hero->x + 4);

    Bytes remove;
    str(remove.i32(12), id);
    start(remove, ActionResult::Finished);
    EXPECT_TRUE(looping->removed);
}

TEST_F(VisualActionTest, ParticlesInALayerAndTheirControlRefuseWhatIsNotAnEffect) {
    Bytes b;
    // Type 49 places a looping effect in the layer named "items", not on the object.
    str(b.i32(49), std::to_string(hero->index)).i32(addParticleRecord(true));
    str(b, "items").i32(-3).i32(4);
    str(b, "%id");
    start(b, ActionResult::Finished);
    auto* effect = dynamic_cast<Particle*>(layer->items.back().get());
    ASSERT_NE(effect, nullptr);
    // The hero is at 100, 200 and the offsets are -3 and 4, which gives x 97 and y 204.
    EXPECT_EQ(effect->x, 97);
    EXPECT_EQ(effect->y, 204);

    // Kinds 1 and 2 with "false" switch off looping and emitting on the effect named by its id.
    for (auto [kind, argument] : {std::pair{1, "false"}, {2, "false"}}) {
        Bytes set;
        str(str(set.i32(94), variable("%id")).i32(kind).i32(1), argument);
        start(set, ActionResult::Finished);
    }
    EXPECT_FALSE(effect->loop);
    EXPECT_FALSE(effect->emitting);

    Bytes onObject;
    // Kind 3 aimed at the hero's own index is refused because the hero is not a particle, so it
    // stays unremoved.
    str(onObject.i32(94), std::to_string(hero->index)).i32(3).i32(0);
    start(onObject, ActionResult::Finished);
    EXPECT_FALSE(hero->removed) << "an object is no effect";
}

TEST_F(VisualActionTest, AnAnimationNameForTheCurrentStateSwitchesTheViewAtOnce) {
    // Only the name for state 2 matches the current animState. The name for state 5 is stored in
    // the table and does not change the view.
    hero->animState = 2;
    Bytes other, current;
    str(str(other.i32(44), std::to_string(hero->index)).i32(5), "Walk");
    str(str(current.i32(44), std::to_string(hero->index)).i32(2), "Glow");
    start(other, ActionResult::Finished);
    EXPECT_EQ(hero->view->data.name, "Stand");
    EXPECT_EQ(hero->animNameTable()[5], "Walk");
    start(current, ActionResult::Finished);
    EXPECT_EQ(hero->view->data.name, "Glow");
}

TEST_F(VisualActionTest, AFillerGrowsAHundredUnitsPerItsTimeAndItsBoxFollows) {
    // The vine has one filler view of length 40. Direction 1 means the right side of the box
    // follows the growth.
    auto record = makeRecord("Vine", {0, 5, 0, 0});
    auto filler = std::make_unique<ObjectViewFillerData>();
    filler->name = "Fill";
    filler->direction = 1; // toward +x: the right box side follows
    filler->fillLength = 40;
    record->views.push_back(std::move(filler));
    Object& vine = spawn(addRecord(std::move(record)), 0, 0);
    Bytes b;
    // The filler grows at 100 units per 500 ms, toward a target length of 240.
    str(b.i32(39), std::to_string(vine.index)).u8(1).i32(500);
    str(b, "240");
    ActionPtr a = start(b, ActionResult::Waiting); // 200 units at 500 ms per 100: one second
    // A filler advances from its starting run. The start plus these two runs is 0.75 s, or 150
    // units, so the length is 40 + 150 = 190. The right side of the box sits at 185 for that
    // length.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(a->run(*level), ActionResult::Waiting);
    auto& view = dynamic_cast<ObjectViewFiller&>(*vine.view);
    EXPECT_FLOAT_EQ(view.fillLength(), 190);
    EXPECT_EQ(vine.boxRight, 185);
    // The fourth run reaches one second and lands exactly on 240.
    EXPECT_EQ(a->run(*level), ActionResult::Finished);
    EXPECT_EQ(view.fillLength(), 240);
}

TEST_F(VisualActionTest, AnObjectDestroyedUnderAWaitingActionEndsItUntouched) {
    ActionPtr a = start(rotate(std::to_string(hero->index), true, "1000", "90", ""), ActionResult::Waiting);
    // The hero is marked removed, and the layer update destroys it while the rotation is still
    // waiting. The next run must end the rotation without touching the hero.
    hero->removed = true;
    layer->update();
    EXPECT_EQ(a->run(*level), ActionResult::Finished);
}

} // namespace
} // namespace bramble::test
