#pragma once
// The content records the data manager keeps: a record knows where its payload lies in the main
// data file, reads it the first time it is needed and can be unloaded and read again later.

#include <array>
#include <cstdint>
#include <string>

namespace bramble {

class DataBase {
public:
    virtual ~DataBase() = default;
    std::int32_t offset = 0; // payload position in the main data file
    bool loaded = false;     // the payload (for images and waves: the record part) has been read
};

// Size limits of the logical view for one resolution, in logical pixels.
struct Resolution {
    std::string name;
    std::int32_t maxWidth = 0, maxHeight = 0, minWidth = 0, minHeight = 0;
    float scale = 1.0f; // stored in content, not used
};

// A level or GUI stored inside the main data file (packed layout): its name; the payload is read by
// the level or GUI loader from a stream opened at `offset`.
class LevelData : public DataBase {
public:
    std::string name;
};

class GuiData : public DataBase {
public:
    std::string name;
};

struct Achievement {
    std::int32_t threshold = 0;
    std::int32_t value = 0; // read and kept, not used
    std::array<std::string, 4> texts;
};

struct Leaderboard {
    std::array<std::string, 4> texts;
};

// One localized text. '\' is stored as U+2690 (line break) and '^' as U+2691 (colour escape).
struct Localization {
    std::u16string text;
};

inline constexpr char16_t kLineBreakUnit = 0x2690;
inline constexpr char16_t kColourEscapeUnit = 0x2691;

} // namespace bramble
