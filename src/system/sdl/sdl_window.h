#pragma once
// The window service on an SDL window: SDL events become the engine's window messages.

#include "system/linux/quit_signals.h"
#include "system/sdl/instance_socket.h"
#include "system/window.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace bramble::sys {

class SdlJoysticks;

// Bits of a key message's keyData, laid out as the original platform's: the repeat count in the low
// word, then the state flags.
inline constexpr std::uint32_t kKeyDataRepeatCount = 1;
inline constexpr std::uint32_t kKeyDataAlt = 1u << 29;     // Alt was held
inline constexpr std::uint32_t kKeyDataWasDown = 1u << 30; // set on auto-repeat and on release
inline constexpr std::uint32_t kKeyDataReleased = 1u << 31;

class SdlWindowSystem final : public WindowSystem {
public:
    SdlWindowSystem();
    ~SdlWindowSystem() override;
    SdlWindowSystem(const SdlWindowSystem&) = delete;
    SdlWindowSystem& operator=(const SdlWindowSystem&) = delete;

    bool registerClass(const std::string& className) override;
    bool createWindow(const std::u16string& title, int x, int y, int width, int height) override;
    void destroyWindow() override;
    bool hasWindow() const override { return window_ != nullptr; }

    Rect monitorRect() override;
    int displayOrientation() override;
    Rect clientRect() override;
    Rect outerRectFor(Rect client, WindowStyle style) override;
    WindowStyle style() const override { return style_; }
    void setStyle(WindowStyle style) override;
    void setPosition(int x, int y, int width, int height, bool topmost) override;
    void show() override;
    void minimise() override;
    bool isMinimised() const override;
    void focus() override;

    std::optional<Message> peekMessage() override;
    // Hears every message handed to the game (a recorded session writes the player's input).
    void setMessageObserver(std::function<void(const Message&)> observer) {
        messageObserver_ = std::move(observer);
    }
    void postQuit(int code) override;

    int showCursor(bool show) override;
    Point cursorPosition() override;
    void setCursorPosition(Point screen) override;
    Point clientToScreen(Point client) override;

    bool activateWindowOfClass(const std::string& className) override;

    // --- For the other SDL services ----------------------------------------------------------
    // True when SDL video could start (a display, or the dummy driver).
    bool videoReady() const { return videoReady_; }
    SDL_Window* sdlWindow() const { return window_; }
    // The joystick service whose captured joystick's events become messages here.
    void setJoysticks(SdlJoysticks* joysticks) { joysticks_ = joysticks; }
    // Runs just before the SDL window goes, so what was made for it (a renderer) can go first.
    void setBeforeDestroy(std::function<void()> hook) { beforeDestroy_ = std::move(hook); }

private:
    struct Borders {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Borders borders();
    void placeOuter(int x, int y, int width, int height);
    bool ours(std::uint32_t windowId) const { return window_ != nullptr && windowId == windowId_; }

    void pump();
    void translate(const SDL_Event& event);
    void translateWindowEvent(const SDL_WindowEvent& event);
    void translateKey(const SDL_KeyboardEvent& event);
    void queueSize(SizeKind kind);
    void queueActivate(bool active, bool minimised);
    // Each UTF-16 unit of `units` from `first` on as a key-down/key-up pair with no key.
    void queueText(const std::u16string& units, std::size_t first);
    // Removes and returns the text SDL queued right behind a key press.
    std::u16string takeTextAfterKey();
    void queue(const Message& message) { queue_.push_back(message); }

    bool videoReady_ = false;
    SDL_Window* window_ = nullptr;
    std::uint32_t windowId_ = 0;
    std::string className_;
    std::function<void(const Message&)> messageObserver_;
    WindowStyle style_ = WindowStyle::Ordinary;
    Borders knownBorders_;
    int cursorCount_ = 0;
    std::deque<Message> queue_;
    std::deque<Message> quits_;
    std::optional<Message> lastSize_;
    InstanceListener listener_;
    QuitSignals quitSignals_;
    int signalsSeen_ = 0;
    SdlJoysticks* joysticks_ = nullptr;
    std::function<void()> beforeDestroy_;
};

} // namespace bramble::sys
