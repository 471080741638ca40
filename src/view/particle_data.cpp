#include "view/particle_data.h"

namespace bramble {

void ParticleData::load() {
    loaded = true;
}

void ParticleData::unload() {
    loaded = false;
}

} // namespace bramble
