#pragma once
// Levels for tests: level files built byte by byte, a headless game with a data manager that holds
// them (either layout), a window of a known view size, input, and a trace that level, layer and
// object handlers append to.

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/registers.h"
#include "script/script_data.h"
#include "script/script_support.h"
#include "support/headless.h"
#include "support/main_data_builder.h"
#include "support/temp_folder.h"
#include "world/layer.h"
#include "world/level.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace bramble::test {

// --- Level file bytes ------------------------------------------------------------------------------

// A set-variable record that appends `mark` and a space to the game variable "$trace".
inline Bytes traceAction(const std::string& mark) {
    Bytes b;
    str(str(b.i32(32).i32(1), "$trace").i32(3).i32(1), mark + " ");
    return b;
}

struct HandlerSpec {
    std::string event;
    std::vector<Bytes> actions;
    std::int32_t merge = 0;
};

// A script definition: handler count, then each handler.
inline Bytes& definition(Bytes& b, const std::vector<HandlerSpec>& handlers) {
    b.i32(static_cast<std::int32_t>(handlers.size()));
    for (const HandlerSpec& h : handlers) {
        str(b, h.event).i32(h.merge).i32(static_cast<std::int32_t>(h.actions.size()));
        for (const Bytes& a : h.actions) b.data.insert(b.data.end(), a.data.begin(), a.data.end());
    }
    return b;
}

// A handler that only traces `mark`.
inline HandlerSpec traced(const std::string& event, const std::string& mark, std::int32_t merge = 0) {
    return {event, {traceAction(mark)}, merge};
}

// A plain layer record: kind 5, name, inline definition.
inline Bytes plainLayer(const std::string& name, const std::vector<HandlerSpec>& handlers = {}) {
    Bytes b;
    str(b.i32(5), name);
    return std::move(definition(b, handlers));
}

struct LevelSpec {
    std::int32_t width = 2000, height = 1000;
    std::string script;
    std::vector<HandlerSpec> overrides;
    std::int32_t objectCount = 0;
    std::vector<Bytes> layers;
};

inline Bytes levelBytes(const LevelSpec& spec) {
    Bytes b;
    b.i32(spec.width).i32(spec.height);
    shortString(b, spec.script);
    definition(b, spec.overrides);
    b.i32(spec.objectCount).i32(static_cast<std::int32_t>(spec.layers.size()));
    for (const Bytes& layer : spec.layers) b.data.insert(b.data.end(), layer.data.begin(), layer.data.end());
    return b;
}

// A layer that notes its updates and draws in the trace, and answers picks from rectangles.
class ProbeLayer : public Layer {
public:
    ProbeLayer(std::string mark, std::vector<std::string>& log)
        : Layer(LayerKind::Plain), mark_(std::move(mark)), log_(log) {
        name = mark_;
    }
    void update() override { log_.push_back("u" + mark_); }
    void render() override { log_.push_back("d" + mark_); }
    Object* pickAt(float px, float py) override {
        log_.push_back("p" + mark_);
        for (const Spot& s : spots)
            if (std::fabs(px - s.x) <= s.half && std::fabs(py - s.y) <= s.half) return s.object;
        return nullptr;
    }
    struct Spot {
        Object* object;
        float x, y, half;
    };
    std::vector<Spot> spots;

private:
    std::string mark_;
    std::vector<std::string>& log_;
};

// --- The game around a level -----------------------------------------------------------------------

class LevelTest : public ScriptTest {
protected:
    LevelTest() : backend(installHeadless(config())) {
        backend->graphics().create({});
        Singletons& s = singletons();
        s.console = &console;
        s.game = &game;
        s.input = &input;
        s.window = &window;
        window.setLimits(800, 600, 1024, 768);
        window.computeViewSize(1024, 768);
        game.variables.push_back(std::make_unique<Var>("$trace", ""));
        game.frameDelta = 1.0f / 60;
        Bytes events;
        events.i32(1);
        lengthString(events, "press").i32(1).i32(1).i32(0); // the left mouse button
        input.readEvents(*files.open(events));
    }
    ~LevelTest() override { singletons() = Singletons{}; }

    sys::HeadlessConfig config() {
        sys::HeadlessConfig c;
        c.userDataFolder = (temp.path() / "appdata").string() + "/";
        std::filesystem::create_directories(c.userDataFolder);
        return c;
    }

    // A data manager over `tables` plus the named levels, in the packed or the development layout.
    void startData(MainData tables, const std::vector<NamedBlock>& levels, bool packed = true) {
        const std::filesystem::path root = temp.path() / ("game" + std::to_string(games++));
        if (packed) {
            tables.levels = levels;
        } else {
            for (const NamedBlock& level : levels)
                writeFile(root / "Content/Data/Levels" / level.name, level.payload);
        }
        writeFile(root / (packed ? "Content/Data.gdx" : "Content/Data/Data.gd"), tables.build(packed));
        manager = std::make_unique<Data>(root.string() + "/");
        singletons().data = manager.get();
        manager->initialise();
    }
    void startData(const std::vector<NamedBlock>& levels = {}) { startData(MainData(), levels); }

    // Loads a level from these bytes with a data manager of its own. In the packed layout a level
    // ends where the next content begins; only a file of its own can end early.
    std::unique_ptr<Level> loadLevel(const Bytes& bytes, MainData tables = MainData(), bool packed = true) {
        startData(std::move(tables), {{"L", bytes}}, packed);
        auto level = std::make_unique<Level>();
        level->load("L");
        return level;
    }

    // Variable values hold 63 characters: traces use marks of a letter or two.
    std::string trace() const { return game.variables.front()->value(); }
    void clearTrace() { game.variables.front()->setValue(""); }
    // The next frame of input: events see a new frame stamp.
    void nextFrame() { game.frameStamp += 1000; }

    TempFolder temp;
    HeadlessScope backend;
    StreamFiles files;
    Console console;
    Game game;
    Input input;
    Window window;
    std::unique_ptr<Data> manager;
    int games = 0;
};

} // namespace bramble::test
