// Feeds arbitrary bytes to the main data file and localization readers: whatever the bytes, the data
// manager either starts or ends through the fatal path, never crashes or allocates without bound.
//
// Input: one byte chooses the target (even: the main data file, odd: the localization file beside
// a small valid main data file), the rest is the file.

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "fuzz_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace bramble;

namespace {

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void write(const fs::path& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    if (size > 0) std::fwrite(bytes, 1, size, out);
    std::fclose(out);
}

// A main data file with one resolution, ten localized texts and nothing else.
std::string validMainData() {
    std::string b;
    auto i32 = [&](std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF));
    };
    i32(6);
    b += std::string("\x01"
                     "A"
                     "\x01"
                     "B"
                     "\x01"
                     "S",
                     6);
    i32(1);
    b += std::string("\x01"
                     "R",
                     2);
    i32(1024), i32(768), i32(800), i32(600), i32(0x3F800000);
    for (int table = 2; table <= 11; ++table) i32(0);
    i32(4), i32(0); // input events
    i32(0);         // game script
    i32(0);         // scripts
    i32(10);        // localized texts
    i32(0);         // localized image names
    b += std::string(3, '\0');
    i32(0), i32(0), i32(0); // achievements, leaderboards, reserved
    i32(0), i32(0);         // levels, GUIs
    return b;
}

struct World {
    fs::path root;
    Console console;
    World() {
        root = fs::path(fuzz::scratchFolder()) / ("bramble-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "game/Content");
        // The per-user folder lies below a file, so it cannot be made: the data manager then writes
        // no log, which is not what is fuzzed here and would cost most of each run.
        write(root / "blocked", nullptr, 0);
        fuzz::installQuietBackend((root / "blocked").string());
        // Empty archives are found at once; missing ones are searched for in every letter case.
        write(root / "game/Content/Graphics.gdx", nullptr, 0);
        write(root / "game/Content/Sound.gdx", nullptr, 0);
        console.setFatalHandler([](const std::string& message) { throw Fatal(message); });
        singletons().console = &console;
    }
    // The scratch folder lies in memory: it goes when the fuzzer ends.
    ~World() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static World world;
    if (size == 0) return 0;
    const bool localization = bytes[0] & 1;
    if (localization) {
        std::string main = validMainData();
        write(world.root / "game/Content/Data.gdx", reinterpret_cast<const std::uint8_t*>(main.data()),
              main.size());
        write(world.root / "game/Content/Localization.gdx", bytes + 1, size - 1);
    } else {
        std::error_code ignored;
        fs::remove(world.root / "game/Content/Localization.gdx", ignored);
        write(world.root / "game/Content/Data.gdx", bytes + 1, size - 1);
    }
    try {
        Data data((world.root / "game").string() + "/");
        singletons().data = &data;
        data.initialise();
    } catch (const Fatal&) {
    }
    singletons().data = nullptr;
    return 0;
}
