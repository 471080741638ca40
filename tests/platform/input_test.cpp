/*
 * Tests Input and its InputEvent bindings against a headless backend with one joystick. The
 * fixture registers its Game and Input as singletons and clears them on teardown. Event tables are
 * read from bytes written to a temporary file. nextFrame() advances game.frameStamp, and the
 * placement of these calls between key messages decides what wentDown, wentUp and isConsumed
 * report.
 */
#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/resolve.h"
#include "support/headless.h"
#include "support/main_data_builder.h"
#include "support/temp_folder.h"
#include "system/keys.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

class InputTest : public ::testing::Test {
protected:
    InputTest() : backend(installHeadless(config())) {
        singletons().game = &game;
        singletons().input = &input;
    }
    ~InputTest() override { singletons() = Singletons{}; }
    static sys::HeadlessConfig config() {
        sys::HeadlessConfig c;
        c.joystickCount = 1;
        return c;
    }
    // Reads events from an input-event block.
    void readEvents(const Bytes& block) {
        writeFile(folder.path() / "events", block.data);
        FileStream stream((folder.path() / "events").string(), "rb");
        input.readEvents(stream);
    }
    void nextFrame() { game.frameStamp += 1000; }

    HeadlessScope backend;
    TempFolder folder;
    Game game;
    Input input;
};

// Three events, each a name and 2 bindings given as device and code pairs. The comments mark
// device 0 as a content key code, 1 as a mouse button and 2 as a joystick code.
Bytes eventBlock() {
    Bytes b;
    b.i32(3);
    lengthString(b, "jump").i32(2).i32(0).i32(4).i32(2).i32(0); // space, joystick button 0
    lengthString(b, "left").i32(2).i32(0).i32(0).i32(2).i32(101);
    lengthString(b, "fire").i32(2).i32(1).i32(0).i32(0).i32(77); // left button, unknown key
    return b;
}

} // namespace

TEST_F(InputTest, ContentKeyCodesMapToVirtualKeys) {
    readEvents(eventBlock());
    ASSERT_EQ(input.events().size(), 3u);
    InputEvent* jump = input.findEvent("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->bindings[0].code, sys::vk::Space);
    EXPECT_EQ(jump->bindings[1].code, 1) << "joystick button 0 becomes bit 1";
    EXPECT_EQ(input.findEvent("left")->bindings[1].code, 101);
    EXPECT_EQ(input.findEvent("fire")->bindings[1].code, 0) << "an unknown key code is no key";
    EXPECT_EQ(input.findEvent("Jump"), nullptr);
    EXPECT_EQ(input.findEvent(""), nullptr);
    // Content codes 0, 3, 5, 7 and 8 map to these virtual keys; codes 10 and -1 map to 0, no key.
    const int table[][2] = {{0, sys::vk::Left},
                            {3, sys::vk::Down},
                            {5, sys::vk::Escape},
                            {7, sys::vk::Shift},
                            {8, sys::vk::Control},
                            {10, 0},
                            {-1, 0}};
    for (const auto& [code, vk] : table) EXPECT_EQ(keyForContentCode(code), vk) << code;
}

// wentDown holds for every query in the frame of the press, and a consume lasts only until the
// next frame. wentUp holds in the one frame after the release.
TEST_F(InputTest, EventsGoDownAndUpOncePerPress) {
    readEvents(eventBlock());
    InputEvent& jump = *input.findEvent("jump");
    nextFrame();
    input.keyEvent(sys::vk::Space, true);
    EXPECT_TRUE(jump.wentDown());
    EXPECT_TRUE(jump.wentDown()) << "a second control asking in the same frame sees it too";
    jump.consume();
    EXPECT_TRUE(jump.isConsumed());
    nextFrame();
    EXPECT_FALSE(jump.isConsumed());
    EXPECT_FALSE(jump.wentDown()) << "held: only the first frame went down";
    EXPECT_TRUE(jump.isDown());
    input.keyEvent(sys::vk::Space, false);
    nextFrame();
    EXPECT_TRUE(jump.wentUp());
    EXPECT_FALSE(jump.isDown());
    nextFrame();
    EXPECT_FALSE(jump.wentUp()) << "up for exactly one frame";
}

// anyKey reflects held keys other than Escape, plus mouse buttons, so pressing or releasing Escape
// leaves it unchanged.
TEST_F(InputTest, AnyKeyIgnoresEscapeAndReleases) {
    input.keyEvent(sys::vk::Escape, true);
    EXPECT_FALSE(input.anyKey());
    input.keyEvent('A', true);
    EXPECT_TRUE(input.anyKey());
    input.keyEvent(sys::vk::Escape, false);
    EXPECT_TRUE(input.anyKey()) << "Escape does not clear it either";
    input.keyEvent('A', false);
    EXPECT_FALSE(input.anyKey());
    input.mouseButton(0, true);
    EXPECT_TRUE(input.anyKey());
}

// wasKeyPressed reports a press once, then false until the key is released and pressed again.
TEST_F(InputTest, WasKeyPressedReportsEachPressOnce) {
    input.keyEvent('D', true);
    EXPECT_TRUE(input.wasKeyPressed('D'));
    EXPECT_FALSE(input.wasKeyPressed('D'));
    input.keyEvent('D', false);
    input.keyEvent('D', true);
    EXPECT_TRUE(input.wasKeyPressed('D'));
    EXPECT_FALSE(input.wasKeyPressed(999)) << "out-of-range keys are never held";
}

// mx and my resolve with no level, truncating toward zero: 37.8 gives 37 and -5.2 gives -5.
TEST_F(InputTest, PointerRegistersReadThePointerBeforeAnyLevelExists) {
    input.setMouse(37.8f, -5.2f);
    EXPECT_EQ(resolveValue("mx", nullptr, nullptr), "37");
    EXPECT_EQ(resolveValue("my", nullptr, nullptr), "-5");
}

TEST_F(InputTest, AnUnmappedKeyIsNeverHeld) {
    readEvents(eventBlock());
    input.keyEvent(0, true); // what the system layer sends for a key it cannot map
    EXPECT_FALSE(input.isKeyDown(0));
    EXPECT_FALSE(input.wasKeyPressed(0));
    EXPECT_FALSE(input.findEvent("fire")->isDown()) << "its unknown key binding is no key";
    EXPECT_FALSE(input.anyKey());
}

TEST_F(InputTest, JoystickButtonsAndDirections) {
    readEvents(eventBlock());
    input.initialise();
    ASSERT_TRUE(input.joystickCaptured());
    InputEvent& jump = *input.findEvent("jump");
    nextFrame();
    // Button messages carry a bit mask with joystick button 0 as bit 1. The mask 1 | 2 is not the
    // single-bit binding, so only the later press of bit 1 holds jump.
    input.joystickButtons(1 | 2, true); // two buttons in one message
    EXPECT_FALSE(jump.isDown()) << "a combined mask matches no single-button binding";
    input.joystickButtons(1 | 2, false);
    input.joystickButtons(1, true);
    nextFrame();
    EXPECT_TRUE(jump.isDown());

    InputEvent& left = *input.findEvent("left");
    nextFrame();
    EXPECT_FALSE(left.isDown());
    // Putting the stick's x at 0 holds left through its joystick binding, as no key is pressed.
    input.joystickMove(0, 32767);
    nextFrame();
    EXPECT_TRUE(left.isDown());
}

// At full deflection the pointer moves 300 units a second, so 0.1 s gives 30. Then 0.0025 s gives
// 0.75, kept as a fraction until a second update brings the total to 1.5 and adds 1.
TEST_F(InputTest, JoystickMovesTheMouseInWholeUnits) {
    input.initialise();
    input.joystickMove(65535, 32767);
    game.frameDelta = 0.1f;
    input.update();
    EXPECT_EQ(input.mouseX(), 30.0f);
    game.frameDelta = 0.0025f; // 0.75 units: kept as a fraction
    input.update();
    EXPECT_EQ(input.mouseX(), 30.0f);
    input.update();
    EXPECT_EQ(input.mouseX(), 31.0f);
    EXPECT_EQ(input.mouseY(), 0.0f) << "the centred axis moves nothing";
}

TEST_F(InputTest, ResetReleasesEverything) {
    readEvents(eventBlock());
    nextFrame();
    input.keyEvent(sys::vk::Space, true);
    input.mouseButton(0, true);
    EXPECT_TRUE(input.findEvent("jump")->isDown());
    input.reset();
    EXPECT_FALSE(input.isKeyDown(sys::vk::Space));
    EXPECT_FALSE(input.mouseButtonHeld(0));
    EXPECT_FALSE(input.findEvent("jump")->down);
    EXPECT_FALSE(input.anyKey());
}

TEST_F(InputTest, AreaContainsPointsStrictlyInside) {
    Bytes square;
    // A point count followed by x, y pairs, here the square (0,0), (10,0), (10,10), (0,10); points
    // on its edges count as outside.
    square.i32(4).i32(0).i32(0).i32(10).i32(0).i32(10).i32(10).i32(0).i32(10);
    writeFile(folder.path() / "area", square.data);
    FileStream stream((folder.path() / "area").string(), "rb");
    InputArea area;
    area.read(stream);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{5, 5, true},   {0, 5, false},  {10, 5, false},    {5, 0, false},
                 {5, 10, false}, {-1, 5, false}, {9.9f, 0.1f, true}};
    for (const Case& c : cases) EXPECT_EQ(area.contains(c.x, c.y), c.inside) << c.x << "," << c.y;

    Bytes damaged;
    // A count of 1000000 followed by only one integer must leave at most one point read.
    damaged.i32(1000000).i32(1);
    writeFile(folder.path() / "damaged", damaged.data);
    FileStream bad((folder.path() / "damaged").string(), "rb");
    InputArea none;
    none.read(bad);
    EXPECT_LE(none.xs.size(), 1u) << "the point count is bounded by the bytes left";
    EXPECT_FALSE(none.contains(0, 0));
}
