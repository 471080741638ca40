/*
 * Simulates one window in memory and turns engine calls and scripted input into a FIFO of messages
 * that peekMessage hands out. Geometry is kept as the outer rectangle, and the client area is
 * derived by subtracting the ordinary decorations. Changes to it become Size messages by comparing
 * the area before and after. The script is a frame-sorted list read through the cursor nextEvent_.
 * advanceToFrame delivers what is due, idle pushes the next frame early while inactive, and
 * addInput sorts only the undelivered tail.
 */
#include "system/headless/headless_window.h"

#include "system/keys.h"
#include "system/linux/quit_signals.h"

#include <algorithm>

namespace bramble::sys {

namespace {

// Key data of a first press and of a release: repeat count 1; a release also has the
// previous-state and transition bits.
constexpr std::uint32_t kKeyDownData = 1;
constexpr std::uint32_t kKeyUpData = 0xC0000001u;

bool isAlt(int vk) {
    return vk == vk::Menu || vk == vk::LMenu || vk == vk::RMenu;
}

// The key that types a character, as far as it is layout-independent: letters and digits.
int keyOfCharacter(char16_t c) {
    // Lower-case letters map to upper-case key codes, e.g. 'q' gives 'Q'; anything else gives key
    // 0.
    if (c >= u'a' && c <= u'z') return c - u'a' + 'A';
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c;
    return 0;
}

Message message(MessageType type) {
    Message m;
    m.type = type;
    return m;
}

Message activation(bool active, bool minimised) {
    Message m = message(MessageType::Activate);
    m.active = active;
    m.minimised = minimised;
    return m;
}

} // namespace

// The cursor starts at the monitor's centre, (960, 540) by default; input scripted at frame 0 or
// earlier is queued here, before any window exists.
HeadlessWindow::HeadlessWindow(const HeadlessConfig& config, HeadlessJoystickState& joystick)
    : joystick_(joystick), monitor_(config.monitor), orientation_(config.displayOrientation),
      createWidth_(std::max(config.clientWidth, 0)), createHeight_(std::max(config.clientHeight, 0)),
      otherInstanceClass_(config.otherInstanceClass), cursor_{
                                                          (config.monitor.left + config.monitor.right) / 2,
                                                          (config.monitor.top + config.monitor.bottom) / 2} {
    addInput(config.input);
}

bool HeadlessWindow::registerClass(const std::string& className) {
    if (className.empty()) return false;
    classes_.insert(className);
    return true;
}

// The requested outer size is ignored: decorations are added around the configured client size, so
// 1024x768 gives a 1040x807 outer rectangle at (x, y).
bool HeadlessWindow::createWindow(const std::u16string& title, int x, int y, int, int) {
    if (exists_) return false;
    exists_ = true;
    visible_ = minimised_ = focused_ = topmost_ = false;
    style_ = WindowStyle::Ordinary;
    title_ = title;
    outer_ = outerRectFor({0, 0, createWidth_, createHeight_}, style_);
    outer_ = {x, y, x + outer_.width(), y + outer_.height()};
    return true;
}

void HeadlessWindow::destroyWindow() {
    // The message queue and the script survive destruction.
    exists_ = visible_ = minimised_ = focused_ = topmost_ = active_ = false;
    outer_ = {};
}

Rect HeadlessWindow::clientRect() {
    if (!exists_ || minimised_) return {};
    const Rect d = style_ == WindowStyle::Ordinary ? kOrdinaryDecorations : Rect{};
    // An outer rectangle smaller than the decorations gives an empty client area.
    return {0, 0, std::max(outer_.width() - d.left - d.right, 0),
            std::max(outer_.height() - d.top - d.bottom, 0)};
}

Rect HeadlessWindow::outerRectFor(Rect client, WindowStyle style) {
    if (style == WindowStyle::FullScreen) return client;
    const Rect d = kOrdinaryDecorations;
    return {client.left - d.left, client.top - d.top, client.right + d.right, client.bottom + d.bottom};
}

Point HeadlessWindow::clientOrigin() const {
    const Rect d = style_ == WindowStyle::Ordinary ? kOrdinaryDecorations : Rect{};
    return {outer_.left + d.left, outer_.top + d.top};
}

void HeadlessWindow::sizeChanged(Rect previousClient) {
    const Rect now = clientRect();
    // Full screen reports Maximised, the ordinary style Restored.
    if (!exists_ || minimised_ || now == previousClient) return;
    Message m = message(MessageType::Size);
    m.sizeKind = style_ == WindowStyle::FullScreen ? SizeKind::Maximised : SizeKind::Restored;
    m.x = now.width();
    m.y = now.height();
    queue(m);
}

void HeadlessWindow::setStyle(WindowStyle style) {
    const Rect before = clientRect();
    style_ = style;
    sizeChanged(before);
}

void HeadlessWindow::setPosition(int x, int y, int width, int height, bool topmost) {
    if (!exists_) return;
    const Rect before = clientRect();
    // The size is the outer one: 1040x807 in the ordinary style gives a 1024x768 client area.
    outer_ = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    topmost_ = topmost;
    sizeChanged(before);
}

void HeadlessWindow::show() {
    if (!exists_) return;
    // A minimised window is restored instead; an already visible one gets no messages.
    if (minimised_) {
        restore();
        return;
    }
    if (visible_) return;
    visible_ = true;
    active_ = true;
    queue(activation(true, false));
    focus();
    queue(message(MessageType::EraseBackground));
}

void HeadlessWindow::restore() {
    if (!minimised_) return;
    minimised_ = false;
    visible_ = active_ = true;
    // clientRect() was empty while minimised, so any non-empty client area is reported as a Size.
    sizeChanged({});
    queue(activation(true, false));
    focus();
}

void HeadlessWindow::minimise() {
    if (!exists_ || minimised_) return;
    // Queues Size(Minimised), then an inactive Activate, then KillFocus if focused; visible_ is
    // left set.
    minimised_ = true;
    active_ = false;
    Message size = message(MessageType::Size);
    size.sizeKind = SizeKind::Minimised;
    queue(size);
    queue(activation(false, true));
    if (focused_) {
        focused_ = false;
        queue(message(MessageType::KillFocus));
    }
}

void HeadlessWindow::focus() {
    if (!exists_ || focused_) return;
    focused_ = true;
    queue(message(MessageType::SetFocus));
}

std::optional<Message> HeadlessWindow::peekMessage() {
    // A quit signal (counted only while a QuitSignals object exists) closes the window.
    if (const int signals = quitSignalCount(); signals != signalsSeen_) {
        signalsSeen_ = signals;
        return message(MessageType::Close);
    }
    if (messages_.empty()) return std::nullopt;
    Message m = messages_.front();
    messages_.pop_front();
    return m;
}

void HeadlessWindow::postQuit(int code) {
    Message m = message(MessageType::Quit);
    m.code = code;
    queue(m);
}

int HeadlessWindow::showCursor(bool show) {
    // Returns the counter after the change, so from 0 a show gives 1 and a hide gives -1.
    return show ? ++cursorCount_ : --cursorCount_;
}

void HeadlessWindow::setCursorPosition(Point screen) {
    const Point before = cursor_;
    cursor_ = screen;
    // The position is stored even when no MouseMove follows.
    if (screen == before || !exists_ || !visible_ || minimised_) return;
    const Point origin = clientOrigin();
    const Point client{screen.x - origin.x, screen.y - origin.y};
    if (!clientRect().contains(client.x, client.y)) return;
    Message m = message(MessageType::MouseMove);
    m.x = client.x;
    m.y = client.y;
    queue(m);
}

Point HeadlessWindow::clientToScreen(Point client) {
    const Point origin = clientOrigin();
    return {client.x + origin.x, client.y + origin.y};
}

bool HeadlessWindow::activateWindowOfClass(const std::string& className) {
    // An empty configured class matches nothing, not even an empty name.
    return !otherInstanceClass_.empty() && className == otherInstanceClass_;
}

void HeadlessWindow::changeDisplay(Rect monitor, int orientation) {
    monitor_ = monitor;
    orientation_ = orientation;
    queue(message(MessageType::DisplayChange));
}

// --- Scripted input ----------------------------------------------------------------------------

void HeadlessWindow::addInput(const InputScript& events) {
    // The stable sort starts at the first undelivered event, so delivered events never move and
    // same-frame events keep their order; events already due are then delivered.
    script_.insert(script_.end(), events.begin(), events.end());
    const auto first = script_.begin() + static_cast<std::ptrdiff_t>(nextEvent_);
    std::stable_sort(first, script_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    advanceToFrame(frame_);
}

InputScript HeadlessWindow::pendingInput() const {
    return InputScript(script_.begin() + static_cast<std::ptrdiff_t>(nextEvent_), script_.end());
}

void HeadlessWindow::advanceToFrame(std::int64_t frame) {
    // frame_ is kept so addInput can deliver events added for past frames.
    frame_ = frame;
    while (nextEvent_ < script_.size() && script_[nextEvent_].frame <= frame_) deliver(script_[nextEvent_++]);
}

void HeadlessWindow::idle() {
    // Delivers every event of the next pending frame, whatever the current frame, so a frame-500
    // Activate arrives even if presents stopped at 120.
    if (!exists_ || active_ || nextEvent_ >= script_.size()) return;
    const std::int64_t next = script_[nextEvent_].frame;
    while (nextEvent_ < script_.size() && script_[nextEvent_].frame == next) deliver(script_[nextEvent_++]);
}

void HeadlessWindow::key(int vk, bool down, char16_t character) {
    // With Alt held, presses are system keys the game does not see as typing; Alt+F4 closes.
    if (down && (isAlt(vk) || altHeld_)) {
        Message m = message(MessageType::SysKeyDown);
        m.key = isAlt(vk) ? vk::Menu : vk;
        m.keyData = kKeyDownData | (altHeld_ ? 1u << 29 : 0u);
        queue(m);
        // vk::F1 + 3 is F4, so Alt+F4 queues Close after its SysKeyDown.
        if (isAlt(vk))
            altHeld_ = true;
        else if (vk == vk::F1 + 3)
            queue(message(MessageType::Close));
        return;
    }
    // Releases always go out as KeyUp, even with Alt held.
    if (!down && isAlt(vk)) altHeld_ = false;
    Message m = message(down ? MessageType::KeyDown : MessageType::KeyUp);
    m.key = vk;
    m.keyData = down ? kKeyDownData : kKeyUpData;
    m.character = down ? character : 0;
    queue(m);
}

void HeadlessWindow::deliver(const InputEvent& e) {
    // The cursor follows each mouse event, converted to screen coordinates.
    auto pointer = [&](MessageType type) {
        Message m = message(type);
        m.x = e.x;
        m.y = e.y;
        m.button = e.button;
        cursor_ = clientToScreen({e.x, e.y});
        queue(m);
    };
    // The shared button bits change even when not captured, so Joysticks::position sees them.
    auto joystickButtons = [&](MessageType type, bool down) {
        if (down)
            joystick_.position.buttons |= e.buttons;
        else
            joystick_.position.buttons &= ~e.buttons;
        if (!joystick_.captured) return;
        Message m = message(type);
        m.buttons = e.buttons;
        queue(m);
    };
    switch (e.kind) {
    case InputEventKind::KeyDown:
        key(e.key, true, e.character);
        break;
    case InputEventKind::KeyUp:
        key(e.key, false, 0);
        break;
    case InputEventKind::Text:
        // Units that are not letters or digits go out with key 0 but still carry their character
        // on the press.
        for (char16_t unit : e.text) {
            key(keyOfCharacter(unit), true, unit);
            key(keyOfCharacter(unit), false, 0);
        }
        break;
    case InputEventKind::MouseMove:
        pointer(MessageType::MouseMove);
        break;
    case InputEventKind::MouseDown:
        pointer(MessageType::ButtonDown);
        break;
    case InputEventKind::MouseUp:
        pointer(MessageType::ButtonUp);
        break;
    case InputEventKind::Wheel: {
        Message m = message(MessageType::MouseWheel);
        // Only the sign survives: negative gives -1, zero or positive gives 1.
        m.wheel = e.wheel < 0 ? -1 : 1;
        queue(m);
        break;
    }
    case InputEventKind::JoyMove:
        joystick_.position.x = e.x;
        joystick_.position.y = e.y;
        if (joystick_.captured) {
            Message m = message(MessageType::JoystickMove);
            m.x = e.x;
            m.y = e.y;
            queue(m);
        }
        break;
    case InputEventKind::JoyDown:
        joystickButtons(MessageType::JoystickButtonDown, true);
        break;
    case InputEventKind::JoyUp:
        joystickButtons(MessageType::JoystickButtonUp, false);
        break;
    case InputEventKind::Close:
        queue(message(MessageType::Close));
        break;
    case InputEventKind::Activate:
        active_ = true;
        queue(activation(true, false));
        focus();
        break;
    case InputEventKind::Deactivate:
        active_ = false;
        queue(activation(false, false));
        if (focused_) queue(message(MessageType::KillFocus));
        focused_ = false;
        break;
    case InputEventKind::Minimise:
        minimise();
        break;
    case InputEventKind::Restore:
        restore();
        break;
    case InputEventKind::Clock:
        if (clockListener_) clockListener_(e.value);
        break;
    case InputEventKind::Seed:
    case InputEventKind::Screen:
        break; // read by whoever starts the run
    }
}

} // namespace bramble::sys
