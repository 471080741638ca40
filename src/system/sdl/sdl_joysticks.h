#pragma once
// Joysticks through SDL's joystick subsystem. The captured joystick's changes reach the engine as
// window messages: the window service hands joystick events to translate().

#include "system/joystick.h"
#include "system/window.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_joystick.h>
#include <optional>

namespace bramble::sys {

class SdlJoysticks final : public Joysticks {
public:
    SdlJoysticks() = default;
    ~SdlJoysticks() override;
    SdlJoysticks(const SdlJoysticks&) = delete;
    SdlJoysticks& operator=(const SdlJoysticks&) = delete;

    int deviceCount() override;
    bool capture() override;
    void release() override;
    bool position(JoystickPosition& out) override;

    // The message an event of the captured joystick makes, if any.
    std::optional<Message> translate(const SDL_Event& event);

private:
    bool start();
    bool openFirst();
    void close();

    bool started_ = false;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
    bool captured_ = false;
    int x_ = 32767, y_ = 32767; // position as of the last translated event
};

} // namespace bramble::sys
