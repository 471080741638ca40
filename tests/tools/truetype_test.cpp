// TrueType fonts rendered at pack time: the atlas covers the characters of every language, the
// engine draws the packed text glyph by glyph at the font's advances, and bad font records are
// named by `check` and `pack`.

#include "check.h"
#include "content/text.h"
#include "project.h"
#include "run.h"
#include "support/temp_folder.h"
#include "system/png_io.h"
#include "truetype.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using tool::Json;

// A menu showing localized text 0 left- and top-aligned in a 400 x 40 box at the centre of an
// 800 x 600 window: the text's pen starts at (200, 280).
Json textProject(const Json& font, const Json& texts) {
    // The fixed part of the project: one 800 x 600 resolution, an onInit handler that sets the
    // window size, an onCreate handler that starts the Menu gui and loads the data, and an
    // onLoaded handler that makes the menu active. The one text control names font 0 and text 0,
    // so the caller's font and the first entry of each language's texts are what it shows.
    Json p = Json::parse(R"json({
      "layout": "packed",
      "header": {"firstFolder": "Bramble", "secondFolder": "FontTest", "saveFile": "Save.dat"},
      "resolutions": [{"name": "Default", "maxWidth": 800, "maxHeight": 600, "minWidth": 800, "minHeight": 600, "scale": 1.0}],
      "gameScript": {"handlers": [
        {"event": "onInit", "actions": [
          {"action": "SetWindow", "kind": 0, "arguments": ["800", "600"]},
          {"action": "SetWindow", "kind": 1, "arguments": ["0"]}]},
        {"event": "onCreate", "actions": [
          {"action": "Process", "kind": "gui", "resource": "Menu", "name": "GMenu"},
          {"action": "LoadingData", "itemEvent": "", "doneEvent": "onLoaded"}]},
        {"event": "onLoaded", "actions": [{"action": "SetProcess", "name": "GMenu", "kind": "active", "value": "true"}]}]},
      "guis": [{"name": "Menu", "itemCount": 2, "handlers": [],
        "root": {"kind": "panel", "id": 0, "enabled": true, "mouseMode": "ignore",
                 "geometry": [{"x": 0, "y": 0, "pivotX": 0, "pivotY": 0, "width": 800, "height": 600, "scaleX": 1, "scaleY": 1}],
                 "red": 1, "green": 1, "blue": 1, "alpha": 1, "handlers": [], "clip": false, "anchor": "none",
                 "children": [{"kind": "text", "id": 1, "enabled": true, "mouseMode": "ignore",
                   "geometry": [{"x": 0, "y": 0, "pivotX": 0, "pivotY": 0, "width": 400, "height": 40, "scaleX": 1, "scaleY": 1}],
                   "red": 1, "green": 1, "blue": 1, "alpha": 1, "handlers": [],
                   "font": 0, "hAlign": "left", "vAlign": "top", "wrap": false, "text": 0}]}}]
    })json");
    // The given record becomes the only font, so every finding about it is named under fonts[0].
    p["fonts"] = Json::array({font});
    // The language list starts empty and is filled from the keys of texts on the next line; for
    // example, {"default", "de", "ru"} declares three languages.
    p["localization"] = {{"form", "languages"}, {"languages", Json::array()}, {"texts", texts}};
    for (const auto& [language, unused] : texts.items()) p["localization"]["languages"].push_back(language);
    return p;
}

// Packs from an in-memory file set in the packed layout. The set is empty by default, so a font
// record whose "ttf" names a file only finds it when the caller passes that file in.
tool::FileSet packed(const Json& project, const tool::FileSet& files = {}) {
    return tool::pack(project, tool::memoryReader(files), tool::Layout::Packed);
}

TEST(TrueTypeFont, PackedTextIsDrawnGlyphByGlyphAtTheFontsAdvances) {
    const Json font = {{"ttf", "default"}, {"size", 20}};
    const Json project = textProject(font, {{"default", {"HHHH"}}});
    const tool::FileSet files = packed(project);
    // Two packs of the same project are compared byte for byte, so rendering the atlas must give
    // the same bytes each time.
    EXPECT_EQ(files, packed(project)) << "the same bytes every pack";

    // The atlas is rendered again directly, only to read the frame box of 'H'; "fonts[0]" is the
    // place its messages are named by.
    const tool::TrueTypeAtlas atlas =
        tool::renderTrueTypeFont(font, tool::memoryReader({}), tool::projectCharacters(project), "fonts[0]");
    int advance = 0, glyphHeight = 0;
    for (const Json& f : atlas.frames)
        if (f["index"] == 'H') {
            // The frame's width is taken as the glyph's advance, and its height bounds the rows
            // the ink may reach below.
            advance = f["right"].get<int>() - f["left"].get<int>();
            glyphHeight = f["bottom"].get<int>() - f["top"].get<int>();
        }
    // For a 20-pixel font an advance between 9 and 19 keeps the stem spacing checks below
    // meaningful.
    ASSERT_GT(advance, 8);
    ASSERT_LT(advance, 20);

    test::TempFolder temp;
    tool::writeFiles(files, temp.path() / "game");
    tool::RunOptions options;
    options.gameDir = (temp.path() / "game").string();
    options.headless = true;
    options.frames = 40;
    options.userDir = (temp.path() / "user").string();
    // A screenshot is given as "frame:path"; frame 39 is the last of the 40 frames run.
    options.screenshots = {"39:" + temp.file("shot.png")};
    ASSERT_EQ(tool::runGame(options), 0);
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    ASSERT_TRUE(sys::readPng(temp.file("shot.png"), width, height, bgra));
    ASSERT_EQ(width, 800);
    const auto ink = [&](int x, int y) {
        // Byte 1 of a BGRA pixel is green, and a value above 128 counts as ink. The cast to size_t
        // keeps y * width from being computed in int.
        return bgra[(static_cast<std::size_t>(y) * width + x) * 4 + 1] > 128;
    };

    // The rows the ink spans: the glyphs stay inside the text's line.
    int top = height, bottom = -1;
    // top starts at height and bottom at -1, so a frame with no ink leaves bottom below top and
    // the next assert fails.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top) << "no text drawn";
    // Above the cross bars each H is two stems: the first column of each run of ink along that row.
    std::vector<int> stems;
    // Two rows below the top of the ink, each H shows only its two stems. A stem's left edge is an
    // inked pixel with no ink to its left, and x starts at 1 so that x - 1 is a valid column. Four
    // H give 8 edges.
    for (int x = 1; x < width; ++x)
        if (ink(x, top + 2) && !ink(x - 1, top + 2)) stems.push_back(x);
    ASSERT_EQ(stems.size(), 8u) << "two stems per H";
    // The pen starts at x = 200. The first stem may sit a little to the right of it, by the
    // glyph's side bearing, but by less than a third of the advance.
    EXPECT_GE(stems[0], 200);
    EXPECT_LT(stems[0], 200 + advance / 3) << "the first glyph starts at the box's left edge";
    for (int k = 1; k < 4; ++k) {
        // Even entries are the left stems and odd entries the right stems of successive glyphs.
        // Each pair must lie exactly one advance apart; with an advance of 14, the left stems fall
        // at s, s + 14, s + 28 and s + 42.
        EXPECT_EQ(stems[2 * k] - stems[2 * k - 2], advance) << "glyph " << k;
        EXPECT_EQ(stems[2 * k + 1] - stems[2 * k - 1], advance) << "glyph " << k;
    }
    // The pen's y is 280, and the ink may reach at most one frame height below it.
    EXPECT_GE(top, 280);
    EXPECT_LT(bottom, 280 + glyphHeight);
    EXPECT_GT(bottom - top, 10) << "a capital of a 20-pixel font";
}

TEST(TrueTypeFont, TheAtlasCoversTheCharactersOfEveryLanguageAndPrintableAscii) {
    // The record has no "ttf", so the font passed as kDefaultTrueTypeFont below is rendered. The
    // German and Russian texts bring in characters beyond ASCII.
    const Json project =
        textProject({{"size", 16}}, {{"default", {"Start"}}, {"de", {"Zähler"}}, {"ru", {"Жук"}}});
    tool::FileSet generated;
    const Json expanded =
        tool::expandTrueTypeFonts(project, tool::memoryReader({}), generated, tool::kDefaultTrueTypeFont);
    // Expansion adds the atlas as a new image and points the font at it; with no images in the
    // project it becomes image 0.
    ASSERT_EQ(expanded["fonts"][0]["image"], 0) << "the atlas is the first image of a project without any";
    EXPECT_EQ(expanded["fonts"][0]["metrics"].size(), 1u) << "one per resolution";
    const Json& picture = expanded["images"][0]["pictures"][0];
    // The picture names its PNG file, and that file must be among the generated files.
    ASSERT_EQ(generated.count(picture["png"].get<std::string>()), 1u);

    std::map<int, Json> frames;
    // Frames are keyed by character code, so each code can be looked up.
    for (const Json& f : picture["frames"]) frames[f["index"].get<int>()] = f;
    for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(frames.count(c), 1u) << c;
    // The printable ASCII range 0x20 to 0x7E has 95 codes. The other letters of Start and Zähler
    // are ASCII, so only ä, Ж, у and к are added.
    EXPECT_EQ(frames.size(), 95u + 4u) << "ASCII, then ä and Ж, у, к";
    // frameCount runs to the highest code plus one, 0x0443 + 1 = 1092, so frames are indexed by
    // code point and most indices between 0x7F and 0x0443 are left without a frame.
    EXPECT_EQ(picture["frameCount"], 0x0443 + 1) << "to the highest code (у)";

    // The Cyrillic capital is drawn in its frame.
    test::TempFolder temp;
    // The atlas bytes are written to disk so that readPng can decode them.
    const std::string path = temp.write("atlas.png", generated.begin()->second);
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    ASSERT_TRUE(sys::readPng(path, width, height, bgra));
    // 0xE4 is ä and 0x416 is Ж; each must have more than 10 pixels with alpha above 128 inside its
    // frame box.
    for (int code : {0xE4, 0x416}) {
        const Json& f = frames.at(code);
        int inked = 0;
        for (int y = f["top"].get<int>(); y < f["bottom"].get<int>(); ++y)
            for (int x = f["left"].get<int>(); x < f["right"].get<int>(); ++x)
                inked += bgra[(static_cast<std::size_t>(y) * width + x) * 4 + 3] > 128;
        EXPECT_GT(inked, 10) << code;
    }
}

TEST(TrueTypeFont, BadFontRecordsAreNamedWhereTheyAre) {
    // The code points 0x100 to 0x4FF make 1024 characters.
    std::string manyLetters; // Latin, Greek and Cyrillic: too many glyphs of 256 pixels for one atlas
    // Each char16_t in this range is a single UTF-16 unit, and utf16ToUtf8 turns it into its UTF-8
    // bytes.
    for (char16_t c = 0x100; c < 0x500; ++c) manyLetters += utf16ToUtf8(std::u16string(1, c));
    // A 200-byte file of 'x' exists in the project, so the first case reaches the font parser
    // rather than the missing-file check.
    const tool::FileSet files = {{"notes.txt", tool::Bytes(200, 'x')}};
    struct Case {
        Json font;
        std::string text;
        std::string where, message;
    } cases[] = {
        {{{"ttf", "notes.txt"}, {"size", 20}}, "A", "fonts[0].ttf", "is not a font file"},
        {{{"ttf", "missing.ttf"}, {"size", 20}}, "A", "fonts[0].ttf", "is missing from the project folder"},
        {{{"ttf", "../fonts/a.ttf"}, {"size", 20}}, "A", "fonts[0].ttf", "must stay inside its folder"},
        {{{"size", 0}}, "A", "fonts[0].size", "from 4 to 256"},
        {{{"size", 100000}}, "A", "fonts[0].size", "from 4 to 256"},
        {{{"size", "big"}}, "A", "fonts[0].size", "from 4 to 256"},
        {{{"size", 20}, {"spacing", "wide"}}, "A", "fonts[0].spacing", "whole number"},
        {{{"size", 256}}, manyLetters, "fonts[0]", "do not fit into one 4096 x 4096 atlas"},
        {{{"size", 20}, {"colour", "red"}}, "A", "fonts[0].colour", "unknown key"},
    };
    // For each case, check must report an error at exactly the given place whose message contains
    // the given words, and pack must throw ContentError; the unknown "colour" key is only checked
    // against check.
    for (const Case& c : cases) {
        const Json project = textProject(c.font, {{"default", {c.text}}});
        const tool::CheckReport report =
            tool::checkProject(project, tool::memoryReader(files), tool::Layout::Packed);
        bool found = false;
        for (const tool::Finding& f : report.findings)
            found |= f.error && f.where == c.where && f.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.font.dump() << " gives:\n"
                           << (report.findings.empty() ? "" : report.findings[0].text());
        if (c.where != "fonts[0].colour") {
            EXPECT_THROW(packed(project, files), tool::ContentError) << c.font.dump();
        }
    }

    // Without the default font installed, packing says which package brings it.
    tool::FileSet generated;
    // A default font path that does not exist must make expansion throw; reaching ADD_FAILURE
    // means nothing was thrown.
    try {
        tool::expandTrueTypeFonts(textProject({{"size", 20}}, {{"default", {"A"}}}), tool::memoryReader({}),
                                  generated, "/nonexistent/DejaVuSans.ttf");
        ADD_FAILURE() << "no error";
    } catch (const tool::ContentError& e) {
        EXPECT_NE(
            std::string(e.what()).find("fonts[0]: the default font /nonexistent/DejaVuSans.ttf is missing "
                                       "(Debian package fonts-dejavu-core)"),
            std::string::npos)
            << e.what();
    }
}

TEST(TrueTypeFont, CheckWarnsOfCharactersTheFontLacks) {
    // DejaVu Sans has no CJK ideographs, and no font of the engine indexes beyond U+FFFF.
    const Json project = textProject({{"size", 16}}, {{"default", {"Hi 中 \xF0\x9F\x98\x80"}}});
    const tool::CheckReport report =
        tool::checkProject(project, tool::memoryReader({}), tool::Layout::Packed);
    // The characters the font lacks give warnings, not errors, and the two fonts[0] warnings come
    // in this order.
    EXPECT_EQ(report.errors(), 0u);
    std::vector<std::string> warnings;
    for (const tool::Finding& f : report.findings)
        if (!f.error && f.where == "fonts[0]") warnings.push_back(f.message);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("no glyph for 1 character(s) the texts use (中)"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("1 character(s) of the texts lie beyond U+FFFF"), std::string::npos)
        << warnings[1];
}

} // namespace
} // namespace bramble
