// Sounds and music on the headless backend, whose sound plays as its virtual clock advances.
#include "app/console.h"
#include "app/engine.h"
#include "audio_fixture.h"
#include "content/data.h"
#include "content/text.h"
#include "platform/audio.h"
#include "platform/sound_data.h"
#include "platform/window.h"
#include "support/read_file.h"
#include "system/sound.h"

#include <gtest/gtest.h>
#include <map>

using namespace bramble;
using namespace bramble::test;

namespace {

using AudioTest = AudioFixture;

// The expected values follow 4000 × (volume − 1): 0.25 gives 4000 × −0.75 = −3000, and 0.001 gives
// −3996. Zero and negative volumes drop to −10000, and 2.0 goes above full to +4000 rather than
// stopping at 0.
TEST(AudioVolume, FractionsBecomeHundredthsOfADecibel) {
    const std::pair<float, int> cases[] = {{1.0f, 0},      {0.5f, -2000},   {0.25f, -3000}, {0.001f, -3996},
                                           {0.0f, -10000}, {-1.0f, -10000}, {2.0f, 4000}};
    for (const auto& [volume, expected] : cases) EXPECT_EQ(deviceVolume(volume), expected) << volume;
}

// A backend with no sound output makes initialise fail. That failure must show exactly one message
// box and one log line, and afterwards every play request comes back empty.
TEST_F(AudioTest, WithoutSoundOutputNothingPlaysAndTheUserIsToldOnce) {
    sys::HeadlessConfig config;
    config.soundOutput = false;
    HeadlessScope silent = installHeadless(config);
    Console console;
    singletons().console = &console;
    Audio audio;
    // The console is created before Audio but gets its log path only now, after Audio is
    // constructed and before initialise, so the failure line is written to this file.
    console.setLogPath(temp.file("Console.txt")); // as the engine starts: the log opens after Audio
    audio.initialise();
    ASSERT_EQ(silent->headlessOs().messageBoxes().size(), 1u);
    EXPECT_EQ(silent->headlessOs().messageBoxes()[0].text, "Failed to initialize sound.");
    EXPECT_EQ(silent->headlessOs().messageBoxes()[0].title, kMessageTitle);
    EXPECT_EQ(readFileText(temp.file("Console.txt")), "Failed to initialize sound\r\n");

    // The stored sound is never loaded, so a failed device means playSound and playMusic return
    // before loading any waves.
    SoundData& sound = storedSound(false);
    EXPECT_EQ(audio.playSound(&sound, false), nullptr);
    audio.playMusic(&sound);
    EXPECT_EQ(audio.music(), nullptr);
    EXPECT_FALSE(sound.loaded) << "nothing is even loaded";
}

// A working output logs one success line and shows no message box.
TEST_F(AudioTest, InitialisingWithAnOutputSaysSo) {
    Console console;
    console.setLogPath(temp.file("Console.txt"));
    singletons().console = &console;
    Audio audio;
    audio.initialise();
    EXPECT_TRUE(audio.hasDevice());
    EXPECT_TRUE(backend->headlessOs().messageBoxes().empty());
    EXPECT_EQ(readFileText(temp.file("Console.txt")), "Init sound successfully\r\n");
}

// Each start must pick one of the three waves at random. The fixed seed makes the 3000 draws
// repeatable.
TEST_F(AudioTest, EachVariantStartsAboutEquallyOften) {
    Audio audio;
    // The three sizes differ, so the size of the buffer that plays shows which wave was chosen.
    Wave& a = addWave(100);
    Wave& b = addWave(200);
    Wave& c = addWave(300);
    SoundData& sound = addSound({&a, &b, &c});
    seedRandom(20240611);
    std::map<const Wave*, int> starts;
    constexpr int kStarts = 3000;
    for (int i = 0; i < kStarts; ++i) {
        Sound* playing = audio.playSound(&sound, false);
        ASSERT_NE(playing, nullptr);
        ++starts[playing->wave];
        EXPECT_EQ(playing->buffer->bytes(), playing->wave->pcm.size()) << "the chosen wave is what plays";
        // This drops the sound just started, so 3000 sounds do not pile up in the list.
        audio.removeRemovableSounds();
    }
    // Each wave should win about 1000 of the 3000 starts, within kStarts / 30 = 100.
    for (const Wave* wave : {&a, &b, &c}) EXPECT_NEAR(starts[wave], kStarts / 3, kStarts / 30);
}

// The default sound volume gives −2000, the device value for 0.5 in the first test. Setting 25
// maps to 0.25 and so to −3000, both for the looping sound already playing and for a new one.
TEST_F(AudioTest, ASoundStartsAtTheSoundVolumeAndFollowsItsChanges) {
    Audio audio;
    SoundData& sound = addSound({&addWave(44100)});
    Sound* first = audio.playSound(&sound, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->buffer->isPlaying());
    EXPECT_TRUE(first->buffer->isLooping());
    EXPECT_EQ(first->buffer->volume(), -2000);
    audio.setSoundVolume(25);
    EXPECT_EQ(first->buffer->volume(), -3000) << "applied at once to sounds in progress";
    EXPECT_EQ(audio.playSound(&sound, false)->buffer->volume(), -3000);
    // A null definition starts nothing.
    EXPECT_EQ(audio.playSound(nullptr, false), nullptr);
}

// Music plays in its own slot at the music volume. Asking for another track queues it and fades
// the current one out over four updates of 1/8 s.
TEST_F(AudioTest, MusicFadesOutOverHalfASecondThenTheQueuedTrackStartsAtFullVolume) {
    Audio audio;
    SoundData& first = addSound({&addWave(44100)});
    SoundData& second = addSound({&addWave(44100)});
    audio.playMusic(&first);
    Sound* music = audio.music();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->buffer->volume(), -2000);
    EXPECT_TRUE(music->buffer->isLooping());
    EXPECT_TRUE(audio.sounds().empty()) << "music is not one of the sounds";

    audio.playMusic(&second);
    EXPECT_EQ(audio.music(), music) << "the old track plays on while it fades";
    EXPECT_EQ(audio.queuedMusic(), &second);
    // Steps of 1/8 s: volume × 3/4, × 1/2, × 1/4, then the end of the fade.
    const int volumes[] = {-2500, -3000, -3500};
    for (int expected : volumes) {
        audio.update(0.125f);
        EXPECT_EQ(music->buffer->volume(), expected);
    }
    // The fourth step ends the fade. The queued track replaces the old one, the fade resets to 0
    // and the queue empties.
    audio.update(0.125f);
    ASSERT_NE(audio.music(), nullptr);
    EXPECT_EQ(audio.music()->definition, &second);
    EXPECT_EQ(audio.music()->buffer->volume(), -2000) << "no fade-in";
    EXPECT_EQ(audio.musicFade(), 0.0f);
    EXPECT_EQ(audio.queuedMusic(), nullptr);
}

// Six presented frames advance the virtual clock, so the play cursor has moved. Asking for the
// playing track again must keep that same buffer at that position.
TEST_F(AudioTest, TheSameMusicIsNotRestarted) {
    Audio audio;
    SoundData& track = addSound({&addWave(44100)});
    SoundData& other = addSound({&addWave(44100)});
    audio.playMusic(&track);
    Sound* music = audio.music();
    presentFrames(*backend, 6);
    const std::size_t cursor = music->buffer->playCursor();
    ASSERT_GT(cursor, 0u);
    audio.playMusic(&track);
    EXPECT_EQ(audio.music(), music);
    EXPECT_EQ(music->buffer->playCursor(), cursor);
    EXPECT_EQ(audio.musicFade(), 0.0f);

    // Asked for again while fading out to another track: it stays, at full music volume.
    audio.playMusic(&other);
    // Half of the fade has run, so the volume is reduced. Asking for the playing track again
    // cancels the fade and the queue, and the full music volume comes back at once.
    audio.update(0.25f);
    audio.playMusic(&track);
    EXPECT_EQ(audio.musicFade(), 0.0f);
    EXPECT_EQ(audio.queuedMusic(), nullptr);
    EXPECT_EQ(music->buffer->volume(), -2000);
    // The fade was cancelled, so a long update switches nothing.
    audio.update(1.0f);
    EXPECT_EQ(audio.music(), music);
}

// Each new request replaces the queued track without restarting the fade. The volume factor of the
// fade applies to whatever the music volume is now.
TEST_F(AudioTest, DuringAFadeTheLastRequestWinsAndTheVolumeCanChange) {
    Audio audio;
    SoundData& first = addSound({&addWave(44100)});
    SoundData& second = addSound({&addWave(44100)});
    SoundData& third = addSound({&addWave(44100)});
    audio.playMusic(&first);
    audio.playMusic(&second);
    audio.update(0.125f);
    audio.playMusic(&third);
    EXPECT_EQ(audio.queuedMusic(), &third);
    // One 1/8 s step has passed. The test expects −0.75 here, matching the 3/4 factor seen in the
    // volume.
    EXPECT_FLOAT_EQ(audio.musicFade(), -0.75f) << "the fade goes on";
    audio.setMusicVolume(100);
    // Volume 100 maps to 1.0, and 1.0 × 3/4 = 0.75 gives 4000 × −0.25 = −1000.
    EXPECT_EQ(audio.music()->buffer->volume(), -1000) << "the new volume × 3/4";
    audio.update(0.125f);
    // The second step gives 1.0 × 1/2 = 0.5, which is −2000.
    EXPECT_EQ(audio.music()->buffer->volume(), -2000);
    // Half a second of fade has now passed, so the third track starts at full volume, which is 0.
    audio.update(0.25f);
    EXPECT_EQ(audio.music()->definition, &third);
    EXPECT_EQ(audio.music()->buffer->volume(), 0);

    // None fades out into silence.
    audio.playMusic(nullptr);
    // Fading out to nothing leaves no music. Asking for nothing again while nothing plays stays a
    // no-op.
    audio.update(0.5f);
    EXPECT_EQ(audio.music(), nullptr);
    audio.playMusic(nullptr);
    EXPECT_EQ(audio.music(), nullptr);
}

// The cases imply a near limit of 200 and a far limit of 600. The factor is (600 − d) / 400, times
// the sound volume of 0.5. At 400 that is 0.5 × 0.5 = 0.25, which gives −3000, and at 500 it is
// 0.125, which gives −3500.
TEST_F(AudioTest, PositionalVolumeFallsLinearlyFromNearToFar) {
    Audio audio;
    Sound* sound = audio.playSound(&addSound({&addWave(44100)}), true);
    ASSERT_NE(sound, nullptr);
    struct Case {
        float distance;
        int volume;
    } cases[] = {{0, -2000}, {200, -2000}, {400, -3000}, {500, -3500}, {600, -10000}, {601, -10000}};
    for (const Case& c : cases) {
        sound->setDistance(c.distance);
        EXPECT_EQ(sound->buffer->volume(), c.volume) << c.distance;
    }
    // Equal limits: full up to them, silent beyond, never a division by the empty range.
    audio.setNearDistance(300);
    audio.setFarDistance(300);
    // With both limits at 300 the range is 0. Distance alone then decides between full volume and
    // silence.
    EXPECT_EQ(audio.distanceRange(), 0);
    sound->setDistance(300);
    EXPECT_EQ(sound->buffer->volume(), -2000);
    sound->setDistance(300.5f);
    EXPECT_EQ(sound->buffer->volume(), -10000);
}

// A sound remembers the reason it was first paused, and only a resume with that same reason
// restarts it. The second case shows that a later pause with another reason does not replace the
// first one.
TEST_F(AudioTest, APauseIsUndoneOnlyForItsOwnReason) {
    Audio audio;
    SoundData& definition = addSound({&addWave(44100)});
    struct Step {
        bool pause;
        std::int32_t reason;
        bool playingAfter;
    };
    const std::vector<std::vector<Step>> cases{
        {{true, kPauseScript, false}, {false, kPauseWindow, false}, {false, kPauseScript, true}},
        {{true, kPauseSingle, false},
         {true, kPauseWindow, false},
         {false, kPauseWindow, false},
         {false, kPauseSingle, true}},
        {{false, kPauseSingle, true}, {true, kPauseVideo, false}, {false, kPauseVideo, true}},
    };
    // Each case plays a fresh sound and drops it afterwards, so the outcome of one case cannot
    // carry into the next.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Sound* sound = audio.playSound(&definition, false);
        for (const Step& step : cases[i]) {
            if (step.pause)
                audio.pauseSounds(step.reason);
            else
                audio.resumeSounds(step.reason);
            EXPECT_EQ(sound->buffer->isPlaying(), step.playingAfter);
        }
        audio.removeRemovableSounds();
    }

    // A paused sound keeps its place; the music has its own pauses.
    Sound* sound = audio.playSound(&definition, false);
    audio.playMusic(&definition);
    presentFrames(*backend, 3);
    audio.pauseSounds(kPauseScript);
    const std::size_t cursor = sound->buffer->playCursor();
    presentFrames(*backend, 3);
    EXPECT_EQ(sound->buffer->playCursor(), cursor);
    EXPECT_TRUE(audio.music()->buffer->isPlaying());
    audio.pauseMusic(kPauseWindow);
    // This resumes neither the music nor the sound, because the music pause is separate and the
    // sound was paused by the script.
    audio.resumeSounds(kPauseWindow);
    EXPECT_FALSE(audio.music()->buffer->isPlaying());
    EXPECT_FALSE(sound->buffer->isPlaying());
    audio.resumeMusic(kPauseWindow);
    EXPECT_TRUE(audio.music()->buffer->isPlaying());
}

// Deactivating the window pauses every sound and the music with the window reason. The sound the
// script had already paused keeps its script reason, so resuming for the window leaves it paused.
TEST_F(AudioTest, LeavingTheWindowPausesEverythingForTheWindowsReason) {
    Window window;
    singletons().window = &window;
    Audio audio;
    window.setFullScreen(false);
    audio.initialise();
    SoundData& definition = addSound({&addWave(44100)});
    Sound* free = audio.playSound(&definition, true);
    Sound* scripted = audio.playSound(&definition, true);
    scripted->pause(kPauseScript);
    audio.playMusic(&definition);

    window.setActive(false);
    EXPECT_EQ(free->pauseReason, kPauseWindow);
    EXPECT_EQ(scripted->pauseReason, kPauseScript);
    EXPECT_EQ(audio.music()->pauseReason, kPauseWindow);
    window.hooks().resumeAudio(); // what activation does first
    EXPECT_TRUE(free->buffer->isPlaying());
    EXPECT_TRUE(audio.music()->buffer->isPlaying());
    EXPECT_FALSE(scripted->buffer->isPlaying()) << "paused by the script, it waits for the script";
}

// At 44100 samples per second, 2205 samples last 0.05 s. An update removes finished sounds, in
// list order. Looping, paused and held sounds stay until they are marked finished or released.
TEST_F(AudioTest, FinishedSoundsAreReclaimedAtTheNextUpdate) {
    Audio audio;
    SoundData& shortSound = addSound({&addWave(2205)}); // 0.05 s
    Sound* oneShot = audio.playSound(&shortSound, false);
    Sound* looping = audio.playSound(&shortSound, true);
    Sound* paused = audio.playSound(&shortSound, false);
    Sound* held = audio.playSound(&shortSound, false);
    paused->pause(kPauseSingle);
    held->heldByAction = true;
    audio.update(0.016f);
    // The first 16 ms update comes before any frames are presented, so none of the four has ended
    // yet.
    EXPECT_EQ(audio.sounds().size(), 4u) << "all still playing";

    // Six frames make 0.1 s, twice the length of the wave. Only the one-shot actually stops, and
    // the next update reclaims it.
    presentFrames(*backend, 6); // 0.1 s
    EXPECT_FALSE(oneShot->buffer->isPlaying());
    audio.update(0.016f);
    const std::list<std::shared_ptr<Sound>> expected{looping->shared_from_this(), paused->shared_from_this(),
                                                     held->shared_from_this()};
    EXPECT_EQ(audio.sounds(), expected);

    // A looping sound goes only once it is marked finished. A held sound goes only once the action
    // lets it go.
    looping->finished = true;
    held->heldByAction = false;
    audio.update(0.016f);
    EXPECT_EQ(audio.sounds().size(), 1u);
    EXPECT_EQ(audio.sounds().front().get(), paused);

    // The paused sound never got an id, so findSound(0) finds it. Clearing removable keeps it
    // through removeRemovableSounds.
    audio.findSound(0)->removable = false;
    audio.removeRemovableSounds();
    EXPECT_EQ(audio.sounds().size(), 1u) << "kept by the script";
}

// A sound gets its id the first time one is asked for, counting up from 1, so asking second first
// gives it 1. Id 0 finds the first sound in list order that never asked for one.
TEST_F(AudioTest, IdsAreGivenOnRequestAndFoundInListOrder) {
    Audio audio;
    SoundData& definition = addSound({&addWave(44100)});
    Sound* first = audio.playSound(&definition, true);
    Sound* second = audio.playSound(&definition, true);
    Sound* third = audio.playSound(&definition, true);
    EXPECT_EQ(second->requestId(), 1);
    EXPECT_EQ(first->requestId(), 2);
    EXPECT_EQ(audio.findSound(1), second);
    EXPECT_EQ(audio.findSound(2), first);
    EXPECT_EQ(audio.findSound(0), third) << "the first that never received an id";
    EXPECT_EQ(audio.findSound(3), nullptr);
}

// The stored definition's wave is released when unused. Its PCM loads on the first start, each
// playing sound counts as one user, and the last user to end frees the PCM again.
TEST_F(AudioTest, ReleasedWavesLoadForTheirSoundsAndGoWhenTheLastEnds) {
    Audio audio;
    SoundData& sound = storedSound(true);
    Wave& wave = *data->waves[0];
    Sound* first = audio.playSound(&sound, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(wave.pcmLoaded);
    EXPECT_EQ(wave.name, "Sfx\\Tone.aac");
    EXPECT_EQ(first->buffer->format().sampleRate, 44100);
    audio.playSound(&sound, false);
    EXPECT_EQ(sound.users, 2);

    // Sixty frames make one second, longer than both starts, and the update then reclaims both.
    presentFrames(*backend, 60); // 1 s, past the end of both
    audio.update(0.016f);
    EXPECT_TRUE(audio.sounds().empty());
    EXPECT_EQ(sound.users, 0);
    EXPECT_FALSE(sound.loaded);
    EXPECT_FALSE(wave.pcmLoaded);
    EXPECT_TRUE(wave.pcm.empty());

    ASSERT_NE(audio.playSound(&sound, false), nullptr) << "loads again for the next start";
    EXPECT_FALSE(wave.pcm.empty());

    // A user of the definition (a script action naming it) keeps the waves.
    ++sound.users;
    audio.removeRemovableSounds();
    EXPECT_EQ(sound.users, 1);
    EXPECT_TRUE(wave.pcmLoaded);
}

// Waves not marked releaseWhenUnused stay loaded even with no users. A start that fails, here on
// an empty wave, returns its user count to where it was, for sounds and for music alike.
TEST_F(AudioTest, KeptWavesStayAndASoundThatCannotPlayGivesItsUseBack) {
    Audio audio;
    SoundData& kept = storedSound(false);
    audio.playSound(&kept, false);
    audio.removeRemovableSounds();
    EXPECT_EQ(kept.users, 0);
    EXPECT_TRUE(data->waves[0]->pcmLoaded) << "not releaseWhenUnused";

    Wave& empty = addWave(0);
    empty.releaseWhenUnused = true;
    SoundData& silent = addSound({&empty});
    silent.users = 1;
    EXPECT_EQ(audio.playSound(&silent, false), nullptr);
    EXPECT_EQ(silent.users, 1);
    audio.playMusic(&silent);
    EXPECT_EQ(audio.music(), nullptr);
    EXPECT_EQ(silent.users, 1);
    EXPECT_EQ(audio.playSound(&addSound({}), false), nullptr) << "no variant at all";
}

} // namespace
