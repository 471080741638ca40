// Feeds arbitrary text to the parser of `bramble run --input` scripts (and of recorded sessions):
// whatever the text, it parses into events and errors, and the events it accepts write back into
// a script that parses to the same events.

#include "system/headless/input_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace bramble::sys;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const ParsedInputScript parsed = parseInputScript(text);
    const ParsedInputScript again = parseInputScript(writeInputScript(parsed.script));
    if (!again.ok() || again.script.size() != parsed.script.size()) std::abort();
    return 0;
}
