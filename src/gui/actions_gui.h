#pragma once
// The GUI control actions: raise an event on a GUI item, on the running script's GUI or on the GUI
// a process hosts; change a property of an item (kinds 0-34 of the set action); read one into a
// variable (kinds 0-15 of the get action); fire an event on the running script whenever an input
// event goes down. Items are addressed with resolveGuiItem. Every lookup fails quietly: a missing
// item, an item of another type, an argument count or letter code a kind does not know, each
// leaves everything as it was.
//
// Kinds for item types the engine does not build yet (text input, direction arrows, element rows,
// scroll panels) find no item of their type and so do nothing.

namespace bramble {

class ActionFactory;

// GUI execute (86), GUI execute switch (117), GUI set (45), GUI get (28) and GUI mouse down (29).
void registerGuiControlActions(ActionFactory& factory);

} // namespace bramble
