#pragma once
// A cursor definition: its GUI views (normal and pressed) read from the main data file. Until the
// GUI views exist the record notes its offset and whether it was asked for.

#include "content/records.h"

#include <cstdint>

namespace bramble {

class CursorData : public DataBase {
public:
    std::int32_t pressedView = 0;

    void load();
};

} // namespace bramble
