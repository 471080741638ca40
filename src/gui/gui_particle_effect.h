#pragma once
// A particle effect shown in a GUI panel: the panel owns it, updates and draws it in its own
// coordinates and drops it once it has finished; looping effects are listed by their GUI so scripts
// reach them by id.

#include "gui/gui.h"
#include "view/particle.h"

#include <cstdint>

namespace bramble {

class GuiParticleEffect : public GuiParticle {
public:
    // The effect of particle record `dataIndex` at (x, y) in the panel's coordinates.
    GuiParticleEffect(std::int32_t dataIndex, float x, float y) { effect.init(dataIndex, x, y); }

    bool finished() const override { return effect.removed; }
    void update() override { effect.update(); }
    void draw() override { effect.render(); }

    Particle effect;
};

} // namespace bramble
