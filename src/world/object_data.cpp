#include "world/object_data.h"

namespace bramble {

void ObjectData::load() {
    loaded = true;
}

void ObjectData::unload() {
    loaded = false;
}

} // namespace bramble
