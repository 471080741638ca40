/*
 * Tests Game's frame clock and its script events, using a fake OS clock whose counter, frequency
 * and per-reading step the tests set. startAt fixes the counter and frequency and calls start;
 * advance then moves the counter, and tick or update read it. tick accepts or refuses a frame and
 * sets frameDelta, gameTime and frameStamp. update runs the script only when the clock has moved.
 */
#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "script/registers.h"
#include "script/script_support.h"
#include "support/bytes.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::label;
using test::str;
using test::streamLog;

class GameTest : public test::ScriptTest {
protected:
    // Starts `game` with the counter at `at`, frequency `frequency`, and a still clock.
    void startAt(Game& game, std::int64_t at, std::int64_t frequency = 1000) {
        clock.os().counter = at;
        clock.os().frequency = frequency;
        game.start(nullptr);
    }
    void advance(std::int64_t ticks) { clock.os().counter += ticks; }

    test::ScopedFakeClock clock;
    test::StreamFiles files;
    ScopedActionFactory factory{test::testFactory()};
};

TEST_F(GameTest, StartSeedsPinsAndStartsTheClock) {
    Game game;
    clock.os().counter = 5000;
    clock.os().step = 3; // every reading moves the counter on
    game.start(nullptr);
    EXPECT_EQ(clock.os().pinCalls, 1);
    // start reads the counter twice. The first reading, 5000, seeds the random generator; the
    // second, 5003, becomes the start and last counters. The stamp counts from the first reading:
    // 5003 − 5000 = 3.
    EXPECT_EQ(game.startCounter, 5003);
    EXPECT_EQ(game.lastCounter, 5003);
    EXPECT_EQ(game.frameStamp, 3);
    EXPECT_EQ(game.frequency, 1000);

    // Reseeding with that first reading reproduces the draw, which shows start seeded from it.
    const int drawn = nextRandom();
    seedRandom(5000); // the first counter reading
    EXPECT_EQ(drawn, nextRandom());
}

TEST_F(GameTest, InitRunsAtStartCreateInTheFirstUpdateCloseAtDestruction) {
    Bytes b;
    b.i32(3);
    label(str(b, "onCreate").i32(0).i32(1), "create");
    label(str(b, "onInit").i32(0).i32(1), "init");
    label(str(b, "onClose").i32(0).i32(1), "close");
    {
        Game game;
        auto stream = files.open(b);
        clock.os().counter = 100;
        // start runs onInit from the stream at once. onCreate waits for the first update the clock
        // accepts, and onClose runs when the Game is destroyed at the end of the block.
        game.start(stream.get());
        EXPECT_EQ(streamLog(), (std::vector<std::string>{"init"}));
        game.update(); // the clock has not moved: no update
        EXPECT_EQ(streamLog(), (std::vector<std::string>{"init"}));
        advance(16);
        game.update();
        EXPECT_EQ(streamLog(), (std::vector<std::string>{"init", "create"}));
    }
    EXPECT_EQ(streamLog(), (std::vector<std::string>{"init", "create", "close"}));
}

TEST_F(GameTest, TickRules) {
    struct Case {
        std::int64_t advance; // ticks at 1 MHz
        bool accepted;
        float delta;
        float gameTime;
    };
    // At 1 MHz from counter 42, 0 and 50 ticks are refused, leaving the stamp at 0. The next 60
    // ticks make 110 since the last accepted frame, accepted as 0.00011 s. 16000 and 500000 ticks
    // count in full, while 600000 ticks is clamped to 0.01 s, so gameTime goes 0.00011, 0.01611,
    // 0.51611, 0.52611.
    const Case cases[] = {
        {0, false, 0.0f, 0.0f},          {50, false, 0.00005f, 0.0f}, // under the floor: the stamp stays
        {60, true, 0.00011f, 0.00011f}, // so the next frame measures from the last accepted one
        {16000, true, 0.016f, 0.01611f}, {500000, true, 0.5f, 0.51611f},
        {600000, true, 0.01f, 0.52611f}, // a stall counts as one hundredth of a second
    };
    Game game;
    startAt(game, 42, 1000000);
    std::int32_t sinceStart = 0;
    for (const auto& c : cases) {
        const std::int32_t stamp = game.frameStamp;
        advance(c.advance);
        sinceStart += static_cast<std::int32_t>(c.advance);
        EXPECT_EQ(game.tick(), c.accepted) << c.advance;
        EXPECT_FLOAT_EQ(game.frameDelta, c.delta) << c.advance;
        EXPECT_NEAR(game.gameTime, c.gameTime, 1e-6) << c.advance;
        // On acceptance the stamp becomes the ticks since start: 110, then 16110, and so on. On
        // refusal it keeps its earlier value.
        EXPECT_EQ(game.frameStamp, c.accepted ? sinceStart : stamp);
    }
}

TEST_F(GameTest, TheClockWrapsInTheLow32Bits) {
    // The starts sit just below the 32-bit unsigned boundary, just below the signed one, and with
    // bits above bit 31. In each case 0x200 ticks at 2048 Hz must read as 0.25 s with a stamp of
    // 0x200, so only the low 32 bits of the difference matter.
    for (std::int64_t start :
         {std::int64_t{0xFFFFFF00}, std::int64_t{0x7FFFFFF0}, std::int64_t{0x3FFFFFFFF0}}) {
        Game game;
        startAt(game, start, 2048);
        advance(0x200);
        EXPECT_TRUE(game.tick()) << start;
        EXPECT_FLOAT_EQ(game.frameDelta, 0.25f) << start;
        EXPECT_EQ(game.frameStamp, 0x200);
    }
}

TEST_F(GameTest, ResyncForgetsALongLoad) {
    Game game;
    startAt(game, 1000);
    advance(16);
    ASSERT_TRUE(game.tick());
    advance(5000); // five seconds of loading
    singletons().game = &game;
    // resyncGameClock works on the game in the singletons, so the test registers it just for the
    // call. The five seconds are skipped: the next 20 ticks give a 0.02 s delta and gameTime 0.016
    // + 0.02 = 0.036.
    resyncGameClock(); // as the loaders do
    singletons().game = nullptr;
    advance(20);
    ASSERT_TRUE(game.tick());
    EXPECT_FLOAT_EQ(game.frameDelta, 0.02f);
    EXPECT_FLOAT_EQ(game.gameTime, 0.036f);
}

TEST_F(GameTest, RestartKeepsGameTimeAndRealTime) {
    Game game;
    startAt(game, 1000);
    advance(250);
    ASSERT_TRUE(game.tick());
    EXPECT_DOUBLE_EQ(game.readRealTime(), 0.25);
    advance(1500);
    EXPECT_DOUBLE_EQ(game.readRealTime(), 1.75);

    advance(100000); // inactive for a long time
    clock.os().frequency = 2000;
    // restartClock makes the pin call again, reads the new frequency, keeps gameTime at 0.25 and
    // resets the stamp. The 100000 inactive ticks are dropped, so 40 ticks at 2000 Hz give 0.02 s
    // and real time 1.75 + 0.02 = 1.77.
    game.restartClock();
    EXPECT_EQ(clock.os().pinCalls, 2);
    EXPECT_FLOAT_EQ(game.gameTime, 0.25f);
    EXPECT_EQ(game.frameStamp, 0);
    advance(40);
    ASSERT_TRUE(game.tick());
    EXPECT_FLOAT_EQ(game.frameDelta, 0.02f);
    EXPECT_DOUBLE_EQ(game.readRealTime(), 1.77);
}

TEST_F(GameTest, UpdateRunsTheRunningThenTheUpdateActions) {
    Game game;
    startAt(game, 0);
    std::vector<std::string> log;
    auto drawn = std::make_shared<test::StepData>([](test::Step&) { return ActionResult::Finished; },
                                                  [&] { log.push_back("update"); });
    game.addUpdateAction(drawn->createAction(&game));
    // runList starts a running action that logs and keeps Continuing. The log is then cleared so
    // that only the updates below are counted.
    runList(game, {test::logStep(log, "running", {ActionResult::Continuing})}, &game);
    log.clear();
    game.update(); // refused: the clock has not moved
    EXPECT_TRUE(log.empty());
    advance(10);
    game.update();
    // Running actions run before update actions, and the register call depth is back at -1 once
    // update returns.
    EXPECT_EQ(log, (std::vector<std::string>{"running", "update"}));
    EXPECT_EQ(registers().callDepth, -1);
}

} // namespace
} // namespace bramble
