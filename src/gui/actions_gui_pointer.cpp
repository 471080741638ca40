/*
 * Binds or consumes the GUI's pointer button. Mode 0 stores the named input event as the pointer
 * button, or null when there is no input singleton, and a null binding switches off pointer
 * dispatch. Mode 1 consumes the bound event's press. Other modes, and scripts outside a GUI, do
 * nothing.
 */
#include "gui/actions_gui_pointer.h"

#include "app/engine.h"
#include "gui/gui.h"
#include "platform/input.h"

namespace bramble {

ActionDataGuiPressInput::ActionDataGuiPressInput(FileStream& stream)
    : mode(readInt(stream)), inputName(readText(stream)) {}

ActionPtr ActionDataGuiPressInput::createAction(Script* other) const {
    return std::make_shared<ActionGuiPressInput>(*this, other);
}

ActionResult ActionGuiPressInput::run(Script& self) {
    Gui* gui = guiOf(&self);
    if (!gui) return ActionResult::Finished;
    if (data().mode == 0)
        gui->pressInput = singletons().input ? input().findEvent(data().inputName) : nullptr;
    else if (data().mode == 1 && gui->pressInput)
        gui->pressInput->consume();
    return ActionResult::Finished;
}

void registerGuiPointerActions(ActionFactory& factory) {
    factory.add<ActionDataGuiPressInput>(127);
}

} // namespace bramble
