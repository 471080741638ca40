#pragma once
// GUI view records built byte by byte, and a drawing test with the pictures and the font they
// refer to: image 0 is a 16 × 16 sprite of four coloured quadrants cut into frames, font 0 draws
// every code as a white 3 × 5 block.

#include "../platform/picture_fixtures.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/records.h"
#include "platform/font.h"
#include "platform/image.h"
#include "script/script_support.h"
#include "support/golden.h"
#include "support/main_data_builder.h"
#include "view/gui_view.h"

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace bramble::test {

// One GUI view as content stores it, the kind first. Only the fields of `kind` are written.
struct ViewRecord {
    std::int32_t kind = 0;
    std::int32_t id = 0;
    std::string name;
    // width, height, offsetX, offsetY for each resolution of the data manager.
    std::vector<std::array<std::int32_t, 4>> geometry{{16, 16, 0, 0}};
    std::int32_t flip = 0;
    // Static and animated.
    std::int32_t image = 0;
    std::int32_t frame = 0;
    // Animated: `count` is written as the frame count (the size of `frames` when negative).
    std::vector<std::int32_t> frames;
    std::int32_t count = -1;
    std::int32_t durationMs = 100;
    std::uint8_t loop = 1, randomStart = 0;
    // Text.
    std::array<float, 4> colour{1, 1, 1, 1};
    std::int32_t font = 0, hAlign = 0, text = 0;

    Bytes bytes() const {
        Bytes b;
        b.i32(kind).i32(id);
        lengthString(b, name);
        for (const auto& g : geometry) b.i32(g[0]).i32(g[1]).i32(g[2]).i32(g[3]);
        b.i32(flip);
        switch (kind) {
        case 0:
            b.i32(image).i32(frame);
            break;
        case 1:
            b.i32(image).i32(count < 0 ? static_cast<std::int32_t>(frames.size()) : count);
            for (std::int32_t f : frames) b.i32(f);
            b.i32(durationMs).u8(loop).u8(randomStart);
            break;
        case 2:
            for (float c : colour) b.i32(std::bit_cast<std::int32_t>(c));
            b.i32(font).i32(hAlign).i32(text);
            break;
        default:
            break;
        }
        return b;
    }
};

// Quadrant frames of the sprite: red top-left, green top-right, blue bottom-left, white
// bottom-right; frame 4 is the whole sprite.
enum SpriteFrame : std::int32_t { kRed = 0, kGreen = 1, kBlue = 2, kWhite = 3, kWhole = 4 };

class GuiViewDrawingTest : public DrawingTest {
protected:
    GuiViewDrawingTest() {
        write("quadrants.png", quadrantsPng());
        write("glyphs.png", solidPng(8, 8, {255, 255, 255, 255}));
        Data& d = startData();
        // Two resolutions, the second current, so that views skip the first block.
        d.resolutions.resize(2);
        d.currentResolution = 1;

        auto owned = std::make_unique<Image>();
        sprite = owned.get();
        sprite->loadFromFile("quadrants.png");
        sprite->useCount = 0;
        // As frame tables make them: texel centres, so that no neighbouring texel shows.
        const auto frame = [](float left, float right, float top, float bottom) {
            return UV{(left + 0.5f) / 16, (right + 0.5f) / 16, 1 - (top + 0.5f) / 16,
                      1 - (bottom + 0.5f) / 16};
        };
        sprite->frames = {frame(0, 7, 0, 7), frame(8, 15, 0, 7), frame(0, 7, 8, 15), frame(8, 15, 8, 15),
                          frame(0, 15, 0, 15)};
        d.images.push_back(std::move(owned));

        auto glyphOwner = std::make_unique<Image>();
        glyphs = glyphOwner.get();
        glyphs->loadFromFile("glyphs.png");
        glyphs->frames.assign(128, UV{0, 3.0f / 8, 5.0f / 8, 0});
        d.images.push_back(std::move(glyphOwner));
        auto fontOwner = std::make_unique<Font>();
        font = fontOwner.get();
        font->loaded = true;
        font->image = glyphs;
        font->spacing = 1;
        font->lineHeight = 6;
        font->glyphHeight = 5;
        font->glyphWidths.assign(128, 3);
        d.fonts.push_back(std::move(fontOwner));
        d.localizations.push_back(std::make_unique<Localization>(Localization{u"ab"}));

        sys::graphics().setAlphaBlend(true);
        sys::graphics().clear({}, 0xff303030);
    }

    // A view read from a record; a record with one geometry block gets a first block, for the
    // resolution that is not current, of values no test expects.
    std::unique_ptr<GuiView> read(ViewRecord record) {
        if (record.geometry.size() == 1)
            record.geometry.insert(record.geometry.begin(), std::array<std::int32_t, 4>{91, 92, 93, 94});
        auto stream = files.open(record.bytes());
        auto view = GuiView::read(*stream);
        EXPECT_EQ(stream->bytesLeft(), 0) << "a view reads exactly its record";
        EXPECT_FALSE(stream->truncated());
        return view;
    }

    bool matches(const std::string& name) {
        return matchesGolden(name, kSide, kSide, sys::graphics().backBuffer());
    }

    StreamFiles files;
    Image* sprite = nullptr;
    Image* glyphs = nullptr;
    Font* font = nullptr;
};

} // namespace bramble::test
