#include "system/sdl/sdl_sound.h"

#include <SDL2/SDL.h>

namespace bramble::sys {

SdlSoundDevice::SdlSoundDevice() : SoftMixer(kRate) {}

SdlSoundDevice::~SdlSoundDevice() {
    // The callback must stop before the mixer it calls goes away.
    close();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundDevice::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool SdlSoundDevice::open() {
    if (isOpen()) return true;
    if (!audioStarted_) audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioStarted_) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kFrames;
    wanted.callback = &SdlSoundDevice::fill;
    wanted.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) return false;
    if (!SoftMixer::open()) {
        close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SDLCALL SdlSoundDevice::fill(void* self, Uint8* stream, int bytes) {
    // Stereo 16-bit: four bytes a frame. The stream is suitably aligned for samples.
    const std::size_t frames = bytes > 0 ? static_cast<std::size_t>(bytes) / 4 : 0;
    static_cast<SdlSoundDevice*>(self)->mix(reinterpret_cast<std::int16_t*>(stream), frames);
}

} // namespace bramble::sys
