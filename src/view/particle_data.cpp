/*
 * Reads particle records from the main data file and evaluates their curves. ParticleData::read
 * takes the effect header and a bounded number of emitters. Each ParticleEmitterData::read takes
 * the fixed fields and the emission and life key times, then every curve in enum order, each with
 * as many values as its key list has times. Counts are clamped to the bytes left, so damaged data
 * never drives an allocation past the end of the stream.
 */
#include "view/particle_data.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"

#include <algorithm>

namespace bramble {

bool isLifeCurve(std::int32_t curve) {
    switch (curve) {
    case kSizeXLife:
    case kSizeYLife:
    case kSpeedFactorLife:
    case kSpinLife:
    case kAccelXLife:
    case kAccelYLife:
    case kJitterLife:
    case kRedLife:
    case kGreenLife:
    case kBlueLife:
    case kAlphaLife:
        return true;
    default:
        return false;
    }
}

float evaluateCurve(const std::vector<float>& keys, const std::vector<float>& values, float t) {
    const std::size_t n = std::min(keys.size(), values.size());
    if (n == 0) return 0;
    // Values past the last key are held, and so is a single key at every t.
    if (n == 1 || t >= keys[n - 1]) return values[n - 1];
    std::size_t m = 1;
    while (m < n - 1 && !(t <= keys[m])) ++m;
    const float span = keys[m] - keys[m - 1];
    if (!(span != 0)) return values[m];
    const float f = (t - keys[m - 1]) / span;
    // Continuing that example, f is 0.5, so values {0, 10, 20} give 5. A t before the first key
    // gives f < 0 and extends the first segment.
    return values[m - 1] + f * (values[m] - values[m - 1]);
}

namespace {

// A count of 4-byte values that the bytes left can hold.
std::int32_t floatCount(FileStream& stream) {
    const std::int32_t claimed = stream.readInt32();
    // A claim of 1000 with 40 bytes left becomes 10; a negative claim becomes 0.
    return std::clamp(claimed, 0, std::max(stream.bytesLeft(), 0) / 4);
}

// Stops at the end of a damaged record: a curve then has fewer values than keys, and only the keys
// with a value count.
std::vector<float> readFloats(FileStream& stream, std::int32_t n) {
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(std::min(n, std::max(stream.bytesLeft(), 0) / 4)));
    // Stops early when fewer than four bytes remain, so the vector can be shorter than its key
    // list.
    for (std::int32_t i = 0; i < n && stream.bytesLeft() >= 4; ++i) values.push_back(stream.readFloat());
    return values;
}

// The fixed part of an emitter record: ten 4-byte fields, four flags and the two key counts.
constexpr std::int32_t kMinEmitterRecord = 4 * 9 + 4;

} // namespace

ParticleEmitterData::~ParticleEmitterData() {
    if (image) --image->useCount;
}

void ParticleEmitterData::read(FileStream& stream) {
    imageIndex = stream.readInt32();
    image = singletons().data ? data().image(imageIndex) : nullptr;
    frame = stream.readInt32();
    areaWidth = static_cast<float>(stream.readInt32());
    areaHeight = static_cast<float>(stream.readInt32());
    areaMode = stream.readInt32();
    rotationMode = stream.readInt32();
    rotation = stream.readFloat();
    additive = stream.readByte() != 0;
    uniformSize = stream.readByte() != 0;
    burst = stream.readByte() != 0;
    local = stream.readByte() != 0;
    emissionKeys = readFloats(stream, floatCount(stream));
    lifeKeys = readFloats(stream, floatCount(stream));
    for (std::int32_t c = 0; c < kParticleCurveCount; ++c)
        curves[c] = readFloats(
            stream, static_cast<std::int32_t>(isLifeCurve(c) ? lifeKeys.size() : emissionKeys.size()));
}

void ParticleData::load() {
    if (loaded) return;
    // Marked loaded before reading, so a missing stream is not opened again on the next call.
    loaded = true;
    if (std::unique_ptr<FileStream> stream = singletons().data ? data().openAt(offset) : nullptr)
        read(*stream);
}

void ParticleData::read(FileStream& stream) {
    // Set here too, so that a read done straight from a stream counts as loaded.
    loaded = true;
    emitters.clear();
    loop = stream.readByte() != 0;
    duration = stream.readFloat();
    alwaysOnScreen = stream.readByte() != 0;
    boundsMinX = stream.readFloat() * 1.5f;
    boundsMaxX = stream.readFloat() * 1.5f;
    boundsMinY = stream.readFloat() * 1.5f;
    boundsMaxY = stream.readFloat() * 1.5f;
    const std::int32_t claimed = stream.readInt32();
    // Each emitter takes at least kMinEmitterRecord bytes, which bounds how many the bytes left
    // can hold.
    const std::int32_t count = std::clamp(claimed, 0, std::max(stream.bytesLeft(), 0) / kMinEmitterRecord);
    // Stops once the stream reports truncation, so later emitters are not filled from an exhausted
    // stream.
    for (std::int32_t i = 0; i < count && !stream.truncated(); ++i) {
        auto emitter = std::make_unique<ParticleEmitterData>();
        emitter->read(stream);
        emitters.push_back(std::move(emitter));
    }
}

void ParticleData::unload() {
    emitters.clear();
    loaded = false;
}

} // namespace bramble
