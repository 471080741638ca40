#pragma once
// Sound records: a wave is one piece of PCM sound; a sound definition is a set of interchangeable
// waves, one of which is picked at random each time the sound starts.

#include "content/records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bramble {

struct WaveFormat {
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = 0;
    std::int32_t samplesPerSecond = 0;
    std::int32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 16;
};

// PCM data decoded from a wave data block, and why decoding stopped early ("" when it read the
// whole input). Damaged input keeps what decoded before the damage.
struct DecodedWave {
    std::vector<std::uint8_t> pcm;
    WaveFormat format;
    std::string problem;
};

// The most PCM data one sound can hold (the largest sound buffer); decoding stops there.
inline constexpr std::size_t kMaxWaveBytes = 0x0FFFFFFC;

// An AAC stream (ADTS or ADIF) decoded to 16-bit PCM with the format of its frames.
DecodedWave decodeAac(std::span<const std::uint8_t> stream);
// A canonical WAV file: a 44-byte header, then 16-bit PCM data.
DecodedWave readWav(std::span<const std::uint8_t> file);

class Wave : public DataBase {
public:
    std::string name;
    bool releaseWhenUnused = false;
    bool inArchive = false;
    std::int32_t archiveOffset = 0;
    std::int32_t format = 0; // of the wave data block: 0 AAC, 1 WAV, anything else nothing
    std::vector<std::uint8_t> pcm;
    WaveFormat waveFormat;
    bool pcmLoaded = false;

    // Reads name and releaseWhenUnused unless already read.
    void readRecord();
    // The record, then the PCM data: the sound archive's wave data block when the archive has one
    // for this wave, else the loose file named by the record, as AAC. Idempotent; a wave that
    // cannot be decoded is loaded empty (with a log line naming it) and not tried again.
    void load();
    // Frees the name and the PCM data.
    void unload();

private:
    void decode();
};

class SoundData : public DataBase {
public:
    std::int32_t users = 0;
    std::vector<Wave*> waves; // into the data manager's wave table

    // Reads the wave indexes and loads each wave.
    void load();
    void unload();
    // True when every wave of the definition has its PCM data.
    bool wavesLoaded() const;
};

} // namespace bramble
