// The SDL backend under SDL's dummy video and audio drivers: key mapping, translation of SDL events
// into window messages, the cursor count, the single-instance socket, presentation, sound and
// joysticks.

#include "system/headless/input_script.h"
#include "system/keys.h"
#include "system/linux/quit_signals.h"
#include "system/sdl/instance_socket.h"
#include "system/sdl/sdl_backend.h"
#include "system/sdl/sdl_graphics.h"
#include "system/sdl/sdl_joysticks.h"
#include "system/sdl/sdl_keys.h"
#include "system/sdl/sdl_os.h"
#include "system/sdl/sdl_sound.h"
#include "system/sdl/sdl_window.h"
#include "system/system.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so that each spawned child inherits this process's environment.
extern char** environ;

namespace bramble::sys {
namespace {

// Run directly (not through ctest), the tests still use the dummy drivers unless told otherwise.
void useDummyDrivers() {
    // The last argument, 0, leaves a value that is already set alone, so a driver chosen in the
    // environment still wins.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// --- Keyboard map ----------------------------------------------------------------------------

TEST(SdlKeys, MapsKeysToVirtualKeys) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scancode;
        int vk;
    };
    // A keycode the table knows decides the result, so AZERTY's q on the A position gives 'Q'. A
    // character keycode the table does not know falls back to the scancode's position. A keycode
    // SDL names but the engine has no code for gives 0 whatever its scancode. F13 continues after
    // F12 as vk::F1 + 12.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_q, SDL_SCANCODE_A, 'Q'}, // AZERTY: the layout's letter, as virtual keys follow it
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_F1, SDL_SCANCODE_F1, vk::F1},
        {SDLK_F12, SDL_SCANCODE_F12, vk::F1 + 11},
        {SDLK_F13, SDL_SCANCODE_F13, vk::F1 + 12},
        {SDLK_F24, SDL_SCANCODE_F24, 0x87},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, vk::Left},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, vk::Right},
        {SDLK_UP, SDL_SCANCODE_UP, vk::Up},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, vk::Down},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, vk::Escape},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, vk::Space},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, vk::Return},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, vk::Return},
        {SDLK_TAB, SDL_SCANCODE_TAB, vk::Tab},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, vk::Back},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, vk::Shift},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, vk::Shift},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, vk::Control},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, vk::Control},
        {SDLK_LALT, SDL_SCANCODE_LALT, vk::Menu},
        {SDLK_RALT, SDL_SCANCODE_RALT, vk::Menu},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, vk::Numpad0},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, vk::Numpad0 + 1},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, vk::Numpad0 + 9},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, vk::Add},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, vk::Subtract},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, vk::Multiply},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, vk::Divide},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, vk::Decimal},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, vk::Insert},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, vk::Delete},
        {SDLK_HOME, SDL_SCANCODE_HOME, vk::Home},
        {SDLK_END, SDL_SCANCODE_END, vk::End},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, vk::Prior},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, vk::Next},
        {SDLK_PAUSE, SDL_SCANCODE_PAUSE, vk::Pause},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, vk::Capital},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, vk::Oem1},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, vk::OemPlus},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, vk::OemComma},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, vk::OemMinus},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, vk::OemPeriod},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, vk::Oem2},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, vk::Oem3},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, vk::Oem4},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, vk::Oem5},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, vk::Oem6},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, vk::Oem7},
        // Characters the table does not know: the key's position decides.
        {0x0444, SDL_SCANCODE_A, 'A'},              // Cyrillic ef on the A key
        {0x00DF, SDL_SCANCODE_MINUS, vk::OemMinus}, // German sharp s
        {0x0142, SDL_SCANCODE_7, '7'},
        // A key SDL names but the engine has no code for stays unknown, wherever it sits.
        {SDLK_AUDIOPLAY, SDL_SCANCODE_A, 0},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        // The keycode is printed in hex on failure.
        EXPECT_EQ(virtualKeyFor(c.key, c.scancode), c.vk) << "key 0x" << std::hex << c.key;
    }
}

// --- Window and messages ---------------------------------------------------------------------

std::string describe(const Message& m) {
    const auto pos = [&] { return " " + std::to_string(m.x) + "," + std::to_string(m.y); };
    // ch is listed only when non-zero. The flags follow in a fixed order (was-down, released,
    // alt), so expected strings can be compared as plain text.
    const auto key = [&] {
        std::string text = " key=" + std::to_string(m.key);
        if (m.character != 0) text += " ch=" + std::to_string(m.character);
        if ((m.keyData & kKeyDataWasDown) != 0) text += " was-down";
        if ((m.keyData & kKeyDataReleased) != 0) text += " released";
        if ((m.keyData & kKeyDataAlt) != 0) text += " alt";
        return text;
    };
    // Turns each message type into a compact line, so whole message sequences can be compared as
    // string vectors; a type outside the switch gives "?".
    switch (m.type) {
    case MessageType::Quit:
        return "Quit " + std::to_string(m.code);
    case MessageType::Size:
        return std::string("Size ") + (m.sizeKind == SizeKind::Minimised   ? "minimised"
                                       : m.sizeKind == SizeKind::Maximised ? "maximised"
                                                                           : "restored");
    case MessageType::Activate:
        return std::string("Activate ") + (m.active ? "active" : "inactive") +
               (m.minimised ? " minimised" : "");
    case MessageType::SetFocus:
        return "SetFocus";
    case MessageType::KillFocus:
        return "KillFocus";
    case MessageType::Close:
        return "Close";
    case MessageType::EraseBackground:
        return "EraseBackground";
    case MessageType::DisplayChange:
        return "DisplayChange";
    case MessageType::KeyDown:
        return "KeyDown" + key();
    case MessageType::KeyUp:
        return "KeyUp" + key();
    case MessageType::SysKeyDown:
        return "SysKeyDown" + key();
    case MessageType::MouseMove:
        return "MouseMove" + pos();
    case MessageType::ButtonDown:
        return "ButtonDown " + std::to_string(m.button) + pos();
    case MessageType::ButtonUp:
        return "ButtonUp " + std::to_string(m.button) + pos();
    case MessageType::MouseWheel:
        return "Wheel " + std::to_string(m.wheel);
    case MessageType::JoystickMove:
        return "JoystickMove" + pos();
    case MessageType::JoystickButtonDown:
        return "JoystickButtonDown " + std::to_string(m.buttons);
    case MessageType::JoystickButtonUp:
        return "JoystickButtonUp " + std::to_string(m.buttons);
    }
    return "?";
}

// Returns the descriptions of every message waiting, in the order peekMessage yields them.
std::vector<std::string> drain(WindowSystem& windows) {
    std::vector<std::string> messages;
    // Bounded, so a translation that keeps producing messages fails instead of hanging.
    for (int i = 0; i < 1000; ++i) {
        std::optional<Message> message = windows.peekMessage();
        if (!message) break;
        messages.push_back(describe(*message));
    }
    return messages;
}

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        useDummyDrivers();
        windows_ = std::make_unique<SdlWindowSystem>();
        // Skips rather than fails where no SDL video driver, not even the dummy one, can start.
        if (!windows_->videoReady()) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();
        ASSERT_TRUE(windows_->createWindow(u"Test", 10, 20, 320, 240));
        // Stored so every synthesized event below carries this window's id and is translated as
        // its own.
        id_ = SDL_GetWindowID(windows_->sdlWindow());
        // What creating the window reported is not under test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        drain(*windows_);
    }

    // state follows from type. A non-zero repeat marks an auto-repeated press, which the
    // translation reports with the was-down flag.
    SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = 0,
                  Uint8 repeat = 0) const {
        SDL_Event e{};
        e.key.type = type;
        e.key.windowID = id_;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        return e;
    }
    SDL_Event text(const char* utf8) const {
        SDL_Event e{};
        e.text.type = SDL_TEXTINPUT;
        e.text.windowID = id_;
        // Copies at most size - 1 bytes, so the zeroed last byte from e{} keeps the text
        // terminated even for long input.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    }
    // windowId 0 means this fixture's window; another id lets a test send events addressed to a
    // different window.
    SDL_Event window(Uint8 event, Uint32 windowId = 0) const {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId != 0 ? windowId : id_;
        e.window.event = event;
        return e;
    }
    SDL_Event motion(int x, int y) const {
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = id_;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    SDL_Event button(Uint32 type, Uint8 which, int x, int y) const {
        SDL_Event e{};
        e.button.type = type;
        e.button.windowID = id_;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event wheel(int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) const {
        SDL_Event e{};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id_;
        e.wheel.x = x;
        e.wheel.y = y;
        e.wheel.direction = direction;
        return e;
    }
    // Carries no window id, for events such as SDL_QUIT and display events that belong to no
    // window.
    static SDL_Event plain(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }

    std::unique_ptr<SdlWindowSystem> windows_;
    Uint32 id_ = 0;
};

// A KeyDown takes its character from an SDL_TEXTINPUT that follows it directly. Text arriving any
// other way becomes a key-0 KeyDown/KeyUp pair for each code unit. A character outside the BMP
// yields two units, 55357 and 56832; the first may ride on the key. Backspace, Return and Ctrl+C,
// which SDL sends no text for, get ch 8, 13 and 3. Ctrl alone gets none. Left Alt gives
// SysKeyDown; right Alt with text stays KeyDown with the alt flag.
TEST_F(SdlWindowTest, TranslatesEventsIntoMessages) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> expected;
    };
    // Left, right and middle buttons become 0, 1 and 2; X1 gives nothing. Only the sign of a
    // vertical wheel counts, so -2 gives -1, and a flipped wheel inverts it. A horizontal wheel
    // gives nothing. Focus gain gives Activate before SetFocus, and loss gives Activate before
    // KillFocus. Minimising gives Size before an inactive Activate. SDL_QUIT becomes Close.
    // Another window's events give nothing.
    const Case cases[] = {
        {"key with its text",
         {key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), text("a"), key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A)},
         {"KeyDown key=65 ch=97", "KeyUp key=65 was-down released"}},
        {"key without text, then auto-repeat",
         {key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT),
          key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 1)},
         {"KeyDown key=37", "KeyDown key=37 was-down"}},
        {"text not right behind the key is not its character",
         {key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B), motion(3, 4), text("b")},
         {"KeyDown key=66", "MouseMove 3,4", "KeyDown key=0 ch=98", "KeyUp key=0 was-down released"}},
        {"keys typing control characters, which SDL sends no text for",
         {key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
          key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN),
          key(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL),
          key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL)},
         {"KeyDown key=8 ch=8", "KeyDown key=13 ch=13", "KeyDown key=67 ch=3", "KeyDown key=17"}},
        {"Alt alone and Alt with a key",
         {key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
          key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT)},
         {"SysKeyDown key=18 alt", "SysKeyDown key=115 alt"}},
        {"AltGr typing a character is ordinary typing",
         {key(SDL_KEYDOWN, SDLK_l, SDL_SCANCODE_L, KMOD_RALT), text("\xC5\x82")},
         {"KeyDown key=76 ch=322 alt"}},
        {"text from an input method, outside the BMP too",
         {text("\xC3\xA9\xF0\x9F\x98\x80")},
         {"KeyDown key=0 ch=233", "KeyUp key=0 was-down released", "KeyDown key=0 ch=55357",
          "KeyUp key=0 was-down released", "KeyDown key=0 ch=56832", "KeyUp key=0 was-down released"}},
        {"key whose text lies outside the BMP",
         {key(SDL_KEYDOWN, SDLK_e, SDL_SCANCODE_E), text("\xF0\x9F\x98\x80")},
         {"KeyDown key=69 ch=55357", "KeyDown key=0 ch=56832", "KeyUp key=0 was-down released"}},
        {"mouse buttons, positions and the wheel",
         {motion(5, 6), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 8),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 9, 10),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 2), wheel(0, 1), wheel(0, -2),
          wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED), wheel(1, 0)},
         {"MouseMove 5,6", "ButtonDown 0 7,8", "ButtonUp 1 9,10", "ButtonDown 2 1,2", "Wheel 1", "Wheel -1",
          "Wheel -1"}},
        {"focus, as the original platform orders it",
         {window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_FOCUS_LOST)},
         {"Activate active", "SetFocus", "Activate inactive", "KillFocus"}},
        {"minimising",
         {window(SDL_WINDOWEVENT_MINIMIZED)},
         {"Size minimised", "Activate inactive minimised"}},
        {"close, exposure and display changes",
         {window(SDL_WINDOWEVENT_CLOSE), window(SDL_WINDOWEVENT_EXPOSED), plain(SDL_DISPLAYEVENT),
          plain(SDL_QUIT)},
         {"Close", "EraseBackground", "DisplayChange", "Close"}},
        {"another window's events are not ours", {window(SDL_WINDOWEVENT_CLOSE, id_ + 100)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A whole case is queued before any translation runs, so a key can be paired with the text
        // event right behind it.
        for (SDL_Event event : c.events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // Draining after every case leaves the queue empty, so no case sees another's leftovers.
        EXPECT_EQ(drain(*windows_), c.expected);
    }
}

// Quits posted after an event already queued come out after it, in the order posted, each keeping
// its own code; the second quit is not swallowed by the first.
TEST_F(SdlWindowTest, QuitComesOutAfterWaitingEventsWithItsCode) {
    SDL_Event close = window(SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&close);
    windows_->postQuit(3);
    windows_->postQuit(0);
    EXPECT_EQ(drain(*windows_), (std::vector<std::string>{"Close", "Quit 3", "Quit 0"}));
}

TEST_F(SdlWindowTest, SizeReportsTheClientSizeOnce) {
    // The resize itself may queue events, but only Size messages are counted below.
    SDL_SetWindowSize(windows_->sdlWindow(), 400, 300);
    SDL_Event restored = window(SDL_WINDOWEVENT_RESTORED);
    SDL_PushEvent(&restored);
    SDL_PushEvent(&restored);
    std::vector<Message> sizes;
    while (std::optional<Message> m = windows_->peekMessage()) {
        if (m->type == MessageType::Size) sizes.push_back(*m);
    }
    // Two identical restore events must still give exactly one Size, carrying the new 400x300
    // client size.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].sizeKind, SizeKind::Restored);
    EXPECT_EQ((Point{sizes[0].x, sizes[0].y}), (Point{400, 300}));
}

TEST_F(SdlWindowTest, CursorDisplayCountDecidesVisibility) {
    struct Step {
        bool show;
        int count;
        bool visible;
    };
    // The count starts at 0 and moves by one per call. The cursor is visible only while the count
    // is 0 or more, so showing once after two hides still leaves it hidden at -1.
    const Step steps[] = {
        {false, -1, false}, {false, -2, false}, {true, -1, false}, {true, 0, true}, {true, 1, true}};
    for (const Step& step : steps) {
        // showCursor returns the count after the change.
        EXPECT_EQ(windows_->showCursor(step.show), step.count);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE, step.visible) << "count " << step.count;
    }
}

TEST_F(SdlWindowTest, GeometryFollowsTheRequestedOuterRectangle) {
    // The dummy driver draws no decorations, so outer and client rectangles coincide.
    EXPECT_EQ(windows_->clientRect(), (Rect{0, 0, 320, 240}));
    // The window was created at (10, 20), so client point (5, 6) lands at screen (15, 26).
    EXPECT_EQ(windows_->clientToScreen({5, 6}), (Point{15, 26}));
    // A second window is refused while one exists.
    EXPECT_FALSE(windows_->createWindow(u"Second", 0, 0, 100, 100));

    windows_->setPosition(30, 40, 200, 150, false);
    EXPECT_EQ(windows_->clientRect(), (Rect{0, 0, 200, 150}));
    EXPECT_EQ(windows_->clientToScreen({0, 0}), (Point{30, 40}));

    const Rect monitor = windows_->monitorRect();
    ASSERT_GT(monitor.width(), 0);
    windows_->setStyle(WindowStyle::FullScreen);
    EXPECT_EQ(windows_->style(), WindowStyle::FullScreen);
    // For full screen, the outer rectangle is the monitor rectangle itself.
    EXPECT_EQ(windows_->outerRectFor(monitor, WindowStyle::FullScreen), monitor);
    EXPECT_EQ(windows_->clientRect(), (Rect{0, 0, monitor.width(), monitor.height()}));
}

TEST_F(SdlWindowTest, AbsurdGeometryIsKeptInRange) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // Extreme values go into every position and size argument. The test asks only that the
    // resulting sizes stay at least 1 and that rectangles keep left <= right.
    windows_->setPosition(kMax, kMin, kMax, kMin, false);
    const Rect client = windows_->clientRect();
    EXPECT_GE(client.width(), 1);
    EXPECT_GE(client.height(), 1);
    const Rect outer = windows_->outerRectFor({kMin, kMin, kMax, kMax}, WindowStyle::Ordinary);
    EXPECT_LE(outer.left, outer.right);
    // Called only to show that extreme inputs are survived; the results are not checked.
    windows_->clientToScreen({kMax, kMin});
    windows_->setCursorPosition({kMin, kMax});
    windows_->destroyWindow();
    // Even an int-max request creates a window, and its size is limited per the failure message.
    ASSERT_TRUE(windows_->createWindow(u"Huge", kMax, kMax, kMax, kMax));
    EXPECT_LE(windows_->clientRect().width(), 16384) << "the largest window SDL makes";
}

TEST_F(SdlWindowTest, TitleIsConvertedFromUtf16) {
    // Destroying the window leaves no window, so a new one can be created.
    windows_->destroyWindow();
    EXPECT_FALSE(windows_->hasWindow());
    ASSERT_TRUE(windows_->createWindow(u"Zażółć \U0001F600", 0, 0, 100, 100));
    // The UTF-16 title, with a character outside the BMP, must come out as the same text encoded
    // in UTF-8.
    EXPECT_STREQ(SDL_GetWindowTitle(windows_->sdlWindow()),
                 "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xF0\x9F\x98\x80");
}

// --- Single instance -------------------------------------------------------------------------

TEST(SdlSingleInstance, SecondCopyActivatesTheFirst) {
    useDummyDrivers();
    // The process id in the name keeps concurrent test runs from reaching each other's listener.
    const std::string name = "BrambleTest." + std::to_string(::getpid());
    SdlWindowSystem running, second;
    if (!running.videoReady()) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();

    // Before registerClass and createWindow nothing listens under the name, so activation fails.
    EXPECT_FALSE(second.activateWindowOfClass(name)) << "nobody listens yet";
    ASSERT_TRUE(running.registerClass(name));
    ASSERT_TRUE(running.createWindow(u"Running", 0, 0, 100, 100));
    // A window system never counts its own window as another copy's.
    EXPECT_FALSE(running.activateWindowOfClass(name)) << "its own window is not another copy's";

    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    drain(running);
    // One successful request from the second copy gives the running copy exactly one "Activate
    // active"; a different name reaches no one.
    EXPECT_TRUE(second.activateWindowOfClass(name));
    EXPECT_TRUE(second.activateWindowOfClass(name + ".other") == false);
    const std::vector<std::string> messages = drain(running);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Activate active"), 1);

    // Destroying the window also stops the listener, so later requests fail.
    running.destroyWindow();
    EXPECT_FALSE(second.activateWindowOfClass(name)) << "the listener goes with the window";
}

TEST(SdlSingleInstance, OnlyTheActivationRequestActivates) {
    useDummyDrivers();
    const std::string name = "BrambleTest.requests." + std::to_string(::getpid());
    SdlWindowSystem running;
    if (!running.videoReady()) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();
    ASSERT_TRUE(running.registerClass(name));
    ASSERT_TRUE(running.createWindow(u"Running", 0, 0, 100, 100));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    drain(running);

    // Each peer sends request text, or nothing, then either hangs up or stays connected until the
    // end of the test. None of them may produce a message.
    struct Case {
        const char* request;
        bool hangUp;
    };
    // Silent peers that stay connected must not hold up the game or later requests.
    const Case foreign[] = {{"", true},  {"hello", true}, {"activatexxxxxxxxxxxxxxxxxxxxxxxx", true},
                            {"", false}, {"act", false},  {"", false},
                            {"", false}, {"", false}};
    std::vector<int> open;
    for (const Case& c : foreign) {
        const int fd = connectToInstance(name);
        ASSERT_GE(fd, 0);
        if (*c.request != 0) {
            // MSG_NOSIGNAL makes a send to a peer that has already closed return an error rather
            // than raise SIGPIPE in the test.
            ASSERT_GT(::send(fd, c.request, std::strlen(c.request), MSG_NOSIGNAL), 0);
        }
        if (c.hangUp) {
            ::close(fd);
        } else {
            open.push_back(fd);
        }
        // Drained after each peer, so a message is tied to the request that caused it.
        EXPECT_EQ(drain(running), std::vector<std::string>{}) << '"' << c.request << '"';
    }
    // Sent while up to five silent connections are still open, so a stalled peer must not block
    // the real request.
    EXPECT_TRUE(requestActivation(name));
    EXPECT_EQ(drain(running), std::vector<std::string>{"Activate active"});
    // The kept-open connections are closed only now, after the real request has been checked.
    for (int fd : open) ::close(fd);
}

// --- Message box -----------------------------------------------------------------------------

TEST(SdlOs, MessageBoxWithoutDisplayGoesToStandardError) {
    useDummyDrivers();
    SdlWindowSystem windows;
    SdlOs os(windows);
    // With a real display the box would wait for a click, so the stderr fallback can only be
    // tested without one.
    if (sdlDisplayAvailable()) GTEST_SKIP() << "a real display shows the box, which waits for a click";
    ::testing::internal::CaptureStderr();
    os.messageBox("Something failed", "Bramble", MessageIcon::Error);
    // Both the title and the text must appear somewhere in what was written; the exact format is
    // not checked.
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Bramble"), std::string::npos);
    EXPECT_NE(written.find("Something failed"), std::string::npos);
}

TEST(SdlOs, QuitSignalsCloseTheWindowAndEndAMessageBoxThatIsUp) {
    useDummyDrivers();
    {
        SdlWindowSystem windows;
        // Empties the queue first, so the first message after each signal comes from that signal.
        while (windows.peekMessage()) {
        }
        // Either signal, at any moment: the next look at the queue finds a Close, which always ends
        // the game.
        for (int signal : {SIGTERM, SIGINT}) {
            // Raised against this process; the window system's handler turns it into a queued
            // Close rather than the default termination.
            ASSERT_EQ(::raise(signal), 0);
            const auto message = windows.peekMessage();
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->type, MessageType::Close) << signal;
        }
        // Each signal gives one Close and no more.
        EXPECT_FALSE(windows.peekMessage().has_value()) << "each signal closes once";

        // A box's process is waited for until it ends by itself...
        pid_t box = 0;
        char quick[] = "true";
        char* quickArgs[] = {quick, nullptr};
        ASSERT_EQ(::posix_spawnp(&box, quick, nullptr, nullptr, quickArgs, environ), 0);
        // A child that exits by itself makes the wait return true.
        EXPECT_TRUE(waitForChildUnlessQuit(box));
        // ...or until a quit signal arrives, which ends it (a box nobody closes holds nothing).
        char slow[] = "sleep";
        char seconds[] = "30";
        char* slowArgs[] = {slow, seconds, nullptr};
        ASSERT_EQ(::posix_spawnp(&box, slow, nullptr, nullptr, slowArgs, environ), 0);
        // SIGTERM arrives 100 ms into a 30-second child, so the wait must end early and report
        // false.
        std::thread signaller([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), SIGTERM);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(waitForChildUnlessQuit(box));
        signaller.join();
        // The 10-second bound shows the wait did not run until the child exited on its own.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // Signal 0 only probes for the process. -1 means the child was both ended and reaped,
        // since a zombie would still answer.
        EXPECT_EQ(::kill(box, 0), -1) << "the box's process is gone";
    }
    // Without a window system the signals have their usual effect again.
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    // After the window system is destroyed, SIGTERM must have the default handler again.
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// --- Graphics --------------------------------------------------------------------------------

// Presents a frame cleared to `argb` and reads back what reached the window at (x, y). Reading a
// presented frame back is defined for SDL's software renderer (the dummy driver's); elsewhere
// the check is skipped and `argb` is returned.
Uint32 presentAndRead(SdlGraphicsDevice& device, std::uint32_t argb, int x, int y) {
    // The frame is cleared to argb and presented before it is read back.
    device.clear({}, argb);
    device.present();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(device.sdlRenderer(), &info);
    // With any other renderer, readback is not checked and the comparison passes trivially.
    if (info.name == nullptr || std::strcmp(info.name, "software") != 0) return argb;
    Uint32 pixel = 0;
    // A one-pixel rectangle, read into one 4-byte ARGB8888 value, hence a pitch of 4.
    const SDL_Rect one{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(device.sdlRenderer(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0)
        << SDL_GetError();
    return pixel;
}

TEST(SdlGraphics, PresentsTheBackBufferInTheWindow) {
    useDummyDrivers();
    SdlWindowSystem windows;
    if (!windows.videoReady()) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();
    SdlGraphicsDevice device(windows);
    // create needs a window to draw into, so it fails before one exists.
    EXPECT_FALSE(device.create({})) << "no window yet";

    ASSERT_TRUE(windows.createWindow(u"Device", 0, 0, 64, 48));
    ASSERT_TRUE(device.create({})) << SDL_GetError();
    // The back buffer takes the window's size.
    EXPECT_EQ(device.backBufferWidth(), 64);
    EXPECT_EQ(device.backBufferHeight(), 48);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(device.sdlRenderer(), &info);
    // Without a display, the dummy driver must give the software renderer; otherwise the colour
    // checks below would pass trivially.
    if (!sdlDisplayAvailable()) {
        EXPECT_STREQ(info.name, "software") << "so the frames below are read back";
    }
    // The colour must reach the window unchanged: a byte-order slip swaps red and blue.
    EXPECT_EQ(presentAndRead(device, 0xFF336699u, 10, 10), 0xFF336699u);

    // As the engine does: the resize arrives as a message, then the device is reset.
    SDL_SetWindowSize(windows.sdlWindow(), 80, 30);
    // Lets the window system see the resize before the reset, in the same order the engine
    // follows.
    drain(windows);
    ASSERT_TRUE(device.reset({.vsync = true}));
    EXPECT_EQ(device.backBufferWidth(), 80);
    EXPECT_EQ(device.backBufferHeight(), 30);
    // (79, 29) is the last pixel of an 80x30 frame, so the cleared frame must cover the new size.
    EXPECT_EQ(presentAndRead(device, 0xFF00FF00u, 79, 29), 0xFF00FF00u);

    // The window can go first (the engine destroys it before releasing the device); the device
    // then shows nothing until a reset finds the new window.
    windows.destroyWindow();
    // Presenting with no window must return without harm.
    device.present();
    EXPECT_FALSE(device.reset({})) << "no window to show frames in";
    ASSERT_TRUE(windows.createWindow(u"Again", 0, 0, 40, 20));
    ASSERT_TRUE(device.reset({}));
    // The reset picks up the size of the new window.
    EXPECT_EQ(device.backBufferWidth(), 40);
    EXPECT_EQ(presentAndRead(device, 0xFF0000FFu, 39, 19), 0xFF0000FFu);
    device.release();
    // After release, the device reports it is no longer created.
    EXPECT_FALSE(device.created());
}

// --- Sound -----------------------------------------------------------------------------------

TEST(SdlSound, AudioDeviceDrivesTheMixer) {
    useDummyDrivers();
    SdlSoundDevice sound;
    ASSERT_TRUE(sound.open()) << SDL_GetError();
    EXPECT_TRUE(sound.isOpen());
    // A successfully opened device has a non-zero SDL audio device id.
    EXPECT_NE(sound.deviceId(), 0u);
    // The buffer size is 4 * 44100 bytes.
    std::unique_ptr<SoundBuffer> buffer = sound.createBuffer({2, 44100}, 4 * 44100);
    ASSERT_NE(buffer, nullptr);
    buffer->play(false);
    // The play cursor moves only when SDL's audio thread calls the mixer. This waits for that
    // to happen (generously bounded) and does not measure how fast it happens.
    for (int i = 0; i < 1000 && buffer->playCursor() == 0; ++i) SDL_Delay(5);
    EXPECT_GT(buffer->playCursor(), 0u);
}

// --- Joysticks -------------------------------------------------------------------------------

TEST(SdlJoysticks, CapturedJoystickSendsMessages) {
    useDummyDrivers();
    SdlWindowSystem windows; // no window: joystick events need no focus then
    SdlJoysticks joysticks;
    // Connects the joysticks to the window system so their events come out as messages from
    // peekMessage.
    windows.setJoysticks(&joysticks);
    // Skipped when a real joystick is attached, since it would be captured before the virtual one.
    if (joysticks.deviceCount() != 0) GTEST_SKIP() << "a real joystick is attached and would be the first";
    EXPECT_FALSE(joysticks.capture()) << "nothing to capture";

    // A virtual game controller with 2 axes, 4 buttons and no hats.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* handle = SDL_JoystickOpen(index);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(joysticks.deviceCount(), 1);
    ASSERT_TRUE(joysticks.capture());
    // Flush and drain so that events from attaching and opening the device are not counted.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    drain(windows);

    // Axis values are offset by 32768, so 32767 gives 65535 and -32768 gives 0. A centred axis
    // reads 32768, hence "65535,32768" right after x moves.
    SDL_JoystickSetVirtualAxis(handle, 0, 32767);
    SDL_JoystickSetVirtualAxis(handle, 1, -32768);
    // Button messages carry the changed button's bit (button 0 is 1, button 2 is 4). The expected
    // order follows button index, not the order of these calls.
    SDL_JoystickSetVirtualButton(handle, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    // SDL may repeat axis values (its initial state); what counts is the order and the last word.
    std::vector<std::string> moves, buttons;
    for (const std::string& message : drain(windows)) {
        (message.starts_with("JoystickMove") ? moves : buttons).push_back(message);
    }
    ASSERT_FALSE(moves.empty());
    EXPECT_NE(std::find(moves.begin(), moves.end(), "JoystickMove 65535,32768"), moves.end())
        << "x moved first, and the message says so";
    EXPECT_EQ(moves.back(), "JoystickMove 65535,0");
    EXPECT_EQ(buttons, (std::vector<std::string>{"JoystickButtonDown 1", "JoystickButtonDown 4"}));

    JoystickPosition position;
    ASSERT_TRUE(joysticks.position(position));
    EXPECT_EQ(position.x, 65535);
    EXPECT_EQ(position.y, 0);
    // Both pressed buttons together give the bitmask 1 | 4 = 5.
    EXPECT_EQ(position.buttons, 5);

    SDL_JoystickSetVirtualButton(handle, 2, SDL_RELEASED);
    EXPECT_EQ(drain(windows), (std::vector<std::string>{"JoystickButtonUp 4"}));

    joysticks.release();
    SDL_JoystickSetVirtualButton(handle, 1, SDL_PRESSED);
    // After release, further button changes produce no messages.
    EXPECT_EQ(drain(windows), std::vector<std::string>{}) << "released: no more messages";

    SDL_JoystickClose(handle);
    // Closed and detached so the virtual device does not outlive this test.
    SDL_JoystickDetachVirtual(index);
}

// --- The whole backend -----------------------------------------------------------------------

TEST(SdlBackend, StartsUnderTheDummyDrivers) {
    useDummyDrivers();
    // Installs the backend that windows(), graphics(), sound() and joysticks() reach, for as long
    // as scoped lives.
    ScopedBackend scoped(makeSdlBackend());
    ASSERT_TRUE(windows().registerClass("BrambleBackendTest"));
    ASSERT_TRUE(windows().createWindow(u"Backend", 0, 0, 160, 120)) << SDL_GetError();
    windows().show();
    ASSERT_TRUE(graphics().create({}));
    EXPECT_EQ(graphics().backBufferWidth(), 160);
    graphics().present();
    EXPECT_TRUE(sound().open());
    // Only checks that the call succeeds; any number of devices is acceptable.
    EXPECT_GE(joysticks().deviceCount(), 0);
    drain(windows());
}

TEST(SdlBackend, RecordsTheSessionWithAClockThatMovesOnlyAtPresentsAndSleeps) {
    useDummyDrivers();
    const std::string path = ::testing::TempDir() + "bramble_recording.txt";
    {
        // 77 is the seed the recording must write first.
        ScopedBackend scoped(makeRecordingSdlBackend(path, 77));
        ASSERT_TRUE(windows().createWindow(u"Backend", 0, 0, 160, 120)) << SDL_GetError();
        windows().show();
        ASSERT_TRUE(graphics().create({}));
        drain(windows());
        const std::int64_t held = os().performanceCounter();
        SDL_Delay(3);
        // The recording clock holds still between presents, even though real time passes.
        EXPECT_EQ(os().performanceCounter(), held) << "time stands still between presents";
        graphics().present();
        const std::int64_t afterPresent = os().performanceCounter();
        // A present moves the clock by at least the real time elapsed: 3 ms, or 3000 ticks.
        EXPECT_GE(afterPresent, held + 3000);
        os().sleep(2);
        // A sleep moves the clock by exactly its length: 2 ms is 2000 ticks.
        EXPECT_EQ(os().performanceCounter(), afterPresent + 2000);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        // The event is addressed to the backend's window, so its id has to come from the SDL
        // window system beneath the interface.
        e.button.windowID = SDL_GetWindowID(static_cast<SdlWindowSystem&>(windows()).sdlWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 5;
        e.button.y = 6;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        drain(windows());
        // The file is read only after the block, once scoped has been destroyed.
        graphics().present();
    }
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        // Reads at most the first 4096 bytes, which is ample for this short session.
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    const auto parsed = parseInputScript(text);
    ASSERT_TRUE(parsed.ok()) << text;
    std::vector<std::string> kinds;
    for (const InputEvent& event : parsed.script)
        if (event.kind != InputEventKind::MouseMove) kinds.push_back(writeInputEvent(event).substr(0, 12));
    // The leading number rises by one at each present. Seed and screen come at 0, the first
    // present's clock and the click at 1, and the second present's clock at 2.
    ASSERT_EQ(kinds.size(), 5u) << text;
    EXPECT_EQ(kinds[0], "0 seed 77");
    EXPECT_EQ(kinds[1].substr(0, 9), "0 screen ");
    EXPECT_EQ(kinds[2].substr(0, 8), "1 clock ");
    EXPECT_EQ(kinds[3], "1 mouse down");
    EXPECT_EQ(kinds[4].substr(0, 8), "2 clock ");
    // Removed so later runs start without an old recording.
    std::remove(path.c_str());
}

} // namespace
} // namespace bramble::sys
