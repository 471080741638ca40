/*
 * Reads the first SDL joystick, which is opened on first use, both by polling through position()
 * and as messages that translate() builds from SDL events. The joystick subsystem is started on
 * demand and is quit in the destructor only if this object started it. capture() turns on joystick
 * events and takes a starting position, so that later single-axis events can be combined into full
 * x,y messages. release() and removal of the device both stop translation.
 */
#include "system/sdl/sdl_joysticks.h"

#include <SDL2/SDL.h>
#include <algorithm>

namespace bramble::sys {

namespace {

// SDL axes run -32768..32767; the engine's run 0..65535.
int axisValue(SDL_Joystick* joystick, int axis) {
    // A missing axis reads as the centre of the engine's range.
    if (axis >= SDL_JoystickNumAxes(joystick)) return 32767;
    // For example, -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535.
    return SDL_JoystickGetAxis(joystick, axis) + 32768;
}

// Buttons beyond the mask's width have no bit.
constexpr int kMaxButtons = 31;

} // namespace

SdlJoysticks::~SdlJoysticks() {
    close();
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool SdlJoysticks::start() {
    if (!started_) started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return started_;
}

int SdlJoysticks::deviceCount() {
    return start() ? std::max(SDL_NumJoysticks(), 0) : 0;
}

bool SdlJoysticks::openFirst() {
    if (joystick_ != nullptr) return true;
    // Always device index 0; a joystick plugged in later is picked up on the next call once the
    // previous one has been closed.
    if (!start() || SDL_NumJoysticks() < 1) return false;
    joystick_ = SDL_JoystickOpen(0);
    if (joystick_ == nullptr) return false;
    // SDL events name the instance id, not the device index, so translate() compares against this.
    id_ = SDL_JoystickInstanceID(joystick_);
    return true;
}

void SdlJoysticks::close() {
    captured_ = false;
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    id_ = -1;
}

bool SdlJoysticks::capture() {
    if (!openFirst()) return false;
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickUpdate();
    x_ = axisValue(joystick_, 0);
    y_ = axisValue(joystick_, 1);
    captured_ = true;
    return true;
}

void SdlJoysticks::release() {
    captured_ = false;
}

bool SdlJoysticks::position(JoystickPosition& out) {
    if (!openFirst()) return false;
    SDL_JoystickUpdate();
    out.x = axisValue(joystick_, 0);
    out.y = axisValue(joystick_, 1);
    out.buttons = 0;
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kMaxButtons);
    for (int i = 0; i < buttons; ++i) {
        // Bit i stands for button i; with at most 31 buttons, 1 << i stays inside a positive int.
        if (SDL_JoystickGetButton(joystick_, i) != 0) out.buttons |= 1 << i;
    }
    return true;
}

std::optional<Message> SdlJoysticks::translate(const SDL_Event& event) {
    // Checked before captured_, so a removed joystick is closed even while it is not captured.
    if (event.type == SDL_JOYDEVICEREMOVED && joystick_ != nullptr && event.jdevice.which == id_) {
        close();
        return std::nullopt;
    }
    if (!captured_) return std::nullopt;
    Message message;
    switch (event.type) {
    case SDL_JOYAXISMOTION:
        // Only axes 0 and 1 of the open joystick form the position; other joysticks and axes make
        // no message.
        if (event.jaxis.which != id_ || event.jaxis.axis > 1) return std::nullopt;
        // The position as of this event: later events may have moved the live state on already.
        (event.jaxis.axis == 0 ? x_ : y_) = event.jaxis.value + 32768;
        message.type = MessageType::JoystickMove;
        message.x = x_;
        message.y = y_;
        return message;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (event.jbutton.which != id_ || event.jbutton.button >= kMaxButtons) return std::nullopt;
        message.type =
            event.type == SDL_JOYBUTTONDOWN ? MessageType::JoystickButtonDown : MessageType::JoystickButtonUp;
        // One bit per message, in the same layout as position(): button 3 gives 8.
        message.buttons = 1 << event.jbutton.button;
        return message;
    default:
        return std::nullopt;
    }
}

} // namespace bramble::sys
