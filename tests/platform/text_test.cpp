/*
 * Checks fonts and texts by drawing on the traced headless device and reading the trace back, with
 * glyphsDrawn turning each traced draw into one glyph's pen position and colour. The fixture gives
 * the data manager font 0, whose glyphs are solid white and all cut from one picture. addText
 * appends localized texts with their escapes converted by units, and read writes the record that
 * Text::readText parses. Layout comes from the box set before reading. The tests cover templates,
 * colour escapes, line offsets, clipping, widths, wrapping, alignment, font use counts and one
 * golden picture.
 */
#include "content/file_stream.h"
#include "content/records.h"
#include "picture_fixtures.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/text.h"
#include "support/golden.h"

#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

// Content writes '\' for a line break and '^' for a colour escape.
std::u16string units(std::u16string_view source) {
    std::u16string out(source);
    for (char16_t& u : out) {
        if (u == u'\\') u = kLineBreakUnit;
        if (u == u'^') u = kColourEscapeUnit;
    }
    return out;
}

// Font 0 of the data manager: every code below 128 a white glyph 6 × 10 pixels, spacing 2 (so
// each glyph advances 8), lines 12 apart. Localized text i is `texts[i]`.
class TextTest : public DrawingTest {
protected:
    TextTest() {
        // Written before startData, since the data manager's layout follows the files already in
        // the folder.
        write("glyphs.png", solidPng(64, 16, {255, 255, 255, 255}));
        Data& data = startData();
        glyphs.loadFromFile("glyphs.png");
        // Every frame covers 6/64 of the width and 10/16 of the height, a 6 × 10 pixel area
        // matching glyphWidths and glyphHeight.
        glyphs.frames.assign(128, UV{0, 6.0f / 64, 10.0f / 16, 0});
        auto owned = std::make_unique<Font>();
        font = owned.get();
        font->loaded = true;
        font->image = &glyphs;
        font->spacing = 2;
        font->lineHeight = 12;
        font->glyphHeight = 10;
        font->glyphWidths.assign(128, 6);
        data.fonts.push_back(std::move(owned));
        clearTrace();
    }

    void addText(std::u16string_view source) {
        data().localizations.push_back(std::make_unique<Localization>(Localization{units(source)}));
    }

    // readText over font 0 and localized text `index`, in a box.
    void read(Text& text, std::int32_t hAlign, std::int32_t vAlign, bool wrap, std::int32_t index,
              float boxWidth, float boxHeight) {
        text.setBox(boxWidth, boxHeight);
        // The record holds font 0, both alignments, a one-byte wrap flag and the text index.
        // readText runs only after setBox, so wrapping and alignment use this box.
        write("text.bin", Bytes().i32(0).i32(hAlign).i32(vAlign).u8(wrap ? 1 : 0).i32(index));
        FileStream stream(temp.file("text.bin"), "rb");
        text.readText(stream);
    }

    // The pen position (top-left, logical units) and colour of every glyph drawn.
    struct Glyph {
        float x, y;
        std::uint32_t colour;
        bool operator==(const Glyph&) const = default;
    };
    std::vector<Glyph> glyphsDrawn() {
        std::vector<Glyph> out;
        // Vertex 2 is taken as the glyph's top-left, and subtracting half the 64-pixel side turns
        // back-buffer pixels into logical units: a pen at (0, 0) traced at (32, 32) reads back as
        // (0, 0).
        for (const TracedDraw& d : draws())
            out.push_back(
                {d.vertices[2].x - kSide / 2.0f, d.vertices[2].y - kSide / 2.0f, d.vertices[2].colour});
        return out;
    }

    Image glyphs;
    Font* font = nullptr;
};

TEST_F(TextTest, TemplatesComposeTheirParameters) {
    struct Case {
        std::u16string_view source;
        std::size_t parameters;
        std::vector<std::pair<int, std::string>> values;
        std::u16string_view shown;
    };
    // Each case gives the template, the parameter count it reports, the setParameterText calls in
    // order and the composed result. [%c] groups 1234567 into 1.234.567, and [%m] and [%s] turn
    // 125 into 02 and 05.
    const std::vector<Case> cases{
        {u"Score: [%c]", 1, {{0, "1234567"}}, u"Score: 1.234.567"},
        {u"[%m]:[%s]", 2, {{0, "125"}, {1, "125"}}, u"02:05"},
        {u"[%m]:[%s]", 2, {{0, "600"}, {1, "59"}}, u"10:59"},
        {u"Hi [%v]!", 1, {{0, "Ann"}, {0, "n"}}, u"Hi !"},
        {u"[%v] and [name]", 2, {{0, "x"}, {1, "y"}}, u"x and name"},
        {u"[%q][%v]", 2, {{0, "a"}, {1, "b"}}, u"%qa"},
        {u"Open [%v", 0, {{0, "x"}}, u"Open "},
        {u"%c", 0, {}, u""},
        {u"[%v]", 1, {{1, "x"}, {-1, "y"}}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source.begin(), c.source.end()));
        Text text;
        text.setTemplateText(std::string(c.source.begin(), c.source.end()));
        EXPECT_EQ(text.parameterCount(), c.parameters);
        for (const auto& [index, value] : c.values) text.setParameterText(index, value);
        EXPECT_EQ(text.composed(), c.shown);
    }
}

TEST_F(TextTest, ParametersCanComeFromLocalizedTexts) {
    addText(u"Level [%v]");
    addText(u"Forest");
    Text text;
    read(text, 0, 0, false, 0, 100, 20);
    text.setParameterFromText(0, 1);
    EXPECT_EQ(text.composed(), u"Level Forest");
    text.setParameterFromText(0, 9);
    EXPECT_EQ(text.composed(), u"Level ") << "a missing text is empty";
}

TEST_F(TextTest, ColourEscapesTintUntilRestored) {
    const Colour caller{1, 1, 1, 0.5f};
    // ^r turns R and e red, ^z leaves d red, ^x restores the caller's colour for the space and p,
    // and the trailing ^ draws nothing.
    font->drawTextLine(0, 0, units(u"^rRe^zd^x p^"), caller);
    // Channels appear scaled by the caller's alpha of 0.5: white gives 0x7f in every channel,
    // while red keeps 0x7f only in alpha and red.
    const std::uint32_t red = 0x7f7f0000, plain = 0x7f7f7f7f;
    const std::vector<Glyph> expected{{0, 0, red}, {8, 0, red}, {16, 0, red}, {24, 0, plain}, {32, 0, plain}};
    EXPECT_EQ(glyphsDrawn(), expected);

    clearTrace();
    font->drawTextLine(0, 0, units(u"a^yb\\c"), Colour{});
    const std::vector<Glyph> yellowLine{{0, 0, 0xffffffff}, {8, 0, 0xffffe500}, {16, 0, 0xffffe500}};
    EXPECT_EQ(glyphsDrawn(), yellowLine) << "a line break in a single line takes no room";
}

TEST_F(TextTest, LinesStartAtTheirOffsets) {
    const std::int32_t offsets[] = {0, 10};
    font->drawTextLines(-20, -10, units(u"ab\\c\\d"), offsets, Colour{});
    const std::vector<Glyph> expected{
        {-20, -10, 0xffffffff}, {-12, -10, 0xffffffff}, {-10, 2, 0xffffffff}, {-20, 14, 0xffffffff}};
    EXPECT_EQ(glyphsDrawn(), expected) << "a line beyond the offsets starts at x";

    clearTrace();
    // The rectangle ends at x = -13: a spans -20 to -14 and reaches in, while b starts at -12 and
    // c at -10.
    font->drawTextLinesClipped(-20, -10, units(u"ab\\c"), offsets, -100, -13, -100, 100, Colour{});
    EXPECT_EQ(draws().size(), 1u) << "only the first glyph reaches into the rectangle";
}

TEST_F(TextTest, GlyphsBeyondTheFontDrawNothing) {
    font->drawText8(0, 0,
                    std::string("a\xc8"
                                "b",
                                3),
                    Colour{});
    // a advances 8, and code 200 has no frame and adds only the spacing of 2, so b starts at 10.
    const std::vector<Glyph> expected{{0, 0, 0xffffffff}, {10, 0, 0xffffffff}};
    EXPECT_EQ(glyphsDrawn(), expected) << "code 200 has no frame: it only advances by the spacing";
    EXPECT_FALSE(font->hasGlyph(200));
    EXPECT_TRUE(font->hasGlyph('a'));
}

TEST_F(TextTest, WidthsCountGlyphsButNotEscapesOrBreaks) {
    // Three 6-wide glyphs with two 2-wide gaps give 22, so no spacing follows the last glyph.
    EXPECT_EQ(font->textWidth(u"abc"), 22);
    EXPECT_EQ(font->textWidth(units(u"a^rb\\c")), 22);
    EXPECT_EQ(font->textWidth(u""), 0);
    // The end index is excluded: "bc" is 6 + 2 + 6 = 14, and an end of 99 stops at the string's
    // end, giving "cd".
    EXPECT_EQ(font->rangeWidth(u"abcd", 1, 3), 14);
    EXPECT_EQ(font->rangeWidth(u"abcd", 2, 99), 14);
    EXPECT_EQ(Font::lineCount(units(u"a\\b\\")), 3);
    EXPECT_EQ(font->advance(u'a'), 8);
    EXPECT_EQ(font->advance(0x4000), 2);
}

TEST_F(TextTest, WrappingBreaksAtEarlierSpacesOrBeforeTheOverflowingGlyph) {
    struct Case {
        std::u16string_view source;
        float boxWidth;
        std::u16string_view wrapped;
    };
    // Two glyphs take 14 and three take 22, so a 20-wide box holds two per line. "abcde " reaches
    // 46 and f would end at 54, past 50.
    const std::vector<Case> cases{
        {u"abc", 5, u"a\\b\\c"},               // narrower than a glyph
        {u"hello to me", 76, u"hello\\to me"}, // "to" is too close to the space before it
        {u"abcde fghij", 50, u"abcde\\fghij"}, //
        {u"ab\\cdefg", 20, u"ab\\cd\\ef\\g"},  // an explicit break starts the count again
        {u"^rabcd", 36, u"^rabcd"},            // escapes take no room
        {u"abcde ^rxyz", 50, u"abcde\\^rxyz"}, //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source.begin(), c.source.end()));
        addText(c.source);
        Text text;
        read(text, 0, 0, true, static_cast<std::int32_t>(data().localizations.size() - 1), c.boxWidth, 100);
        EXPECT_EQ(text.composed(), units(c.wrapped));
        EXPECT_EQ(text.lineCount(), Font::lineCount(text.composed()));
    }
    Text unwrapped;
    addText(u"abc");
    read(unwrapped, 0, 0, false, static_cast<std::int32_t>(data().localizations.size() - 1), 5, 100);
    EXPECT_EQ(unwrapped.composed(), u"abc");
}

TEST_F(TextTest, AlignmentPlacesLinesInTheBoxAroundThePosition) {
    addText(u"abc");        // 22 wide
    addText(u"a\\abc\\ab"); // 6, 22 and 14 wide
    struct Case {
        std::int32_t text, hAlign, vAlign;
        float boxWidth;
        std::vector<std::int32_t> offsets;
        float yOffset;
    };
    // "abc" is 22 wide and every box is 60 high. hAlign 0 gives -50 (101 does too), 1 gives 50 -
    // 22 = 28 and 2 gives -11. vAlign 0 gives -30, and 1 gives 30 - 10 = 20, or 30 - 34 = -4 for
    // three lines. vAlign 2 gives -5, or -17 for three lines.
    const std::vector<Case> cases{
        {0, 0, 0, 100, {-50}, -30}, {0, 0, 0, 101, {-50}, -30},        {0, 1, 1, 100, {28}, 20},
        {0, 2, 2, 100, {-11}, -5},  {1, 2, 1, 100, {-3, -11, -7}, -4}, {1, 1, 2, 100, {44, 28, 36}, -17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " h" << c.hAlign << " v" << c.vAlign);
        Text text;
        read(text, c.hAlign, c.vAlign, false, c.text, c.boxWidth, 60);
        EXPECT_EQ(text.lineOffsets(), c.offsets);
        EXPECT_EQ(text.yOffset(), c.yOffset);
    }
    // Centred three lines: the middle line's glyphs are centred on the box centre.
    Text centred;
    read(centred, 2, 2, false, 1, 100, 60);
    // Centring uses 2 × 12 + 10 = 34, so -17 + 12 + 5 = 0, while height() counts three full lines.
    EXPECT_EQ(centred.yOffset() + font->lineHeight + font->glyphHeight / 2, 0);
    EXPECT_EQ(centred.height(), 36);
}

TEST_F(TextTest, DrawingUsesTheLayout) {
    addText(u"ab\\c");
    Text text;
    read(text, 2, 0, false, 0, 40, 20);
    text.drawLines(1, 2, Colour{});
    const std::vector<Glyph> lines{
        {1 - 7, 2 - 10, 0xffffffff}, {1 + 1, 2 - 10, 0xffffffff}, {1 - 3, 2 + 2, 0xffffffff}};
    EXPECT_EQ(glyphsDrawn(), lines);
    clearTrace();
    // draw lays every glyph on one line at the first line's offset of -7, so c follows b at 1 + 9.
    text.draw(1, 2, Colour{});
    const std::vector<Glyph> single{
        {1 - 7, 2 - 10, 0xffffffff}, {1 + 1, 2 - 10, 0xffffffff}, {1 + 9, 2 - 10, 0xffffffff}};
    EXPECT_EQ(glyphsDrawn(), single);
    clearTrace();
    // The first line spans y -8 to 2, above the rectangle that starts at y = 3, so only c, one
    // line lower, is drawn.
    text.drawLinesClipped(1, 2, -100, 100, 3, 100, Colour{});
    EXPECT_EQ(draws().size(), 1u) << "the first line lies above the rectangle";
}

TEST_F(TextTest, TextsHoldOneUseOfTheirFont) {
    addText(u"abc");
    {
        Text line;
        line.setBox(30, 99);
        // The record holds font 0, horizontal alignment 1 (right) and text 0. readTextLine keeps
        // the box width of 30 and sets the height to the glyph height.
        write("line.bin", Bytes().i32(0).i32(1).i32(0));
        FileStream stream(temp.file("line.bin"), "rb");
        line.readTextLine(stream);
        EXPECT_EQ(line.boxHeight(), font->glyphHeight);
        EXPECT_EQ(line.vAlign(), 0);
        EXPECT_EQ(line.composed(), u"abc");
        // Each text holding the font adds one, copies included. Both texts leave at the end of the
        // block, bringing the count back to 0.
        EXPECT_EQ(font->useCount, 1);

        Text copy;
        copy.copyFrom(line);
        EXPECT_EQ(font->useCount, 2);
        EXPECT_EQ(copy.hAlign(), 1);
        EXPECT_EQ(copy.boxWidth(), 30);
        EXPECT_EQ(copy.composed(), u"abc");
        EXPECT_EQ(copy.lineOffsets(), line.lineOffsets());
        copy.setComposed(u"xy");
        // setComposed lays the text out again: "xy" is 14 wide, so right alignment in 30 gives 15
        // - 14 = 1.
        EXPECT_EQ(copy.lineOffsets(), std::vector<std::int32_t>{1});
    }
    EXPECT_EQ(font->useCount, 0);
}

TEST_F(TextTest, GoldenColouredLines) {
    addText(u"^rab ^gcd\\^yef ^xgh");
    Text text;
    read(text, 2, 2, false, 0, 60, 40);
    auto& device = sys::graphics();
    device.setAlphaBlend(true);
    device.clear({}, 0xff000000);
    text.drawLines(0, 0, Colour{0.5f, 0.5f, 1, 1});
    EXPECT_TRUE(matchesGolden("text_coloured_lines", kSide, kSide, device.backBuffer()));
}

} // namespace
