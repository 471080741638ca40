/*
 * Loads a font record and draws and measures text with it. load() reads an image index and one
 * spacing/line-height pair per resolution from the data stream, keeps the current resolution's
 * pair, loads the image, and derives one glyph width per frame slot and a single glyph height. All
 * four wide-text drawing methods go through walkText, which consumes colour escapes and line
 * breaks and hands each glyph to a lambda that draws it plain or clipped. rangeWidth measures with
 * the same skipping rules. Drawing does nothing while image is null, so load() must have found an
 * image first.
 */
#include "platform/font.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"

#include <algorithm>
#include <optional>

namespace bramble {

void Font::load() {
    if (loaded) return;
    auto stream = data().openAt(offset);
    // If the stream cannot be opened, loaded stays false, so a later call tries again.
    if (!stream) return;
    // The image may come back null; the metrics below are then left empty and every drawing call
    // returns early.
    image = data().image(stream->readInt32());
    // The record holds one (spacing, line height) pair per resolution, and every pair is read to
    // move through the stream. For example, with three resolutions and current resolution 1, six
    // ints are read and only the third and fourth are kept.
    const int resolutions = static_cast<int>(data().resolutions.size());
    for (int r = 0; r < resolutions; ++r) {
        std::int32_t s = stream->readInt32();
        std::int32_t h = stream->readInt32();
        if (r == data().currentResolution) {
            spacing = static_cast<float>(s) * data().scale;
            lineHeight = static_cast<float>(h) * data().scale;
        }
    }
    // Clearing first means a reload without an image leaves no widths from an earlier image.
    glyphWidths.clear();
    glyphHeight = 0;
    if (image) {
        image->load();
        bool haveHeight = false;
        // There is one entry per frame slot, empty slots included, so glyphWidths[k] stays aligned
        // with character code k.
        glyphWidths.reserve(image->frames.size());
        for (const auto& frame : image->frames) {
            if (!frame) {
                glyphWidths.push_back(0);
                continue;
            }
            // Width is the u span times the texture width times the scale. For example, u0 0.25,
            // u1 0.3125, width 256 and scale 1 give 16 pixels.
            glyphWidths.push_back((frame->u1 - frame->u0) * static_cast<float>(image->width) * data().scale);
            // Only the first non-empty frame sets the height; every glyph is drawn with it.
            if (!haveHeight) {
                glyphHeight =
                    (frame->vTop - frame->vBottom) * static_cast<float>(image->height) * data().scale;
                haveHeight = true;
            }
        }
    }
    loaded = true;
}

void Font::unload() {
    if (!loaded) return;
    glyphWidths.clear();
    // Clearing image makes every drawing method return early until load() runs again.
    if (image) --image->useCount;
    image = nullptr;
    loaded = false;
}

} // namespace bramble

namespace bramble {

namespace {

// Walks text unit by unit, applying colour escapes, calling `glyph(k, x, y, colour)` for every
// glyph and moving the pen. With `lineOffsets`, line breaks start new lines; without, they are
// skipped.
template <typename Glyph>
void walkText(const Font& font, float x, float y, std::u16string_view text,
              std::optional<std::span<const std::int32_t>> lineOffsets, const Colour& colour, Glyph glyph) {
    // This is only called when lineOffsets holds a value. Lines past the end of the offsets get 0.
    const auto offsetOf = [&](std::size_t line) {
        return line < lineOffsets->size() ? static_cast<float>((*lineOffsets)[line]) : 0.0f;
    };
    std::size_t line = 0;
    float penX = lineOffsets ? x + offsetOf(0) : x;
    Colour current = colour;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == kColourEscapeUnit) {
            // The escape consumes the next unit as its colour letter. An escape that ends the text
            // is dropped. The letter x restores the caller's colour.
            if (++i < text.size()) applyColourLetter(text[i], current, colour);
        } else if (unit == kLineBreakUnit) {
            // In single-line mode a break is skipped entirely: the pen does not move.
            if (!lineOffsets) continue;
            y += font.lineHeight;
            // The pen returns to x plus the next line's offset. With offsets {10, -4}, the third
            // line starts at x.
            penX = x + offsetOf(++line);
        } else {
            glyph(static_cast<int>(unit), penX, y, current);
            penX += font.advance(unit);
        }
    }
}

// The lambda holds font by reference; walkText uses it only during the call.
auto plainGlyph(const Font& font) {
    return [&font](int k, float x, float y, const Colour& colour) {
        font.image->drawFrameAt(k, x, y, font.glyphWidth(k), font.glyphHeight, colour);
    };
}

auto clippedGlyph(const Font& font, float left, float right, float top, float bottom) {
    return [&font, left, right, top, bottom](int k, float x, float y, const Colour& colour) {
        font.image->drawFrameClippedAt(k, x, y, font.glyphWidth(k), font.glyphHeight, left, right, top,
                                       bottom, colour);
    };
}

} // namespace

// Only red, green and blue are written, so the other members of colour keep their values.
void applyColourLetter(char16_t letter, Colour& colour, const Colour& original) {
    struct Tint {
        char16_t letter;
        float red, green, blue;
    };
    static constexpr Tint kTints[] = {
        {u'a', 0.8f, 0.8f, 0.8f}, {u'b', 0, 0, 1},          {u'c', 0, 0, 0},
        {u'd', 0.2f, 0.2f, 0.2f}, {u'e', 0.5f, 0.5f, 0.5f}, {u'f', 0.75f, 0.75f, 0.75f},
        {u'g', 0, 1, 0},          {u'h', 0, 0.5f, 0},       {u'r', 1, 0, 0},
        {u'y', 1, 0.9f, 0},
    };
    if (letter == u'x') {
        colour = original;
        return;
    }
    // An unknown letter matches no entry and leaves colour unchanged.
    for (const Tint& tint : kTints)
        if (tint.letter == letter) {
            colour.red = tint.red;
            colour.green = tint.green;
            colour.blue = tint.blue;
        }
}

float Font::glyphWidth(int k) const {
    // A negative or too-large code gives 0, so its advance is just spacing.
    return k >= 0 && static_cast<std::size_t>(k) < glyphWidths.size() ? glyphWidths[k] : 0.0f;
}

bool Font::hasGlyph(int k) const {
    return image && image->frameAt(k) != nullptr;
}

void Font::drawText8(float x, float y, std::string_view text, const Colour& colour) const {
    if (!image) return;
    for (char c : text) {
        // Going through unsigned char maps bytes 128–255 to codes 128–255 instead of negative
        // codes.
        const int k = static_cast<unsigned char>(c);
        image->drawFrameAt(k, x, y, glyphWidth(k), glyphHeight, colour);
        // Every byte moves the pen, even when its frame is empty.
        x += advance(k);
    }
}

void Font::drawTextLine(float x, float y, std::u16string_view text, const Colour& colour) const {
    // With nullopt, line breaks draw nothing and do not move the pen.
    if (image) walkText(*this, x, y, text, std::nullopt, colour, plainGlyph(*this));
}

void Font::drawTextLineClipped(float x, float y, std::u16string_view text, float left, float right, float top,
                               float bottom, const Colour& colour) const {
    if (image)
        walkText(*this, x, y, text, std::nullopt, colour, clippedGlyph(*this, left, right, top, bottom));
}

void Font::drawTextLines(float x, float y, std::u16string_view text,
                         std::span<const std::int32_t> lineOffsets, const Colour& colour) const {
    if (image) walkText(*this, x, y, text, lineOffsets, colour, plainGlyph(*this));
}

void Font::drawTextLinesClipped(float x, float y, std::u16string_view text,
                                std::span<const std::int32_t> lineOffsets, float left, float right, float top,
                                float bottom, const Colour& colour) const {
    if (image)
        walkText(*this, x, y, text, lineOffsets, colour, clippedGlyph(*this, left, right, top, bottom));
}

float Font::textWidth(std::u16string_view text) const {
    return rangeWidth(text, 0, static_cast<int>(text.size()));
}

float Font::rangeWidth(std::u16string_view text, int first, int end) const {
    // The range is clamped to the text. For example, first −2 and end 100 on 5 units measure units
    // 0..4, and an empty or inverted range measures 0.
    const std::size_t from = static_cast<std::size_t>(std::max(first, 0));
    const std::size_t to = std::min(static_cast<std::size_t>(std::max(end, 0)), text.size());
    float width = 0;
    bool any = false;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] == kColourEscapeUnit) {
            // This skips the colour letter after the escape, so the letter is never measured as a
            // glyph.
            ++i;
        } else if (text[i] != kLineBreakUnit) {
            width += advance(text[i]);
            any = true;
        }
    }
    // The last glyph's spacing is removed once: advances of 10 and 8 give 16 when spacing is 2.
    // Without any glyph the result is 0, not −spacing.
    return any ? width - spacing : 0.0f;
}

int Font::lineCount(std::u16string_view text) {
    // Empty text counts as one line.
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), kLineBreakUnit));
}

} // namespace bramble
