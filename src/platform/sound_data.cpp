#include "platform/sound_data.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"

namespace bramble {

void Wave::readRecord() {
    if (loaded) return;
    if (auto stream = data().openAt(offset)) {
        name = stream->readString();
        releaseWhenUnused = stream->readByte() != 0;
    }
    loaded = true;
}

void Wave::load() {
    readRecord();
    if (!pcmLoaded) decode();
}

void Wave::unload() {
    name.clear();
    loaded = false;
    pcm.clear();
    pcm.shrink_to_fit();
    pcmLoaded = false;
}

void SoundData::load() {
    if (loaded) {
        // The waves may have been released while the definition stayed (a finished sound frees
        // releaseWhenUnused waves): load them again.
        for (Wave* wave : waves) wave->load();
        return;
    }
    waves.clear();
    if (auto stream = data().openAt(offset)) {
        std::int32_t count = stream->readInt32();
        // Each index takes four bytes: a count beyond the bytes left is damage, not a sound.
        if (count < 0) count = 0;
        if (count > stream->bytesLeft() / 4) count = stream->bytesLeft() / 4;
        for (std::int32_t i = 0; i < count; ++i) {
            if (Wave* wave = data().wave(stream->readInt32())) {
                wave->load();
                waves.push_back(wave);
            }
        }
    }
    loaded = true;
}

void SoundData::unload() {
    if (!loaded) return;
    for (Wave* wave : waves) wave->unload();
    waves.clear();
    loaded = false;
}

bool SoundData::wavesLoaded() const {
    if (!loaded) return false;
    for (const Wave* wave : waves)
        if (!wave->pcmLoaded) return false;
    return true;
}

} // namespace bramble
