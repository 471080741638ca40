/*
 * Maps SDL key events onto the engine's virtual-key codes and supplies the control characters that
 * such keys type. fromKeycode works from the layout-dependent key code, first through ranges for
 * letters, digits and function keys and then through a table of named keys. fromPosition works
 * from the physical scancode through US positions. virtualKeyFor tries the key code first and uses
 * the position only for character keys the tables do not know. Unmapped keys come out as 0.
 */
#include "system/sdl/sdl_keys.h"

#include "system/keys.h"

namespace bramble::sys {

namespace {

struct KeyPair {
    SDL_Keycode key;
    int vk;
};

// Keys that are neither letters, digits nor function keys.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, vk::Back},
    {SDLK_TAB, vk::Tab},
    {SDLK_RETURN, vk::Return},
    {SDLK_RETURN2, vk::Return},
    {SDLK_KP_ENTER, vk::Return},
    {SDLK_LSHIFT, vk::Shift},
    {SDLK_RSHIFT, vk::Shift},
    {SDLK_LCTRL, vk::Control},
    {SDLK_RCTRL, vk::Control},
    {SDLK_LALT, vk::Menu},
    {SDLK_RALT, vk::Menu},
    {SDLK_PAUSE, vk::Pause},
    {SDLK_CAPSLOCK, vk::Capital},
    {SDLK_ESCAPE, vk::Escape},
    {SDLK_SPACE, vk::Space},
    {SDLK_PAGEUP, vk::Prior},
    {SDLK_PAGEDOWN, vk::Next},
    {SDLK_END, vk::End},
    {SDLK_HOME, vk::Home},
    {SDLK_LEFT, vk::Left},
    {SDLK_UP, vk::Up},
    {SDLK_RIGHT, vk::Right},
    {SDLK_DOWN, vk::Down},
    {SDLK_INSERT, vk::Insert},
    {SDLK_DELETE, vk::Delete},
    {SDLK_LGUI, vk::LWin},
    {SDLK_RGUI, vk::RWin},
    {SDLK_APPLICATION, vk::Apps},
    {SDLK_KP_MULTIPLY, vk::Multiply},
    {SDLK_KP_PLUS, vk::Add},
    {SDLK_KP_MINUS, vk::Subtract},
    {SDLK_KP_PERIOD, vk::Decimal},
    {SDLK_KP_DECIMAL, vk::Decimal},
    {SDLK_KP_DIVIDE, vk::Divide},
    {SDLK_NUMLOCKCLEAR, vk::NumLock},
    {SDLK_SCROLLLOCK, vk::Scroll},
    {SDLK_SEMICOLON, vk::Oem1},
    {SDLK_EQUALS, vk::OemPlus},
    {SDLK_PLUS, vk::OemPlus},
    {SDLK_COMMA, vk::OemComma},
    {SDLK_MINUS, vk::OemMinus},
    {SDLK_PERIOD, vk::OemPeriod},
    {SDLK_SLASH, vk::Oem2},
    {SDLK_BACKQUOTE, vk::Oem3},
    {SDLK_LEFTBRACKET, vk::Oem4},
    {SDLK_BACKSLASH, vk::Oem5},
    {SDLK_RIGHTBRACKET, vk::Oem6},
    {SDLK_QUOTE, vk::Oem7},
};

// Where the layout's character is unknown, the key's position on a US keyboard.
struct ScanPair {
    SDL_Scancode scancode;
    int vk;
};

// Both the US backslash position and the non-US backslash position give Oem5.
constexpr ScanPair kPositions[] = {
    {SDL_SCANCODE_SEMICOLON, vk::Oem1},    {SDL_SCANCODE_EQUALS, vk::OemPlus},
    {SDL_SCANCODE_COMMA, vk::OemComma},    {SDL_SCANCODE_MINUS, vk::OemMinus},
    {SDL_SCANCODE_PERIOD, vk::OemPeriod},  {SDL_SCANCODE_SLASH, vk::Oem2},
    {SDL_SCANCODE_GRAVE, vk::Oem3},        {SDL_SCANCODE_LEFTBRACKET, vk::Oem4},
    {SDL_SCANCODE_BACKSLASH, vk::Oem5},    {SDL_SCANCODE_NONUSBACKSLASH, vk::Oem5},
    {SDL_SCANCODE_RIGHTBRACKET, vk::Oem6}, {SDL_SCANCODE_APOSTROPHE, vk::Oem7},
};

int fromKeycode(SDL_Keycode key) {
    // Letters give their upper-case ASCII code: SDLK_c gives 'A' + 2, that is 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
    // F13 to F24 continue on from F12: SDLK_F13 gives vk::F1 + 12 and SDLK_F24 gives vk::F1 + 23.
    if (key >= SDLK_F13 && key <= SDLK_F24) return vk::F1 + 12 + (key - SDLK_F13);
    // SDLK_KP_5 gives vk::Numpad0 + 5. Keypad 0 is tested on its own because this range covers
    // only 1 to 9.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return vk::Numpad0 + 1 + (key - SDLK_KP_1);
    if (key == SDLK_KP_0) return vk::Numpad0;
    // A linear scan where the first match wins; several SDL keys share one engine code, such as
    // both Shift keys giving vk::Shift.
    for (const KeyPair& pair : kNamedKeys) {
        if (pair.key == key) return pair.vk;
    }
    // 0 means the caller may still try the key's position.
    return 0;
}

int fromPosition(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    // The digit row is split because SDL's scancodes run 1 to 9 and then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    for (const ScanPair& pair : kPositions) {
        if (pair.scancode == scancode) return pair.vk;
    }
    return 0;
}

} // namespace

int virtualKeyFor(SDL_Keycode key, SDL_Scancode scancode) {
    const int vkFromKey = fromKeycode(key);
    if (vkFromKey != 0) return vkFromKey;
    // Only keys that type a character the table does not know fall back to their position;
    // a key SDL names but the engine has no code for stays unknown.
    if ((key & SDLK_SCANCODE_MASK) != 0) return 0;
    // A Cyrillic letter, for example, has a character key code that no table holds, so its
    // scancode decides: the key in the US 'Q' position gives 'Q'.
    return fromPosition(scancode);
}

char16_t controlCharacterFor(int virtualKey, bool control) {
    // Ctrl with a letter gives 1 to 26: Ctrl+C gives 'C' - 'A' + 1 = 3.
    if (control && virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<char16_t>(virtualKey - 'A' + 1);
    switch (virtualKey) {
    case vk::Back:
        // Backspace gives DEL with Ctrl and BS without it.
        return control ? 0x7F : 0x08;
    case vk::Tab:
        // Ctrl+Tab types nothing.
        return control ? 0 : 0x09;
    case vk::Return:
        // Ctrl+Return gives a line feed; plain Return gives a carriage return.
        return control ? 0x0A : 0x0D;
    case vk::Escape:
        // Escape types ESC whether or not Ctrl is held.
        return 0x1B;
    default:
        return 0;
    }
}

} // namespace bramble::sys
