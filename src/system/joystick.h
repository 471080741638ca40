#pragma once
// Joysticks: how many there are, capturing the first one so that its changes arrive as window
// messages (JoystickMove, JoystickButtonDown/Up), and polling its position.

namespace bramble::sys {

struct JoystickPosition {
    int x = 32767, y = 32767; // 0..65535 per axis, centred near 32767
    int buttons = 0;          // bit mask of the buttons held
};

class Joysticks {
public:
    virtual ~Joysticks() = default;
    // Number of joystick devices the system supports (0 when none is attached).
    virtual int deviceCount() = 0;
    // Starts sending the first joystick's changes to the window as messages; false on failure.
    virtual bool capture() = 0;
    virtual void release() = 0;
    virtual bool position(JoystickPosition& out) = 0;
};

} // namespace bramble::sys
