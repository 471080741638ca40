#pragma once
// GUI records built byte by byte, and a GUI test: a traced 64 × 64 headless device, a game, an
// input with a "click" event on the left mouse button, a window whose units are its pixels, and a
// data manager with two resolutions (the second current), a sprite of four coloured quadrants and
// a font of 3 × 5 blocks. Handlers read from records use a small action set: 30 logs its label,
// 31 logs whether a GUI item reference finds an item, 32 logs a resolved value, 127 is the
// engine's pointer binding.

#include "../platform/picture_fixtures.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/records.h"
#include "gui/actions_gui_pointer.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script_support.h"
#include "support/golden.h"
#include "support/main_data_builder.h"

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records are written with designated initializers naming only the fields a test cares about;
// the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bramble::test {

// --- Records -------------------------------------------------------------------------------------

// An action record: 30 label, 31 reference probe, 127 pointer binding.
struct ActionRecord {
    Bytes bytes;
};
inline ActionRecord logAction(const std::string& label) {
    Bytes b;
    lengthString(b.i32(30), label);
    return {b};
}
inline ActionRecord probeAction(const std::string& reference) {
    Bytes b;
    lengthString(b.i32(31), reference);
    return {b};
}
inline ActionRecord bindAction(std::int32_t mode, const std::string& inputName) {
    Bytes b;
    lengthString(b.i32(127).i32(mode), inputName);
    return {b};
}

inline ActionRecord valueAction(const std::string& text) {
    Bytes b;
    lengthString(b.i32(32), text);
    return {b};
}

inline Bytes& textList(Bytes& b, const std::vector<std::string>& list) {
    b.i32(static_cast<std::int32_t>(list.size()));
    for (const std::string& t : list) lengthString(b, t);
    return b;
}

// GuiSet (45) and GuiGet (28) as content stores them.
inline ActionRecord guiSet(const std::string& item, std::int32_t kind, const std::vector<std::string>& args) {
    Bytes b;
    lengthString(b.i32(45), item).i32(kind);
    return {textList(b, args)};
}

inline ActionRecord guiGet(const std::string& item, std::int32_t kind, const std::string& target) {
    Bytes b;
    lengthString(lengthString(b.i32(28), item).i32(kind), target);
    return {b};
}

struct Handler {
    std::string event;
    std::vector<ActionRecord> actions;
};

inline Bytes& definition(Bytes& b, const std::vector<Handler>& handlers) {
    b.i32(static_cast<std::int32_t>(handlers.size()));
    for (const Handler& h : handlers) {
        lengthString(b, h.event).i32(0).i32(static_cast<std::int32_t>(h.actions.size()));
        for (const ActionRecord& a : h.actions)
            b.data.insert(b.data.end(), a.bytes.data.begin(), a.bytes.data.end());
    }
    return b;
}

// Handlers that log "<label> <event>" for each of the given events.
inline std::vector<Handler> logging(const std::string& label, const std::vector<std::string>& events) {
    std::vector<Handler> handlers;
    for (const std::string& e : events) handlers.push_back({e, {logAction(label + " " + e)}});
    return handlers;
}

inline const std::vector<std::string> kPointerEvents{"onOver", "onOut", "onDown", "onClick", "onUpOutside"};

inline Bytes& f32(Bytes& b, float v) {
    return b.i32(std::bit_cast<std::int32_t>(v));
}

// The fields every item starts with, its type first. The first resolution's block holds values
// no test expects (it is not the current one).
struct Item {
    std::int32_t type = 15;
    std::int32_t id = 0;
    std::uint8_t enabled = 1;
    std::int32_t mouseMode = 2;
    std::int32_t x = 0, y = 0, pivotX = 0, pivotY = 0, width = 10, height = 10;
    float scaleX = 1, scaleY = 1;
    std::array<float, 4> colour{1, 1, 1, 1};
    std::vector<Handler> handlers;

    Bytes head() const {
        Bytes b;
        b.i32(type).i32(id).u8(enabled).i32(mouseMode);
        b.i32(901).i32(902).i32(903).i32(904).i32(905).i32(906);
        f32(f32(b, 7), 7);
        b.i32(x).i32(y).i32(pivotX).i32(pivotY).i32(width).i32(height);
        f32(f32(b, scaleX), scaleY);
        for (float c : colour) f32(b, c);
        return definition(b, handlers);
    }
};

// A panel: the item fields, clip, anchor and the children's records.
inline Bytes panel(Item item, std::uint8_t clip, std::int32_t anchor, const std::vector<Bytes>& children) {
    item.type = 0;
    item.mouseMode = item.mouseMode == 2 ? 1 : item.mouseMode;
    Bytes b = item.head();
    b.u8(clip).i32(anchor).i32(static_cast<std::int32_t>(children.size()));
    for (const Bytes& c : children) b.data.insert(b.data.end(), c.data.begin(), c.data.end());
    return b;
}

// A static view of `frame` of image 0, `w` × `h`.
inline Bytes& staticView(Bytes& b, std::int32_t id, std::int32_t frame, std::int32_t w = 10,
                         std::int32_t h = 10, const std::string& name = {}) {
    b.i32(0).i32(id);
    lengthString(b, name);
    b.i32(99).i32(99).i32(0).i32(0); // the other resolution
    b.i32(w).i32(h).i32(0).i32(0).i32(0);
    return b.i32(0).i32(frame);
}

inline Bytes& append(Bytes& b, const Bytes& more) {
    b.data.insert(b.data.end(), more.data.begin(), more.data.end());
    return b;
}

// An image item's views (static, frames as given) and its current view.
inline Bytes imageItem(Item item, const std::vector<std::int32_t>& frames, std::int32_t current = 0,
                       std::int32_t viewWidth = 10, std::int32_t viewHeight = 10) {
    item.type = item.type == 15 ? 1 : item.type;
    Bytes b = item.head();
    b.i32(static_cast<std::int32_t>(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i)
        staticView(b, static_cast<std::int32_t>(i), frames[i], viewWidth, viewHeight);
    return b.i32(current);
}

struct ButtonViews {
    std::int32_t normal = 0, glow = -1, down = 1, locked = 2, disabled = 3;
    std::vector<std::vector<std::int32_t>> extras{{}, {}, {}, {}, {}};
    std::uint8_t overUsesNormalExtras = 0, stayDown = 0;
};

// A button over the views of `frames` (static, 10 × 10).
inline Bytes buttonItem(Item item, const std::vector<std::int32_t>& frames, const ButtonViews& v = {}) {
    item.type = 2;
    Bytes b = imageItem(item, frames);
    b.i32(v.normal).i32(v.glow).i32(v.down).i32(v.locked).i32(v.disabled);
    for (const auto& list : v.extras) {
        b.i32(static_cast<std::int32_t>(list.size()));
        for (std::int32_t i : list) b.i32(i);
    }
    return b.u8(v.overUsesNormalExtras).u8(v.stayDown);
}

struct ProgressFields {
    std::int32_t mode = 1, reverse = 0, segments = 4, max = 100;
    float fullAlpha = 1, emptyAlpha = 0.25f;
    std::uint8_t invert = 0;
    float speedUp = 1, speedDown = 1;
};

// A progress item over the views of `frames`.
inline Bytes progressItem(Item item, const std::vector<std::int32_t>& frames, const ProgressFields& p,
                          std::int32_t viewWidth = 10, std::int32_t viewHeight = 10) {
    item.type = 6;
    Bytes b = imageItem(item, frames, 0, viewWidth, viewHeight);
    b.i32(p.mode).i32(p.reverse).i32(p.segments).i32(p.max);
    f32(f32(b, p.fullAlpha), p.emptyAlpha).u8(p.invert);
    return f32(f32(b, p.speedUp), p.speedDown);
}

// A text item (type 3) or, with `counterIntervalMs` set, a counter: font 0, alignment, wrap, text.
inline Bytes textItem(Item item, std::int32_t textIndex, std::int32_t hAlign = 2, std::int32_t vAlign = 2,
                      std::int32_t counterIntervalMs = -1, std::uint8_t fast = 0) {
    item.type = counterIntervalMs < 0 ? 3 : 5;
    Bytes b = item.head();
    b.i32(0).i32(hAlign).i32(vAlign).u8(1).i32(textIndex);
    if (counterIntervalMs >= 0) b.i32(counterIntervalMs).u8(fast);
    return b;
}

// A whole GUI record: definition, item count, root.
inline Bytes guiRecord(const std::vector<Handler>& handlers, std::int32_t itemCount, const Bytes& root) {
    Bytes b;
    definition(b, handlers);
    b.i32(itemCount);
    return append(b, root);
}

// --- Test actions --------------------------------------------------------------------------------

class ProbeData : public ActionData {
public:
    explicit ProbeData(FileStream& stream) : reference(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string reference;
};

class ProbeAction : public ActionOf<ProbeData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        GuiBase* found = resolveGuiItem(data().reference, &self);
        streamLog().push_back(data().reference +
                              (found ? " found " + std::to_string(found->index) : " none"));
        return ActionResult::Finished;
    }
};

inline ActionPtr ProbeData::createAction(Script* other) const {
    return std::make_shared<ProbeAction>(*this, other);
}

// Logs "<text>=<resolved value>".
class ValueData : public ActionData {
public:
    explicit ValueData(FileStream& stream) : text(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string text;
};

class ValueAction : public ActionOf<ValueData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        streamLog().push_back(data().text + "=" + std::string(resolveValue(data().text, &self, other())));
        return ActionResult::Finished;
    }
};

inline ActionPtr ValueData::createAction(Script* other) const {
    return std::make_shared<ValueAction>(*this, other);
}

inline const ActionFactory& guiTestFactory() {
    static const ActionFactory factory = [] {
        ActionFactory f;
        f.add<LabelData>(30);
        f.add<ProbeData>(31);
        f.add<ValueData>(32);
        registerGuiPointerActions(f);
        return f;
    }();
    return factory;
}

// --- Fixture -------------------------------------------------------------------------------------

// Quadrant frames of the sprite: red top-left, green top-right, blue bottom-left, white
// bottom-right; frame 4 is the whole sprite.
enum SpriteFrame : std::int32_t { kRed = 0, kGreen = 1, kBlue = 2, kWhite = 3, kWhole = 4 };

class GuiTest : public DrawingTest {
protected:
    GuiTest() {
        resetRegisters();
        streamLog().clear();
        write("quadrants.png", quadrantsPng());
        write("glyphs.png", solidPng(8, 8, {255, 255, 255, 255}));
        Data& d = startData();
        d.resolutions.resize(2);
        d.currentResolution = 1;
        auto sprite = std::make_unique<Image>();
        sprite->loadFromFile("quadrants.png");
        sprite->useCount = 0;
        sprite->frames = {UV{0, 0.5f, 1, 0.5f}, UV{0.5f, 1, 1, 0.5f}, UV{0, 0.5f, 0.5f, 0},
                          UV{0.5f, 1, 0.5f, 0}, UV{0, 1, 1, 0}};
        d.images.push_back(std::move(sprite));
        auto glyphs = std::make_unique<Image>();
        glyphs->loadFromFile("glyphs.png");
        glyphs->frames.assign(128, UV{0, 3.0f / 8, 5.0f / 8, 0});
        auto font = std::make_unique<Font>();
        font->loaded = true;
        font->image = glyphs.get();
        font->spacing = 1;
        font->lineHeight = 6;
        font->glyphHeight = 5;
        font->glyphWidths.assign(128, 3);
        d.images.push_back(std::move(glyphs));
        d.fonts.push_back(std::move(font));
        d.localizations.push_back(std::make_unique<Localization>(Localization{u"[%v] pts"}));

        Singletons& s = singletons();
        s.game = &game;
        s.input = &input;
        s.window = &window;
        window.setLimits(kSide, kSide, kSide, kSide);
        window.computeViewSize(kSide, kSide);
        Bytes events;
        events.i32(1);
        lengthString(events, "click").i32(1).i32(1).i32(0); // mouse button 0
        input.readEvents(*files.open(events.data));
        sys::graphics().setAlphaBlend(true);
        sys::graphics().clear({}, 0xff303030);
    }
    ~GuiTest() override {
        setGuiHooks({});
        resetRegisters();
        singletons() = Singletons{.data = &data()};
    }

    // A GUI loaded from `record`, which it must read exactly.
    std::unique_ptr<Gui> load(const Bytes& record) {
        auto stream = files.open(record.data);
        auto gui = std::make_unique<Gui>();
        gui->load(*stream);
        EXPECT_EQ(stream->bytesLeft(), 0) << "a GUI reads exactly its record";
        EXPECT_FALSE(stream->truncated());
        return gui;
    }

    // One frame: a new frame stamp, the pointer at (px, py) with the button as given, the update.
    void frame(Gui& gui, float px, float py, bool button) {
        game.frameStamp += 1000;
        input.setMouse(px, py);
        input.mouseButton(0, button);
        gui.update();
    }

    std::vector<std::string> takeLog() { return std::exchange(streamLog(), {}); }

    bool matches(const std::string& name) {
        return matchesGolden(name, kSide, kSide, sys::graphics().backBuffer());
    }

    ScopedActionFactory factoryScope{guiTestFactory()};
    StreamFiles files;
    Game game;
    Input input;
    Window window;
};

} // namespace bramble::test
