#pragma once
// The top-level window and its message queue, the system cursor and the monitor.
//
// There is one window per program. Its messages are those a game window of the original platform
// receives and the engine reacts to; backends translate their own events into them. Coordinates:
// client pixels have their origin at the client area's top-left corner; screen pixels at the
// primary monitor's top-left corner.

#include <cstdint>
#include <optional>
#include <string>

namespace bramble::sys {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

enum class MessageType {
    Quit,             // posted by postQuit; `code` holds the exit code
    Size,             // the client area changed; `sizeKind` says how, `x`/`y` the new client size
    Activate,         // the window was activated or deactivated; `active`, `minimised`
    SetFocus,         // keyboard focus arrived
    KillFocus,        // keyboard focus left
    Close,            // close box, Alt+F4 or the window manager asked to close
    EraseBackground,  // the window's background needs painting (it was exposed)
    DisplayChange,    // the display's resolution or orientation changed
    KeyDown,          // `key` virtual-key code, `keyData` repeat/scan data, `character` see below
    KeyUp,            // `key`, `keyData`
    SysKeyDown,       // a key pressed with Alt held, or Alt alone (`key` is vk::Menu)
    MouseMove,        // `x`, `y` client pixels
    ButtonDown,       // `button` 0 left, 1 right, 2 middle; `x`, `y` client pixels
    ButtonUp,         // `button`, `x`, `y`
    MouseWheel,       // `wheel` +1 away from the user, -1 toward
    JoystickMove,     // `x`, `y` raw joystick position (0..65535, centre about 32767)
    JoystickButtonDown, // `buttons` the bit mask of the buttons that changed
    JoystickButtonUp,   // `buttons`
};

enum class SizeKind { Restored, Minimised, Maximised };

struct Message {
    MessageType type = MessageType::Quit;
    int code = 0;
    SizeKind sizeKind = SizeKind::Restored;
    bool active = false;
    bool minimised = false;
    int key = 0;
    std::uint32_t keyData = 0;
    // The UTF-16 unit the key produces with the current keyboard state and layout (what character
    // translation of this key-down gives), or 0 when it produces none.
    char16_t character = 0;
    int x = 0, y = 0;
    int button = 0;
    int wheel = 0;
    int buttons = 0;
};

enum class WindowStyle {
    Ordinary,   // caption, system menu, minimise and maximise boxes
    FullScreen, // borderless popup covering its monitor, maximised
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Registers the window class `className` (the name a second copy looks for). False on failure.
    virtual bool registerClass(const std::string& className) = 0;
    // Creates the one window, hidden, with the ordinary style, at screen (x, y) with the given
    // outer size. False on failure or when a window exists.
    virtual bool createWindow(const std::u16string& title, int x, int y, int width, int height) = 0;
    virtual void destroyWindow() = 0;
    virtual bool hasWindow() const = 0;

    // The whole rectangle of the monitor the window is on (the primary one without a window), in
    // screen pixels; not the work area.
    virtual Rect monitorRect() = 0;
    // Orientation of the monitor's display in quarter turns; 0 when it cannot be read.
    virtual int displayOrientation() = 0;
    // The client area: (0, 0, width, height). Zero size while minimised or without a window.
    virtual Rect clientRect() = 0;
    // The outer rectangle of a window of `style` whose client area is `client` (the inverse of the
    // decorations; zero decorations for the full-screen style).
    virtual Rect outerRectFor(Rect client, WindowStyle style) = 0;
    virtual WindowStyle style() const = 0;
    virtual void setStyle(WindowStyle style) = 0;
    // Moves and sizes the window's outer rectangle, in screen pixels; `topmost` keeps it above
    // other windows (full screen) or releases that.
    virtual void setPosition(int x, int y, int width, int height, bool topmost) = 0;
    virtual void show() = 0;
    virtual void minimise() = 0;
    virtual bool isMinimised() const = 0;
    virtual void focus() = 0;

    // Takes the next queued message, if any, without waiting.
    virtual std::optional<Message> peekMessage() = 0;
    // Queues a Quit message with `code`.
    virtual void postQuit(int code) = 0;

    // Shows or hides the system cursor and returns the new display count: the cursor is shown
    // while the count is 0 or more; each call adds or removes one.
    virtual int showCursor(bool show) = 0;
    virtual Point cursorPosition() = 0; // screen pixels
    virtual void setCursorPosition(Point screen) = 0;
    virtual Point clientToScreen(Point client) = 0;

    // Single-instance support: looks for a window of class `className` owned by another running
    // copy and asks it to come to the front and take focus (it then receives Activate). True when
    // one was found.
    virtual bool activateWindowOfClass(const std::string& className) = 0;
};

} // namespace bramble::sys
