#include "system/sdl/sdl_window.h"

#include "system/keys.h"
#include "system/sdl/sdl_joysticks.h"
#include "system/sdl/sdl_keys.h"

#include <SDL2/SDL.h>
#include <algorithm>

namespace bramble::sys {

namespace {

// Lone surrogates in a title and malformed bytes in text input become U+FFFD.
constexpr char32_t kReplacement = 0xFFFD;

std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string toUtf16(const char* text) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char lead = *p++;
        int extra = 0;
        char32_t c = lead;
        char32_t least = 0; // overlong encodings are malformed
        if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0) {
            extra = lead < 0xF0 ? 2 : -1, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            extra = -1;
        }
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                extra = -1;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        if (extra < 0 || c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = kReplacement;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Window geometry may come from content; keeping it within what SDL accepts keeps the arithmetic
// from overflowing.
constexpr long long kMaxSide = 16384;     // SDL refuses larger windows
constexpr long long kMaxOffset = 1 << 24; // far beyond any desktop

int clampSide(long long side) {
    return static_cast<int>(std::clamp(side, 1LL, kMaxSide));
}
int clampOffset(long long offset) {
    return static_cast<int>(std::clamp(offset, -kMaxOffset, kMaxOffset));
}

Message messageOf(MessageType type) {
    Message message;
    message.type = type;
    return message;
}

} // namespace

SdlWindowSystem::SdlWindowSystem() {
    // Closing the window is the engine's Close message, not a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Quit signals are counted by quitSignals_ instead: SDL's own handlers only queue an event,
    // which nothing reads while a message box is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    signalsSeen_ = quitSignalCount();
    // The queue works without video, so postQuit and peekMessage do too.
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

SdlWindowSystem::~SdlWindowSystem() {
    destroyWindow();
    if (cursorCount_ < 0 && videoReady_) SDL_ShowCursor(SDL_ENABLE);
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool SdlWindowSystem::registerClass(const std::string& className) {
    if (className.empty()) return false;
    className_ = className;
    return true;
}

bool SdlWindowSystem::createWindow(const std::u16string& title, int x, int y, int width, int height) {
    if (window_ != nullptr || !videoReady_) return false;
    const std::string utf8Title = toUtf8(title);
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    const int w = clampSide(width), h = clampSide(height);
    // Made for OpenGL where there is OpenGL, so the renderer need not make the window again (which
    // would lose its position).
    const int left = clampOffset(x), top = clampOffset(y);
    window_ = SDL_CreateWindow(utf8Title.c_str(), left, top, w, h, flags | SDL_WINDOW_OPENGL);
    if (window_ == nullptr) window_ = SDL_CreateWindow(utf8Title.c_str(), left, top, w, h, flags);
    if (window_ == nullptr) return false;
    windowId_ = SDL_GetWindowID(window_);
    style_ = WindowStyle::Ordinary;
    lastSize_.reset();
    // Now that the decorations may be known, make the outer rectangle the one asked for.
    placeOuter(x, y, width, height);
    // The window of a class is what a second copy looks for; a failure here only means another
    // copy holds the name already.
    if (!className_.empty()) listener_.listen(className_);
    SDL_StartTextInput();
    return true;
}

void SdlWindowSystem::destroyWindow() {
    listener_.close();
    if (window_ == nullptr) return;
    if (beforeDestroy_) beforeDestroy_();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    windowId_ = 0;
}

SdlWindowSystem::Borders SdlWindowSystem::borders() {
    // A borderless window reports no decorations, so only the ordinary window refreshes what is
    // known; before the window manager has framed the window, SDL reports zero and the last known
    // (or no) decorations stand.
    if (window_ != nullptr && style_ == WindowStyle::Ordinary) {
        Borders now;
        if (SDL_GetWindowBordersSize(window_, &now.top, &now.left, &now.bottom, &now.right) == 0 &&
            (now.top | now.left | now.bottom | now.right) != 0) {
            knownBorders_ = now;
        }
    }
    return knownBorders_;
}

void SdlWindowSystem::placeOuter(int x, int y, int width, int height) {
    if (window_ == nullptr) return;
    const Borders b = style_ == WindowStyle::Ordinary ? borders() : Borders{};
    // SDL places and sizes the client area.
    SDL_SetWindowPosition(window_, clampOffset(0LL + x + b.left), clampOffset(0LL + y + b.top));
    SDL_SetWindowSize(window_, clampSide(0LL + width - b.left - b.right),
                      clampSide(0LL + height - b.top - b.bottom));
}

Rect SdlWindowSystem::monitorRect() {
    if (!videoReady_) return {};
    int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0) display = 0;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0) return {};
    return {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

int SdlWindowSystem::displayOrientation() {
    if (!videoReady_) return 0;
    const int display = window_ != nullptr ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
    // Quarter turns from the monitor's natural landscape position.
    switch (SDL_GetDisplayOrientation(display)) {
    case SDL_ORIENTATION_PORTRAIT:
        return 1;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
        return 2;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
        return 3;
    default:
        return 0;
    }
}

Rect SdlWindowSystem::clientRect() {
    if (window_ == nullptr || isMinimised()) return {};
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {0, 0, width, height};
}

Rect SdlWindowSystem::outerRectFor(Rect client, WindowStyle style) {
    if (style == WindowStyle::FullScreen) return client;
    const Borders b = borders();
    return {clampOffset(0LL + client.left - b.left), clampOffset(0LL + client.top - b.top),
            clampOffset(0LL + client.right + b.right), clampOffset(0LL + client.bottom + b.bottom)};
}

void SdlWindowSystem::setStyle(WindowStyle style) {
    if (window_ == nullptr) {
        style_ = style;
        return;
    }
    if (style == WindowStyle::FullScreen) {
        // A maximised window keeps the size the window manager gave it; covering the monitor
        // needs it restored first.
        if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(window_);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowResizable(window_, SDL_FALSE);
        SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE);
        style_ = style;
        const Rect monitor = monitorRect();
        if (monitor.width() > 0 && monitor.height() > 0) {
            placeOuter(monitor.left, monitor.top, monitor.width(), monitor.height());
        }
    } else {
        SDL_SetWindowAlwaysOnTop(window_, SDL_FALSE);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
        style_ = style;
    }
}

void SdlWindowSystem::setPosition(int x, int y, int width, int height, bool topmost) {
    if (window_ == nullptr) return;
    SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
    placeOuter(x, y, width, height);
}

void SdlWindowSystem::show() {
    if (window_ != nullptr) SDL_ShowWindow(window_);
}

void SdlWindowSystem::minimise() {
    if (window_ != nullptr) SDL_MinimizeWindow(window_);
}

bool SdlWindowSystem::isMinimised() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

void SdlWindowSystem::focus() {
    if (window_ == nullptr) return;
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
}

std::optional<Message> SdlWindowSystem::peekMessage() {
    if (queue_.empty()) pump();
    // As on the original platform, a quit comes out once nothing else is waiting.
    std::deque<Message>& from = queue_.empty() ? quits_ : queue_;
    if (from.empty()) return std::nullopt;
    Message message = from.front();
    from.pop_front();
    if (messageObserver_) messageObserver_(message);
    return message;
}

void SdlWindowSystem::pump() {
    // SIGINT and SIGTERM close the window as its close box does, which always ends the game.
    if (const int signals = quitSignalCount(); signals != signalsSeen_) {
        signalsSeen_ = signals;
        queue(messageOf(MessageType::Close));
        return;
    }
    if (listener_.poll() && window_ != nullptr) {
        // Brought to the front as the original platform switches to a window: restored if minimised.
        if (isMinimised()) SDL_RestoreWindow(window_);
        focus();
        queueActivate(true, false);
    }
    SDL_Event event;
    while (queue_.empty() && SDL_PollEvent(&event) == 1) translate(event);
}

void SdlWindowSystem::postQuit(int code) {
    Message message = messageOf(MessageType::Quit);
    message.code = code;
    quits_.push_back(message);
}

void SdlWindowSystem::translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        queue(messageOf(MessageType::Close));
        break;
    case SDL_WINDOWEVENT:
        if (ours(event.window.windowID)) translateWindowEvent(event.window);
        break;
    case SDL_DISPLAYEVENT:
        queue(messageOf(MessageType::DisplayChange));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (ours(event.key.windowID)) translateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        // Text with no key press in front of it: an input method or a compose sequence.
        if (ours(event.text.windowID)) queueText(toUtf16(event.text.text), 0);
        break;
    case SDL_MOUSEMOTION:
        if (ours(event.motion.windowID)) {
            Message message = messageOf(MessageType::MouseMove);
            message.x = event.motion.x;
            message.y = event.motion.y;
            queue(message);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& button = event.button;
        int index = -1;
        if (button.button == SDL_BUTTON_LEFT) index = 0;
        if (button.button == SDL_BUTTON_RIGHT) index = 1;
        if (button.button == SDL_BUTTON_MIDDLE) index = 2;
        if (index < 0 || !ours(button.windowID)) break;
        Message message =
            messageOf(event.type == SDL_MOUSEBUTTONDOWN ? MessageType::ButtonDown : MessageType::ButtonUp);
        message.button = index;
        message.x = button.x;
        message.y = button.y;
        queue(message);
        break;
    }
    case SDL_MOUSEWHEEL: {
        const SDL_MouseWheelEvent& wheel = event.wheel;
        const int turn = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
        if (turn == 0 || !ours(wheel.windowID)) break; // sideways scrolling has no message
        Message message = messageOf(MessageType::MouseWheel);
        message.wheel = turn > 0 ? 1 : -1;
        queue(message);
        break;
    }
    default:
        if (joysticks_ != nullptr) {
            if (std::optional<Message> message = joysticks_->translate(event)) queue(*message);
        }
        break;
    }
}

void SdlWindowSystem::translateWindowEvent(const SDL_WindowEvent& event) {
    // The order follows the original platform's: activation comes before the focus change, so a
    // deactivation that is not a minimisation ends with the focus loss.
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        queueActivate(true, false);
        queue(messageOf(MessageType::SetFocus));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        queueActivate(false, isMinimised());
        queue(messageOf(MessageType::KillFocus));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        queueSize(SizeKind::Minimised);
        queueActivate(false, true);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        queueSize(SizeKind::Maximised);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        queueSize(SizeKind::Restored);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const std::uint32_t flags = SDL_GetWindowFlags(window_);
        if ((flags & SDL_WINDOW_MINIMIZED) != 0) break;
        queueSize((flags & SDL_WINDOW_MAXIMIZED) != 0 ? SizeKind::Maximised : SizeKind::Restored);
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        queue(messageOf(MessageType::Close));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        queue(messageOf(MessageType::EraseBackground));
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        queue(messageOf(MessageType::DisplayChange));
        break;
    default:
        break;
    }
}

void SdlWindowSystem::queueSize(SizeKind kind) {
    Message message = messageOf(MessageType::Size);
    message.sizeKind = kind;
    if (kind != SizeKind::Minimised) {
        const Rect client = clientRect();
        message.x = client.width();
        message.y = client.height();
    }
    // SDL reports a change of state and of size separately; the engine hears of it once.
    if (lastSize_ && lastSize_->sizeKind == kind && lastSize_->x == message.x && lastSize_->y == message.y) {
        return;
    }
    lastSize_ = message;
    queue(message);
}

void SdlWindowSystem::queueActivate(bool active, bool minimised) {
    Message message = messageOf(MessageType::Activate);
    message.active = active;
    message.minimised = minimised;
    queue(message);
}

void SdlWindowSystem::translateKey(const SDL_KeyboardEvent& event) {
    Message message;
    message.key = virtualKeyFor(event.keysym.sym, event.keysym.scancode);
    const bool alt = message.key == vk::Menu || (event.keysym.mod & KMOD_ALT) != 0;
    message.keyData = kKeyDataRepeatCount | (alt ? kKeyDataAlt : 0);
    if (event.type == SDL_KEYUP) {
        message.type = MessageType::KeyUp;
        message.keyData |= kKeyDataWasDown | kKeyDataReleased;
        queue(message);
        return;
    }
    if (event.repeat != 0) message.keyData |= kKeyDataWasDown;
    const std::u16string text = takeTextAfterKey();
    // Alt with a key is the system-menu combination, unless the layout made a character of it
    // (AltGr on many European layouts), which is ordinary typing.
    message.type = alt && text.empty() ? MessageType::SysKeyDown : MessageType::KeyDown;
    message.character =
        text.empty() ? controlCharacterFor(message.key, (event.keysym.mod & KMOD_CTRL) != 0) : text[0];
    queue(message);
    queueText(text, 1);
}

std::u16string SdlWindowSystem::takeTextAfterKey() {
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
        next.type != SDL_TEXTINPUT) {
        return {};
    }
    // The next event is text, so the first text event in the queue is that one.
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    return toUtf16(next.text.text);
}

void SdlWindowSystem::queueText(const std::u16string& units, std::size_t first) {
    for (std::size_t i = first; i < units.size(); ++i) {
        Message down = messageOf(MessageType::KeyDown);
        down.keyData = kKeyDataRepeatCount;
        down.character = units[i];
        queue(down);
        Message up = messageOf(MessageType::KeyUp);
        up.keyData = kKeyDataRepeatCount | kKeyDataWasDown | kKeyDataReleased;
        queue(up);
    }
}

int SdlWindowSystem::showCursor(bool show) {
    cursorCount_ += show ? 1 : -1;
    if (videoReady_) SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursorCount_;
}

Point SdlWindowSystem::cursorPosition() {
    Point point;
    if (videoReady_) SDL_GetGlobalMouseState(&point.x, &point.y);
    return point;
}

void SdlWindowSystem::setCursorPosition(Point screen) {
    if (!videoReady_) return;
    if (SDL_WarpMouseGlobal(screen.x, screen.y) == 0 || window_ == nullptr) return;
    // Drivers that cannot warp globally can still warp inside the window.
    const Point origin = clientToScreen({0, 0});
    SDL_WarpMouseInWindow(window_, clampOffset(0LL + screen.x - origin.x),
                          clampOffset(0LL + screen.y - origin.y));
}

Point SdlWindowSystem::clientToScreen(Point client) {
    if (window_ == nullptr) return client;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y); // the client area's position
    return {clampOffset(0LL + client.x + x), clampOffset(0LL + client.y + y)};
}

bool SdlWindowSystem::activateWindowOfClass(const std::string& className) {
    // Our own window is not another copy's.
    if (listener_.listening() && listener_.className() == className) return false;
    return requestActivation(className);
}

} // namespace bramble::sys
