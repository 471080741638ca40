#pragma once
// Scripted input: the events a test or a recorded session feeds to a window, each due at a frame
// (frame n is reached after n presents). The text form has one event per line:
//
//     # comment                      blank lines and lines starting with '#' are skipped
//     12 key down 0x25               virtual-key code; an optional UTF-16 unit follows: 0x41 0x61
//     12 key up 0x25                 or a key name: Left, Right, Up, Down, Space, Escape, Shift,
//     14 key down Space              Control, Return, Tab, Back, Alt, A..Z, F1..F12 (numbers are codes)
//     12 text Hello                  the rest of the line, UTF-8; \\ \n \t \r and \uXXXX escapes
//     30 mouse move 512 384          client pixels
//     31 mouse down 0 512 384        button 0 left, 1 right, 2 middle, then client pixels
//     32 mouse up 0 512 384
//     40 wheel -1                    +1 away from the user, -1 toward
//     50 joy move 65535 32767        raw position, 0..65535 per axis
//     50 joy down 1                  bit mask of the buttons that changed, 1..65535
//     51 joy up 1
//     60 close                       also: activate, deactivate, minimise, restore
//
// A recorded session adds what made its frames: the seed of the random generator, the screen it
// ran on and, for a present, the clock reading (microseconds since the start) it left behind:
//
//     0 seed 12345                   the run's seed (`bramble run` uses it unless given --seed)
//     0 screen 1920 1080             the monitor and the window's first client size
//     12 clock 200400                the present that reaches frame 12 sets the clock to this
//
// Numbers are decimal or 0x-prefixed hexadecimal. writeInputScript writes this form and
// parseInputScript reads back exactly the events written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble::sys {

enum class InputEventKind {
    KeyDown,
    KeyUp,
    Text,
    MouseMove,
    MouseDown,
    MouseUp,
    Wheel,
    JoyMove,
    JoyDown,
    JoyUp,
    Close,
    Activate,
    Deactivate,
    Minimise,
    Restore,
    Clock,
    Seed,
    Screen,
};

struct InputEvent {
    std::int64_t frame = 0;
    InputEventKind kind = InputEventKind::Close;
    int key = 0;            // KeyDown, KeyUp: virtual-key code 0..255
    char16_t character = 0; // KeyDown: the unit the key types, 0 for none
    std::u16string text;    // Text
    int x = 0, y = 0;       // mouse: client pixels; joystick: raw position
    int button = 0;         // MouseDown, MouseUp: 0..2
    int wheel = 0;          // Wheel: +1 or -1
    int buttons = 0;        // JoyDown, JoyUp: changed-button mask
    std::int64_t value = 0; // Clock: microseconds since the start; Seed: the seed
    bool operator==(const InputEvent&) const = default;
};

using InputScript = std::vector<InputEvent>;

struct InputScriptError {
    int line = 0; // 1-based
    std::string message;
};

struct ParsedInputScript {
    InputScript script;                   // the events of every good line
    std::vector<InputScriptError> errors; // one per bad line
    bool ok() const { return errors.empty(); }
};

ParsedInputScript parseInputScript(std::string_view text);
std::string writeInputScript(const InputScript& script);
// One event in the text form, without the line break.
std::string writeInputEvent(const InputEvent& event);

struct Message;
// The scripted event that makes a window deliver this message again, or none for messages that
// are not the player's doing (quits, sizes, focus, painting). A key pressed with Alt held comes
// back as the key down it was. Minimising and restoring span several messages: see InputRecorder.
std::optional<InputEvent> inputEventFor(const Message& message, std::int64_t frame);

// Events of each kind for building scripts in code.
namespace input {
InputEvent keyDown(std::int64_t frame, int key, char16_t character = 0);
InputEvent keyUp(std::int64_t frame, int key);
InputEvent text(std::int64_t frame, std::u16string text);
InputEvent mouseMove(std::int64_t frame, int x, int y);
InputEvent mouseDown(std::int64_t frame, int button, int x, int y);
InputEvent mouseUp(std::int64_t frame, int button, int x, int y);
InputEvent wheel(std::int64_t frame, int direction);
InputEvent joyMove(std::int64_t frame, int x, int y);
InputEvent joyDown(std::int64_t frame, int buttons);
InputEvent joyUp(std::int64_t frame, int buttons);
InputEvent simple(std::int64_t frame, InputEventKind kind); // Close, Activate, Deactivate, Minimise, Restore
InputEvent clock(std::int64_t frame, std::int64_t micros);
InputEvent seed(std::uint32_t seed);
InputEvent screen(int width, int height);
} // namespace input

} // namespace bramble::sys
