#pragma once
// A running particle effect: a world item placed in an item layer or, through GuiParticleEffect, in a
// GUI panel. Each emitter spawns particles at a rate (or keeps a population, in burst mode) from the
// emission curves at the effect's age; each particle then sizes, moves, turns and colours itself by
// the life curves over its own life. A non-looping effect emits for its duration and marks itself
// removed once its last particle has died; a looping one off screen is frozen.

#include "world/item.h"

#include <cstdint>
#include <vector>

namespace bramble {

class Level;
class ParticleData;
struct ParticleEmitterData;

struct ParticleItem {
    float x = 0, y = 0;
    float lifetime = 0, age = 0;
    float startSizeX = 0, startSizeY = 0;
    float sizeX = 0, sizeY = 0;
    float speedFactor = 0, spin = 0, accelX = 0, accelY = 0, jitter = 0;
    float vx = 0, vy = 0;
    float rotation = 0; // degrees
    float colour[4] = {1, 1, 1, 1};

    // One step of dt seconds along the emitter's life curves; false once the particle has died.
    bool update(const ParticleEmitterData& data, float dt);
};

class ParticleEmitter {
public:
    explicit ParticleEmitter(const ParticleEmitterData& definition) : data(&definition) {}

    // Moves the particles (the dead ones go), then spawns what the emission curves ask for at `age`
    // when `spawning`, at (x, y) — at (0, 0) for a local emitter, whose particles move with the effect.
    void update(float age, bool spawning, float x, float y);
    // The particles, oldest first, at (ox, oy) under the current world matrix.
    void draw(float ox, float oy) const;
    void spawn(float age, float x, float y);

    const ParticleEmitterData* data;
    float accumulator = 0; // seconds of emission not yet spent
    std::vector<ParticleItem> particles;
};

class Particle : public Item {
public:
    Particle() = default;
    // Gives back the effect's use of its record.
    ~Particle() override;
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    // Makes the effect of particle record `dataIndex` (loaded on first use) at (x, y). An index
    // the content doesn't have gives an effect without emitters, which ends on its first update.
    void init(std::int32_t dataIndex, float x, float y);

    void update() override;
    void render() override;
    void updateVisibility() override;

    // Whether any emitter still has a live particle.
    bool hasParticles() const;

    // The level whose created effects list this one (a looping effect given an index), or none.
    Level* registry = nullptr;
    // One use held while the effect lives, so the record's emitters outlive its particles.
    ParticleData* data = nullptr;
    bool loop = false;
    float duration = 0;
    bool emitting = true;
    float age = 0;
    std::vector<ParticleEmitter> emitters;
};

// What a definition that shows a particle record holds while it exists: one use of the record.
class ParticleRecordUse {
public:
    explicit ParticleRecordUse(std::int32_t index);
    ~ParticleRecordUse();
    ParticleRecordUse(const ParticleRecordUse&) = delete;
    ParticleRecordUse& operator=(const ParticleRecordUse&) = delete;

    std::int32_t index() const { return index_; }
    // The record, or none for an index the content doesn't have (nothing is shown then).
    ParticleData* find() const;

private:
    std::int32_t index_;
};

// The word items carry to tell an effect from an object.
inline constexpr std::int32_t kParticleWord = 1;

} // namespace bramble
