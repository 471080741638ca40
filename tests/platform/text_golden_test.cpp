// Golden screenshot of wrapped, coloured text in every combination of alignments.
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

// Font 0: every code below 128 a white block 3 × 5 pixels, spacing 1, lines 6 apart; the space
// has no glyph and only advances. Small, so that nine boxes fit on one picture.
class TextGoldenTest : public DrawingTest {
protected:
    TextGoldenTest() {
        write("glyphs.png", solidPng(8, 8, {255, 255, 255, 255}));
        Data& data = startData();
        glyphs.loadFromFile("glyphs.png");
        glyphs.frames.assign(128, UV{0, 3.0f / 8, 5.0f / 8, 0});
        glyphs.frames[' '].reset();
        auto owned = std::make_unique<Font>();
        font = owned.get();
        font->loaded = true;
        font->image = &glyphs;
        font->spacing = 1;
        font->lineHeight = 6;
        font->glyphHeight = 5;
        font->glyphWidths.assign(128, 3);
        data.fonts.push_back(std::move(owned));
    }

    // Content writes '\' for a line break and '^' for a colour escape.
    void addText(std::u16string source) {
        for (char16_t& u : source) {
            if (u == u'\\') u = kLineBreakUnit;
            if (u == u'^') u = kColourEscapeUnit;
        }
        data().localizations.push_back(std::make_unique<Localization>(Localization{source}));
    }

    // readText over font 0 and localized text 0, wrapped in a box.
    void read(Text& text, std::int32_t hAlign, std::int32_t vAlign, float boxSide) {
        text.setBox(boxSide, boxSide);
        write("text.bin", Bytes().i32(0).i32(hAlign).i32(vAlign).u8(1).i32(0));
        FileStream stream(temp.file("text.bin"), "rb");
        text.readText(stream);
    }

    Image glyphs;
    Font* font = nullptr;
};

TEST_F(TextGoldenTest, WrappedColouredLinesInEveryAlignment) {
    // Wraps into "abc" (red, then white again) over "de" (green).
    addText(u"^rab^xc ^gde");
    auto& device = sys::graphics();
    device.setAlphaBlend(true);
    device.clear({}, 0xff000000);
    // Columns: hAlign left, right, centre; rows: vAlign top, bottom, centre. Each box is drawn faint
    // behind its text.
    constexpr float kBox = 20;
    for (std::int32_t v = 0; v < 3; ++v)
        for (std::int32_t h = 0; h < 3; ++h) {
            const float cx = -21.0f + 21.0f * static_cast<float>(h),
                        cy = -21.0f + 21.0f * static_cast<float>(v);
            glyphs.drawFrameAt('a', cx - kBox / 2, cy - kBox / 2, kBox, kBox, Colour{0.4f, 0.4f, 1, 0.3f});
            Text text;
            read(text, h, v, kBox);
            ASSERT_EQ(text.lineCount(), 2);
            text.drawLines(cx, cy, Colour{});
        }
    EXPECT_TRUE(matchesGolden("text_wrapped_aligned", kSide, kSide, device.backBuffer()));
}

} // namespace
