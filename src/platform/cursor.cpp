/*
 * Draws the engine's mouse pointer. The constructor installs hooks on the input and the window
 * that capture this, letting them read systemMode and set visible; the destructor takes the hooks
 * out again. setDefinition chooses a cursor definition and currentView picks its normal or pressed
 * view from the left mouse button. update and draw act only while active() holds.
 */
#include "platform/cursor.h"

#include "app/engine.h"
#include "content/data.h"
#include "platform/cursor_data.h"
#include "platform/input.h"
#include "platform/window.h"
#include "system/graphics.h"
#include "system/matrix.h"
#include "system/system.h"
#include "view/gui_view.h"

namespace bramble {

Cursor::Cursor() {
    Singletons& s = singletons();
    if (s.input) {
        // The hooks read systemMode when they are called, so later changes to it take effect
        // without reinstalling them.
        s.input->hooks().systemCursorMode = [this] { return systemMode; };
        s.input->hooks().setEngineCursorVisible = [this](bool flag) { visible = flag; };
    }
    if (s.window) s.window->hooks().systemCursorMode = [this] { return systemMode; };
}

Cursor::~Cursor() {
    Singletons& s = singletons();
    if (s.input) {
        s.input->hooks().systemCursorMode = nullptr;
        s.input->hooks().setEngineCursorVisible = nullptr;
    }
    if (s.window) s.window->hooks().systemCursorMode = nullptr;
}

void Cursor::setDefinition(std::int32_t index) {
    // Without the data manager the cursor ends up with no definition.
    definition = singletons().data ? data().cursor(index) : nullptr;
    // pressedView is taken from the definition only when one is found; normalView is never changed
    // here.
    if (definition) pressedView = definition->pressedView;
}

GuiView* Cursor::currentView() const {
    if (!definition) return nullptr;
    const bool pressed = singletons().input && input().mouseButtonHeld(0);
    return definition->view(pressed ? pressedView : normalView);
}

bool Cursor::active() const {
    return enabled && visible && definition && !systemMode;
}

void Cursor::update() {
    if (!active()) return;
    if (GuiView* view = currentView()) view->update();
}

void Cursor::draw() {
    // Drawing also needs the input for the mouse position, and sys::installed guards the graphics
    // call that follows.
    if (!active() || !singletons().input || !sys::installed()) return;
    GuiView* view = currentView();
    if (!view) return;
    // The mouse position has y down, as the GUI draws; whatever a level left on the device (a
    // camera's zoom and scroll) must not move the pointer.
    sys::graphics().setTransform(sys::TransformKind::World, sys::matrixScaling(1, -1, 1));
    view->draw(input().mouseX(), input().mouseY(), colour);
}

} // namespace bramble
