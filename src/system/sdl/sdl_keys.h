#pragma once
// Translation of SDL keys into the engine's virtual-key codes (system/keys.h).

#include <SDL2/SDL_keyboard.h>

namespace bramble::sys {

// The virtual-key code of a key, or 0 for a key the engine has no code for. The key code decides
// (so letters follow the keyboard layout, as virtual keys do); keys whose code the layout gives as a
// character the engine does not know (Cyrillic letters, 'ß', ...) fall back to their position.
// Left and right modifier keys give the generic Shift, Control and Menu codes.
int virtualKeyFor(SDL_Keycode key, SDL_Scancode scancode);

// The control character a key press types on the original platform, where SDL types no text:
// Backspace, Tab, Return and Escape, and Ctrl with a letter (Ctrl+A is 1). 0 for other keys.
char16_t controlCharacterFor(int virtualKey, bool control);

} // namespace bramble::sys
