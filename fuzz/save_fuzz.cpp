// Feeds arbitrary bytes to the readers of save files and profile files: whatever the bytes, a
// reader takes what verifies and is well formed, and never crashes, hangs or allocates without
// bound. The readers' own checks are the target, so the harness gives every input a correct
// checksum unless the input asks otherwise.
//
// Input: the first byte chooses the reader (its low three bits: the main save file's variable
// record, its wide-variables record, a variable file, a wide-variables file, the profile list
// file, a profile file) and, with bit 7 set, keeps the bytes as they are instead of appending their
// checksum. The rest is the file.

#include "content/save.h"
#include "fuzz_os.h"
#include "script/var.h"
#include "script/var_unicode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace bramble;

namespace {

void write(const std::string& path, const std::uint8_t* bytes, std::size_t size, bool withChecksum) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes, 1, size, file);
    if (withChecksum) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < size; ++i)
            sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(bytes[i])));
        const std::uint8_t tail[4] = {static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8),
                                      static_cast<std::uint8_t>(sum >> 16),
                                      static_cast<std::uint8_t>(sum >> 24)};
        std::fwrite(tail, 1, 4, file);
    }
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The file lies in memory: it goes when the fuzzer ends.
    struct Scratch {
        Scratch() { fuzz::installQuietBackend(); }
        ~Scratch() { std::remove(path.c_str()); }
        std::string path =
            fuzz::scratchFolder() + "/bramble-save-fuzz-" + std::to_string(::getpid()) + ".dat";
    };
    static const Scratch scratch;
    const std::string& path = scratch.path;
    if (size == 0) return 0;
    write(path, bytes + 1, size - 1, (bytes[0] & 0x80) == 0);
    Var var("%score", "0");
    Var list("%profiles", "");
    std::vector<VarUnicode> wide;
    switch (bytes[0] & 7) {
    case 0:
        loadVariableRecord(path, "%score", var);
        break;
    case 1:
        loadWideVariablesRecord(path, wide);
        break;
    case 2:
        readVariableFile(path, var);
        break;
    case 3:
        readWideVariablesFile(path, wide);
        break;
    case 4:
        readProfileListFile(path, list);
        break;
    default:
        readProfileFile(path, wide, list);
        break;
    }
    return 0;
}
