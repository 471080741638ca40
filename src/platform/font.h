#pragma once
// A bitmap font: an image whose frame k is the glyph of character code k, with its spacing, line
// height and the glyph metrics computed from the frames.
//
// Wide text may carry two special units: kLineBreakUnit starts a new line (multi-line drawing) and
// kColourEscapeUnit makes the unit after it a colour letter (below) instead of a glyph.

#include "content/records.h"
#include "platform/colour.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace bramble {

class Image;

class Font : public DataBase {
public:
    Image* image = nullptr; // holds one use of it while loaded
    float spacing = 0;      // extra advance after each glyph
    float lineHeight = 0;
    std::vector<float> glyphWidths; // one per frame slot of the image, in pixels
    float glyphHeight = 0;          // pixel height of the first defined frame
    std::int32_t useCount = 0;

    // Reads the image index and the spacing and line height of the current resolution, loads the
    // image and computes the glyph metrics; idempotent.
    void load();
    // Frees the metrics and gives back the font's use of its image.
    void unload();

    // Width of glyph k in pixels; 0 for codes beyond the image's frames.
    float glyphWidth(int k) const;
    // Whether the image has a frame for code k.
    bool hasGlyph(int k) const;
    // How far the pen moves after glyph k.
    float advance(int k) const { return glyphWidth(k) + spacing; }

    // --- Drawing: glyph k at the pen (top-left corner), glyphWidth(k) × glyphHeight ---------------
    // 8-bit text, each byte a glyph, no escapes.
    void drawText8(float x, float y, std::string_view text, const Colour& colour) const;
    // One line with colour escapes; line breaks draw nothing and take no room.
    void drawTextLine(float x, float y, std::u16string_view text, const Colour& colour) const;
    void drawTextLineClipped(float x, float y, std::u16string_view text, float left, float right, float top,
                             float bottom, const Colour& colour) const;
    // Several lines: line n starts at x + lineOffsets[n] (0 past the end of the offsets), each
    // lineHeight below the one before.
    void drawTextLines(float x, float y, std::u16string_view text, std::span<const std::int32_t> lineOffsets,
                       const Colour& colour) const;
    void drawTextLinesClipped(float x, float y, std::u16string_view text,
                              std::span<const std::int32_t> lineOffsets, float left, float right, float top,
                              float bottom, const Colour& colour) const;

    // Pixels from the first glyph's left edge to the last glyph's right edge: advances of the
    // glyphs minus the last spacing; line breaks and escapes take no room, no glyph is 0 wide.
    float textWidth(std::u16string_view text) const;
    // The same over units first..end-1 (clamped to the text).
    float rangeWidth(std::u16string_view text, int first, int end) const;
    // 1 + the number of line breaks.
    static int lineCount(std::u16string_view text);
};

// Applies the colour letter after an escape: a, b, c, d, e, f, g, h, r and y set red, green and
// blue; x brings back all of `original`; other letters change nothing.
void applyColourLetter(char16_t letter, Colour& colour, const Colour& original);

} // namespace bramble
