/*
 * Runs particle effects: Particle::init copies the record's emitter definitions into live
 * ParticleEmitters, Particle::update advances the effect's age and has each emitter drop its dead
 * particles and spawn new ones, and Particle::render draws them. ParticleEmitter::spawn samples
 * the emission curves at the effect's age for a particle's starting values, and
 * ParticleItem::update then moves that particle along its emitter's life curves. Particle and
 * ParticleRecordUse each hold one count of a record's useCount, taken when the record is found and
 * given back on destruction.
 */
#include "view/particle.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/text.h"
#include "platform/colour.h"
#include "platform/image.h"
#include "system/graphics.h"
#include "system/matrix.h"
#include "system/system.h"
#include "view/particle_data.h"
#include "world/camera.h"
#include "world/level.h"

#include <cmath>
#include <cstdlib>

namespace bramble {

namespace {

// Degrees to radians, used both for the emission direction and for each particle's drawn rotation.
constexpr float kRadiansPerDegree = 0.017453292f;

// The curve's base at `age` plus a random share of its variation either way.
float varied(const ParticleEmitterData& d, std::int32_t base, float age) {
    // The variation curve sits right after its base in enum order, so base 2.0 with variation 0.5
    // gives a value anywhere in 1.5..2.5.
    const float v = d.emission(base + 1, age);
    return d.emission(base, age) + randomFloatBetween(-v, v);
}

} // namespace

// --- One particle --------------------------------------------------------------------------------

bool ParticleItem::update(const ParticleEmitterData& d, float dt) {
    age += dt;
    // A particle without a lifetime lives for one update.
    const float t = lifetime != 0 ? age / lifetime : 1.0f;
    sizeX = startSizeX * d.life(kSizeXLife, t);
    sizeY = d.uniformSize ? sizeX : startSizeY * d.life(kSizeYLife, t);
    colour[0] = d.life(kRedLife, t);
    colour[1] = d.life(kGreenLife, t);
    colour[2] = d.life(kBlueLife, t);
    colour[3] = d.life(kAlphaLife, t);
    const float g = speedFactor * d.life(kSpeedFactorLife, t);
    const float h = spin * d.life(kSpinLife, t);
    const float ax = accelX * d.life(kAccelXLife, t);
    const float ay = accelY * d.life(kAccelYLife, t);
    // Halved so that the kicks below land in −j..j. Kicks smaller than 0.001 are skipped, which
    // saves two random draws.
    const float j = jitter * d.life(kJitterLife, t) * 0.5f;
    if (std::fabs(j) > 0.001f) {
        vx += dt * randomFloatBetween(-j, j);
        vy += dt * randomFloatBetween(-j, j);
    }
    vx += dt * ax;
    vy += dt * ay;
    // The speed factor scales only this frame's displacement; the stored velocity keeps
    // accumulating acceleration unscaled.
    x += dt * vx * g;
    y += dt * vy * g;
    // fmod keeps the angle within −360..360 however long the particle spins.
    if (std::fabs(h) > 0.001f) rotation = std::fmod(rotation + dt * h, 360.0f);
    // Compared after aging, so a zero lifetime dies on this very update.
    return age < lifetime;
}

// --- Emitters ------------------------------------------------------------------------------------

void ParticleEmitter::spawn(float age, float px, float py) {
    const ParticleEmitterData& d = *data;
    ParticleItem p;
    p.x = px;
    p.y = py;
    // Rectangle mode spreads along both axes; point mode adds nothing.
    if (d.areaMode == ParticleEmitterData::kHorizontal || d.areaMode == ParticleEmitterData::kRectangle)
        p.x += randomFloatBetween(-d.areaWidth / 2, d.areaWidth / 2);
    if (d.areaMode == ParticleEmitterData::kVertical || d.areaMode == ParticleEmitterData::kRectangle)
        p.y += randomFloatBetween(-d.areaHeight / 2, d.areaHeight / 2);
    p.lifetime = varied(d, kLifetimeBase, age);
    p.startSizeX = varied(d, kSizeXBase, age);
    p.startSizeY = d.uniformSize ? p.startSizeX : varied(d, kSizeYBase, age);
    p.speedFactor = varied(d, kSpeedFactorBase, age);
    p.spin = varied(d, kSpinBase, age);
    p.accelX = varied(d, kAccelXBase, age);
    p.accelY = varied(d, kAccelYBase, age);
    p.jitter = varied(d, kJitterBase, age);
    const float speed = varied(d, kSpeedBase, age);
    const float direction = varied(d, kDirectionBase, age);
    const float spread = varied(d, kSpreadBase, age);
    // Direction 90 with spread 10 picks an angle in 80..100 degrees, so the particle moves mostly
    // along +x.
    const float theta =
        std::fmod(randomFloatBetween(direction - spread, direction + spread), 360.0f) * kRadiansPerDegree;
    p.vx = std::sin(theta) * speed;
    p.vy = -std::cos(theta) * speed;
    p.rotation = d.rotationMode == 0   ? d.rotation
                 : d.rotationMode == 1 ? randomFloatBetween(-180, 180)
                                       : 0.0f;
    // A zero step sets the size and colour for age 0 without moving the particle; it first moves
    // on the next update.
    p.update(d, 0); // the size and colour of age 0
    particles.push_back(p);
}

void ParticleEmitter::update(float age, bool spawning, float px, float py) {
    const ParticleEmitterData& d = *data;
    const float dt = frameDelta();
    // Dead particles are dropped before counting, so `live` below counts only survivors.
    std::erase_if(particles, [&](ParticleItem& p) { return !p.update(d, dt); });
    if (!spawning) return;
    const auto live = static_cast<std::int32_t>(particles.size());
    const auto variation = static_cast<std::int32_t>(d.emission(kEmissionVariation, age));
    // In burst mode this is the shortfall from the wanted population; a negative value spawns
    // nothing.
    std::int64_t count =
        static_cast<std::int64_t>(static_cast<std::int32_t>(d.emission(kEmissionBase, age))) - live +
        randomBetween(-variation, variation);
    if (!d.burst) {
        // A rate emits what has accumulated before this frame's delta; with nothing accumulated
        // it emits nothing (topping up the population is burst mode's way).
        const float rate = static_cast<float>(live + count);
        // With a rate of 10 and an accumulator of 0.35, n is 3; after adding dt 0.016 and taking
        // 0.3 back, 0.066 carries into the next frame. A rate of zero or less yields no particles.
        const float n = std::floor(accumulator * rate);
        accumulator += dt;
        count = 0;
        if (n > 0) {
            accumulator = std::max(accumulator - n / rate, 0.0f);
            count = static_cast<std::int64_t>(std::min(n, 1e9f));
        }
    }
    // A damaged curve must not ask for more particles than a frame can hold.
    constexpr std::int64_t kMaxSpawnPerUpdate = 10000;
    count = std::min(count, kMaxSpawnPerUpdate);
    // A local emitter spawns at the origin and is drawn offset by the effect's position, so its
    // particles follow the effect.
    for (std::int64_t i = 0; i < count; ++i) spawn(age, d.local ? 0.0f : px, d.local ? 0.0f : py);
}

void ParticleEmitter::draw(float ox, float oy) const {
    const ParticleEmitterData& d = *data;
    if (!d.image) return;
    sys::GraphicsDevice& device = sys::graphics();
    // Saved so that each particle's matrix can be built on top of it and restored afterwards.
    const sys::Matrix saved = device.transform(sys::TransformKind::World);
    if (d.additive) device.setDestBlend(sys::DestBlend::One);
    for (const ParticleItem& p : particles) {
        // Particles that are fully transparent are skipped before any matrix work.
        if (p.colour[3] == 0) continue;
        // The particle is rotated about its own centre first, then moved to its place, then put
        // under the caller's world matrix.
        device.setTransform(
            sys::TransformKind::World,
            sys::matrixMultiply(sys::matrixMultiply(sys::matrixRotationZ(p.rotation * kRadiansPerDegree),
                                                    sys::matrixTranslation(p.x + ox, p.y + oy, 0)),
                                saved));
        d.image->drawFrameCentred(d.frame, p.sizeX, p.sizeY,
                                  Colour{p.colour[0], p.colour[1], p.colour[2], p.colour[3]});
    }
    // The blend mode is reset unconditionally, which also undoes the additive setting.
    device.setDestBlend(sys::DestBlend::InvSrcAlpha);
    device.setTransform(sys::TransformKind::World, saved);
}

// --- The effect ----------------------------------------------------------------------------------

Particle::~Particle() {
    // The level's list points at this effect, so the effect removes itself before the memory goes.
    if (registry) registry->forgetEffect(this);
    if (data) --data->useCount;
}

void Particle::init(std::int32_t dataIndex, float px, float py) {
    particleWord = kParticleWord;
    // The old emitters point into the old record, so they are cleared before its use is given
    // back.
    emitters.clear();
    if (data) --data->useCount;
    data = singletons().data ? bramble::data().particle(dataIndex) : nullptr;
    if (data) ++data->useCount;
    x = px;
    y = py;
    age = 0;
    if (!data) return;
    loop = data->loop;
    duration = data->duration;
    // Each emitter keeps a pointer to its definition, which the use held on `data` keeps alive.
    for (const auto& emitter : data->emitters) emitters.emplace_back(*emitter);
}

void Particle::updateVisibility() {
    const Camera* camera = singletons().currentCamera;
    if (!data || data->alwaysOnScreen || !camera) {
        onScreen = true;
        return;
    }
    // Box overlap: with the camera's left edge at 100, an effect at x 50 and boundsMaxX 60 reaches
    // 110, so it passes the left test.
    onScreen = camera->left <= x + data->boundsMaxX && camera->right >= x + data->boundsMinX &&
               camera->top <= y + data->boundsMaxY && camera->bottom >= y + data->boundsMinY;
}

bool Particle::hasParticles() const {
    for (const ParticleEmitter& emitter : emitters)
        if (!emitter.particles.empty()) return true;
    return false;
}

void Particle::update() {
    updateVisibility();
    // A looping effect off screen neither ages nor moves its particles.
    if (loop && !onScreen) return;
    age += frameDelta();
    // A non-looping effect stops spawning once its age reaches `duration`, but its existing
    // particles keep moving.
    const bool spawning = emitting && (loop || age < duration);
    for (ParticleEmitter& emitter : emitters) emitter.update(age, spawning, x, y);
    if (loop || age <= duration) return;
    // Removal waits until the last particle has died, so the trailing particles finish their
    // lives.
    if (!hasParticles()) removed = true;
}

void Particle::render() {
    for (const ParticleEmitter& emitter : emitters) {
        const bool local = emitter.data->local;
        emitter.draw(local ? x : 0.0f, local ? y : 0.0f);
    }
}

// --- Record uses ---------------------------------------------------------------------------------

ParticleRecordUse::ParticleRecordUse(std::int32_t index) : index_(index) {
    // The use is taken only when the record exists; find gives it back on the same condition.
    if (ParticleData* record = singletons().data ? bramble::data().particle(index) : nullptr)
        ++record->useCount;
}

ParticleRecordUse::~ParticleRecordUse() {
    if (ParticleData* record = find()) --record->useCount;
}

ParticleData* ParticleRecordUse::find() const {
    // Bounds-checked so that a bad index gives back nothing.
    if (!singletons().data || index_ < 0 ||
        static_cast<std::size_t>(index_) >= bramble::data().particles.size())
        return nullptr;
    return bramble::data().particles[static_cast<std::size_t>(index_)].get();
}

} // namespace bramble
