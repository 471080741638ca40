#include "world/collision_data.h"

namespace bramble {

void CollisionData::load() {
    loaded = true;
}

void CollisionData::unload() {
    loaded = false;
}

} // namespace bramble
