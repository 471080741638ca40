/*
 * Turns a localized template into the string a Text shows and lays it out for its font.
 * parseTemplate splits the template into segments and sizes the parameter list, compose fills the
 * code segments from the parameters, and layOut wraps the result into the box and works out each
 * line's horizontal offset and the block's vertical offset. Every setter ends in compose or
 * layOut, so the composed string, line count and offsets match the last change. The font pointer
 * carries one counted use, handed over through takeFont.
 */
#include "platform/text.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/records.h"
#include "content/text.h"
#include "platform/font.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// Minutes or seconds as the clock templates show them: a leading "0" below 10.
std::u16string twoDigits(std::int32_t n) {
    std::u16string out = n < 10 ? u"0" : u"";
    return out + toWide(intToText(n));
}

// A missing localization entry yields an empty string, so the text shows nothing instead of
// failing.
std::u16string localizedText(std::int32_t index) {
    const Localization* text = data().localization(index);
    return text ? text->text : std::u16string();
}

} // namespace

Text::~Text() {
    takeFont(nullptr);
}

// Gives back the use held on the old font and stores the new pointer without adding a use. The
// caller hands over a use it already holds, as readText does with the font it reads and copyFrom
// does by counting first.
void Text::takeFont(Font* font) {
    if (font_) --font_->useCount;
    font_ = font;
}

void Text::readText(FileStream& stream) {
    takeFont(data().font(stream.readInt32()));
    hAlign_ = stream.readInt32();
    vAlign_ = stream.readInt32();
    wrap_ = stream.readByte() != 0;
    setTemplate(stream.readInt32());
}

void Text::readTextLine(FileStream& stream) {
    takeFont(data().font(stream.readInt32()));
    hAlign_ = stream.readInt32();
    const std::int32_t index = stream.readInt32();
    vAlign_ = 0;
    // A line is exactly one glyph high, so a top-aligned yOffset is half the glyph height up.
    // boxWidth_ keeps whatever it held before. Both are set before setTemplate lays the text out.
    boxHeight_ = font_ ? font_->glyphHeight : 0.0f;
    setTemplate(index);
}

void Text::copyFrom(const Text& other) {
    // The use is counted before takeFont gives back the old one, so when both texts share the font
    // its count never drops below its net value in between.
    if (other.font_) ++other.font_->useCount;
    takeFont(other.font_);
    hAlign_ = other.hAlign_;
    vAlign_ = other.vAlign_;
    wrap_ = other.wrap_;
    boxWidth_ = other.boxWidth_;
    boxHeight_ = other.boxHeight_;
    // The template is read again by its index, so this text starts with its own empty parameters,
    // not the other's values.
    setTemplate(other.textIndex_);
}

void Text::setTemplate(std::int32_t localizedIndex) {
    textIndex_ = localizedIndex;
    parseTemplate(localizedText(localizedIndex));
}

void Text::setTemplateText(std::string_view text8) {
    parseTemplate(toWide(text8));
}

void Text::setParameter(int index, std::u16string_view value) {
    if (index < 0 || static_cast<std::size_t>(index) >= parameters_.size()) return;
    // A value of exactly "n" clears the parameter. Any other value is copied as it is, and the
    // whole text is recomposed.
    parameters_[index] = value == u"n" ? std::u16string() : std::u16string(value);
    compose();
}

void Text::setParameterText(int index, std::string_view value8) {
    setParameter(index, toWide(value8));
}

void Text::setParameterFromText(int index, std::int32_t localizedIndex) {
    setParameter(index, localizedText(localizedIndex));
}

void Text::setComposed(std::u16string_view composed) {
    composed_ = composed;
    layOut();
}

void Text::setBox(float width, float height) {
    boxWidth_ = width;
    boxHeight_ = height;
    // Recomposes instead of only laying out, because wrapping writes line breaks into composed_ in
    // place. Starting again from the segments lets the new width choose its own breaks.
    compose();
}

int Text::height() const {
    return static_cast<int>(static_cast<float>(lineCount_) * (font_ ? font_->lineHeight : 0.0f));
}

// Splits on brackets: "Time [%m]:[%s]" gives the segments "Time ", "%m", ":", "%s" and two
// parameters. An empty pair "[]" still gives a segment and a parameter.
void Text::parseTemplate(std::u16string_view text) {
    segments_.clear();
    std::size_t brackets = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == u'[') {
            const std::size_t close = text.find(u']', i + 1);
            // An opening bracket that is never closed ends the template.
            if (close == std::u16string_view::npos) break;
            segments_.emplace_back(text.substr(i + 1, close - i - 1));
            ++brackets;
            i = close + 1;
        } else {
            const std::size_t open = std::min(text.find(u'[', i), text.size());
            segments_.emplace_back(text.substr(i, open - i));
            i = open;
        }
    }
    // Every parse resets all parameters to empty, so values set for the previous template are not
    // carried over.
    parameters_.assign(brackets, std::u16string());
    compose();
}

// Parameters are taken in the order the code segments appear, not by bracket. With "[Hi] [%v]",
// parameter 0 feeds "%v" and parameter 1 is never shown. With the value "125", "%m" gives "02"
// (125 / 60) and "%s" gives "05" (125 % 60).
void Text::compose() {
    composed_.clear();
    std::size_t next = 0;
    for (const std::u16string& segment : segments_) {
        const bool code =
            segment.size() == 2 && segment[0] == u'%' &&
            (segment[1] == u'c' || segment[1] == u'm' || segment[1] == u's' || segment[1] == u'v');
        if (!code) {
            composed_ += segment;
            continue;
        }
        // A code standing outside brackets can outnumber the parameters: it shows nothing.
        if (next >= parameters_.size()) continue;
        const std::u16string& value = parameters_[next++];
        switch (segment[1]) {
        case u'c':
            composed_ += groupDigitsWide(value);
            break;
        case u'm':
            composed_ += twoDigits(textToIntWide(value) / 60);
            break;
        case u's':
            composed_ += twoDigits(textToIntWide(value) % 60);
            break;
        default:
            composed_ += value;
            break;
        }
    }
    layOut();
}

// Greedy wrap that edits composed_ in place. Widths are summed unit by unit; a break already in
// the text resets the line, and a colour escape and the unit after it take no width. A space
// becomes the break candidate only when it is at least 4 units past the previous space. With
// spaces at 10 and 12, the one at 12 is skipped and the break goes at 10. Index 0 doubles as "no
// candidate".
void Text::wrapComposed() {
    float lineWidth = 0;
    std::size_t candidate = 0, lastSpace = 0, lineStart = 0;
    std::size_t i = 0;
    while (i < composed_.size()) {
        const char16_t unit = composed_[i];
        if (unit == kLineBreakUnit) {
            lineWidth = 0;
            candidate = lastSpace = 0;
            lineStart = ++i;
            continue;
        }
        if (unit == kColourEscapeUnit) {
            i += 2;
            continue;
        }
        lineWidth += font_->advance(unit);
        if (boxWidth_ <= lineWidth) {
            if (candidate) {
                // The last good space becomes the break. The new line's first unit is not
                // measured (content's line breaks depend on it), unless it is an escape.
                composed_[candidate] = kLineBreakUnit;
                lineStart = candidate + 1;
                i = lineStart < composed_.size() && composed_[lineStart] == kColourEscapeUnit ? lineStart
                                                                                              : candidate + 2;
                lineWidth = 0;
                candidate = lastSpace = 0;
                continue;
            }
            if (i > lineStart) {
                // No space to break at: the unit goes to a new line of its own making. A line
                // always keeps its first unit, however narrow the box. (Followed here rather than
                // the general rule, which would break before the line's first unit and loop.)
                composed_.insert(composed_.begin() + static_cast<std::ptrdiff_t>(i), kLineBreakUnit);
                lineStart = ++i;
                lineWidth = font_->advance(unit);
            }
        } else if (unit == u' ') {
            if (i - lastSpace >= 4) candidate = i;
            lastSpace = i;
        }
        ++i;
    }
}

void Text::layOut() {
    if (wrap_ && font_) wrapComposed();
    lineCount_ = Font::lineCount(composed_);
    lineOffsets_.assign(static_cast<std::size_t>(lineCount_), 0);
    const float lineHeight = font_ ? font_->lineHeight : 0.0f;
    const float glyphHeight = font_ ? font_->glyphHeight : 0.0f;
    std::size_t start = 0;
    for (int line = 0; line < lineCount_; ++line) {
        const std::size_t end = std::min(composed_.find(kLineBreakUnit, start), composed_.size());
        const float w =
            font_ ? font_->rangeWidth(composed_, static_cast<int>(start), static_cast<int>(end)) : 0.0f;
        float offset = 0;
        switch (hAlign_) {
        case 0:
            offset = std::ceil(-boxWidth_ / 2);
            break;
        case 1:
            offset = std::ceil(boxWidth_ / 2 - w);
            break;
        case 2:
            offset = std::ceil(-w / 2);
            break;
        default:
            break;
        }
        lineOffsets_[line] = static_cast<std::int32_t>(offset);
        start = end + 1;
    }
    const float lines = static_cast<float>(lineCount_);
    // With 3 lines, lineHeight 20, glyphHeight 16 and boxHeight_ 100, top gives -50. Bottom gives
    // 50 - 40 - 16 = -6, and centre gives 20 × -2 / 2 - 8 = -28. Alignment values outside 0 to 2
    // give 0, both here and for line offsets.
    switch (vAlign_) {
    case 0:
        yOffset_ = std::ceil(-boxHeight_ / 2);
        break;
    case 1:
        yOffset_ = std::ceil(boxHeight_ / 2 - (lines - 1) * lineHeight - glyphHeight);
        break;
    case 2:
        yOffset_ = std::ceil(lineHeight * (1 - lines) / 2 - glyphHeight / 2);
        break;
    default:
        yOffset_ = 0;
        break;
    }
}

void Text::draw(float x, float y, const Colour& colour) const {
    if (font_)
        font_->drawTextLine(x + static_cast<float>(lineOffsets_.empty() ? 0 : lineOffsets_[0]), y + yOffset_,
                            composed_, colour);
}

void Text::drawClipped(float x, float y, float left, float right, float top, float bottom,
                       const Colour& colour) const {
    if (font_)
        font_->drawTextLineClipped(x + static_cast<float>(lineOffsets_.empty() ? 0 : lineOffsets_[0]),
                                   y + yOffset_, composed_, left, right, top, bottom, colour);
}

void Text::drawLines(float x, float y, const Colour& colour) const {
    if (font_) font_->drawTextLines(x, y + yOffset_, composed_, lineOffsets_, colour);
}

void Text::drawLinesClipped(float x, float y, float left, float right, float top, float bottom,
                            const Colour& colour) const {
    if (font_)
        font_->drawTextLinesClipped(x, y + yOffset_, composed_, lineOffsets_, left, right, top, bottom,
                                    colour);
}

} // namespace bramble
