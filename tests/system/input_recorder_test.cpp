// Recording a session and replaying it: what a window delivered, written down frame by frame with
// the clock, must come out of a replaying window as the same messages at the same frames, with the
// clock reading the same times.

#include "support/headless.h"
#include "system/input_recorder.h"
#include "system/window.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramble::sys {
namespace {

InputScript script(const std::string& text) {
    auto parsed = parseInputScript(text);
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.errors.front().message);
    return parsed.script;
}

struct Played {
    std::vector<std::string> messages; // "frame: message"
    std::vector<std::int64_t> clock;   // the counter after each present
};

// A shown window fed `input` over `frames` presents; what it delivers goes to the recorder, and
// each present is recorded with a clock reading that is not the fixed step.
Played play(const InputScript& input, int frames, InputRecorder* recorder) {
    auto backend = test::installHeadless();
    HeadlessWindow& window = backend->window();
    window.registerClass("BrambleEngine");
    window.createWindow(u"Game", 0, 0, 100, 100);
    window.show();
    test::drainMessages(window);
    backend->addInput(input);
    Played played;
    auto take = [&](int frame) {
        while (auto m = window.peekMessage()) {
            played.messages.push_back(std::to_string(frame) + ": " + test::describeMessage(*m));
            if (recorder) recorder->message(*m);
        }
    };
    for (int frame = 1; frame <= frames; ++frame) {
        test::presentFrames(*backend, 1);
        const std::int64_t reading = backend->headlessOs().performanceCounter();
        played.clock.push_back(reading);
        if (recorder) recorder->presented(static_cast<std::int64_t>(frame) * frame * 1000 + 7);
        take(frame);
    }
    return played;
}

TEST(InputRecorder, ReplayDeliversTheSameMessagesAtTheSameFramesAndClock) {
    const InputScript session = script("1 key down 0x41 0x61\n"
                                       "1 key up 0x41\n"
                                       "2 text \\u00E9!\n"
                                       "2 mouse move 10 20\n"
                                       "3 mouse down 0 10 20\n"
                                       "3 mouse up 2 11 21\n"
                                       "3 wheel -1\n"
                                       "4 deactivate\n"
                                       "5 activate\n"
                                       "6 minimise\n"
                                       "7 restore\n"
                                       "8 key down 0x12\n"
                                       "8 key down 0x41 0x61\n"
                                       "8 key up 0x12\n"
                                       "9 key down 0x12\n"
                                       "9 key down 0x73\n"
                                       "10 close\n");
    InputRecorder recorder;
    recorder.start(1234, 800, 600);
    const Played live = play(session, 11, &recorder);
    ASSERT_GT(live.messages.size(), 20u);

    const auto parsed = parseInputScript(recorder.text());
    ASSERT_TRUE(parsed.ok()) << recorder.text();
    EXPECT_EQ(parsed.script.front(), input::seed(1234));
    EXPECT_EQ(parsed.script[1], input::screen(800, 600));

    const Played replay = play(parsed.script, 11, nullptr);
    EXPECT_EQ(replay.messages, live.messages) << recorder.text();
    for (int frame = 1; frame <= 11; ++frame)
        EXPECT_EQ(replay.clock[static_cast<std::size_t>(frame - 1)], std::int64_t{frame} * frame * 1000 + 7);
}

TEST(InputRecorder, WritesActivationOnlyWhereItChanges) {
    InputRecorder recorder;
    Message activate{.type = MessageType::Activate, .active = true};
    Message deactivate{.type = MessageType::Activate, .active = false};
    recorder.message(activate); // the window activating itself when shown
    recorder.presented(5);
    recorder.message(deactivate);
    recorder.message(deactivate);
    recorder.message(activate);
    EXPECT_EQ(recorder.text(), "1 clock 5\n1 deactivate\n1 activate\n");
}

TEST(HeadlessReplay, RecordedScreenAndClockShapeTheRun) {
    HeadlessConfig config;
    config.input = script("0 seed 9\n0 screen 800 600\n2 clock 50000\n3 clock 10\n");
    auto backend = test::installHeadless(config);
    EXPECT_EQ(backend->window().monitorRect(), (Rect{0, 0, 800, 600}));
    backend->window().createWindow(u"Game", 0, 0, 100, 100);
    EXPECT_EQ(backend->window().clientRect(), (Rect{0, 0, 800, 600}));
    std::vector<std::int64_t> readings;
    for (int i = 0; i < 4; ++i) {
        test::presentFrames(*backend, 1);
        readings.push_back(backend->headlessOs().performanceCounter());
    }
    // Frame 1 steps; frame 2 jumps to its reading; a reading already passed holds the clock.
    EXPECT_EQ(readings, (std::vector<std::int64_t>{16667, 50000, 50000, 66667}));
}

TEST(InputScript, RecordingLinesRoundTripAndRejectNonsense) {
    const InputScript events = {input::seed(0xFFFFFFFF), input::screen(1, 32768), input::clock(3, 0)};
    EXPECT_EQ(parseInputScript(writeInputScript(events)).script, events);
    for (const char* bad : {"0 seed -1", "0 seed 4294967296", "0 screen 0 10", "0 screen 10", "1 clock -5",
                            "1 clock 1 2", "1 clock 99999999999999999"})
        EXPECT_FALSE(parseInputScript(bad).ok()) << bad;
}

} // namespace
} // namespace bramble::sys
