#pragma once
// A headless backend and a data manager over a temporary game folder, with waves and sound
// definitions made in memory or stored as records the way content stores them.

#include "app/engine.h"
#include "content/data.h"
#include "platform/sound_data.h"
#include "support/headless.h"
#include "support/main_data_builder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace bramble::test {

class AudioFixture : public ::testing::Test {
protected:
    AudioFixture() {
        data = std::make_unique<Data>(temp.path().string() + "/");
        singletons().data = data.get();
    }
    ~AudioFixture() override { singletons() = Singletons{}; }

    // A loaded wave of `frames` mono frames at 44100 Hz, every sample 1000.
    Wave& addWave(std::size_t frames) {
        auto wave = std::make_unique<Wave>();
        wave->name = "Wave" + std::to_string(data->waves.size());
        wave->loaded = wave->pcmLoaded = true;
        for (std::size_t i = 0; i < frames; ++i) wave->pcm.insert(wave->pcm.end(), {0xE8, 0x03});
        wave->waveFormat = WaveFormat{1, 1, 44100, 88200, 2, 16};
        data->waves.push_back(std::move(wave));
        return *data->waves.back();
    }
    SoundData& addSound(std::vector<Wave*> waves) {
        auto sound = std::make_unique<SoundData>();
        sound->loaded = true;
        sound->waves = std::move(waves);
        data->sounds.push_back(std::move(sound));
        return *data->sounds.back();
    }
    // A sound definition and its one wave stored as records of a development main data file; the
    // wave is the loose file "Sfx\Tone.aac" (0.28 s of stereo AAC at 44100 Hz). Nothing is loaded.
    SoundData& storedSound(bool releaseWhenUnused) {
        temp.write("Sfx/Tone.aac",
                   TempFolder::read(std::string(BRAMBLE_TEST_DATA) + "/audio/tone_stereo.aac"));
        Bytes records;
        lengthString(records, "Sfx\\Tone.aac").u8(releaseWhenUnused ? 1 : 0);
        const auto soundOffset = static_cast<std::int32_t>(records.data.size());
        records.i32(1).i32(static_cast<std::int32_t>(data->waves.size()));
        temp.write("Content/Data/Data.gd", records);
        auto wave = std::make_unique<Wave>();
        data->waves.push_back(std::move(wave));
        auto sound = std::make_unique<SoundData>();
        sound->offset = soundOffset;
        data->sounds.push_back(std::move(sound));
        return *data->sounds.back();
    }

    HeadlessScope backend = installHeadless();
    TempFolder temp;
    std::unique_ptr<Data> data;
};

} // namespace bramble::test
