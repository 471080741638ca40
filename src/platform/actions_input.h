#pragma once
// The input actions: per-frame behaviours attached to the running script that fire an event when a
// named input event goes down or when any key is pressed, and edge scrolling of the camera by the
// mouse.

#include "script/action.h"
#include "script/script.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace bramble {

class ActionFactory;

// One named input event watched from frame to frame, kept by its place in the input's list rather
// than by address (the list may be read again). A name the game does not define is never asked.
class InputEventWatch {
public:
    // Finds the event now; an empty name finds nothing.
    void watch(const std::string& name);
    bool wentDown() const;

private:
    std::optional<std::size_t> index_;
};

// Fires the definition's `event` on its script every frame the definition's `inputEvent` goes
// down; it stays in the script's update list until the script goes.
template <class Definition>
class InputDownAction : public ActionOf<Definition> {
public:
    using ActionOf<Definition>::ActionOf;
    ActionResult run(Script& self) override {
        owner_ = &self;
        watch_.watch(this->data().inputEvent);
        return this->detachToUpdateList(self);
    }
    void update() override {
        if (watch_.wentDown()) owner_->fireEvent(this->data().event, owner_);
    }

private:
    // The update list that holds the action belongs to this script, so it outlives the action.
    Script* owner_ = nullptr;
    InputEventWatch watch_;
};

// Edge scrolling asks the current camera for a shift through this hook, which the world installs:
// axis 0 is x, 1 is y, and `pending` is the shift the camera applies in its shift mode. An axis
// the mouse is not near the edge of is not written. Until a hook is installed nothing moves.
using CameraShiftWriter = std::function<void(int axis, float pending)>;
void setCameraShiftWriter(CameraShiftWriter writer);

// Input (91), any key down (72) and mouse move area (40).
void registerInputActions(ActionFactory& factory);

} // namespace bramble
