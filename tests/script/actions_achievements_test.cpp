/*
 * Tests achievement records and loading records against the manager set up by ControlTest. The
 * achievement tests keep unlock flags in a game variable of 63 characters, one character per
 * achievement index. Handlers on self log their event name and first argument, so a test can check
 * both which flags turned to '1' and which events fired with which threshold. The loading tests
 * fill the manager with images, a wave and sounds whose files cannot be decoded. They then check
 * the count of what still needs loading, and how a loading action in the game's update list goes
 * through those items one per update.
 */
#include "content/text.h"
#include "control_support.h"
#include "platform/image.h"
#include "platform/sound_data.h"
#include "script/registers.h"
#include "script/resolve.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::label;
using test::str;
using test::streamLog;
using test::texts;

// Record 141 holds an achievement index, the operand texts and the event fired on unlock.
Bytes setAchievement(std::int32_t index, const std::vector<std::string>& operand, const std::string& event) {
    Bytes b;
    return std::move(str(texts(b.i32(141).i32(index), operand), event));
}

// Record 98 holds three achievement indexes and one operand, then the events onA, onB and onC, one
// for each index in order.
Bytes setAchievements(std::array<std::int32_t, 3> indexes, const std::vector<std::string>& operand) {
    Bytes b;
    b.i32(98).i32(indexes[0]).i32(indexes[1]).i32(indexes[2]);
    texts(b, operand);
    for (const char* event : {"onA", "onB", "onC"}) str(b, event);
    return b;
}

// Handlers that log their name and their first argument, read with the test factory.
void logHandlers(Script& script, const std::vector<std::string>& events) {
    // Any earlier definition is replaced, so each call installs exactly the listed events.
    script.scriptData = std::make_unique<ScriptData>();
    for (const std::string& event : events) {
        auto handler = std::make_unique<ScriptGroupData>();
        handler->eventName = event;
        handler->actions = {test::step([event](test::Step&) {
            // No script is given, so b0 comes from the registers, where the first argument of the
            // call is expected.
            streamLog().push_back(event + " " + std::string(resolveValue("b0", nullptr, nullptr)));
            return ActionResult::Finished;
        })};
        script.scriptData->handlers.push_back(std::move(handler));
    }
}

class AchievementTest : public test::ControlTest {
protected:
    AchievementTest() {
        startData();
        manager->achievementSwitchA = 1;
        manager->achievements.resize(3);
        manager->achievements[0].threshold = 100;
        manager->achievements[1].threshold = 5;
        manager->achievements[2].threshold = 0;
        // 63 zeros: nothing is unlocked yet.
        state = &variable(game, "$ach", std::string(63, '0'));
        manager->achievementState.set(state);
        logHandlers(self, {"onUnlock", "onA", "onB", "onC"});
        variable(self, "%points", "0");
    }
    // Sets %points through the last variable added to self, which is the one the constructor added
    // last.
    void points(const std::string& value) { self.variables.back()->setValue(value); }

    Var* state = nullptr;
};

TEST_F(AchievementTest, UnlocksOnceWhenTheValueReachesTheThreshold) {
    const Bytes unlock = setAchievement(0, {"%points"}, "onUnlock");
    points("99");
    // 99 is below the threshold of 100, so no flag changes. 100 unlocks index 0 and logs once, and
    // 500 finds the flag already set and fires nothing.
    run(unlock);
    EXPECT_EQ(state->value()[0], '0');
    points("100");
    run(unlock);
    points("500");
    run(unlock);
    EXPECT_EQ(state->value(), "1" + std::string(62, '0'));
    EXPECT_EQ(streamLog(), std::vector<std::string>{"onUnlock 100"}) << "the threshold is the argument";
}

TEST_F(AchievementTest, NothingChangesWhileAchievementsDoNotWork) {
    points("1000");
    const Bytes unlock = setAchievement(0, {"%points"}, "onUnlock");
    manager->achievementSwitchA = 0;
    run(unlock);
    manager->achievementSwitchB = 1;
    manager->achievementState.set(nullptr);
    run(unlock);
    manager->achievementState.set(state);
    // -1 and 3 lie outside the three achievements, and 70 lies also past the 63-character state.
    // None of them changes anything.
    for (std::int32_t index : {-1, 3, 70}) run(setAchievement(index, {"%points"}, "onUnlock"));
    state->setValue("0");
    run(setAchievement(1, {"%points"}, "onUnlock")); // beyond a shortened state text
    EXPECT_EQ(state->value(), "0");
    EXPECT_TRUE(streamLog().empty());
    manager->achievementSwitchB = 0;
    manager->achievementSwitchA = 1;
    state->setValue(std::string(63, '0'));
    // With the switches and the full state restored, the same record unlocks and fires, as it does
    // in the first test.
    run(unlock);
    EXPECT_EQ(streamLog(), std::vector<std::string>{"onUnlock 100"});
}

TEST_F(AchievementTest, ThreeAtOnceWithTheirOwnEvents) {
    points("7");
    state->setValue("001" + std::string(60, '0'));
    // 7 meets index 1's threshold of 5, so that flag becomes '1' and onA fires with 5. Index 2's
    // flag is already set, and 7 stays below index 0's threshold of 100.
    run(setAchievements({1, 2, 0}, {"%points"}));
    EXPECT_EQ(streamLog(), std::vector<std::string>{"onA 5"}) << "2 was unlocked before, 0 is out of reach";
    EXPECT_EQ(state->value().substr(0, 3), "011");
}

class LoadingTest : public test::ControlTest {
protected:
    LoadingTest() {
        startData();
        for (int i = 0; i < 4; ++i) {
            auto image = std::make_unique<Image>();
            image->loaded = true;
            image->name = "Missing" + std::to_string(i) + ".png"; // decoding fails, loading still ends
            manager->images.push_back(std::move(image));
        }
        // Images 1 and 3 are in use and images 0 and 2 are not. The sounds below have 0 and 1
        // users.
        manager->images[1]->useCount = 1;
        manager->images[3]->useCount = 2;
        manager->waves.push_back(std::make_unique<Wave>());
        manager->waves[0]->loaded = true;
        manager->waves[0]->name = "Missing.wav";
        for (int users : {0, 1}) {
            auto sound = std::make_unique<SoundData>();
            sound->loaded = true;
            sound->users = users;
            sound->waves = {manager->waves[0].get()};
            manager->sounds.push_back(std::move(sound));
        }
    }
};

TEST_F(LoadingTest, CountsWhatIsUsedAndNotLoadedYet) {
    Bytes count;
    // Record 105 writes its count into register v2.
    str(count.i32(105), "v2");
    run(count);
    // The images in use but not loaded are images 1 and 3, and the sound with a user adds one
    // more.
    EXPECT_EQ(registers().values[2], "3") << "two images and a sound";
    manager->images[3]->textureLoaded = true;
    manager->images[0]->textureLoaded = true; // unused: released again
    run(count);
    // Image 3 is now loaded, so only image 1 and the sound remain.
    EXPECT_EQ(registers().values[2], "2");
    EXPECT_FALSE(manager->images[0]->textureLoaded);
}

TEST_F(LoadingTest, LoadsOneThingPerUpdateSoundsFirstAndThenCompletes) {
    logHandlers(self, {"onItem", "onDone"});
    Bytes loading;
    // Record 93 holds the event fired per loaded item, then the completion event.
    str(str(loading.i32(93), "onItem"), "onDone");
    EXPECT_EQ(run(loading), ActionResult::Finished);
    ASSERT_EQ(game.updateActions.size(), 1u) << "it lives in the game's update list";
    EXPECT_TRUE(self.updateActions.empty());

    std::vector<std::size_t> logged;
    // There are seven updates, one more than the six steps, to show that nothing runs after
    // completion.
    for (int update = 1; update <= 7; ++update) {
        game.runUpdateActions();
        logged.push_back(streamLog().size());
    }
    // Sound, end of sounds, image 1, image 3, end of images, completion; then it is gone.
    EXPECT_EQ(logged, (std::vector<std::size_t>{1, 1, 2, 3, 3, 4, 4}));
    EXPECT_TRUE(streamLog().back().starts_with("onDone"));
    EXPECT_TRUE(manager->images[1]->textureLoaded && manager->images[3]->textureLoaded);
    // Image 0 has no users and is never loaded.
    EXPECT_FALSE(manager->images[0]->textureLoaded);
    EXPECT_TRUE(game.updateActions.empty());
}

TEST_F(LoadingTest, EndsWhenItsScriptIsGone) {
    auto owner = std::make_unique<Script>(ScriptKind::Gui);
    logHandlers(*owner, {"onItem"});
    Bytes loading;
    str(str(loading.i32(93), "onItem"), "onDone");
    run(loading, owner.get());
    // The owner is destroyed before any update, so onItem never fires and the action is gone from
    // the game's update list after two updates.
    owner.reset();
    game.runUpdateActions();
    game.runUpdateActions();
    EXPECT_TRUE(game.updateActions.empty());
    EXPECT_TRUE(streamLog().empty());
}

} // namespace
} // namespace bramble
