#pragma once
// Keyboard, mouse and joystick state collected from the window's messages, the mouse position in
// logical view coordinates, the choice between the system cursor and the engine-drawn one, and the
// named input events: content-defined bindings of keys, buttons and directions to one name, asked
// whether they went down or up this frame or are held.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bramble {

class FileStream;

enum class InputDevice : std::int32_t { Keyboard = 0, Mouse = 1, Joystick = 2 };

struct InputBinding {
    InputDevice device = InputDevice::Keyboard;
    std::int32_t code = 0;
};

class InputEvent {
public:
    std::string name;
    std::vector<InputBinding> bindings;
    bool down = false;
    std::int32_t lastStamp = 0, pressStamp = 0, releaseStamp = 0, consumedStamp = 0;

    bool wentDown();
    bool wentUp();
    bool isDown();
    void consume();
    bool isConsumed() const;

private:
    // Brings the state up to the current frame; done once per frame stamp.
    void refresh();
};

// A polygon read from content for hit tests.
struct InputArea {
    std::vector<float> xs, ys;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;

    void read(FileStream& stream);
    bool contains(float x, float y) const;
};

// What the input reaches beyond itself: the cursor's mode and visibility.
struct InputHooks {
    std::function<bool()> systemCursorMode;
    std::function<void(bool visible)> setEngineCursorVisible;
};

class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Reads the input events from the main data file and captures a joystick if there is one.
    void initialise();
    // Reads the input-event block from `stream` (used by initialise and by tools).
    void readEvents(FileStream& stream);
    void update();
    void reset();

    // --- From the window's messages ----------------------------------------------------------
    void keyEvent(int vk, bool down);
    void requestCharacter(int vk, std::uint32_t data, char16_t character);
    void mouseMove(int clientX, int clientY);
    void mouseButton(int index, bool down);
    void joystickMove(int x, int y);
    void joystickButtons(int bits, bool down);
    void setWheel(int value) { wheel_ = value; }

    // --- Queries ------------------------------------------------------------------------------
    bool isKeyDown(int vk) const;
    // True once per press of a held key.
    bool wasKeyPressed(int vk);
    bool anyKey() const { return anyKey_; }
    void clearAnyKey() { anyKey_ = false; }
    // The character of the last key pressed; forgets the key.
    char16_t translateCharacter();
    // Forgets the last key pressed without reading it.
    void clearPendingKey() {
        pendingKey_ = 0;
        pendingKeyData_ = 0;
        pendingCharacter_ = 0;
    }
    InputEvent* findEvent(const std::string& name);
    float mouseX() const { return mouseX_; }
    float mouseY() const { return mouseY_; }
    void setMouse(float x, float y) {
        mouseX_ = x;
        mouseY_ = y;
    }
    bool mouseButtonHeld(int index) const;
    int wheel() const { return wheel_; }
    bool joystickCaptured() const { return joystickCaptured_; }

    void warpCursor();
    void centreMouse();
    // The window was exposed while in system-cursor mode: the next update restores the system cursor.
    void markEngineCursorShown() { engineCursorShown_ = true; }
    bool engineCursorShown() const { return engineCursorShown_; }

    bool confined = false;
    bool forceSystemCursor = false;
    float confineHalfWidth = 250, confineHalfHeight = 250;
    float edgeHalfWidth = 225, edgeHalfHeight = 225;

    std::vector<InputEvent>& events() { return events_; }
    InputHooks& hooks() { return hooks_; }

    // True when the binding is active now (used by the event state update).
    bool evaluate(const InputEvent& event);

private:
    void hideSystemCursor();
    void showSystemCursor();

    std::array<std::uint8_t, 256> keyPressed_{};
    std::array<std::uint8_t, 256> keyDown_{};
    bool anyKey_ = false;
    int pendingKey_ = 0;
    std::uint32_t pendingKeyData_ = 0;
    char16_t pendingCharacter_ = 0;
    char16_t character_ = 0;
    std::array<std::uint8_t, 3> mouseButton_{};
    float mouseX_ = 0, mouseY_ = 0;
    int wheel_ = 0;
    bool engineCursorShown_ = false;
    float joystickAccumX_ = 0, joystickAccumY_ = 0;
    bool joystickCaptured_ = false;
    std::array<std::uint8_t, 16> joystickButton_{};
    int joystickX_ = 0, joystickY_ = 0;
    int joystickCentreX_ = 0, joystickCentreY_ = 0;
    std::vector<InputEvent> events_;
    InputHooks hooks_;
};

// Keyboard codes in content are abstract: 0 left, 1 right, 2 up, 3 down, 4 space, 5 escape,
// 6 and 7 shift, 8 and 9 control; anything else is no key (0).
int keyForContentCode(std::int32_t code);

} // namespace bramble
