/*
 * Plays sound effects and a single music track. Audio keeps the device pointer, a music slot and a
 * list of sounds. playSound and playMusic both build a Sound through startSound, which loads the
 * definition and copies a randomly chosen wave into a new device buffer. update advances the music
 * fade and drops sounds that are no longer alive. initialise must run after the window exists: it
 * installs window hooks that pause and resume everything for kPauseWindow, and the destructor
 * removes them. deviceVolume maps volume fractions to device units.
 */
#include "platform/audio.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "platform/sound_data.h"
#include "platform/window.h"
#include "system/os.h"
#include "system/sound.h"
#include "system/system.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace bramble {

// 1.0 gives 0, 0.5 gives −2000 and 0.01 gives −3960, each then floored at kVolumeMin. A volume
// above 1 gives a positive value.
int deviceVolume(float volume) {
    if (volume <= 0.0f) return sys::kVolumeMin;
    return std::max(static_cast<int>((volume - 1.0f) * 4000.0f), sys::kVolumeMin);
}

// --- Sound ---------------------------------------------------------------------------------------

Sound::Sound(Audio& audio) : audio_(audio) {}

Sound::~Sound() {
    // The buffer is stopped before it is released.
    if (buffer) buffer->stop();
    buffer.reset();
    // The use is given back only if start counted one; the waves are unloaded when no user is
    // left.
    if (usesDefinition_ && --definition->users <= 0) definition->unload();
}

bool Sound::start(SoundData& soundData, sys::SoundDevice& device) {
    definition = &soundData;
    if (!soundData.wavesLoaded()) {
        soundData.load();
        resyncGameClock();
    }
    // definition is already set at this point, but usesDefinition_ stays false, so the destructor
    // gives no use back.
    if (soundData.waves.empty()) return false;
    wave =
        soundData.waves[static_cast<std::size_t>(randomUpTo(static_cast<int>(soundData.waves.size()) - 1))];
    if (wave->releaseWhenUnused) {
        ++soundData.users;
        usesDefinition_ = true;
    }
    const sys::PcmFormat format{wave->waveFormat.channels, wave->waveFormat.samplesPerSecond};
    buffer = device.createBuffer(format, wave->pcm.size());
    if (!buffer) return false;
    // The locked area may come back as two regions; the second copy continues in the PCM data
    // right after the bytes the first took.
    const sys::LockedRegions regions = buffer->lock(0, wave->pcm.size());
    if (regions.first) std::memcpy(regions.first, wave->pcm.data(), regions.firstBytes);
    if (regions.second)
        std::memcpy(regions.second, wave->pcm.data() + regions.firstBytes, regions.secondBytes);
    buffer->unlock(regions);
    return true;
}

void Sound::pause(std::int32_t reason) {
    // Reason 0 means "not paused", so it cannot pause a sound; a sound already paused for any
    // reason keeps its first reason.
    if (pauseReason != 0 || reason == 0) return;
    pauseReason = reason;
    buffer->stop();
}

void Sound::resume(std::int32_t reason) {
    // Only a resume with the reason the sound was paused for restarts it, and it restarts with its
    // own looping flag.
    if (pauseReason == 0 || pauseReason != reason) return;
    pauseReason = 0;
    buffer->play(looping);
}

bool Sound::isAlive() {
    if (finished) return false;
    // A sound held by an action, paused or inaudible is kept without asking the buffer.
    if (heldByAction || pauseReason != 0 || !audible) return true;
    // Latched: once the buffer is found stopped, every later call returns false without asking
    // again.
    finished = !buffer->isPlaying();
    return !finished;
}

std::int32_t Sound::requestId() {
    id = audio_.nextSoundId();
    return id;
}

void Sound::setDistance(float distance) {
    const float volume = audio_.soundVolume();
    // With near 200, far 600 and volume 0.5, distance 400 gives 0.5 × (1 − 200 / 400) = 0.25. When
    // near equals far, the in-between branch cannot be reached, so a zero range is never divided
    // by.
    if (distance > static_cast<float>(audio_.farDistance()))
        buffer->setVolume(sys::kVolumeMin);
    else if (distance <= static_cast<float>(audio_.nearDistance()))
        setVolume(volume);
    else
        setVolume(volume * (1.0f - (distance - static_cast<float>(audio_.nearDistance())) /
                                       static_cast<float>(audio_.distanceRange())));
}

void Sound::setVolume(float volume) {
    buffer->setVolume(deviceVolume(volume));
}

bool Sound::isPlaying() const {
    return buffer->isPlaying();
}

// --- Audio ---------------------------------------------------------------------------------------

Audio::Audio() {
    sys::SoundDevice& device = sys::sound();
    // device_ is set only when the device opens; otherwise it stays null, and every operation that
    // needs the device checks it.
    if (device.open()) {
        device_ = &device;
        return;
    }
    // Told without waiting: the game goes on silently whether or not the box is ever seen or closed.
    // The log line is written by initialise, once the log has been emptied for this run.
    sys::os().notify("Failed to initialize sound.", kMessageTitle, sys::MessageIcon::Information);
}

Audio::~Audio() {
    // The hook lambdas capture this, so they are cleared before the audio goes.
    if (hooksInstalled_ && singletons().window) {
        WindowHooks& hooks = window().hooks();
        hooks.pauseAudio = nullptr;
        hooks.resumeAudio = nullptr;
    }
    music_.reset();
    sounds_.clear();
}

void Audio::initialise() {
    if (Window* w = singletons().window) {
        // Both hooks act on the music and the sounds alike, for the window's reason only.
        w->hooks().pauseAudio = [this] {
            pauseMusic(kPauseWindow);
            pauseSounds(kPauseWindow);
        };
        w->hooks().resumeAudio = [this] {
            resumeMusic(kPauseWindow);
            resumeSounds(kPauseWindow);
        };
        hooksInstalled_ = true;
    }
    log(device_ ? "Init sound successfully" : "Failed to initialize sound");
}

std::shared_ptr<Sound> Audio::startSound(SoundData& soundData, bool looping) {
    auto sound = std::make_shared<Sound>(*this);
    sound->looping = looping;
    // playSound checks device_ before calling, and playMusic returns early without it, so the
    // dereference always has a device.
    if (!sound->start(soundData, *device_)) return nullptr;
    return sound;
}

Sound* Audio::playSound(SoundData* soundData, bool looping) {
    if (!device_ || !soundData) return nullptr;
    std::shared_ptr<Sound> sound = startSound(*soundData, looping);
    if (!sound) return nullptr;
    sound->setVolume(soundVolume_);
    // The volume is set before play so the sound never starts at the buffer's default loudness.
    sound->buffer->play(looping);
    sounds_.push_back(sound);
    // The pointer stays valid while the sound is in the list; update erases it once it is no
    // longer alive.
    return sound.get();
}

void Audio::playMusic(SoundData* soundData) {
    if (!device_) return;
    if (music_) {
        if (music_->definition == soundData) {
            // Asked for again while fading out: it stays, and nothing replaces it.
            if (musicFade_ != 0.0f) {
                musicFade_ = 0.0f;
                queuedMusic_ = nullptr;
                applyMusicVolume();
            }
            return;
        }
        // A fade already under way goes on from where it is, so the volume never jumps back up.
        queuedMusic_ = soundData;
        // musicFade_ rises from −1 toward 0 in update; the queued music starts when it reaches 0.
        if (musicFade_ == 0.0f) musicFade_ = -1.0f;
        return;
    }
    // With no current music, any queued track is dropped and a null definition simply means
    // silence.
    queuedMusic_ = nullptr;
    if (!soundData) return;
    music_ = startSound(*soundData, true);
    if (!music_) return;
    musicFade_ = 0.0f;
    applyMusicVolume();
    music_->buffer->play(true);
}

Sound* Audio::findSound(std::int32_t id) {
    for (const auto& sound : sounds_)
        if (sound->id == id) return sound.get();
    return nullptr;
}

void Audio::setSoundVolume(std::int32_t percent) {
    // There is no clamping: 75 gives 0.75, and 150 gives 1.5, which deviceVolume turns into +2000.
    soundVolume_ = static_cast<float>(percent) * 0.01f;
    for (const auto& sound : sounds_) sound->setVolume(soundVolume_);
}

void Audio::setMusicVolume(std::int32_t percent) {
    musicVolume_ = static_cast<float>(percent) * 0.01f;
    applyMusicVolume();
}

void Audio::applyMusicVolume() {
    // During a fade the new volume is where the rest of the fade starts from.
    if (music_) music_->setVolume(musicFade_ < 0.0f ? musicVolume_ * -musicFade_ : musicVolume_);
}

void Audio::setDistances(std::int32_t nearDistance, std::int32_t farDistance) {
    nearDistance_ = nearDistance;
    farDistance_ = farDistance;
    // The subtraction is done in 64 bits: near = INT_MIN and far = INT_MAX would overflow in 32
    // bits, and here the range clamps to INT_MAX instead.
    const std::int64_t range = std::int64_t{farDistance} - nearDistance;
    distanceRange_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        range, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void Audio::setNearDistance(std::int32_t distance) {
    setDistances(distance, farDistance_);
}

void Audio::setFarDistance(std::int32_t distance) {
    setDistances(nearDistance_, distance);
}

void Audio::pauseMusic(std::int32_t reason) {
    if (music_) music_->pause(reason);
}

void Audio::resumeMusic(std::int32_t reason) {
    if (music_) music_->resume(reason);
}

void Audio::pauseSounds(std::int32_t reason) {
    for (const auto& sound : sounds_) sound->pause(reason);
}

void Audio::resumeSounds(std::int32_t reason) {
    for (const auto& sound : sounds_) sound->resume(reason);
}

void Audio::removeRemovableSounds() {
    std::erase_if(sounds_, [](const std::shared_ptr<Sound>& sound) { return sound->removable; });
}

void Audio::update() {
    update(frameDelta());
}

void Audio::update(float frameDelta) {
    if (music_ && musicFade_ != 0.0f) {
        // With a 0.5 s fade at 1/60 s per frame, the fade rises by about 0.0333 each frame, from
        // −1 to 0 in 30 frames.
        musicFade_ += frameDelta / kMusicFadeSeconds;
        if (musicFade_ < 0.0f) {
            music_->setVolume(musicVolume_ * -musicFade_);
        } else {
            // At 0 or above the track is dropped. The queued one then goes through playMusic with
            // an empty music slot, so it starts at once at full music volume.
            music_.reset();
            musicFade_ = 0.0f;
            if (SoundData* next = queuedMusic_) playMusic(next);
        }
    }
    // Sounds are swept after the fade, each judged by isAlive.
    std::erase_if(sounds_, [](const std::shared_ptr<Sound>& sound) { return !sound->isAlive(); });
}

} // namespace bramble
