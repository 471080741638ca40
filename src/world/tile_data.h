#pragma once
// The tile record of the main data file. Until the tile subsystem reads its payload, the record
// notes its offset and its use count, which is what the data manager's life cycle needs.

#include "content/records.h"

#include <cstdint>

namespace bramble {

class TileData : public DataBase {
public:
    std::int32_t useCount = 0;

    void load();
    void unload();
};

} // namespace bramble
