#pragma once
// A one-line text entry: letters and digits typed on the keyboard, up to 31 units and the item's
// pixel width, with a blinking caret. Return fires "onReturn", every accepted key "onInput".

#include "gui/gui_item.h"

#include <string>

namespace bramble {

class Font;

enum GuiTextAlignment : std::int32_t { kTextLeft = 0, kTextRight = 1, kTextCentred = 2 };

class GuiTextInput : public GuiItem {
public:
    static constexpr std::size_t kMaxLength = 31;
    static constexpr float kCaretBlinkSeconds = 0.5f;

    GuiTextInput() : GuiItem(GuiItemType::TextInput) {}
    ~GuiTextInput() override;

    // Takes the typed character, then blinks the caret.
    void update() override;
    void render() override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    // Empties the text.
    void clearText();
    // The text that the script entered (tests and tools).
    void setText(std::u16string_view value);
    const std::u16string& text() const { return text_; }
    Font* font() const { return font_; }

    std::int32_t alignment = kTextLeft;
    std::int32_t maxWidth = 0;
    std::int32_t textWidth = 0;
    float textX = 0, textY = 0;
    bool caretVisible = true;
    float caretTimer = 0;

private:
    void holdFont(Font* font);
    void layOut();
    // Whether `c` may be appended: a glyph of the font, a letter or digit, room left.
    bool accepts(char16_t c) const;

    Font* font_ = nullptr;
    std::u16string text_;
};

// A letter or digit of any script (punctuation, symbols, spaces and controls are not).
bool isWideAlphanumeric(char16_t c);

} // namespace bramble
