#pragma once
// An in-memory window: geometry, style, visibility and a message queue fed by the engine's own
// calls and by scripted input due at the current frame.

#include "system/headless/headless_config.h"
#include "system/joystick.h"
#include "system/linux/quit_signals.h"
#include "system/window.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>

namespace bramble::sys {

// The first joystick, shared by the window (which turns scripted events into its position and,
// while captured, into messages) and the Joysticks service.
struct HeadlessJoystickState {
    int count = 0;
    bool captured = false;
    JoystickPosition position;
};

// Caption and border sizes of the ordinary style; the full-screen style has none.
inline constexpr Rect kOrdinaryDecorations{8, 31, 8, 8};

class HeadlessWindow : public WindowSystem {
public:
    HeadlessWindow(const HeadlessConfig& config, HeadlessJoystickState& joystick);

    bool registerClass(const std::string& className) override;
    bool createWindow(const std::u16string& title, int x, int y, int width, int height) override;
    void destroyWindow() override;
    bool hasWindow() const override { return exists_; }
    Rect monitorRect() override { return monitor_; }
    int displayOrientation() override { return orientation_; }
    Rect clientRect() override;
    Rect outerRectFor(Rect client, WindowStyle style) override;
    WindowStyle style() const override { return style_; }
    void setStyle(WindowStyle style) override;
    void setPosition(int x, int y, int width, int height, bool topmost) override;
    void show() override;
    void minimise() override;
    bool isMinimised() const override { return minimised_; }
    void focus() override;
    std::optional<Message> peekMessage() override;
    void postQuit(int code) override;
    int showCursor(bool show) override;
    Point cursorPosition() override { return cursor_; }
    // Moving the cursor over the client area sends a MouseMove, as on the original platform.
    void setCursorPosition(Point screen) override;
    Point clientToScreen(Point client) override;
    bool activateWindowOfClass(const std::string& className) override;

    // --- For the backend and tests -----------------------------------------------------------
    // Delivers every scripted event due at `frame` or earlier.
    void advanceToFrame(std::int64_t frame);
    // While the window is inactive the engine presents nothing and only sleeps; each such sleep
    // delivers the events of the next scripted frame early, so a script that reactivates the
    // window later never waits for presents that cannot come.
    void idle();
    // Deactivated or minimised by the script or the engine's calls.
    bool isActive() const { return active_; }
    // Adds events to the script; those already due are delivered at once.
    void addInput(const InputScript& events);
    // Hears the recorded clock readings as their frames come (see InputEventKind::Clock).
    void setClockListener(std::function<void(std::int64_t)> listener) {
        clockListener_ = std::move(listener);
    }
    // Scripted events not delivered yet.
    InputScript pendingInput() const;
    // The monitor changes (resolution or orientation); the window receives DisplayChange.
    void changeDisplay(Rect monitor, int orientation);
    bool isVisible() const { return visible_; }
    bool isTopmost() const { return topmost_; }
    bool isRegistered(const std::string& className) const { return classes_.count(className) != 0; }
    Rect outerRect() const { return outer_; }
    const std::u16string& title() const { return title_; }

private:
    std::function<void(std::int64_t)> clockListener_;
    void queue(Message message) { messages_.push_back(message); }
    void deliver(const InputEvent& event);
    void key(int vk, bool down, char16_t character);
    void restore();
    void sizeChanged(Rect previousClient);
    Point clientOrigin() const;

    HeadlessJoystickState& joystick_;
    Rect monitor_;
    int orientation_;
    int createWidth_, createHeight_;
    std::string otherInstanceClass_;
    std::set<std::string> classes_;
    bool exists_ = false;
    bool visible_ = false;
    bool minimised_ = false;
    bool focused_ = false;
    bool topmost_ = false;
    bool altHeld_ = false;
    bool active_ = false;
    WindowStyle style_ = WindowStyle::Ordinary;
    Rect outer_;
    std::u16string title_;
    int cursorCount_ = 0;
    Point cursor_;
    std::deque<Message> messages_;
    int signalsSeen_ = quitSignalCount();
    InputScript script_; // sorted by frame
    std::size_t nextEvent_ = 0;
    std::int64_t frame_ = 0;
};

} // namespace bramble::sys
