// The audio actions, read from built streams by the engine's factory and run on the headless
// backend; positional sounds find their object and distance through a fake world.
#include "audio_fixture.h"
#include "content/text.h"
#include "platform/actions_audio.h"
#include "platform/audio.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script.h"
#include "script/script_support.h"
#include "support/bytes.h"
#include "system/sound.h"

#include <gtest/gtest.h>
#include <set>

using namespace bramble;
using namespace bramble::test;

namespace {

class AudioActionTest : public AudioFixture {
protected:
    // Every sound here has one wave from addWave, which is mono at 44100 Hz. looped lasts one
    // second, and shortSound lasts 2205 frames, 0.05 s. %id starts at 0, and %value holds the 80
    // later used as a volume argument.
    AudioActionTest() {
        resetRegisters();
        singletons().audio = &audio;
        self.variables.push_back(std::make_unique<Var>("%id", "0"));
        self.variables.push_back(std::make_unique<Var>("%value", "80"));
        looped = &addSound({&addWave(44100)});
        shortSound = &addSound({&addWave(2205)});
    }
    // Hooks installed by PositionalSoundTest capture `this`, so they are cleared before the
    // fixture goes. Registers are reset at both ends so one test's values never reach another.
    ~AudioActionTest() override {
        soundWorldHooks() = SoundWorldHooks{};
        resetRegisters();
    }

    ActionDataPtr read(const Bytes& b) {
        auto stream = files.open(b);
        return createActionData(*stream);
    }
    // Runs a fresh instance of the definition with `self` as the running script.
    ActionResult run(const ActionDataPtr& definition) { return definition->createAction(nullptr)->run(self); }

    // Writes 51, the sound index, the looping flag as one byte, and the name of the variable that
    // receives the new sound's id.
    static Bytes playSound(std::int32_t sound, bool looping, std::string_view idVariable) {
        Bytes b;
        b.i32(51).i32(sound).u8(looping ? 1 : 0);
        return std::move(str(b, idVariable));
    }
    // Writes 88 and the track count, then each track index as a string.
    static Bytes playMusic(const std::vector<std::string>& tracks) {
        Bytes b;
        b.i32(88).i32(static_cast<std::int32_t>(tracks.size()));
        for (const std::string& track : tracks) str(b, track);
        return b;
    }
    static Bytes setAudio(std::int32_t kind, const std::vector<std::string>& arguments) {
        Bytes b;
        b.i32(75).i32(kind).i32(static_cast<std::int32_t>(arguments.size()));
        for (const std::string& argument : arguments) str(b, argument);
        return b;
    }
    // Two record types share this layout, so the type is a parameter. The layout is the id, as a
    // string that may name a variable, then the kind.
    static Bytes setSound(std::int32_t type, std::string_view id, std::int32_t kind) {
        Bytes b;
        b.i32(type);
        str(b, id);
        return std::move(b.i32(kind));
    }
    // Same as playSound, with the object reference string written before the sound index.
    static Bytes playSoundObject(std::string_view object, std::int32_t sound, bool looping,
                                 std::string_view idVariable) {
        Bytes b;
        b.i32(62);
        str(b, object).i32(sound).u8(looping ? 1 : 0);
        return std::move(str(b, idVariable));
    }
    // Linear search by address; returns -1 when the data manager does not hold the sound.
    std::int32_t indexOf(const SoundData* sound) const {
        for (std::size_t i = 0; i < data->sounds.size(); ++i)
            if (data->sounds[i].get() == sound) return static_cast<std::int32_t>(i);
        return -1;
    }

    Audio audio;
    Script self{ScriptKind::Level};
    StreamFiles files;
    SoundData* looped = nullptr;
    SoundData* shortSound = nullptr;
};

// For each of the three record kinds that start a sound, reading a definition adds one user to its
// sound and destroying the definition removes that user.
TEST_F(AudioActionTest, DefinitionsThatStartASoundUseItWhileTheyExist) {
    const std::int32_t index = indexOf(looped);
    const Bytes streams[] = {playSound(index, false, "none"), playMusic({std::to_string(index)}),
                             playSoundObject("hero", index, false, "none")};
    for (const Bytes& stream : streams) {
        ActionDataPtr definition = read(stream);
        EXPECT_EQ(looped->users, 1);
        definition.reset();
        EXPECT_EQ(looped->users, 0);
    }
    // Index 99 lies past the two sounds, so the action finishes without starting anything.
    ActionDataPtr nothing = read(playSound(99, false, "none"));
    EXPECT_EQ(run(nothing), ActionResult::Finished) << "an index naming no sound plays nothing";
    EXPECT_TRUE(audio.sounds().empty());
}

TEST_F(AudioActionTest, PlaySoundStoresTheNewIdInAnExistingVariable) {
    const std::int32_t index = indexOf(looped);
    // The looping play requests an id. The first id handed out is 1, and it lands in %id.
    EXPECT_EQ(run(read(playSound(index, true, "%id"))), ActionResult::Finished);
    ASSERT_EQ(audio.sounds().size(), 1u);
    const Sound& first = *audio.sounds().back();
    EXPECT_TRUE(first.looping);
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(self.variables[0]->value(), "1");

    // Neither "none" nor an undeclared variable takes an id. Those sounds keep id 0, and %id stays
    // 1.
    for (const char* idVariable : {"none", "%missing"}) {
        run(read(playSound(index, false, idVariable)));
        EXPECT_EQ(audio.sounds().back()->id, 0) << idVariable << ": no id is taken";
    }
    EXPECT_EQ(self.variables[0]->value(), "1");
}

TEST_F(AudioActionTest, PlayMusicDrawsItsTrackOnceWhenRead) {
    const std::vector<std::string> tracks{std::to_string(indexOf(looped)),
                                          std::to_string(indexOf(shortSound)),
                                          std::to_string(indexOf(&addSound({&addWave(100)})))};
    // A fixed seed makes the 60 draws repeatable, so all three tracks can be expected among them.
    seedRandom(99);
    std::vector<ActionDataPtr> definitions;
    for (int i = 0; i < 60; ++i) definitions.push_back(read(playMusic(tracks)));
    std::set<const SoundData*> chosen;
    std::int32_t users = 0;
    // Summing users over every sound shows that each definition holds only the one track it drew,
    // not the whole list.
    for (const auto& sound : data->sounds) users += sound->users;
    EXPECT_EQ(users, 60) << "only the chosen track is used";
    for (const ActionDataPtr& definition : definitions) {
        const SoundData* track = static_cast<const ActionDataPlayMusic&>(*definition).track->get();
        chosen.insert(track);
        // Running the same definition twice shows the track is not drawn again per run.
        for (int again = 0; again < 2; ++again) {
            run(definition);
            audio.update(1.0f); // any fade ends at once
            ASSERT_NE(audio.music(), nullptr);
            EXPECT_EQ(audio.music()->definition, track) << "every run plays the track drawn when read";
        }
    }
    EXPECT_EQ(chosen.size(), 3u);

    // A negative track is silence; no track at all leaves the music alone.
    run(read(playMusic({"-1"})));
    // A track of -1 queues nothing and starts a fade-out, and one long update ends the current
    // music.
    EXPECT_EQ(audio.queuedMusic(), nullptr);
    EXPECT_LT(audio.musicFade(), 0.0f);
    audio.update(1.0f);
    EXPECT_EQ(audio.music(), nullptr);
    // definitions[0] restarts the music; the empty list that follows must leave it playing with no
    // fade.
    run(definitions[0]);
    run(read(playMusic({})));
    EXPECT_NE(audio.music(), nullptr);
    EXPECT_EQ(audio.musicFade(), 0.0f);
}

TEST_F(AudioActionTest, SetAudioByKind) {
    // `sound` is removable and `kept` is not. Kind 6 therefore removes only `sound`, and `kept`
    // ends up first in the list.
    audio.playMusic(looped);
    Sound* sound = audio.playSound(looped, true);
    Sound* kept = audio.playSound(looped, true);
    kept->removable = false;
    struct Step {
        std::int32_t kind;
        std::vector<std::string> arguments;
        std::function<void()> check;
    };
    // Steps run in order and depend on each other. Kind 3's 900 gives a range of 800 only because
    // kind 2 set the near distance to 100. Each resume follows its pause. Kind 6 comes after every
    // check that reads `sound`, since it deletes that sound.
    const std::vector<Step> steps{
        {0, {"30"}, [&] { EXPECT_FLOAT_EQ(audio.soundVolume(), 0.3f); }},
        {1, {"%value"}, [&] { EXPECT_FLOAT_EQ(audio.musicVolume(), 0.8f); }},
        {2, {"100"}, [&] { EXPECT_EQ(audio.nearDistance(), 100); }},
        {3, {"900"}, [&] { EXPECT_EQ(audio.distanceRange(), 800); }},
        {5, {"x"}, [&] { EXPECT_EQ(sound->pauseReason, kPauseScript); }},
        {4, {"x"}, [&] { EXPECT_EQ(sound->pauseReason, 0); }},
        {8, {"x"}, [&] { EXPECT_EQ(audio.music()->pauseReason, kPauseScript); }},
        {7, {"x"}, [&] { EXPECT_EQ(audio.music()->pauseReason, 0); }},
        {11, {"x"}, [&] { EXPECT_EQ(sound->pauseReason + audio.music()->pauseReason, 2 * kPauseWindow); }},
        {10, {"x"}, [&] { EXPECT_EQ(sound->pauseReason + audio.music()->pauseReason, 0); }},
        {5, {}, [&] { EXPECT_EQ(sound->pauseReason, 0) << "no argument, no effect"; }},
        {12, {"x"}, [] {}},
        {6, {"x"}, [&] { EXPECT_EQ(audio.sounds().size(), 1u); }},
        {9, {"x"}, [&] { EXPECT_LT(audio.musicFade(), 0.0f); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.kind);
        // Every kind, known or not, must finish at once.
        EXPECT_EQ(run(read(setAudio(step.kind, step.arguments))), ActionResult::Finished);
        step.check();
    }
    EXPECT_EQ(audio.sounds().front().get(), kept);
}

TEST_F(AudioActionTest, SetSoundActsOnTheSoundWithTheResolvedId) {
    Sound* unnamed = audio.playSound(looped, true);
    Sound* named = audio.playSound(looped, true);
    // requestId gives the second sound an id, which %id then carries. The unnamed sound keeps id
    // 0, so the literal "0" targets it.
    self.variables[0]->setInt(named->requestId());
    struct Case {
        std::int32_t type;
        std::string id;
        std::int32_t kind;
        Sound* target;
        std::function<bool(const Sound&)> done;
    };
    // Kind 1 pauses and 0 resumes. Kind 4 clears removable. Kind 3 sets removable under type 136
    // but leaves it cleared under type 87. Kind 2 finishes the sound. Id "7" names no sound, so
    // only its Finished result is checked.
    const std::vector<Case> cases{
        {136, "%id", 1, named, [](const Sound& s) { return s.pauseReason == kPauseSingle; }},
        {136, "%id", 0, named, [](const Sound& s) { return s.pauseReason == 0; }},
        {136, "0", 4, unnamed, [](const Sound& s) { return !s.removable; }},
        {136, "0", 3, unnamed, [](const Sound& s) { return s.removable; }},
        {87, "%id", 1, named, [](const Sound& s) { return s.pauseReason == kPauseSingle; }},
        {87, "%id", 0, named, [](const Sound& s) { return s.pauseReason == 0; }},
        {136, "%id", 4, named, [](const Sound& s) { return !s.removable; }},
        {87, "%id", 3, named, [](const Sound& s) { return !s.removable; }},
        {136, "7", 2, nullptr, nullptr},
        {87, "%id", 2, named, [](const Sound& s) { return s.finished; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.id + " " + std::to_string(c.kind));
        EXPECT_EQ(run(read(setSound(c.type, c.id, c.kind))), ActionResult::Finished);
        if (c.target) {
            EXPECT_TRUE(c.done(*c.target));
        }
    }
    // The update drops the finished named sound, leaving only the unnamed one.
    audio.update(0.016f);
    EXPECT_EQ(audio.sounds().size(), 1u) << "a sound finished by script ends at the next update";
}

// --- Positional sounds -----------------------------------------------------------------------------

class PositionalSoundTest : public AudioActionTest {
protected:
    PositionalSoundTest() {
        // Only "hero" resolves, and only while the object exists, so resetting `object` makes
        // later lookups fail.
        soundWorldHooks().resolveObject = [this](std::string_view reference, Script&, Script*) {
            return reference == "hero" && object ? object.get() : nullptr;
        };
        // Every distance query must be for the object, and each returns whatever was last stored
        // in `distance`.
        soundWorldHooks().distanceToCamera = [this](Script& target) {
            EXPECT_EQ(&target, object.get());
            return distance;
        };
    }
    // Starts a positional sound on the object; none when the action finished without one.
    Sound* start(SoundData* sound, bool looping, std::string_view reference = "hero") {
        // Detached means the action stays on the object to keep updating the sound. The sound is
        // then found by the id the action wrote into %id.
        const ActionResult result = run(read(playSoundObject(reference, indexOf(sound), looping, "%id")));
        if (result != ActionResult::Detached) return nullptr;
        return audio.findSound(textToInt(self.variables[0]->value()));
    }
    // One frame presents on the backend, runs the object's update actions and advances audio by 16
    // ms. A reset object is skipped.
    void frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            presentFrames(*backend, 1);
            if (object) object->runUpdateActions();
            audio.update(0.016f);
        }
    }

    std::unique_ptr<Script> object = std::make_unique<Script>(ScriptKind::Item);
    float distance = 400;
};

TEST_F(PositionalSoundTest, TheVolumeFollowsTheDistanceEveryFrame) {
    Sound* sound = start(looped, true);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->heldByAction);
    EXPECT_EQ(object->updateActions.size(), 1u) << "it lives on its object";
    EXPECT_EQ(sound->buffer->volume(), -3000) << "half the sound volume halfway between near and far";
    // Each step moves the object, and the action needs one frame to apply the new distance.
    const std::pair<float, int> steps[] = {{700, -10000}, {100, -2000}, {500, -3500}};
    for (const auto& [at, volume] : steps) {
        distance = at;
        frame();
        EXPECT_EQ(sound->buffer->volume(), volume) << at;
    }
}

TEST_F(PositionalSoundTest, NoObjectNoWorldNoSound) {
    // First no object answers "nobody"; then, with the hooks cleared, nothing answers at all.
    // Neither path starts a sound.
    EXPECT_EQ(start(looped, true, "nobody"), nullptr);
    soundWorldHooks() = SoundWorldHooks{};
    EXPECT_EQ(start(looped, true), nullptr);
    EXPECT_TRUE(audio.sounds().empty());
}

TEST_F(PositionalSoundTest, AOneShotEndsItsActionAndIsReclaimed) {
    Sound* sound = start(shortSound, false);
    ASSERT_NE(sound, nullptr);
    // Two frames are 0.032 s, short of the 0.05 s sound.
    frame(2);
    EXPECT_EQ(audio.sounds().size(), 1u) << "still playing";
    frame(6); // 0.1 s: the 0.05 s sound is over
    EXPECT_TRUE(audio.sounds().empty());
    // The action notices the reclaimed sound only on the following frame, and then leaves the
    // object.
    frame();
    EXPECT_TRUE(object->updateActions.empty());
}

TEST_F(PositionalSoundTest, WhenItsActionGoesALoopEndsAndAOneShotPlaysOn) {
    Sound* loop = start(looped, true);
    Sound* oneShot = start(shortSound, false);
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(oneShot, nullptr);
    // Destroying the object destroys its actions. The looping sound is finished, while the
    // one-shot is released to play to its end.
    object.reset();
    EXPECT_TRUE(loop->finished);
    EXPECT_FALSE(oneShot->heldByAction);
    // One update removes the finished loop.
    audio.update(0.016f);
    ASSERT_EQ(audio.sounds().size(), 1u);
    EXPECT_EQ(audio.sounds().front().get(), oneShot);
    // With the object gone, frame() only advances audio.
    frame(6);
    EXPECT_TRUE(audio.sounds().empty());
}

TEST_F(PositionalSoundTest, ASoundStoppedByTheScriptEndsItsAction) {
    ASSERT_NE(start(looped, true), nullptr);
    // Kind 2 on type 136 finishes the positional sound by its id. The sound goes at the next
    // frame, and its action one frame later.
    run(read(setSound(136, "%id", 2)));
    frame();
    EXPECT_TRUE(audio.sounds().empty());
    frame();
    EXPECT_TRUE(object->updateActions.empty());

    Sound* paused = start(looped, true);
    // Pausing does not end the sound. Sound and action stay in place through three frames until
    // removeRemovableSounds deletes the sound.
    paused->pause(kPauseSingle);
    frame(3);
    EXPECT_EQ(audio.sounds().size(), 1u) << "a paused sound keeps its action";
    audio.removeRemovableSounds();
    frame(2);
    EXPECT_TRUE(object->updateActions.empty()) << "a deleted sound ends its action";
}

} // namespace
