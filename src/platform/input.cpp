/*
 * Window messages feed Input's key, button and joystick arrays and its mouse position in logical
 * view units; update runs each frame to pick the visible cursor and to clamp or joystick-drive
 * that position. Named events read from content hold only bindings and stamps: each InputEvent
 * pulls its state lazily through refresh, which asks the singleton Input to evaluate it at most
 * once per game frame stamp. Presses and releases are recorded as the stamp they happened on, so
 * wentDown and wentUp hold only during that frame. reset clears the arrays and stamps every event
 * with the current frame, so none re-evaluates before the next one.
 */
#include "platform/input.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/window.h"
#include "script/registers.h"
#include "system/joystick.h"
#include "system/keys.h"
#include "system/system.h"

#include <cmath>

namespace bramble {

namespace {

std::int32_t currentStamp() {
    // Without a game the stamp stays 0, so events refresh only once.
    return singletons().game ? singletons().game->frameStamp : 0;
}

// Key 0 is what the system layer reports for a key it cannot map: never held.
bool validKey(int vk) {
    // This also keeps every index inside the 256-entry key arrays.
    return vk > 0 && vk < 256;
}

} // namespace

int keyForContentCode(std::int32_t code) {
    switch (code) {
    case 0:
        return sys::vk::Left;
    case 1:
        return sys::vk::Right;
    case 2:
        return sys::vk::Up;
    case 3:
        return sys::vk::Down;
    case 4:
        return sys::vk::Space;
    case 5:
        return sys::vk::Escape;
    case 6:
    case 7:
        return sys::vk::Shift;
    case 8:
    case 9:
        return sys::vk::Control;
    default:
        return 0;
    }
}

// --- InputEvent ----------------------------------------------------------------------------------

void InputEvent::refresh() {
    std::int32_t stamp = currentStamp();
    // Repeated queries within one frame reuse the first evaluation.
    if (stamp == lastStamp) return;
    lastStamp = stamp;
    Input* input = singletons().input;
    // With no Input singleton every event reads as released.
    if (input && input->evaluate(*this)) {
        // The press stamp is set only on the transition, so a held event keeps the frame it went
        // down.
        if (!down) {
            down = true;
            pressStamp = stamp;
        }
    } else {
        // Only the frame that sees the release stores it; later frames reset it to 0. Down at 10
        // and up at 12 gives wentUp at 12 only.
        releaseStamp = down ? stamp : 0;
        down = false;
    }
}

bool InputEvent::wentDown() {
    refresh();
    return down && pressStamp == currentStamp();
}

bool InputEvent::wentUp() {
    refresh();
    return !down && releaseStamp == currentStamp();
}

bool InputEvent::isDown() {
    refresh();
    return down;
}

void InputEvent::consume() {
    // No clearing is needed: the mark lapses as soon as the frame stamp moves on.
    consumedStamp = currentStamp();
}

bool InputEvent::isConsumed() const {
    return consumedStamp == currentStamp();
}

// --- InputArea -------------------------------------------------------------------------------------

void InputArea::read(FileStream& stream) {
    std::int32_t n = stream.readInt32();
    if (n < 0) n = 0;
    // Each vertex takes eight bytes, so the count is cut to what the stream holds.
    if (n > stream.bytesLeft() / 8) n = stream.bytesLeft() / 8;
    xs.resize(n);
    ys.resize(n);
    for (std::int32_t i = 0; i < n; ++i) {
        xs[i] = static_cast<float>(stream.readInt32());
        ys[i] = static_cast<float>(stream.readInt32());
    }
    // An empty polygon keeps a zero box, which contains() rejects through its strict comparisons.
    minX = maxX = minY = maxY = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (i == 0 || xs[i] < minX) minX = xs[i];
        if (i == 0 || xs[i] > maxX) maxX = xs[i];
        if (i == 0 || ys[i] < minY) minY = ys[i];
        if (i == 0 || ys[i] > maxY) maxY = ys[i];
    }
}

bool InputArea::contains(float x, float y) const {
    // The box test is strict: points on the bounding box edge are outside.
    if (x <= minX || x >= maxX || y <= minY || y >= maxY) return false;
    const std::size_t n = xs.size();
    int crossings = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The last vertex joins the first to close the polygon.
        std::size_t j = (i + 1) % n;
        float x0 = xs[i], y0 = ys[i], x1 = xs[j], y1 = ys[j];
        // Vertical edges are skipped; the half-open x range at 350 covers their ends.
        if (std::fabs(x1 - x0) < 1e-6f) continue;
        float lowX = std::min(x0, x1), highX = std::max(x0, x1);
        // The range is half-open so that an edge shared at a vertex counts once.
        if (!(x > lowX && x <= highX)) continue;
        float edgeY = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        // Edges at or below the point's y count as crossings. For the square (0,0) (10,0) (10,10)
        // (0,10) and the point (5,5), only the edge at y=10 counts: 1 crossing, inside.
        if (y <= edgeY) ++crossings;
    }
    return crossings % 2 == 1;
}

// --- Input ---------------------------------------------------------------------------------------

// Menus and GUI-only processes read the pointer registers before any level exists.
Input::Input() {
    // The lambda looks up the singleton on each call: 0 without an Input, axis 0 is x, and any
    // other axis is y.
    setPointerReader([](int axis) {
        const Input* in = singletons().input;
        return !in ? 0.0f : axis == 0 ? in->mouseX() : in->mouseY();
    });
}

Input::~Input() {
    // Without the system layer there is neither a joystick nor a window to restore.
    if (!sys::installed()) return;
    if (joystickCaptured_) sys::joysticks().release();
    // Shows the cursor until its display count is back at zero or above, undoing every hide.
    if (sys::windows().hasWindow())
        while (sys::windows().showCursor(true) < 0) {
        }
}

void Input::readEvents(FileStream& stream) {
    events_.clear();
    std::int32_t count = stream.readInt32();
    // An event takes at least its name's length byte and its binding count.
    if (count < 0) count = 0;
    // The count is cut to what the stream could hold at five bytes per event.
    if (count > stream.bytesLeft() / 5) count = stream.bytesLeft() / 5;
    for (std::int32_t i = 0; i < count && !stream.truncated(); ++i) {
        InputEvent event;
        event.name = stream.readString();
        std::int32_t n = stream.readInt32();
        if (n < 0) n = 0;
        // Each binding takes eight bytes: device, then code.
        if (n > stream.bytesLeft() / 8) n = stream.bytesLeft() / 8;
        for (std::int32_t b = 0; b < n; ++b) {
            InputBinding binding;
            binding.device = static_cast<InputDevice>(stream.readInt32());
            std::int32_t code = stream.readInt32();
            // Keyboard codes become virtual keys; joystick codes 0–3 become button bits 1, 2, 4
            // and 8, and other codes, such as the directions 101–104, are kept.
            if (binding.device == InputDevice::Keyboard)
                code = keyForContentCode(code);
            else if (binding.device == InputDevice::Joystick && code >= 0 && code <= 3)
                code = 1 << code;
            binding.code = code;
            event.bindings.push_back(binding);
        }
        events_.push_back(std::move(event));
    }
}

void Input::initialise() {
    if (singletons().data) {
        // Events are read only when the data manager exists.
        if (auto stream = data().openAt(data().inputEventsOffset)) readEvents(*stream);
    }
    auto& joysticks = sys::joysticks();
    // The position at capture is taken as the centre; the directions in evaluate and the drive in
    // update are judged against it.
    if (joysticks.deviceCount() > 0 && joysticks.capture()) {
        sys::JoystickPosition position;
        joysticks.position(position);
        joystickX_ = joystickCentreX_ = position.x;
        joystickY_ = joystickCentreY_ = position.y;
        joystickCaptured_ = true;
        log("Init joystick successfully");
    }
    engineCursorShown_ = false;
}

void Input::keyEvent(int vk, bool down) {
    if (!validKey(vk)) return;
    // Escape never changes anyKey_.
    if (vk != sys::vk::Escape) {
        // Any release clears the flag; a press sets it only when the key was up, so repeats of a
        // held key do not.
        if (!down)
            anyKey_ = false;
        else if (!keyDown_[vk])
            anyKey_ = true;
    }
    keyDown_[vk] = down;
    // A release re-arms wasKeyPressed for this key.
    if (!down) keyPressed_[vk] = 0;
}

void Input::requestCharacter(int vk, std::uint32_t data, char16_t character) {
    pendingKey_ = vk;
    pendingKeyData_ = data;
    pendingCharacter_ = character;
}

char16_t Input::translateCharacter() {
    // The character counts only when a key or character is pending; either way the pending state
    // is cleared.
    character_ = pendingKey_ || pendingCharacter_ ? pendingCharacter_ : 0;
    pendingKey_ = 0;
    pendingKeyData_ = 0;
    pendingCharacter_ = 0;
    return character_;
}

void Input::mouseMove(int cx, int cy) {
    if (!singletons().window) return;
    const Window& w = window();
    // Client pixels become view units centred on the view. With bar 0, one unit per pixel and
    // half-width 400, cx 400 gives 0.
    mouseX_ = (static_cast<float>(cx) - w.barWidth()) * w.unitsPerPixelX() - w.halfViewWidth();
    mouseY_ = (static_cast<float>(cy) - w.barHeight()) * w.unitsPerPixelY() - w.halfViewHeight();
}

void Input::mouseButton(int index, bool down) {
    if (index < 0 || index > 2) return;
    if (!down)
        anyKey_ = false;
    else if (!mouseButton_[index])
        anyKey_ = true;
    mouseButton_[index] = down;
}

void Input::joystickMove(int x, int y) {
    joystickX_ = x;
    joystickY_ = y;
}

void Input::joystickButtons(int bits, bool down) {
    // Bits outside 0–15 still set anyKey_ on a press but are not stored.
    bool known = bits >= 0 && bits < 16;
    if (!down)
        anyKey_ = false;
    else if (!known || !joystickButton_[bits])
        anyKey_ = true;
    if (known) joystickButton_[bits] = down;
}

bool Input::isKeyDown(int vk) const {
    return validKey(vk) && keyDown_[vk];
}

bool Input::wasKeyPressed(int vk) {
    // After the first true the key stays marked until its release at 427.
    if (!validKey(vk) || !keyDown_[vk] || keyPressed_[vk]) return false;
    keyPressed_[vk] = 1;
    return true;
}

bool Input::mouseButtonHeld(int index) const {
    return index >= 0 && index < 3 && mouseButton_[index];
}

InputEvent* Input::findEvent(const std::string& name) {
    // An empty name never matches an event.
    if (name.empty()) return nullptr;
    for (InputEvent& event : events_)
        if (event.name == name) return &event;
    return nullptr;
}

void Input::warpCursor() {
    if (!singletons().window || !sys::windows().hasWindow()) return;
    const Window& w = window();
    // This inverts mouseMove to get back to client pixels, then converts them to screen
    // coordinates.
    sys::Point client{static_cast<int>((mouseX_ + w.halfViewWidth()) / w.unitsPerPixelX() + w.barWidth()),
                      static_cast<int>((mouseY_ + w.halfViewHeight()) / w.unitsPerPixelY() + w.barHeight())};
    sys::windows().setCursorPosition(sys::windows().clientToScreen(client));
}

void Input::centreMouse() {
    if (mouseX_ != 0 && mouseY_ != 0) {
        mouseX_ = 0;
        mouseY_ = 0;
        warpCursor();
    }
}

bool Input::evaluate(const InputEvent& event) {
    // The first active binding decides; the order of bindings matters only through the cursor side
    // effects below.
    for (const InputBinding& b : event.bindings) {
        switch (b.device) {
        case InputDevice::Keyboard:
            if (isKeyDown(b.code)) {
                // While confined, a held key also puts the pointer back at the view centre.
                if (confined && mouseX_ != 0 && mouseY_ != 0) {
                    mouseX_ = 0;
                    mouseY_ = 0;
                    warpCursor();
                }
                return true;
            }
            break;
        case InputDevice::Mouse:
            // Mouse codes 3–6 are the left, right, up and down edges, active only while confined;
            // other codes are button indexes 0–2.
            if (b.code >= 3 && b.code <= 6) {
                if (!confined) break;
                if ((b.code == 3 && mouseX_ < -edgeHalfWidth) || (b.code == 4 && mouseX_ > edgeHalfWidth) ||
                    (b.code == 5 && mouseY_ < -edgeHalfHeight) || (b.code == 6 && mouseY_ > edgeHalfHeight))
                    return true;
            } else if (mouseButtonHeld(b.code)) {
                return true;
            }
            break;
        case InputDevice::Joystick:
            if (!joystickCaptured_) break;
            // Codes 101–104 are the joystick directions relative to the centre; other codes are
            // button indexes below 16.
            if (b.code >= 101 && b.code <= 104) {
                bool held = (b.code == 101 && joystickX_ < joystickCentreX_) ||
                            (b.code == 102 && joystickX_ > joystickCentreX_) ||
                            (b.code == 103 && joystickY_ < joystickCentreY_) ||
                            (b.code == 104 && joystickY_ > joystickCentreY_);
                if (held) {
                    if (confined) centreMouse();
                    return true;
                }
            } else if (b.code >= 0 && b.code < 16 && joystickButton_[b.code]) {
                return true;
            }
            break;
        }
    }
    return false;
}

void Input::hideSystemCursor() {
    // The engine cursor is turned on at most once per switch.
    if (engineCursorShown_) return;
    engineCursorShown_ = true;
    if (hooks_.setEngineCursorVisible) hooks_.setEngineCursorVisible(true);
    // Bounded: a display count can only be so deep.
    for (int i = 0; i < 1000 && sys::windows().showCursor(false) >= 0; ++i) {
    }
}

void Input::showSystemCursor() {
    engineCursorShown_ = false;
    if (hooks_.setEngineCursorVisible) hooks_.setEngineCursorVisible(false);
    for (int i = 0; i < 1000 && sys::windows().showCursor(true) < 0; ++i) {
    }
}

void Input::update() {
    // The cursor choice needs a window; clamping and the joystick drive below run without one.
    const bool haveWindow = singletons().window && sys::installed() && sys::windows().hasWindow();
    if (haveWindow) {
        bool systemMode = hooks_.systemCursorMode && hooks_.systemCursorMode();
        // In system mode the system cursor is restored only if the engine cursor is currently
        // shown.
        if (systemMode || forceSystemCursor) {
            if (engineCursorShown_) showSystemCursor();
        } else if (window().fullScreen()) {
            hideSystemCursor();
        } else if (!confined) {
            sys::Rect client = sys::windows().clientRect();
            sys::Point topLeft = sys::windows().clientToScreen({client.left, client.top});
            sys::Rect screen{topLeft.x, topLeft.y, topLeft.x + client.width(), topLeft.y + client.height()};
            sys::Point cursor = sys::windows().cursorPosition();
            if (screen.contains(cursor.x, cursor.y))
                hideSystemCursor();
            else if (engineCursorShown_)
                showSystemCursor();
        }
    }

    // While confined, the position is clamped and the cursor is warped on every update.
    if (confined) {
        mouseX_ = std::clamp(mouseX_, -confineHalfWidth, confineHalfWidth);
        mouseY_ = std::clamp(mouseY_, -confineHalfHeight, confineHalfHeight);
        warpCursor();
    } else if (joystickCaptured_ && (joystickX_ != joystickCentreX_ || joystickY_ != joystickCentreY_)) {
        const float delta = frameDelta();
        auto step = [&](int position, int centre, float& accumulated, float& mouse) {
            if (position == centre) return;
            // This moves 300 units per unit of frameDelta, carrying fractions: a delta of 0.016
            // gives 4.8, so 4 is added and 0.8 is kept.
            accumulated += (position > centre ? 1.0f : -1.0f) * delta * 300.0f;
            float whole = std::trunc(accumulated);
            mouse += whole;
            accumulated -= whole;
        };
        step(joystickX_, joystickCentreX_, joystickAccumX_, mouseX_);
        step(joystickY_, joystickCentreY_, joystickAccumY_, mouseY_);
        warpCursor();
    }
}

void Input::reset() {
    anyKey_ = false;
    pendingKey_ = 0;
    pendingKeyData_ = 0;
    pendingCharacter_ = 0;
    // Each lastStamp is set to the current stamp so that refresh does not re-evaluate in this
    // frame.
    const std::int32_t stamp = currentStamp();
    for (InputEvent& event : events_) {
        event.lastStamp = stamp;
        event.pressStamp = event.releaseStamp = event.consumedStamp = 0;
        event.down = false;
    }
    keyDown_.fill(0);
    mouseButton_.fill(0);
    joystickButton_.fill(0);
}

} // namespace bramble
