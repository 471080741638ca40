// Feeds arbitrary bytes to the GUI and level readers over a real game's tables: whatever the bytes,
// the record loads, updates and draws, or ends through the fatal path — never a crash, a hang or
// unbounded memory.
//
// Input: one byte chooses the record (even: a GUI, odd: a level), the rest is the record. Handlers
// inside the record are read with the engine's own action readers but never run: scripts may
// legitimately loop for as long as their content says, which is not what this fuzzer looks for.
//
// BRAMBLE_FUZZ_GAME names the folder of a packed game whose tables (objects, tiles, views, images)
// the records refer to.

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/action_factory.h"
#include "system/headless/headless_backend.h"
#include "system/system.h"
#include "world/level.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;
using namespace bramble;

namespace {

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A definition read by the engine's reader whose handler copies hold no action.
class ParsedOnly : public ActionData {
public:
    explicit ParsedOnly(ActionDataPtr real) : real_(std::move(real)) {}

private:
    ActionDataPtr real_;
};

template <std::int32_t Index>
ActionDataPtr readParsedOnly(FileStream& stream) {
    return std::make_shared<ParsedOnly>(actionFactory().create(Index, stream));
}

template <std::int32_t... Index>
ActionFactory parsedOnlyFactory(std::integer_sequence<std::int32_t, Index...>) {
    constexpr std::array<ActionDataReader, sizeof...(Index)> readers{&readParsedOnly<Index>...};
    ActionFactory factory;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(readers.size()); ++i)
        if (actionFactory().has(i)) factory.add(i, readers[i]);
    return factory;
}

struct World {
    fs::path root;
    std::unique_ptr<sys::ScopedBackend> backend;
    Console console;
    Game game;
    // Made once the backend is in place: they ask it for the monitor and the pointer.
    std::unique_ptr<Input> input;
    std::unique_ptr<Window> window;
    std::unique_ptr<Data> data;
    ActionFactory factory =
        parsedOnlyFactory(std::make_integer_sequence<std::int32_t, ActionFactory::kIndexCount>());
    std::unique_ptr<ScopedActionFactory> factoryScope;

    World() {
        // Memory-backed storage where there is some: every run writes its record anew.
        const fs::path base =
            ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
        root = base / ("bramble-content-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "user");
        sys::HeadlessConfig config;
        config.userDataFolder = (root / "user").string() + "/";
        config.clientWidth = 320;
        config.clientHeight = 240;
        backend = std::make_unique<sys::ScopedBackend>(sys::makeHeadlessBackend(config));
        sys::graphics().create({});
        console.setFatalHandler([](const std::string& message) { throw Fatal(message); });
        input = std::make_unique<Input>();
        window = std::make_unique<Window>();
        Singletons& s = singletons();
        s.console = &console;
        s.game = &game;
        s.input = input.get();
        s.window = window.get();
        window->setLimits(320, 240, 320, 240);
        window->computeViewSize(320, 240);
        game.frameDelta = 1.0f / 60;

        const char* folder = std::getenv("BRAMBLE_FUZZ_GAME");
        if (!folder) {
            std::fprintf(stderr, "BRAMBLE_FUZZ_GAME must name a packed game folder\n");
            std::abort();
        }
        data = std::make_unique<Data>(std::string(folder) + "/");
        s.data = data.get();
        data->initialise();
        data->loadAllImages();
        factoryScope = std::make_unique<ScopedActionFactory>(factory);
    }
    // The scratch folder lies in memory: it goes when the fuzzer ends.
    ~World() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

template <class Record>
void exercise(Record& record) {
    for (int frame = 0; frame < 2; ++frame) {
        singletons().game->frameStamp += 1000;
        record.update();
        record.render();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static World world;
    if (size == 0) return 0;
    const fs::path file = world.root / "record";
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(bytes + 1, 1, size - 1, out);
        std::fclose(out);
    }
    auto stream = FileStream::openRead(file.string());
    if (!stream) return 0;
    try {
        if (bytes[0] & 1) {
            auto level = std::make_unique<Level>();
            level->loadFrom(*stream);
            exercise(*level);
        } else {
            auto gui = std::make_unique<Gui>();
            gui->load(*stream);
            exercise(*gui);
        }
    } catch (const Fatal&) {
    }
    singletons().currentLevel = nullptr;
    singletons().currentLevelScript = nullptr;
    singletons().currentCamera = nullptr;
    return 0;
}
