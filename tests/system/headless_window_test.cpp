/*
 * Drives the headless window with scripted input and direct calls, and checks the queued messages
 * as strings from test::drainMessages. Scripted events wait in the backend until a present reaches
 * their frame, then turn into window messages. Calls such as show, setPosition, minimise and
 * changeDisplay queue their messages at once. ShownWindow installs a backend, then creates, shows
 * and drains a window, so each case starts with an empty queue.
 */
#include "support/headless.h"
#include "system/headless/headless_window.h"
#include "system/keys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramble::sys {
namespace {

using test::drainMessages;

// A parse failure is reported as a test failure, but the partial script is still returned.
InputScript script(const char* text) {
    auto parsed = parseInputScript(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.script;
}

// A shown window whose start-up messages have been taken.
struct ShownWindow {
    explicit ShownWindow(HeadlessConfig config = {}) : backend(test::installHeadless(config)) {
        window().registerClass("BrambleEngine");
        window().createWindow(u"Game", 0, 0, 100, 100);
        window().show();
        drainMessages(window());
    }
    HeadlessWindow& window() { return backend->window(); }
    test::HeadlessScope backend;
};

TEST(HeadlessWindow, TranslatesScriptedEventsIntoMessages) {
    struct Case {
        const char* script;
        std::vector<std::string> messages;
    } cases[] = {
        {"1 key down 0x25", {"KeyDown 37 1 '0'"}},
        {"1 key down 0x41 0x61", {"KeyDown 65 1 '97'"}},
        {"1 key up 0x25", {"KeyUp 37 3221225473"}},
        {"1 text a1!",
         {"KeyDown 65 1 '97'", "KeyUp 65 3221225473", "KeyDown 49 1 '49'", "KeyUp 49 3221225473",
          "KeyDown 0 1 '33'", "KeyUp 0 3221225473"}},
        {"1 mouse move 10 20", {"MouseMove 10,20"}},
        {"1 mouse down 1 3 4\n1 mouse up 2 5 6", {"ButtonDown 1 3,4", "ButtonUp 2 5,6"}},
        {"1 wheel -1\n1 wheel 1", {"MouseWheel -1", "MouseWheel 1"}},
        {"1 close", {"Close"}},
        {"1 deactivate\n1 activate", {"Activate", "KillFocus", "Activate active", "SetFocus"}},
        {"1 minimise\n1 restore",
         {"Size 1 0,0", "Activate minimised", "KillFocus", "Size 0 1024,768", "Activate active", "SetFocus"}},
        // Alt turns presses into system keys; Alt+F4 closes.
        {"1 key down 0x12\n1 key down 0x73\n1 key up 0x12\n1 key down 0x73",
         {"SysKeyDown 18", "SysKeyDown 115", "Close", "KeyUp 18 3221225473", "KeyDown 115 1 '0'"}},
        {"1 key down 0xA5\n1 key down 0x41 0x61", {"SysKeyDown 18", "SysKeyDown 65"}},
        // Without a capture the joystick only moves.
        {"1 joy move 0 65535\n1 joy down 1\n1 joy up 1", {}},
    };
    for (const auto& c : cases) {
        ShownWindow shown;
        shown.backend->addInput(script(c.script));
        // Frame-1 events stay pending until a present reaches frame 1, so draining first must find
        // nothing.
        EXPECT_EQ(drainMessages(shown.window()), std::vector<std::string>{})
            << c.script << ": delivered early";
        test::presentFrames(*shown.backend, 1);
        EXPECT_EQ(drainMessages(shown.window()), c.messages) << c.script;
    }
}

TEST(HeadlessWindow, DeliversEachEventAtItsFrame) {
    HeadlessConfig config;
    // Events are listed out of frame order. The frame-0 press is delivered on install before any
    // present, and the two frame-2 events keep their listed order.
    config.input = script("2 key down 0x42\n0 key down 0x41\n5 close\n2 key up 0x42");
    auto backend = test::installHeadless(config);
    EXPECT_EQ(drainMessages(backend->window()), (std::vector<std::string>{"KeyDown 65 1 '0'"}));
    test::presentFrames(*backend, 1);
    EXPECT_EQ(drainMessages(backend->window()), std::vector<std::string>{});
    test::presentFrames(*backend, 1);
    EXPECT_EQ(drainMessages(backend->window()),
              (std::vector<std::string>{"KeyDown 66 1 '0'", "KeyUp 66 3221225473"}));
    // Only undelivered events remain pending, here the frame-5 close.
    EXPECT_EQ(backend->pendingInput(), script("5 close"));
    test::presentFrames(*backend, 3);
    EXPECT_EQ(drainMessages(backend->window()), std::vector<std::string>{"Close"});
    EXPECT_TRUE(backend->pendingInput().empty());
}

TEST(HeadlessWindow, CapturedJoystickSendsMessagesAndKeepsItsPosition) {
    HeadlessConfig config;
    config.joystickCount = 1;
    ShownWindow shown(config);
    Joysticks& joysticks = shown.backend->joysticks();
    ASSERT_EQ(joysticks.deviceCount(), 1);
    // Before capture, frame-0 joystick input queues no messages.
    shown.backend->addInput(script("0 joy move 100 200\n0 joy down 2"));
    EXPECT_EQ(drainMessages(shown.window()), std::vector<std::string>{});
    ASSERT_TRUE(joysticks.capture());
    shown.backend->addInput(script("1 joy move 65535 0\n1 joy down 1\n1 joy up 2"));
    test::presentFrames(*shown.backend, 1);
    EXPECT_EQ(
        drainMessages(shown.window()),
        (std::vector<std::string>{"JoystickMove 65535,0", "JoystickButtonDown 1", "JoystickButtonUp 2"}));
    JoystickPosition position;
    ASSERT_TRUE(joysticks.position(position));
    EXPECT_EQ(position.x, 65535);
    EXPECT_EQ(position.y, 0);
    // Buttons form a mask: button 2 down at frame 0, then 1 down and 2 up, leaves 1.
    EXPECT_EQ(position.buttons, 1);
}

TEST(HeadlessWindow, NoJoystickCannotBeCapturedOrRead) {
    auto backend = test::installHeadless();
    JoystickPosition position;
    EXPECT_EQ(backend->joysticks().deviceCount(), 0);
    EXPECT_FALSE(backend->joysticks().capture());
    EXPECT_FALSE(backend->joysticks().position(position));
}

TEST(HeadlessWindow, ClientAreaFollowsThePositionMinusTheDecorations) {
    HeadlessConfig config;
    config.clientWidth = 640;
    config.clientHeight = 480;
    auto backend = test::installHeadless(config);
    HeadlessWindow& window = backend->window();
    // Before createWindow exists, the client rect is empty.
    EXPECT_EQ(window.clientRect(), Rect{});
    ASSERT_TRUE(window.createWindow(u"Game", 10, 20, 100, 100));
    // A second createWindow fails while a window exists, and the first title is kept.
    EXPECT_FALSE(window.createWindow(u"Again", 0, 0, 100, 100));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.title(), u"Game");
    EXPECT_EQ(window.clientRect(), (Rect{0, 0, 640, 480}));
    // Ordinary decorations put the client origin at 10 + 8 = 18 and 20 + 31 = 51.
    EXPECT_EQ(window.clientToScreen({0, 0}), (Point{18, 51}));

    const Rect outer = window.outerRectFor({0, 0, 800, 600}, WindowStyle::Ordinary);
    // Ordinary style adds 8 on the left, right and bottom and 31 on top, so 800 × 600 needs (-8,
    // -31, 808, 608). Full screen adds nothing.
    EXPECT_EQ(outer, (Rect{-8, -31, 808, 608}));
    EXPECT_EQ(window.outerRectFor({0, 0, 800, 600}, WindowStyle::FullScreen), (Rect{0, 0, 800, 600}));
    window.setPosition(100, 50, outer.width(), outer.height(), false);
    // The repeated identical setPosition queues no second Size message.
    window.setPosition(100, 50, outer.width(), outer.height(), false);
    EXPECT_EQ(window.clientRect(), (Rect{0, 0, 800, 600}));
    // The client origin is 100 + 8 = 108 and 50 + 31 = 81, so the client point (5, 5) is at (113,
    // 86).
    EXPECT_EQ(window.clientToScreen({5, 5}), (Point{113, 86}));

    // Going full screen makes the whole 816 × 639 outer rect the client area. That queues its own
    // Size message before setPosition's 1920 × 1080 one.
    window.setStyle(WindowStyle::FullScreen);
    window.setPosition(0, 0, 1920, 1080, true);
    EXPECT_EQ(window.style(), WindowStyle::FullScreen);
    EXPECT_TRUE(window.isTopmost());
    EXPECT_EQ(window.clientRect(), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(window.clientToScreen({5, 5}), (Point{5, 5}));
    EXPECT_EQ(drainMessages(window),
              (std::vector<std::string>{"Size 0 800,600", "Size 2 816,639", "Size 2 1920,1080"}));

    window.minimise();
    EXPECT_TRUE(window.isMinimised());
    // A minimised window reports an empty client rect, and show brings back the full-screen one.
    EXPECT_EQ(window.clientRect(), Rect{});
    window.show();
    EXPECT_FALSE(window.isMinimised());
    EXPECT_EQ(window.clientRect(), (Rect{0, 0, 1920, 1080}));
    window.destroyWindow();
    EXPECT_FALSE(window.hasWindow());
    EXPECT_EQ(window.clientRect(), Rect{});
}

TEST(HeadlessWindow, ShowingActivatesAndFocusesOnce) {
    auto backend = test::installHeadless();
    HeadlessWindow& window = backend->window();
    window.createWindow(u"Game", 0, 0, 100, 100);
    window.show();
    // Only the first show queues activation, focus and an erase. The repeated show and the focus
    // call add nothing before the quit message with code 3.
    window.show();
    window.focus();
    window.postQuit(3);
    EXPECT_EQ(drainMessages(window),
              (std::vector<std::string>{"Activate active", "SetFocus", "EraseBackground", "Quit 3"}));
    backend->window().changeDisplay({0, 0, 1280, 1024}, 1);
    EXPECT_EQ(window.monitorRect(), (Rect{0, 0, 1280, 1024}));
    EXPECT_EQ(window.displayOrientation(), 1);
    EXPECT_EQ(drainMessages(window), std::vector<std::string>{"DisplayChange"});
}

TEST(HeadlessWindow, CursorFollowsTheMouseAndMovingItOverTheClientSendsAMove) {
    ShownWindow shown;
    HeadlessWindow& window = shown.window();
    // showCursor keeps a count that starts at 0. Each false lowers it and each true raises it, and
    // the call returns the new count.
    EXPECT_EQ(window.showCursor(false), -1);
    EXPECT_EQ(window.showCursor(false), -2);
    EXPECT_EQ(window.showCursor(true), -1);

    shown.backend->addInput(script("0 mouse move 30 40"));
    drainMessages(window);
    // Frame-0 input is delivered on draining without a present, and the cursor follows it to the
    // matching screen point.
    EXPECT_EQ(window.cursorPosition(), window.clientToScreen({30, 40}));

    window.setCursorPosition(window.clientToScreen({7, 9}));
    window.setCursorPosition(window.clientToScreen({7, 9}));
    window.setCursorPosition(window.clientToScreen({-1, 9}));
    window.setCursorPosition(window.clientToScreen({1024, 0}));
    // Only the first move to a new point inside the client sends MouseMove. The repeat of (7, 9)
    // sends nothing, and x = -1 or x = 1024 lie outside the 1024-wide client, so they move the
    // cursor silently.
    EXPECT_EQ(drainMessages(window), std::vector<std::string>{"MouseMove 7,9"});
    EXPECT_EQ(window.cursorPosition(), window.clientToScreen({1024, 0}));
}

TEST(HeadlessWindow, SleepingWhileInactiveMovesTheScriptOn) {
    ShownWindow shown;
    shown.backend->addInput(script("1 deactivate\n100 activate\n100 key down 0x41\n101 close"));
    test::presentFrames(*shown.backend, 1);
    drainMessages(shown.window());
    ASSERT_FALSE(shown.window().isActive());
    // Sleeping while inactive delivers the next events early, those of frame 100: the activation
    // and the key press. No present happens, so the frame stays 1 and frame 101's close keeps
    // waiting.
    shown.backend->os().sleep(10);
    EXPECT_EQ(drainMessages(shown.window()),
              (std::vector<std::string>{"Activate active", "SetFocus", "KeyDown 65 1 '0'"}));
    shown.backend->os().sleep(10); // active again: no more early delivery
    EXPECT_EQ(drainMessages(shown.window()), std::vector<std::string>{});
    EXPECT_EQ(shown.backend->frame(), 1);
}

TEST(HeadlessWindow, FindsAnotherInstanceOnlyWhenConfigured) {
    HeadlessConfig config;
    // With no otherInstanceClass configured, no other instance is found for any class.
    EXPECT_FALSE(test::installHeadless(config)->windows().activateWindowOfClass("BrambleEngine"));
    config.otherInstanceClass = "BrambleEngine";
    auto backend = test::installHeadless(config);
    EXPECT_TRUE(backend->windows().activateWindowOfClass("BrambleEngine"));
    EXPECT_FALSE(backend->windows().activateWindowOfClass("Other"));
}

} // namespace
} // namespace bramble::sys
