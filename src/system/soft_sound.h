#pragma once
// A sound device mixed in software: buffers keep their PCM bytes in memory and SoftMixer::mix()
// renders every playing buffer into interleaved signed 16-bit stereo. The SDL backend calls mix()
// from its audio thread; the headless backend calls it as its virtual clock advances.
//
// Threading: buffers are used from the engine's thread while mix() may run on another. Every piece
// of shared state sits behind one mutex held only briefly; mix() never allocates. A buffer removes
// itself from the mixer when destroyed, and buffers keep the mixer's shared state alive, so either
// may be destroyed first. While a buffer is locked for writing the mixer leaves it out (it neither
// sounds nor advances), so the mixer never reads bytes the engine is writing.

#include "system/sound.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bramble::sys {

namespace soft_sound_detail {
struct Voice;
struct MixerCore;
} // namespace soft_sound_detail

class SoftSoundBuffer : public SoundBuffer {
public:
    SoftSoundBuffer(std::shared_ptr<soft_sound_detail::MixerCore> core,
                    std::shared_ptr<soft_sound_detail::Voice> voice);
    ~SoftSoundBuffer() override;
    SoftSoundBuffer(const SoftSoundBuffer&) = delete;
    SoftSoundBuffer& operator=(const SoftSoundBuffer&) = delete;

    PcmFormat format() const override;
    std::size_t bytes() const override;
    LockedRegions lock(std::size_t offset, std::size_t count) override;
    void unlock(const LockedRegions& regions) override;
    void play(bool looping) override;
    void stop() override;
    bool isPlaying() const override;
    bool isLooping() const override;
    void setVolume(int hundredthsOfDecibel) override;
    int volume() const override;
    std::size_t playCursor() const override;
    // Moves the play cursor to `offset` rounded down to a whole frame; an offset past the end is
    // refused and leaves the cursor where it was.
    void setPlayCursor(std::size_t offset) override;

private:
    std::shared_ptr<soft_sound_detail::MixerCore> core_;
    std::shared_ptr<soft_sound_detail::Voice> voice_;
};

class SoftMixer : public SoundDevice {
public:
    // `outputRate` is the mixed stream's frames per second. With `outputAvailable` false, open()
    // fails (a machine with no sound output, or a test of that case).
    explicit SoftMixer(int outputRate, bool outputAvailable = true);
    ~SoftMixer() override;
    SoftMixer(const SoftMixer&) = delete;
    SoftMixer& operator=(const SoftMixer&) = delete;

    // A backend with a real output device overrides open() to start it and calls this one.
    bool open() override;
    bool isOpen() const override;
    // Buffers have 1 or 2 channels, a rate of 1..384000 Hz and at least one whole frame; null
    // otherwise and before a successful open().
    std::unique_ptr<SoundBuffer> createBuffer(const PcmFormat& format, std::size_t bytes) override;

    int outputRate() const { return outputRate_; }
    // Renders `frames` stereo frames (2 × frames samples) of every playing buffer into `out`,
    // replacing what was there, and advances their play cursors.
    void mix(std::int16_t* out, std::size_t frames);
    // Advances every playing buffer as mix() would for `frames` frames, without rendering: for
    // long stretches of time nobody listens to (cursors are exact to within a frame).
    void skip(std::uint64_t frames);

private:
    int outputRate_;
    bool outputAvailable_;
    bool open_ = false;
    std::shared_ptr<soft_sound_detail::MixerCore> core_;
};

// The linear gain of a volume in hundredths of a decibel, 10^(v / 2000), in 1/65536 units:
// 65536 at 0 and exactly 0 at kVolumeMin or below.
std::int32_t volumeGainQ16(int hundredthsOfDecibel);

} // namespace bramble::sys
