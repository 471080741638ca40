#pragma once
// Views under test: a traced 64 × 64 headless device (logical units are pixels, origin at the
// centre, y down), a data manager with one resolution and a strip image of four 8 × 8 frames,
// a game whose clock the test sets, a log file, and writers for view definitions byte by byte.

#include "../platform/picture_fixtures.h"
#include "../script/script_support.h"
#include "app/console.h"
#include "app/game.h"
#include "content/text.h"
#include "platform/image.h"
#include "support/golden.h"
#include "support/read_file.h"
#include "view/object_view.h"

#include <bit>
#include <string>
#include <vector>

namespace bramble::test {

inline Bytes& f32(Bytes& b, float v) {
    return b.i32(std::bit_cast<std::int32_t>(v));
}

// The fields every object view starts with, for a game of one resolution, without a shape.
struct ViewCommon {
    std::string name = "View";
    std::int32_t image = 0;
    std::int32_t width = 16, height = 16, offsetX = 0, offsetY = 0;
    std::int32_t flip = 0;
};

inline Bytes& viewCommon(Bytes& b, const ViewCommon& c) {
    str(b, c.name).i32(c.image).i32(c.width).i32(c.height).i32(c.offsetX).i32(c.offsetY).i32(c.flip);
    return b.u8(0);
}

// Frame count, frames, duration, loop, random start, timing mode.
inline Bytes& frameTiming(Bytes& b, const std::vector<std::int32_t>& frames, std::int32_t ms, bool loop,
                          std::int32_t mode, bool randomStart = false) {
    b.i32(static_cast<std::int32_t>(frames.size()));
    for (std::int32_t f : frames) b.i32(f);
    return b.i32(ms).u8(loop ? 1 : 0).u8(randomStart ? 1 : 0).i32(mode);
}

class ViewTest : public DrawingTest {
protected:
    ViewTest() {
        console.setLogPath(temp.file("Console.txt"));
        singletons().console = &console;
        Data& d = startData();
        d.resolutions.push_back({"Default", 1024, 768, 800, 600, 1.0f});
        d.currentResolution = 0;
        write("strip.png", stripPng());
        auto image = std::make_unique<Image>();
        image->loadFromFile("strip.png");
        image->frames.clear();
        for (int i = 0; i < 4; ++i) image->frames.push_back(UV{i / 4.0f, (i + 0.5f) / 4.0f, 1.0f, 0.0f});
        strip = image.get();
        d.images.push_back(std::move(image));
        baseUses = strip->useCount;
        singletons().game = &game;
        game.frequency = 1000;
        device.setAlphaBlend(true);
        device.clear({}, 0xff303030);
        clearTrace();
    }

    // Four 8 × 8 frames 16 pixels apart (transparent between them, so that no sampling at a
    // frame's edge shows its neighbour): red, green, blue, yellow, each with a white top-left
    // quarter so that turning and mirroring show.
    static std::vector<std::uint8_t> stripPng() {
        const std::array<std::array<std::uint8_t, 4>, 4> colours{
            {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}}};
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool gap = (x % 16) >= 8;
                const bool corner = (x % 16) < 4 && y < 4;
                const auto p = gap      ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
                               : corner ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                                        : colours[x / 16];
                rgba.insert(rgba.end(), p.begin(), p.end());
            }
        return encodeRgbaPng(64, 8, rgba);
    }

    template <class Definition = ObjectViewData>
    std::unique_ptr<Definition> loadView(std::int32_t kind, const Bytes& b) {
        std::unique_ptr<ObjectViewData> definition = createObjectViewData(kind);
        if (!definition) return nullptr;
        auto stream = files.open(b);
        definition->load(*stream);
        return std::unique_ptr<Definition>(static_cast<Definition*>(definition.release()));
    }

    // One game frame: the stamp moves on by `ms` milliseconds of a 1000 Hz clock.
    void nextFrame(float seconds) {
        game.frameDelta = seconds;
        game.frameStamp += static_cast<std::int32_t>(seconds * 1000.0f + 0.5f);
    }

    std::string logText() { return readFileText(console.logPath()); }
    bool matches(const std::string& name) { return matchesGolden(name, kSide, kSide, device.backBuffer()); }

    Console console;
    Game game;
    StreamFiles files;
    Image* strip = nullptr;
    // The uses the strip has before any view takes one.
    std::int32_t baseUses = 0;
    sys::GraphicsDevice& device = sys::graphics();
};

} // namespace bramble::test
