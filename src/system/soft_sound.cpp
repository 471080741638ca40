/*
 * A software sound mixer that resamples 16-bit little-endian PCM buffers to one output rate and
 * sums them into interleaved stereo. SoftMixer::createBuffer checks the format, builds a Voice and
 * registers it in a MixerCore shared with the returned SoftSoundBuffer; the buffer later removes
 * it from the core in its destructor. All voice state is read and written under the core's mutex,
 * so buffer calls from one thread and mix or skip from another do not interleave. mix resamples
 * each playing, unlocked voice in chunks with linear interpolation, applies its Q16 gain and
 * saturates the sum. skip moves the same positions forward without producing output.
 */
#include "system/soft_sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace bramble::sys {

namespace soft_sound_detail {

// One buffer's sound and playing state. Positions are frames in 32.32 fixed point so that linear
// resampling between any two rates stays exact over long sounds.
struct Voice {
    PcmFormat format;
    std::vector<std::uint8_t> data; // never resized after creation: mix() relies on that
    std::uint64_t frames = 0;
    std::uint64_t position = 0;
    // For example, a 22050 Hz buffer on a 44100 Hz output gets (22050 << 32) / 44100 = 0x80000000,
    // which is half a source frame per output frame.
    std::uint64_t step = 0; // source frames per output frame, 32.32
    bool playing = false;
    bool looping = false;
    // mix and skip leave a voice alone while this count is above zero.
    int locks = 0;
    int volume = kVolumeMax;
    // Q16 gain, where 65536 is unit gain. It is computed from `volume` by volumeGainQ16.
    std::int32_t gain = 65536;
};

// Shared by the mixer and every buffer it created; `mutex` guards the list and every field of
// every voice in it.
struct MixerCore {
    std::mutex mutex;
    std::vector<std::shared_ptr<Voice>> voices;
};

} // namespace soft_sound_detail

using soft_sound_detail::MixerCore;
using soft_sound_detail::Voice;

namespace {

constexpr int kMaxRate = 384000;
// Keeps frame counts far from the 32.32 position's limits and memory sane.
constexpr std::size_t kMaxBufferBytes = std::size_t{1} << 30;
// Bounds the stack accumulator in mix to 512 int32 values.
constexpr std::size_t kChunkFrames = 256;

// Frames are interleaved 16-bit little-endian samples. For example, stereo frame 3, channel 1
// starts at byte (3 × 2 + 1) × 2 = 14.
std::int32_t sampleAt(const Voice& v, std::uint64_t frame, int channel) {
    const std::size_t at = (static_cast<std::size_t>(frame) * v.format.channels + channel) * 2;
    const auto raw = static_cast<std::uint16_t>(v.data[at] | (v.data[at + 1] << 8));
    return static_cast<std::int16_t>(raw);
}

// Adds up to `count` frames of `v` into the stereo accumulator and advances it; a buffer playing
// once stops (and rewinds) when it runs out.
void mixVoice(Voice& v, std::int32_t* acc, std::size_t count) {
    const std::uint64_t end = v.frames << 32;
    for (std::size_t n = 0; n < count; ++n) {
        if (v.position >= end) {
            if (!v.looping) {
                v.playing = false;
                v.position = 0;
                return;
            }
            v.position %= end;
        }
        const std::uint64_t index = v.position >> 32;
        // Only the top 16 bits of the 32-bit fraction are used as the interpolation weight.
        const std::int64_t frac = static_cast<std::int64_t>((v.position >> 16) & 0xFFFF);
        std::uint64_t next = index + 1;
        // At the last frame, a looping voice interpolates toward frame 0, while a one-shot voice
        // repeats its last frame.
        if (next >= v.frames) next = v.looping ? 0 : index;
        std::int32_t left = 0;
        std::int32_t right = 0;
        for (int c = 0; c < v.format.channels; ++c) {
            const std::int64_t a = sampleAt(v, index, c);
            const std::int64_t b = sampleAt(v, next, c);
            // Linear interpolation. For example, a = 100, b = 200 and frac = 0x8000 give 100 +
            // (100 × 32768 >> 16) = 150.
            const std::int64_t s = a + (((b - a) * frac) >> 16);
            const auto scaled = static_cast<std::int32_t>((s * v.gain) >> 16);
            if (c == 0)
                left = scaled;
            else
                right = scaled;
        }
        // Mono is copied to both sides. In stereo, channel 0 goes left and channel 1 goes right.
        if (v.format.channels == 1) right = left;
        acc[2 * n] += left;
        acc[2 * n + 1] += right;
        v.position += v.step;
    }
    // Rechecked after the loop so that a voice ending exactly on the last output frame stops or
    // wraps now, rather than on the next call.
    if (v.position >= end) {
        if (v.looping) {
            v.position %= end;
        } else {
            v.playing = false;
            v.position = 0;
        }
    }
}

// Clamps the 32-bit sum to the int16 range. For example, two full-scale voices adding to 65534
// come out as 32767.
std::int16_t saturate(std::int32_t s) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(s, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

} // namespace

// Converts hundredths of a decibel to Q16 gain as 10^(v/2000). For example, -600 gives 10^-0.3 ≈
// 0.501, which is about 32846; kVolumeMin maps to silence (0).
std::int32_t volumeGainQ16(int hundredthsOfDecibel) {
    const int v = std::clamp(hundredthsOfDecibel, kVolumeMin, kVolumeMax);
    if (v == kVolumeMin) return 0;
    return static_cast<std::int32_t>(std::lround(std::pow(10.0, v / 2000.0) * 65536.0));
}

// --- SoftSoundBuffer ---------------------------------------------------------------------------

SoftSoundBuffer::SoftSoundBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<Voice> voice)
    : core_(std::move(core)), voice_(std::move(voice)) {}

// The voice is removed under the lock, so mix never walks a list that is changing.
SoftSoundBuffer::~SoftSoundBuffer() {
    std::lock_guard lock(core_->mutex);
    auto& voices = core_->voices;
    voices.erase(std::remove(voices.begin(), voices.end(), voice_), voices.end());
}

PcmFormat SoftSoundBuffer::format() const {
    return voice_->format;
}

std::size_t SoftSoundBuffer::bytes() const {
    return voice_->data.size();
}

// Gives write access as up to two regions that wrap around the end of the buffer. For example,
// with 100 bytes, offset 80 and count 50, the first region is 20 bytes at 80 and the second is 30
// bytes at 0. The count is capped at the buffer size. An offset past the end or a zero count
// returns empty regions without taking a lock count.
LockedRegions SoftSoundBuffer::lock(std::size_t offset, std::size_t count) {
    std::lock_guard lock(core_->mutex);
    auto& data = voice_->data;
    if (offset >= data.size() || count == 0) return {};
    count = std::min(count, data.size());
    LockedRegions regions;
    regions.first = data.data() + offset;
    regions.firstBytes = std::min(count, data.size() - offset);
    if (count > regions.firstBytes) {
        regions.second = data.data();
        regions.secondBytes = count - regions.firstBytes;
    }
    ++voice_->locks;
    return regions;
}

// Empty regions did not raise the count in lock, so they are ignored here too.
void SoftSoundBuffer::unlock(const LockedRegions& regions) {
    if (!regions.first) return;
    std::lock_guard lock(core_->mutex);
    if (voice_->locks > 0) --voice_->locks;
}

// Playback starts from the current position; nothing rewinds here.
void SoftSoundBuffer::play(bool looping) {
    std::lock_guard lock(core_->mutex);
    voice_->playing = true;
    voice_->looping = looping;
}

void SoftSoundBuffer::stop() {
    std::lock_guard lock(core_->mutex);
    // The position is kept, so a later play resumes where the sound stopped.
    voice_->playing = false;
}

bool SoftSoundBuffer::isPlaying() const {
    std::lock_guard lock(core_->mutex);
    return voice_->playing;
}

bool SoftSoundBuffer::isLooping() const {
    std::lock_guard lock(core_->mutex);
    return voice_->looping;
}

void SoftSoundBuffer::setVolume(int hundredthsOfDecibel) {
    const int v = std::clamp(hundredthsOfDecibel, kVolumeMin, kVolumeMax);
    const std::int32_t gain = volumeGainQ16(v);
    std::lock_guard lock(core_->mutex);
    voice_->volume = v;
    voice_->gain = gain;
}

int SoftSoundBuffer::volume() const {
    std::lock_guard lock(core_->mutex);
    return voice_->volume;
}

std::size_t SoftSoundBuffer::playCursor() const {
    std::lock_guard lock(core_->mutex);
    // Whole frames only; the fractional part of the position is dropped.
    return static_cast<std::size_t>(voice_->position >> 32) * voice_->format.blockAlign();
}

void SoftSoundBuffer::setPlayCursor(std::size_t offset) {
    std::lock_guard lock(core_->mutex);
    const std::size_t frame = offset / voice_->format.blockAlign();
    // Offsets past the last frame are ignored, and an offset inside a frame rounds down to that
    // frame's start.
    if (frame >= voice_->frames) return;
    voice_->position = static_cast<std::uint64_t>(frame) << 32;
}

// --- SoftMixer ---------------------------------------------------------------------------------

SoftMixer::SoftMixer(int outputRate, bool outputAvailable)
    : outputRate_(std::clamp(outputRate, 1, kMaxRate)), outputAvailable_(outputAvailable),
      core_(std::make_shared<MixerCore>()) {}

SoftMixer::~SoftMixer() = default;

// Succeeds only when output was reported available at construction.
bool SoftMixer::open() {
    open_ = outputAvailable_;
    return open_;
}

bool SoftMixer::isOpen() const {
    return open_;
}

std::unique_ptr<SoundBuffer> SoftMixer::createBuffer(const PcmFormat& format, std::size_t bytes) {
    if (!open_) return nullptr;
    if (format.channels < 1 || format.channels > 2) return nullptr;
    if (format.sampleRate < 1 || format.sampleRate > kMaxRate) return nullptr;
    // A size that is not a multiple of blockAlign leaves trailing bytes that are never played.
    if (bytes < static_cast<std::size_t>(format.blockAlign()) || bytes > kMaxBufferBytes) return nullptr;
    auto voice = std::make_shared<Voice>();
    voice->format = format;
    voice->data.assign(bytes, 0);
    voice->frames = bytes / format.blockAlign();
    voice->step =
        (static_cast<std::uint64_t>(format.sampleRate) << 32) / static_cast<std::uint64_t>(outputRate_);
    {
        std::lock_guard lock(core_->mutex);
        core_->voices.push_back(voice);
    }
    return std::make_unique<SoftSoundBuffer>(core_, std::move(voice));
}

// Writes `frames` interleaved stereo pairs, so 2 × frames samples, to `out`. The mutex is held for
// the whole call.
void SoftMixer::mix(std::int16_t* out, std::size_t frames) {
    if (!out) return;
    std::array<std::int32_t, 2 * kChunkFrames> acc;
    std::lock_guard lock(core_->mutex);
    while (frames > 0) {
        const std::size_t count = std::min(frames, kChunkFrames);
        std::fill_n(acc.begin(), 2 * count, 0);
        for (const auto& voice : core_->voices) {
            if (voice->playing && voice->locks == 0) mixVoice(*voice, acc.data(), count);
        }
        for (std::size_t i = 0; i < 2 * count; ++i) out[i] = saturate(acc[i]);
        out += 2 * count;
        frames -= count;
    }
}

// Advances playing, unlocked voices as mix would over `frames` output frames, without writing any
// samples.
void SoftMixer::skip(std::uint64_t frames) {
    std::lock_guard lock(core_->mutex);
    for (const auto& voice : core_->voices) {
        Voice& v = *voice;
        if (!v.playing || v.locks != 0) continue;
        // In floating point: step × frames may not fit 64 bits, and a frame of error is fine here.
        const double length = static_cast<double>(v.frames);
        double at = static_cast<double>(v.position) / 4294967296.0 +
                    static_cast<double>(v.step) / 4294967296.0 * static_cast<double>(frames);
        if (at >= length) {
            if (!v.looping) {
                v.playing = false;
                v.position = 0;
                continue;
            }
            at = std::fmod(at, length);
        }
        // The cap keeps the position below the end, since rounding `at` up to 2^32 steps could
        // otherwise land exactly on `frames << 32`.
        v.position = std::min(static_cast<std::uint64_t>(at * 4294967296.0), (v.frames << 32) - 1);
    }
}

} // namespace bramble::sys
