#pragma once
// The GUI pointer binding action: names the input event that acts as the pointer button of the
// running script's GUI, or consumes that event's current press.

#include "script/action.h"
#include "script/action_factory.h"

#include <cstdint>
#include <string>

namespace bramble {

class ActionDataGuiPressInput : public ActionData {
public:
    explicit ActionDataGuiPressInput(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t mode = 0; // 0 bind the named event, 1 consume the bound one
    std::string inputName;
};

class ActionGuiPressInput : public ActionOf<ActionDataGuiPressInput> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

// GUI press input (127).
void registerGuiPointerActions(ActionFactory& factory);

} // namespace bramble
