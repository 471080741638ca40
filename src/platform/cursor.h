#pragma once
// The mouse pointer drawn by the engine: one GUI view of a cursor definition at the mouse
// position, the pressed view while the left button is held. The input decides when the engine
// cursor stands in for the system cursor (visible); scripts switch it on and off (enabled) or
// hand the pointer back to the system altogether (systemMode).
//
// While it exists the cursor answers the window's and the input's questions about system-cursor
// mode and is told by the input when it becomes visible (it installs those hooks itself and takes
// them out again when destroyed). It is created after the input and destroyed before it.

#include "platform/colour.h"

#include <cstdint>

namespace bramble {

class CursorData;
class GuiView;

class Cursor {
public:
    Cursor();
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Advances the current view; once per pass after the game's update list.
    void update();
    // Draws the current view at the input's mouse position; last thing of a pass, under the GUI's
    // world transform (y down) whatever was drawn before.
    void draw();

    // Takes the data manager's cursor definition `index` (loading it) and its pressed view. An
    // index with no definition leaves no definition.
    void setDefinition(std::int32_t index);
    // The view to show now: pressedView while the left button is held, normalView otherwise.
    // None without a definition or for an index the definition has no view for.
    GuiView* currentView() const;
    // Whether update and draw do anything: enabled, visible, a definition, not in system mode.
    bool active() const;

    CursorData* definition = nullptr; // owned by the data manager, loaded for the rest of the run
    std::int32_t normalView = 0;
    std::int32_t pressedView = 0;
    Colour colour;
    bool enabled = false;
    bool visible = false;
    bool systemMode = false;
};

} // namespace bramble
