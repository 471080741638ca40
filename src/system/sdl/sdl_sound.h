#pragma once
// The sound device of the SDL backend: the software mixer, fed to one SDL audio device whose
// callback mixes every playing buffer.

#include "system/soft_sound.h"

#include <SDL2/SDL_audio.h>

namespace bramble::sys {

class SdlSoundDevice final : public SoftMixer {
public:
    static constexpr int kRate = 44100;
    // Frames per callback: small, so a sound starts within a few hundredths of a second.
    static constexpr int kFrames = 1024;

    SdlSoundDevice();
    ~SdlSoundDevice() override;

    // Opens the default output as stereo 16-bit at kRate; SDL converts if the hardware differs.
    bool open() override;

    SDL_AudioDeviceID deviceId() const { return device_; }

private:
    static void SDLCALL fill(void* self, Uint8* stream, int bytes);
    void close();

    bool audioStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
};

} // namespace bramble::sys
