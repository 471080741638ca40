#pragma once
// A text on screen: a localized template with bracketed parameters, composed into the string to
// show, wrapped into its box, each line aligned, drawn with a font.
//
// Template: literal runs and "[...]" segments; every bracket pair is one parameter. A segment of
// exactly "%c" shows its parameter with digit groups, "%m" and "%s" the minutes and seconds of a
// number of seconds (two digits each when below 10), "%v" the parameter as it is; any other
// bracketed text shows as it is, without brackets. A parameter set to "n" shows nothing.
//
// The box is centred on the position given to draw: left alignment starts at its left edge, top
// alignment at its top edge (y down).

#include "platform/colour.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class FileStream;
class Font;

enum class HAlign : std::int32_t { Left = 0, Right = 1, Centre = 2 };
enum class VAlign : std::int32_t { Top = 0, Bottom = 1, Centre = 2 };

class Text {
public:
    Text() = default;
    // Gives back the use of the font.
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Font index (taking a use of the font), hAlign, vAlign, wrap (a byte) and the localized text
    // used as template.
    void readText(FileStream& stream);
    // Font index, hAlign and template; a single top-aligned line as high as the font's glyphs.
    void readTextLine(FileStream& stream);
    // Font (one more use), alignment, wrap, box and template of another text.
    void copyFrom(const Text& other);

    void setTemplate(std::int32_t localizedIndex);
    void setTemplateText(std::string_view text8);
    // Ignored for an index with no parameter.
    void setParameter(int index, std::u16string_view value);
    void setParameterText(int index, std::string_view value8);
    void setParameterFromText(int index, std::int32_t localizedIndex);
    // Shows `composed` as it is (until the template or a parameter changes).
    void setComposed(std::u16string_view composed);
    void setBox(float width, float height);

    // lineCount × lineHeight, truncated.
    int height() const;

    // The first line at (x + its offset, y + yOffset).
    void draw(float x, float y, const Colour& colour) const;
    void drawClipped(float x, float y, float left, float right, float top, float bottom,
                     const Colour& colour) const;
    // Every line, the first at y + yOffset.
    void drawLines(float x, float y, const Colour& colour) const;
    void drawLinesClipped(float x, float y, float left, float right, float top, float bottom,
                          const Colour& colour) const;

    Font* font() const { return font_; }
    std::int32_t textIndex() const { return textIndex_; }
    std::int32_t hAlign() const { return hAlign_; }
    std::int32_t vAlign() const { return vAlign_; }
    bool wrap() const { return wrap_; }
    float boxWidth() const { return boxWidth_; }
    float boxHeight() const { return boxHeight_; }
    const std::vector<std::u16string>& segments() const { return segments_; }
    std::size_t parameterCount() const { return parameters_.size(); }
    // The text as drawn, line breaks included.
    const std::u16string& composed() const { return composed_; }
    int lineCount() const { return lineCount_; }
    const std::vector<std::int32_t>& lineOffsets() const { return lineOffsets_; }
    float yOffset() const { return yOffset_; }

private:
    void takeFont(Font* font);
    void parseTemplate(std::u16string_view text);
    void compose();
    void wrapComposed();
    void layOut();

    Font* font_ = nullptr; // holds one use
    std::int32_t textIndex_ = 0;
    std::int32_t hAlign_ = 0;
    std::int32_t vAlign_ = 0;
    bool wrap_ = false;
    std::vector<std::u16string> segments_;
    std::vector<std::u16string> parameters_;
    std::u16string composed_;
    float boxWidth_ = 0, boxHeight_ = 0;
    int lineCount_ = 0;
    std::vector<std::int32_t> lineOffsets_;
    float yOffset_ = 0;
};

} // namespace bramble
