/*
 * Tests script actions driven by input: one fires a handler each time a named input event goes
 * down, one waits for a new key or button press, and one shifts the camera when the mouse nears an
 * edge of the view. The fixture installs a headless backend and publishes game, input and window
 * through singletons. It loads one input event, "jump", and adds two handlers that log their own
 * event names. Actions are decoded from byte records and run on a level script; those that keep
 * running join its update list, which frame() runs once per simulated frame.
 */
#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "platform/actions_input.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/action_factory.h"
#include "script/script_support.h"
#include "support/headless.h"
#include "support/main_data_builder.h"
#include "system/keys.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::str;
using test::streamLog;

class InputActionTest : public test::ScriptTest {
protected:
    // backend is declared first, so the headless backend is installed before the other members are
    // built.
    InputActionTest() : backend(test::installHeadless()) {
        Singletons& s = singletons();
        s.game = &game;
        s.input = &input;
        s.window = &window;
        Bytes events;
        events.i32(1);
        test::lengthString(events, "jump").i32(1).i32(0).i32(4); // space
        input.readEvents(*files.open(events));
        handler("onJump");
        handler("onKey");
    }
    ~InputActionTest() override {
        // The camera-shift writer in the edge test captures a test-local vector by reference, so
        // it is cleared here. The singletons are reset so none still points at this fixture's
        // members once they are destroyed.
        setCameraShiftWriter(nullptr);
        singletons() = Singletons{};
    }
    void handler(const std::string& event) {
        if (!self.scriptData) self.scriptData = std::make_unique<ScriptData>();
        auto h = std::make_unique<ScriptGroupData>();
        h->eventName = event;
        // Each handler is a single step that logs its event name and finishes at once.
        h->actions = {test::step([event](test::Step&) {
            streamLog().push_back(event);
            return ActionResult::Finished;
        })};
        self.scriptData->handlers.push_back(std::move(h));
    }
    ActionResult run(const Bytes& record) {
        // Decodes the record into one action and runs it on the level script, which keeps any
        // action still running in its update list.
        return runList(self, {createActionData(*files.open(record))}, &self);
    }
    // One frame: a new frame stamp, then the script's update list.
    void frame() {
        // Raising the stamp marks each call as a new frame for the update actions.
        game.frameStamp += 1000;
        self.runUpdateActions();
    }

    test::HeadlessScope backend;
    test::StreamFiles files;
    Game game;
    Input input;
    Window window;
    Script self{ScriptKind::Level};
};

TEST_F(InputActionTest, InputFiresEachTimeItsEventGoesDown) {
    Bytes b;
    // Action 91 with input event "jump" and handler onJump; the second one names the unknown event
    // "fly" and is still kept, making two update actions.
    str(str(b.i32(91), "jump"), "onJump");
    EXPECT_EQ(run(b), ActionResult::Finished);
    Bytes unknown;
    str(str(unknown.i32(91), "fly"), "onJump");
    run(unknown);
    ASSERT_EQ(self.updateActions.size(), 2u);

    frame();
    input.keyEvent(sys::vk::Space, true);
    frame();
    frame(); // held
    input.keyEvent(sys::vk::Space, false);
    frame();
    input.keyEvent(sys::vk::Space, true);
    frame();
    // Space fires onJump only in the frame it goes down: not while held, and again after a release
    // and a new press; the "fly" action never fires.
    EXPECT_EQ(streamLog(), (std::vector<std::string>{"onJump", "onJump"}));
    EXPECT_EQ(self.updateActions.size(), 2u) << "they never end by themselves";
}

TEST_F(InputActionTest, AnyKeyDownWaitsForANewPressAndGoes) {
    input.keyEvent('A', true); // pressed before the action started
    Bytes b;
    str(b.i32(72), "onKey");
    run(b);
    frame();
    EXPECT_TRUE(streamLog().empty());
    input.keyEvent(sys::vk::Escape, true);
    frame();
    EXPECT_TRUE(streamLog().empty()) << "Escape is no key here";
    input.mouseButton(0, true);
    frame();
    frame();
    // A mouse button counts as a key: onKey fires once and the action leaves the update list.
    EXPECT_EQ(streamLog(), std::vector<std::string>{"onKey"});
    EXPECT_TRUE(self.updateActions.empty());
}

TEST_F(InputActionTest, MouseNearAnEdgeShiftsTheCamera) {
    std::vector<std::pair<int, float>> shifts;
    setCameraShiftWriter([&](int axis, float pending) { shifts.emplace_back(axis, pending); });
    window.setLimits(800, 600, 1024, 768);
    // The mouse is measured from the view's centre, so the edges of the 800 × 600 view lie at ±400
    // and ±300.
    window.computeViewSize(800, 600);
    game.frameDelta = 0.5f;
    Bytes b;
    b.i32(40);
    run(b);
    // A shift is the depth into a 30-unit band along an edge, over 30, times 400, times frameDelta
    // 0.5. x 390 is 10 from the edge at 400, a depth of 20, giving 400 × 20 / 30 × 0.5 ≈ 133.3.
    // Left and top edges give negative shifts, and a corner shifts axis 0, then axis 1.
    struct Case {
        float x, y;
        std::vector<std::pair<int, float>> expected;
    } cases[] = {
        {0, 0, {}},
        {390, 0, {{0, 400.0f * 20 / 30 * 0.5f}}},   // 10 from the right edge
        {-400, 0, {{0, -30.0f / 30 * 400 * 0.5f}}}, // on the left edge
        {370, -290, {{1, -20.0f / 30 * 400 * 0.5f}}},
        {-385, 295, {{0, -15.0f / 30 * 400 * 0.5f}, {1, 400.0f * 25 / 30 * 0.5f}}},
    };
    for (const Case& c : cases) {
        shifts.clear();
        input.setMouse(c.x, c.y);
        frame();
        ASSERT_EQ(shifts.size(), c.expected.size()) << c.x << "," << c.y;
        for (std::size_t i = 0; i < shifts.size(); ++i) {
            EXPECT_EQ(shifts[i].first, c.expected[i].first);
            EXPECT_FLOAT_EQ(shifts[i].second, c.expected[i].second) << c.x << "," << c.y;
        }
    }
    // The edge action never ends by itself, so it stays in the update list.
    EXPECT_EQ(self.updateActions.size(), 1u);
}

} // namespace
} // namespace bramble
