// The project `bramble new` writes: pictures and a sound made here, the JSON and a README beside it.
#include "new_project.h"

#include "system/png_io.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace fs = std::filesystem;

namespace bramble::tool {

namespace {

// --- Pictures ---------------------------------------------------------------------------------------

struct Rgba {
    // Straight, not premultiplied, 8-bit channels; `fill` writes them as they are.
    std::uint8_t r, g, b, a;
};

// A picture being drawn; PNG bytes at the end.
class Canvas {
public:
    // Every pixel starts as zero, which is transparent black, so undrawn areas stay see-through.
    Canvas(int width, int height)
        : width_(width), height_(height), bgra_(std::size_t(width) * height * 4, 0) {}

    // Fills the pixels whose centre `inside(x, y)` accepts, within [x0, x1) × [y0, y1).
    template <class Inside>
    void fill(int x0, int y0, int x1, int y1, Rgba colour, Inside inside) {
        // The bounds are clipped to the canvas, so shapes may reach past its edges.
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x)
                if (inside(x + 0.5, y + 0.5)) {
                    // Rows run top to bottom, 4 bytes per pixel, stored in B, G, R, A order.
                    std::uint8_t* p = &bgra_[(std::size_t(y) * width_ + x) * 4];
                    p[0] = colour.b;
                    p[1] = colour.g;
                    p[2] = colour.r;
                    p[3] = colour.a;
                }
    }

    // A pixel is inside when its centre lies within `radius` of the box shrunk by `radius` on each
    // side. For example, with x0 = y0 = 2 and radius 14, the corner centre (2.5, 2.5) has dx = dy
    // = 13.5 and 364.5 > 196, so it stays empty, while (10.5, 30) has dx = 5.5 and dy = 0 and is
    // filled.
    void roundedBox(int x0, int y0, int x1, int y1, double radius, Rgba colour) {
        fill(x0, y0, x1, y1, colour, [&](double x, double y) {
            const double dx = std::max({x0 + radius - x, 0.0, x - (x1 - radius)});
            const double dy = std::max({y0 + radius - y, 0.0, y - (y1 - radius)});
            return dx * dx + dy * dy <= radius * radius;
        });
    }

    // A polygon by the even-odd rule.
    void polygon(std::span<const std::array<double, 2>> points, Rgba colour) {
        fill(0, 0, width_, height_, colour, [&](double x, double y) {
            bool in = false;
            // `j` trails `i` by one vertex and starts at the last one, so the closing edge from
            // the last point back to the first is tested too.
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const auto& a = points[i];
                const auto& b = points[j];
                // Counts the edges that straddle the centre's row and cross it to the right of the
                // centre. Edges of constant y fail the first test, so the division never sees a
                // zero denominator.
                if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0])
                    in = !in;
            }
            return in;
        });
    }

    // Hands the B, G, R, A buffer to the PNG encoder.
    Bytes png() const { return sys::encodePng(width_, height_, bgra_); }

private:
    int width_, height_;
    std::vector<std::uint8_t> bgra_;
};

// Two button frames side by side: normal and under the pointer.
Bytes buttonPicture() {
    // Two 200 by 60 frames side by side, matching the JSON's frame rectangles 0–199 and 200–399,
    // whose right and bottom edges are inclusive.
    Canvas c(400, 60);
    for (int frame = 0; frame < 2; ++frame) {
        const int x = frame * 200;
        // A dark rim first, then a fill 3 pixels inside it. The fill's radius is 3 smaller, so the
        // rim keeps an even width around the corners.
        c.roundedBox(x + 2, 2, x + 198, 58, 14, {30, 40, 70, 255});
        // Frame 0 is the normal colour and frame 1 the lighter one used when the pointer is over
        // the button.
        c.roundedBox(x + 5, 5, x + 195, 55, 11,
                     frame == 0 ? Rgba{60, 100, 170, 255} : Rgba{90, 140, 220, 255});
    }
    return c.png();
}

// An arrow, then the same arrow tinted while the button is held; the tip is near the frame's
// top-left corner, which the cursor views shift onto the pointer (views are centred on it).
Bytes cursorPicture() {
    // Two 32 by 32 frames; `x` moves the second copy of the shape 32 pixels to the right.
    Canvas c(64, 32);
    for (int frame = 0; frame < 2; ++frame) {
        const double x = frame * 32.0;
        const std::array<std::array<double, 2>, 7> outline{
            {{x + 1, 1}, {x + 1, 25}, {x + 7, 19}, {x + 12, 30}, {x + 16, 28}, {x + 11, 18}, {x + 19, 18}}};
        const std::array<std::array<double, 2>, 7> inner{{{x + 3, 5},
                                                          {x + 3, 20},
                                                          {x + 7.5, 15.5},
                                                          {x + 12.5, 26.5},
                                                          {x + 13.5, 26},
                                                          {x + 8.5, 15.5},
                                                          {x + 15, 16}}};
        // The black outline must be drawn before the inner shape; the inner one covers all but a
        // thin black edge.
        c.polygon(outline, {0, 0, 0, 255});
        // Frame 1 is tinted and is the cursor's `pressedView` in the JSON.
        c.polygon(inner, frame == 0 ? Rgba{255, 255, 255, 255} : Rgba{200, 200, 120, 255});
    }
    return c.png();
}

// A five-pointed star.
Bytes starPicture() {
    Canvas c(64, 64);
    // Ten points that alternate between an outer tip (radius 31) and an inner notch (radius 13),
    // 36° apart. They start at -90°, which points up because y grows downward; point 0 is (32, 2).
    std::array<std::array<double, 2>, 10> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double angle = -std::numbers::pi / 2 + static_cast<double>(i) * std::numbers::pi / 5;
        const double radius = i % 2 == 0 ? 31.0 : 13.0;
        // The centre is one pixel below the middle, which puts the top tip at y = 2.
        points[i] = {32 + radius * std::cos(angle), 33 + radius * std::sin(angle)};
    }
    c.polygon(points, {255, 210, 60, 255});
    return c.png();
}

// --- Sound ------------------------------------------------------------------------------------------

// A short click: a 16-bit mono PCM WAV of a fading 880 Hz tone.
Bytes clickSound() {
    constexpr std::int32_t kRate = 22050;
    // One tenth of a second: 2205 samples.
    constexpr std::int32_t kSamples = kRate / 10;
    ByteWriter out;
    auto tag = [&](const char* four) {
        for (int i = 0; i < 4; ++i) out.u8(static_cast<std::uint8_t>(four[i]));
    };
    tag("RIFF");
    // The RIFF size counts everything after this field: the 4-byte "WAVE" tag, the 24-byte fmt
    // chunk and the 8-byte data chunk header (36 in all) plus 4410 sample bytes, 4446 in total.
    out.i32(36 + kSamples * 2);
    tag("WAVE");
    tag("fmt ");
    // fmt chunk: 16-byte body, format 1 (PCM), 1 channel, the sample rate, 2 bytes per second per
    // sample, 2 bytes per frame and 16 bits per sample.
    out.i32(16).u16(1).u16(1).i32(kRate).i32(kRate * 2).u16(2).u16(16);
    tag("data");
    out.i32(kSamples * 2);
    for (std::int32_t i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A 0.6 amplitude keeps the peak below full scale; the e^(-40t) fade leaves about 2% of it
        // by the final sample (t near 0.1 s).
        const double v = std::sin(2 * std::numbers::pi * 880 * t) * std::exp(-t * 40) * 0.6;
        // Rounds to a signed 16-bit sample, then keeps its two's-complement bits as the unsigned
        // value that `u16` takes; |v| ≤ 0.6, so the value always fits.
        out.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return std::move(out.out);
}

// --- The project ------------------------------------------------------------------------------------

// Indexes the JSON below uses: images Button 0, Cursor 1, Star 2 (the font's atlas comes after them
// when packing); font 0; sound 0; texts 0 title, 1 Start, 2 hint, 3 counter.
constexpr const char* kProjectJson = R"json({
  "layout": "packed",
  "header": {"firstFolder": "Bramble", "secondFolder": "MyGame", "saveFile": "Save.dat"},
  "resolutions": [{"name": "Default", "maxWidth": 800, "maxHeight": 600, "minWidth": 800, "minHeight": 600, "scale": 1.0}],
  "images": [
    {"name": "Graphics\\Button.png", "source": "graphics", "pictures": [{"png": "art/button.png", "frames": [
      {"index": 0, "left": 0, "right": 199, "top": 0, "bottom": 59},
      {"index": 1, "left": 200, "right": 399, "top": 0, "bottom": 59}]}]},
    {"name": "Graphics\\Cursor.png", "source": "graphics", "pictures": [{"png": "art/cursor.png", "frames": [
      {"index": 0, "left": 0, "right": 31, "top": 0, "bottom": 31},
      {"index": 1, "left": 32, "right": 63, "top": 0, "bottom": 31}]}]},
    {"name": "Graphics\\Star.png", "source": "graphics", "pictures": [{"png": "art/star.png", "frames": [
      {"index": 0, "left": 0, "right": 63, "top": 0, "bottom": 63}]}]}
  ],
  "waves": [{"name": "Sound\\Click.wav", "releaseWhenUnused": false, "data": {"file": "sound/click.wav", "format": "wav"}}],
  "sounds": [{"name": "click", "waves": [0]}],
  "fonts": [{"name": "body", "ttf": "default", "size": 24}],
  "cursors": [{"name": "arrow", "pressedView": 1, "views": [
    {"kind": "static", "id": 0, "name": "", "geometry": [{"width": 32, "height": 32, "offsetX": 15, "offsetY": 15}], "flip": "none", "image": "Cursor", "frame": 0},
    {"kind": "static", "id": 1, "name": "", "geometry": [{"width": 32, "height": 32, "offsetX": 15, "offsetY": 15}], "flip": "none", "image": "Cursor", "frame": 1}]}],
  "inputEvents": {"events": [{"name": "Click", "bindings": [{"device": "mouse", "code": 0}]}]},
  "gameScript": {"handlers": [
    {"event": "onInit", "merge": "replace", "actions": [
      {"action": "AddVar", "name": "$clicks", "value": "0"},
      {"action": "SetWindow", "kind": 0, "arguments": ["800", "600"]},
      {"action": "SetWindow", "kind": 1, "arguments": ["0"]},
      {"action": "SetCursor", "kind": "definition", "arguments": ["0"]},
      {"action": "SetCursor", "kind": "enable", "arguments": ["true"]}]},
    {"event": "onCreate", "merge": "replace", "actions": [
      {"action": "Process", "kind": "gui", "resource": "Menu", "name": "GMenu"},
      {"action": "LoadingData", "itemEvent": "", "doneEvent": "onMenuLoaded"}]},
    {"event": "onMenuLoaded", "merge": "replace", "actions": [
      {"action": "SetProcess", "name": "GMenu", "kind": "active", "value": "true"}]},
    {"event": "onStart", "merge": "replace", "actions": [
      {"action": "Process", "kind": "level", "resource": "Field", "name": "level"},
      {"action": "Process", "kind": "gui", "resource": "Hud", "name": "GHud"},
      {"action": "LoadingData", "itemEvent": "", "doneEvent": "onLevelLoaded"}]},
    {"event": "onLevelLoaded", "merge": "replace", "actions": [
      {"action": "SetProcess", "name": "level", "kind": "active", "value": "true"},
      {"action": "SetProcess", "name": "GHud", "kind": "active", "value": "true"},
      {"action": "SetProcess", "name": "GMenu", "kind": "close", "value": ""}]}]},
  "objects": [
    {"name": "Star", "boxLeft": 32, "boxRight": 32, "boxUp": 32, "boxDown": 32, "zOffset": 0, "group": -1,
     "setPoints": [], "collisionGroups": [],
     "views": [{"kind": "static", "name": "Shine", "image": "Star", "frame": 0, "flip": "none", "shape": null,
                "sizes": [{"width": 64, "height": 64, "offsetX": 0, "offsetY": 0}]}],
     "handlers": [
       {"event": "onInit", "merge": "replace", "actions": [
         {"action": "Set", "object": "t", "operation": 39, "arguments": ["2"]}]},
       {"event": "onClick", "merge": "replace", "actions": [
         {"action": "SetVar", "target": "$clicks", "operation": "add", "source": "1"},
         {"action": "PlaySound", "sound": "click", "looping": false, "idVariable": ""},
         {"action": "GuiExecute", "target": "GHud", "call": ["onCount"]}]}]}
  ],
  "localization": {
    "form": "languages",
    "languages": ["default", "de"],
    "texts": {
      "default": ["My Bramble Game", "Start", "Click the star!", "Clicks: [%v]"],
      "de": ["Mein Bramble-Spiel", "Los", "Klick auf den Stern!", "Zähler: [%v]"]
    }
  },
  "levels": [
    {"name": "Field", "width": 800, "height": 600, "script": "", "objectCount": 1,
     "handlers": [{"event": "onCreate", "merge": "replace", "actions": [
       {"action": "SetLevel", "kind": 0, "arguments": ["true"]},
       {"action": "LevelInput", "binding": "Click", "mode": "click"}]}],
     "layers": [{"kind": "item", "name": "Things", "handlers": [], "width": 800, "height": 600,
                 "objects": [{"record": "Star", "levelIndex": 0, "position": [{"x": 0, "y": 0}], "box": null, "handlers": []}]}]}
  ],
  "guis": [
    {"name": "Menu", "itemCount": 3,
     "handlers": [{"event": "onCreate", "merge": "replace", "actions": [
       {"action": "GuiPressInput", "mode": "bind", "input": "Click"}]}],
     "root": {"kind": "panel", "id": 0, "enabled": true, "mouseMode": "check",
              "geometry": [{"x": 0, "y": 0, "pivotX": 0, "pivotY": 0, "width": 800, "height": 600, "scaleX": 1.0, "scaleY": 1.0}],
              "red": 1.0, "green": 1.0, "blue": 1.0, "alpha": 1.0, "handlers": [], "clip": false, "anchor": "none",
              "children": [
       {"kind": "text", "id": 1, "enabled": true, "mouseMode": "ignore",
        "geometry": [{"x": 0, "y": -120, "pivotX": 0, "pivotY": 0, "width": 600, "height": 40, "scaleX": 1.0, "scaleY": 1.0}],
        "red": 1.0, "green": 1.0, "blue": 1.0, "alpha": 1.0, "handlers": [],
        "font": "body", "hAlign": "centre", "vAlign": "centre", "wrap": false, "text": "My Bramble Game"},
       {"kind": "button", "id": 2, "enabled": true, "mouseMode": "full",
        "geometry": [{"x": 0, "y": 60, "pivotX": 0, "pivotY": 0, "width": 200, "height": 60, "scaleX": 1.0, "scaleY": 1.0}],
        "red": 1.0, "green": 1.0, "blue": 1.0, "alpha": 1.0,
        "handlers": [{"event": "onClick", "merge": "replace", "actions": [
          {"action": "PlaySound", "sound": "click", "looping": false, "idVariable": ""},
          {"action": "Execute", "target": "g", "source": "g", "call": ["onStart"]}]}],
        "views": [
          {"kind": "static", "id": 0, "name": "", "geometry": [{"width": 200, "height": 60, "offsetX": 0, "offsetY": 0}], "flip": "none", "image": "Button", "frame": 0},
          {"kind": "static", "id": 1, "name": "", "geometry": [{"width": 200, "height": 60, "offsetX": 0, "offsetY": 0}], "flip": "none", "image": "Button", "frame": 1},
          {"kind": "text", "id": 2, "name": "", "geometry": [{"width": 180, "height": 30, "offsetX": 0, "offsetY": 0}], "flip": "none",
           "red": 1.0, "green": 1.0, "blue": 1.0, "alpha": 1.0, "font": "body", "hAlign": "centre", "text": "Start"}],
        "current": 0, "normalView": 0, "glowView": 1, "downView": 0, "lockedView": 0, "disabledView": 0,
        "normalExtras": [2], "overExtras": [2], "downExtras": [2], "lockedExtras": [2], "disabledExtras": [2],
        "overUsesNormalExtras": true, "stayDown": false}]}},
    {"name": "Hud", "itemCount": 3,
     "handlers": [
       {"event": "onCreate", "merge": "replace", "actions": [
         {"action": "GuiSet", "item": "1", "kind": "text", "arguments": ["0", "$clicks"]}]},
       {"event": "onCount", "merge": "replace", "actions": [
         {"action": "GuiSet", "item": "1", "kind": "text", "arguments": ["0", "$clicks"]}]}],
     "root": {"kind": "panel", "id": 0, "enabled": true, "mouseMode": "ignore",
              "geometry": [{"x": 0, "y": 0, "pivotX": 0, "pivotY": 0, "width": 800, "height": 600, "scaleX": 1.0, "scaleY": 1.0}],
              "red": 1.0, "green": 1.0, "blue": 1.0, "alpha": 1.0, "handlers": [], "clip": false, "anchor": "none",
              "children": [
       {"kind": "text", "id": 1, "enabled": true, "mouseMode": "ignore",
        "geometry": [{"x": 0, "y": -250, "pivotX": 0, "pivotY": 0, "width": 400, "height": 40, "scaleX": 1.0, "scaleY": 1.0}],
        "red": 1.0, "green": 1.0, "blue": 1.0, "alpha": 1.0, "handlers": [],
        "font": "body", "hAlign": "centre", "vAlign": "centre", "wrap": false, "text": "Clicks: [%v]"},
       {"kind": "text", "id": 2, "enabled": true, "mouseMode": "ignore",
        "geometry": [{"x": 0, "y": 250, "pivotX": 0, "pivotY": 0, "width": 400, "height": 40, "scaleX": 1.0, "scaleY": 1.0}],
        "red": 0.8, "green": 0.8, "blue": 0.8, "alpha": 1.0, "handlers": [],
        "font": "body", "hAlign": "centre", "vAlign": "centre", "wrap": false, "text": "Click the star!"}]}}
  ]
}
)json";

// Written out as it stands. It names the JSON's entries directly (the header folders, `$clicks`,
// operation 39, `onCount`), so a change to one should be matched in the other.
constexpr const char* kReadme = R"md(# My Bramble game

Made by `bramble new`. It already runs: a menu with a Start button opens a level with a star; each
click on the star plays a sound and adds one to the counter at the top. Change anything, then check,
pack and run it again.

    bramble check .                                  # every mistake, where it is made
    bramble pack . ../my-game-build                  # writes ../my-game-build/Content/...
    bramble run ../my-game-build                     # in a window (--headless --frames 300 without one)
    LANG=de_DE.UTF-8 bramble run ../my-game-build    # the German texts

## What each piece is for

`project.json` holds the whole game; JSON has no comments, so they are here. Tables are lists, and
an entry's position is its index (names may stand for indexes: `"image": "Star"`, `"font": "body"`).

- `header`: the per-user folder (`Bramble/MyGame`) where the log (`Console.txt`) and saves go.
- `resolutions`: one 800 x 600 screen.
- `images`: `art/button.png` (two frames: normal and under the pointer), `art/cursor.png` (normal
  and pressed) and `art/star.png`. Frame rectangles are pixels from the picture's top-left corner.
- `waves` and `sounds`: `sound/click.wav`, played by the button and the star (`PlaySound`).
- `fonts`: `"ttf": "default", "size": 24` renders DejaVu Sans at 24 pixels into a picture when
  packing, with every character the texts use. Put a `.ttf` file in the project and name it in
  `ttf` to use another font.
- `cursors`: the engine-drawn pointer; the game script picks it (`SetCursor` `definition`) and
  switches it on (`enable`); without it no click reaches a GUI or the level.
- `inputEvents`: `Click`, the left mouse button, which the menu (`GuiPressInput`) and the level
  (`LevelInput`) listen to.
- `gameScript`: `onInit` makes the variable `$clicks`, the window and the cursor; `onCreate` opens
  the menu GUI as the process `GMenu`, loads its pictures (`LoadingData`) and switches it on when
  they are in. The button's `onClick` calls `onStart`, which opens the level and the head-up GUI
  `Hud` (process `GHud`) the same way and closes the menu.
- `objects`: the star. `onInit` makes it pickable (`Set` operation 39); `onClick` adds 1 to
  `$clicks`, plays the click and tells the head-up GUI to show the new count (`GuiExecute` `onCount`).
- `levels`: `Field`, one item layer with the star at the centre (level coordinates run from the
  centre, y down); its `onCreate` switches it on and lets clicks reach its objects (`LevelInput`).
- `guis`: `Menu` (a title and the Start button, the button's label a text view) and `Hud` (the
  counter, whose text `Clicks: [%v]` takes `$clicks` as its parameter through `GuiSet` `text`, and a
  hint).
- `localization`: the texts in English (`default`) and German (`de`); GUI texts name them by their
  English words. The engine picks the language from the system's.

The whole format is in the engine's docs/CONTENT.md, and every action, field and event in
docs/REFERENCE.md (`bramble reference`).
)md";

} // namespace

FileSet newProjectFiles() {
    // Parsing the literal throws if it is not valid JSON; dumping it again gives the file a
    // uniform 2-space indentation and a final newline.
    const std::string json = Json::parse(kProjectJson).dump(2) + "\n";
    const std::string readme = kReadme;
    // The paths are the ones the JSON names in `png` and `file`, so the packed project finds each
    // picture and the sound.
    return {{"project.json", Bytes(json.begin(), json.end())},
            {"README.md", Bytes(readme.begin(), readme.end())},
            {"art/button.png", buttonPicture()},
            {"art/cursor.png", cursorPicture()},
            {"art/star.png", starPicture()},
            {"sound/click.wav", clickSound()}};
}

void writeNewProject(const fs::path& dir, bool force) {
    // The error_code forms report failures instead of throwing. A path whose status cannot be read
    // counts as missing, and an emptiness check that fails counts as not empty.
    std::error_code error;
    if (fs::exists(dir, error)) {
        if (!fs::is_directory(dir, error)) throw ContentError(dir.string() + " is a file, not a folder");
        // `force` only lifts the emptiness check; a path that is a file is refused either way.
        if (!force && !fs::is_empty(dir, error))
            throw ContentError(dir.string() +
                               " is not empty; choose a new folder, or pass --force to write into it");
    }
    writeFiles(newProjectFiles(), dir);
}

} // namespace bramble::tool
