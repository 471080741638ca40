#pragma once
// Sound effects and one music track. Every sound is decoded whole into memory before it starts
// and copied into a buffer of its own on the sound device. A sound definition offers several
// wave variants, one picked at random per start; music fades out over half a second before the
// next track starts; positional sounds get quieter with their distance from the camera.
//
// Volumes are fractions 0..1 here and hundredths of a decibel on the device: v > 0 plays at
// (v − 1) × 4000 (1 is full volume, 0.5 is −20 dB), v <= 0 is silence.
//
// Pause reasons keep apart who paused what: a pause for one reason is undone only by a resume for
// the same reason, and a sound already paused ignores further pauses.

#include <cstdint>
#include <list>
#include <memory>

namespace bramble {

namespace sys {
class SoundDevice;
class SoundBuffer;
} // namespace sys

class Audio;
class SoundData;
class Wave;

enum PauseReason : std::int32_t {
    kPauseSingle = 1, // one sound, by script
    kPauseScript = 2, // all sounds or the music, by script
    kPauseWindow = 3, // the window lost focus, or the script paused everything
    kPauseVideo = 4,  // a video plays
};

// A volume fraction as the device takes it, in hundredths of a decibel.
int deviceVolume(float volume);

// One sound in progress: a wave of its definition playing from a buffer of its own. Sounds are
// owned by the audio (its list, or its music slot); others watch them through weak references.
class Sound : public std::enable_shared_from_this<Sound> {
public:
    explicit Sound(Audio& audio);
    // A releaseWhenUnused wave gives its definition's use back, unloading the waves of a
    // definition nobody uses any more.
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Loads the definition's waves, picks one at random and copies it into a new buffer; false
    // when there is nothing to play (no wave, no PCM data, or no buffer).
    bool start(SoundData& soundData, sys::SoundDevice& device);

    void pause(std::int32_t reason);
    void resume(std::int32_t reason);
    // False once finished; true while held by an action, paused or inaudible; otherwise whether
    // the buffer still plays (a sound found stopped is finished from then on).
    bool isAlive();
    // Gives the sound the next id of the audio and returns it.
    std::int32_t requestId();
    // The volume for a distance from the camera: the sound volume up to the near distance, none
    // beyond the far distance, linear in between.
    void setDistance(float distance);
    void setVolume(float volume);
    bool isPlaying() const;
    bool isPaused() const { return pauseReason != 0; }

    std::unique_ptr<sys::SoundBuffer> buffer;
    SoundData* definition = nullptr;
    Wave* wave = nullptr;
    std::int32_t id = 0; // 0 until asked for
    std::int32_t pauseReason = 0;
    bool looping = false;
    bool heldByAction = false;
    bool finished = false;
    // Nothing makes a sound inaudible yet: distance only silences it. Kept so that a sound taken
    // off the device stays alive and in its action's hands.
    bool audible = true;
    bool removable = true;

private:
    Audio& audio_;
    bool usesDefinition_ = false; // counted among the definition's users
};

class Audio {
public:
    static constexpr float kMusicFadeSeconds = 0.5f;

    // Opens the sound output. Without one, a message box says so once and every operation does
    // nothing.
    Audio();
    // Stops and deletes the music and every sound.
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // After the window exists: pauses and resumes everything for the window's reason when it is
    // left and activated again.
    void initialise();
    bool hasDevice() const { return device_ != nullptr; }

    // Starts a sound from a random variant of the definition at the sound volume; none without a
    // device or definition, or when it cannot play. The sound lives in the audio's list until it
    // is found finished.
    Sound* playSound(SoundData* soundData, bool looping);
    // Switches the music. The same definition as the current music keeps playing; another one
    // (or none, for silence) fades the current music out and starts afterwards at full music
    // volume, without fading in. With no music playing it starts at once.
    void playMusic(SoundData* soundData);
    // The first sound in the list with that id (0: the first that never received one).
    Sound* findSound(std::int32_t id);

    // In percent, applied at once to every sound in progress or to the music.
    void setSoundVolume(std::int32_t percent);
    void setMusicVolume(std::int32_t percent);
    void setNearDistance(std::int32_t distance);
    void setFarDistance(std::int32_t distance);

    void pauseMusic(std::int32_t reason);
    void resumeMusic(std::int32_t reason);
    void pauseSounds(std::int32_t reason);
    void resumeSounds(std::int32_t reason);
    // Deletes every sound whose removable flag is set.
    void removeRemovableSounds();

    // Once per game update, last: the music fade with the game's frame time, then every sound
    // that is no longer alive is deleted.
    void update();
    void update(float frameDelta);

    Sound* music() const { return music_.get(); }
    SoundData* queuedMusic() const { return queuedMusic_; }
    // 0: no fade; −1 … 0: fading out.
    float musicFade() const { return musicFade_; }
    const std::list<std::shared_ptr<Sound>>& sounds() const { return sounds_; }
    float soundVolume() const { return soundVolume_; }
    float musicVolume() const { return musicVolume_; }
    std::int32_t nearDistance() const { return nearDistance_; }
    std::int32_t farDistance() const { return farDistance_; }
    std::int32_t distanceRange() const { return distanceRange_; }
    std::int32_t nextSoundId() { return ++lastSoundId_; }

private:
    std::shared_ptr<Sound> startSound(SoundData& soundData, bool looping);
    void applyMusicVolume();
    void setDistances(std::int32_t nearDistance, std::int32_t farDistance);

    sys::SoundDevice* device_ = nullptr;
    std::shared_ptr<Sound> music_;
    SoundData* queuedMusic_ = nullptr;
    float musicFade_ = 0.0f;
    std::list<std::shared_ptr<Sound>> sounds_;
    float musicVolume_ = 0.5f;
    float soundVolume_ = 0.5f;
    std::int32_t nearDistance_ = 200;
    std::int32_t farDistance_ = 600;
    std::int32_t distanceRange_ = 400;
    std::int32_t lastSoundId_ = 0;
    bool hooksInstalled_ = false;
};

} // namespace bramble
