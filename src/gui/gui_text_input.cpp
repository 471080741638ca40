/*
 * Runs a one-line text entry. Each update takes one translated character from the input and
 * applies backspace or appends the character when accepts allows it. It then re-measures the text
 * with the held font and recomputes where the line starts. A separate timer flips the caret. The
 * item keeps a font pointer whose use count it lowers on release, and layOut runs after every
 * change to the text or settings.
 */
#include "gui/gui_text_input.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/font.h"
#include "platform/input.h"

#include <cmath>

namespace bramble {

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kReturn = 13;

// Odd pixel positions blur when the content is drawn scaled.
float evenWhenScaled(float v) {
    // The cast truncates toward zero, so 13 becomes 14 and -3 becomes -2. Without loaded data, or
    // at scale 1, the value is kept.
    if (singletons().data && data().scale != 1.0f && static_cast<std::int64_t>(v) % 2 != 0) return v + 1;
    return v;
}

} // namespace

bool isWideAlphanumeric(char16_t c) {
    // Below 0x80 only ASCII digits and letters pass. The later tests exclude the listed non-letter
    // blocks, and any other value below 0xFFF0 passes.
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false; // Latin-1 punctuation and signs
    if (c >= 0x2000 && c <= 0x2BFF) return false;         // punctuation, symbols, arrows, shapes
    if (c >= 0x3000 && c <= 0x303F) return false;         // CJK punctuation
    if (c >= 0xD800 && c <= 0xF8FF) return false;         // surrogates and private use
    if (c >= 0xFE30 && c <= 0xFE6F) return false;         // compatibility punctuation
    if ((c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
        (c >= 0xFF5B && c <= 0xFF65))
        return false; // full-width punctuation
    return c < 0xFFF0;
}

GuiTextInput::~GuiTextInput() {
    holdFont(nullptr);
}

void GuiTextInput::holdFont(Font* font) {
    // Drops one use from the font held so far. The new font's count is not raised here, so
    // copyFrom raises it before calling.
    if (font_) --font_->useCount;
    font_ = font;
}

void GuiTextInput::loadFrom(FileStream& stream) {
    GuiItem::loadFrom(stream);
    const std::int32_t fontIndex = stream.readInt32();
    holdFont(singletons().data ? data().font(fontIndex) : nullptr);
    alignment = stream.readInt32();
    maxWidth = stream.readInt32();
    layOut();
}

void GuiTextInput::copyFrom(const GuiItem& other) {
    GuiItem::copyFrom(other);
    const auto& source = static_cast<const GuiTextInput&>(other);
    if (source.font_) ++source.font_->useCount;
    holdFont(source.font_);
    alignment = source.alignment;
    maxWidth = source.maxWidth;
    text_ = source.text_;
    textWidth = source.textWidth;
    caretVisible = source.caretVisible;
    caretTimer = source.caretTimer;
    layOut();
}

void GuiTextInput::layOut() {
    const float w = static_cast<float>(textWidth);
    switch (alignment) {
    case kTextLeft:
        // x is the box's centre: left alignment starts the text at the box's left edge, and right
        // alignment ends it at the right edge. Example: x 100, width 80, text 30 wide, right
        // alignment gives ceil(110) = 110.
        textX = std::ceil(x - width / 2);
        break;
    case kTextRight:
        textX = std::ceil(x + width / 2 - w);
        break;
    default:
        textX = std::ceil(x - w / 2);
        break;
    }
    // Vertically centred on y using the font's glyph height, or 0 without a font.
    textY = std::ceil(y - (font_ ? font_->glyphHeight : 0.0f) / 2);
    textX = evenWhenScaled(textX);
    textY = evenWhenScaled(textY);
}

void GuiTextInput::clearText() {
    text_.clear();
    textWidth = 0;
    layOut();
}

void GuiTextInput::setText(std::u16string_view value) {
    // Longer input is cut to 31 units, and the characters are not filtered through accepts.
    text_ = value.substr(0, kMaxLength);
    textWidth = font_ ? static_cast<std::int32_t>(font_->textWidth(text_)) : 0;
    layOut();
}

bool GuiTextInput::accepts(char16_t c) const {
    return font_ && font_->hasGlyph(c) && isWideAlphanumeric(c) &&
           static_cast<float>(textWidth) + font_->advance(c) <= static_cast<float>(maxWidth);
}

void GuiTextInput::update() {
    if (!enabled || !active) return;
    const char16_t c = singletons().input ? input().translateCharacter() : 0;
    bool changed = false;
    if (c == kBackspace) {
        if (!text_.empty()) {
            text_.pop_back();
            changed = true;
        }
    } else if (c != 0) {
        if (text_.size() < kMaxLength) {
            // Return is reported only when there is some text. It is then tested like any other
            // character and, failing the letter-or-digit check, is not appended.
            if (!text_.empty() && c == kReturn) fireEvent("onReturn", this);
            if (accepts(c)) {
                text_.push_back(c);
                changed = true;
            }
        } else {
            changed = true; // full: nothing more fits, but the key still counts as input
        }
    }
    if (changed) {
        fireEvent("onInput", this);
        // Width is measured again from the whole string, so a backspace shrinks it exactly.
        textWidth = font_ ? static_cast<std::int32_t>(font_->textWidth(text_)) : 0;
        layOut();
    }
    caretTimer -= frameDelta();
    if (caretTimer <= 0) {
        // Adding keeps the leftover time, so each blink phase lasts 0.5 s whatever the frame
        // length.
        caretTimer += kCaretBlinkSeconds;
        caretVisible = !caretVisible;
    }
}

void GuiTextInput::render() {
    if (!drawable() || !font_) return;
    font_->drawTextLine(textX, textY, text_, colour);
    // The caret is a bar glyph drawn right after the measured text.
    if (caretVisible) font_->drawTextLine(textX + static_cast<float>(textWidth), textY, u"|", colour);
}

} // namespace bramble
