#pragma once
// A wide variable: a named UTF-16 text (player names and other typed text). Wide variables live in
// one process-wide ordered list owned by the data manager, outside every script scope.

#include <string>

namespace bramble {

struct VarUnicode {
    std::string name;     // at most 31 characters, compared exactly
    std::u16string value; // at most 63 units
};

} // namespace bramble
