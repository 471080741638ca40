#include "world/tile_data.h"

namespace bramble {

void TileData::load() {
    loaded = true;
}

void TileData::unload() {
    loaded = false;
}

} // namespace bramble
