#pragma once
// The sound device: secondary buffers of 16-bit PCM that play once or loop, mixed by the backend.
//
// A buffer holds `bytes` bytes of interleaved signed 16-bit samples in the format it was made
// with. Writing goes through lock/unlock, which may wrap around the end of the buffer (two
// regions). The play cursor is the byte offset the mixer reads next; it advances as sound plays
// (on the headless backend, with the virtual clock). A buffer playing once stops at its end; a
// looping buffer wraps to 0. Stop keeps the play position; play resumes from it.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bramble::sys {

struct PcmFormat {
    int channels = 2;
    int sampleRate = 44100;
    // Bytes of one frame of all channels: channels × 2.
    int blockAlign() const { return channels * 2; }
};

struct LockedRegions {
    std::uint8_t* first = nullptr;
    std::size_t firstBytes = 0;
    std::uint8_t* second = nullptr; // the part that wrapped to the buffer's start, if any
    std::size_t secondBytes = 0;
};

// Volume in hundredths of a decibel: 0 is full volume, -10000 silence.
inline constexpr int kVolumeMax = 0;
inline constexpr int kVolumeMin = -10000;

class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual PcmFormat format() const = 0;
    virtual std::size_t bytes() const = 0;
    // Write access to `count` bytes starting at `offset`, wrapping at the end of the buffer; `count`
    // is cut to the buffer's size.
    virtual LockedRegions lock(std::size_t offset, std::size_t count) = 0;
    virtual void unlock(const LockedRegions& regions) = 0;
    virtual void play(bool looping) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isLooping() const = 0;
    // Clamped to kVolumeMin..kVolumeMax.
    virtual void setVolume(int hundredthsOfDecibel) = 0;
    virtual int volume() const = 0;
    virtual std::size_t playCursor() const = 0;
    virtual void setPlayCursor(std::size_t offset) = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Opens the output; false when there is no sound output (the engine then plays nothing).
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // Null when the buffer cannot be made (no output, a bad format or a zero size).
    virtual std::unique_ptr<SoundBuffer> createBuffer(const PcmFormat& format, std::size_t bytes) = 0;
};

} // namespace bramble::sys
