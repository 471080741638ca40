#pragma once
// The particle effect record of the main data file: whether it loops, how long it emits, the box it
// is seen by, and its emitters. Each emitter draws one image frame per particle; the particles'
// starting values follow curves over the effect's age (the emission curves) and their size, motion
// and colour follow curves over each particle's life (the life curves).

#include "content/records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace bramble {

class FileStream;
class Image;

// The curves of an emitter in stream order; "E" curves have a value per emission key, "L" curves a
// value per life key.
enum ParticleCurve : std::int32_t {
    kLifetimeBase, // E, seconds
    kLifetimeVariation,
    kEmissionBase, // E, particles per second (or the population in burst mode)
    kEmissionVariation,
    kSizeXBase, // E, pixels
    kSizeXVariation,
    kSizeXLife, // L, factor
    kSizeYBase,
    kSizeYVariation,
    kSizeYLife,
    kSpeedFactorBase, // multiplies the velocity while moving
    kSpeedFactorVariation,
    kSpeedFactorLife,
    kSpinBase, // degrees per second
    kSpinVariation,
    kSpinLife,
    kAccelXBase, // units per second²
    kAccelXVariation,
    kAccelXLife,
    kAccelYBase,
    kAccelYVariation,
    kAccelYLife,
    kJitterBase, // random velocity kicks
    kJitterVariation,
    kJitterLife,
    kSpeedBase, // E, initial speed
    kSpeedVariation,
    kDirectionBase, // E, degrees; 0 is along −y, 90 along +x
    kDirectionVariation,
    kSpreadBase, // E, degrees either side of the direction
    kSpreadVariation,
    kRedLife, // L
    kGreenLife,
    kBlueLife,
    kAlphaLife,
    kParticleCurveCount
};

// Whether a curve's values follow the life keys (else the emission keys).
bool isLifeCurve(std::int32_t curve);

// The value at t of a curve with key times `keys` and `values`: the last value for one key or t at or
// past the last key, else linear between the keys around t (before the first key along the first
// segment). A curve without keys is 0; a segment of no length gives its later value.
float evaluateCurve(const std::vector<float>& keys, const std::vector<float>& values, float t);

struct ParticleEmitterData {
    enum AreaMode : std::int32_t { kPoint = 0, kHorizontal = 1, kVertical = 2, kRectangle = 3 };

    ParticleEmitterData() = default;
    ParticleEmitterData(const ParticleEmitterData&) = delete;
    ParticleEmitterData& operator=(const ParticleEmitterData&) = delete;
    // Gives back the use of the image.
    ~ParticleEmitterData();

    // Reads the fields and takes a use of the image.
    void read(FileStream& stream);
    float emission(std::int32_t curve, float age) const {
        return evaluateCurve(emissionKeys, curves[curve], age);
    }
    float life(std::int32_t curve, float t) const { return evaluateCurve(lifeKeys, curves[curve], t); }

    Image* image = nullptr; // one use held
    std::int32_t imageIndex = -1;
    std::int32_t frame = 0;
    float areaWidth = 0, areaHeight = 0;
    std::int32_t areaMode = kPoint;
    std::int32_t rotationMode = 0; // 0 the fixed rotation, 1 random in −180..180, other 0
    float rotation = 0;            // degrees
    bool additive = false, uniformSize = false, burst = false, local = false;
    std::vector<float> emissionKeys; // seconds of effect age, ascending
    std::vector<float> lifeKeys;     // fractions of a particle's life, ascending
    std::array<std::vector<float>, kParticleCurveCount> curves;
};

class ParticleData : public DataBase {
public:
    std::int32_t useCount = 0;

    // Reads the payload from the main data file unless it is loaded already.
    void load();
    // Reads the payload from a stream positioned at it (load, tools and tests).
    void read(FileStream& stream);
    // Frees the emitters (and their image uses); the offset stays.
    void unload();

    bool loop = false;
    float duration = 0; // seconds a non-looping effect emits
    bool alwaysOnScreen = false;
    // The box the effect is seen by, relative to its position; stored 1.5 times as large as read.
    float boundsMinX = 0, boundsMaxX = 0, boundsMinY = 0, boundsMaxY = 0;
    std::vector<std::unique_ptr<ParticleEmitterData>> emitters;
};

} // namespace bramble
