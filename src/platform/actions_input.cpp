/*
 * Defines three script actions driven by input: one fires an event every frame a named input event
 * goes down, one waits for the next key, mouse button or joystick button press and fires once, and
 * one scrolls the camera near the view edges. Each action's run moves it into its script's update
 * list, and its update then polls the input singleton every frame. InputEventWatch turns a name
 * into a slot of the input's event list once, at run time, and checks that slot each frame. Edge
 * scrolling writes through one shared CameraShiftWriter, which setCameraShiftWriter replaces.
 * registerInputActions binds the three definitions to their codes.
 */
#include "platform/actions_input.h"

#include "app/engine.h"
#include "app/game.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/action_factory.h"
#include "script/script.h"

#include <optional>

namespace bramble {

void InputEventWatch::watch(const std::string& name) {
    // Cleared first so that an empty name, a missing input or an unknown name leaves nothing
    // watched; with duplicate names the first match wins.
    index_.reset();
    if (name.empty() || !singletons().input) return;
    const auto& events = input().events();
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].name == name) {
            index_ = i;
            return;
        }
}

bool InputEventWatch::wentDown() const {
    if (!index_ || !singletons().input) return false;
    auto& events = input().events();
    // The slot is checked against the current size because the list may be shorter now than when
    // watch ran.
    return *index_ < events.size() && events[*index_].wentDown();
}

namespace {

CameraShiftWriter& cameraShiftWriter() {
    // A function-local static, built on first use; it holds an empty std::function until
    // setCameraShiftWriter installs one.
    static CameraShiftWriter writer;
    return writer;
}

class ActionDataInput : public ActionData {
public:
    // Members are initialised in declaration order, so inputEvent is read from the stream before
    // event; reordering the fields would swap what each one receives.
    explicit ActionDataInput(FileStream& stream) : inputEvent(readText(stream)), event(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string inputEvent;
    std::string event;
};

class ActionInput : public InputDownAction<ActionDataInput> {
public:
    using InputDownAction::InputDownAction;
};

ActionPtr ActionDataInput::createAction(Script* other) const {
    return std::make_shared<ActionInput>(*this, other);
}

class ActionDataAnyKeyDown : public ActionData {
public:
    explicit ActionDataAnyKeyDown(FileStream& stream) : event(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string event;
};

// Waits for the next key, mouse button or joystick button press, fires its event once and goes.
class ActionAnyKeyDown : public ActionOf<ActionDataAnyKeyDown> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        owner_ = &self;
        // The any-key state is cleared before the action joins the update list, so update's check
        // starts from a cleared state.
        if (singletons().input) input().clearAnyKey();
        return detachToUpdateList(self);
    }
    void update() override {
        if (!singletons().input || !input().anyKey()) return;
        // Marked cancelled before the event fires, so the action fires only once however long the
        // key stays down.
        cancelled = true;
        owner_->fireEvent(data().event, owner_);
    }

private:
    Script* owner_ = nullptr;
};

ActionPtr ActionDataAnyKeyDown::createAction(Script* other) const {
    return std::make_shared<ActionAnyKeyDown>(*this, other);
}

class ActionDataMouseMoveArea : public ActionData {
public:
    explicit ActionDataMouseMoveArea(FileStream& /*stream*/) {}
    ActionPtr createAction(Script* other) const override;
};

// Scrolls the camera while the mouse is within the margin of a view edge, faster the closer it is.
class ActionMouseMoveArea : public ActionOf<ActionDataMouseMoveArea> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override { return detachToUpdateList(self); }
    void update() override {
        const Singletons& s = singletons();
        const CameraShiftWriter& write = cameraShiftWriter();
        // The std::function converts to false until a writer is installed, and then every frame
        // returns here.
        if (!s.window || !s.input || !s.game || !write) return;
        const float dt = s.game->frameDelta;
        const float position[2] = {s.input->mouseX(), s.input->mouseY()};
        const float half[2] = {s.window->halfViewWidth(), s.window->halfViewHeight()};
        for (int axis = 0; axis < 2; ++axis) {
            const float p = position[axis], h = half[axis];
            // The mouse position is compared against ±half the view, so it is centred on the view.
            // With h = 320, p = 310 is inside the 30 margin and writes 400 × (30 − 10) / 30 × dt ≈
            // 266.7 × dt. At p = 320 the shift is the full 400 × dt. p = −310 gives the same
            // amount negated. A position past the edge gives more than kSpeed.
            if (p > h - kMargin)
                write(axis, kSpeed * (kMargin - (h - p)) / kMargin * dt);
            else if (p < kMargin - h)
                write(axis, -(kMargin - (h + p)) / kMargin * kSpeed * dt);
        }
    }

private:
    static constexpr float kSpeed = 400.0f;
    static constexpr float kMargin = 30.0f;
};

ActionPtr ActionDataMouseMoveArea::createAction(Script* other) const {
    return std::make_shared<ActionMouseMoveArea>(*this, other);
}

} // namespace

void setCameraShiftWriter(CameraShiftWriter writer) {
    cameraShiftWriter() = std::move(writer);
}

void registerInputActions(ActionFactory& factory) {
    // The numbers are the action codes the factory maps to each definition.
    factory.add<ActionDataInput>(91);
    factory.add<ActionDataAnyKeyDown>(72);
    factory.add<ActionDataMouseMoveArea>(40);
}

} // namespace bramble
