/*
 * Reads audio action definitions from content and runs them against the engine's audio, doing
 * nothing when no audio exists. Each definition is read once and makes a new action for each run
 * through createAction. Every action finishes at once except the positional sound, which hands
 * itself to its object's update list and follows the object each frame. Sound definitions are
 * counted as used through SoundDataUse for as long as a definition holds one. The world supplies
 * objects and camera distance through the one shared SoundWorldHooks.
 */
#include "platform/actions_audio.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "platform/audio.h"
#include "platform/sound_data.h"
#include "script/action_factory.h"
#include "script/resolve.h"
#include "script/script.h"

namespace bramble {

namespace {

// Each action checks this and finishes without effect when there is no audio.
Audio* audioIfAny() {
    return singletons().audio;
}

// Gives a started sound an id and stores it in the named variable, unless the name is "none" or
// names no variable.
void storeId(Sound& sound, const std::string& idVariable, Script& self, Script* other) {
    if (idVariable == "none") return;
    if (Var* variable = resolveVariable(idVariable, &self, other)) variable->setInt(sound.requestId());
}

// The id text is resolved against self and other and read as a number; the result is none when
// there is no audio or no sound has that id.
Sound* findSoundById(const std::string& idText, Script& self, Script* other) {
    Audio* audio = audioIfAny();
    return audio ? audio->findSound(textToInt(resolveValue(idText, &self, other))) : nullptr;
}

void setSound(Sound& sound, std::int32_t kind) {
    // Any kind outside 0 to 4 is ignored here; the action types also bound the kind before
    // calling.
    switch (kind) {
    case 0:
        sound.resume(kPauseSingle);
        break;
    case 1:
        sound.pause(kPauseSingle);
        break;
    case 2:
        // Ends at the next audio update.
        sound.finished = true;
        break;
    case 3:
        sound.removable = true;
        break;
    case 4:
        sound.removable = false;
        break;
    default:
        break;
    }
}

class ActionPlaySound : public ActionOf<ActionDataPlaySound> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Audio* audio = audioIfAny();
        if (!audio) return ActionResult::Finished;
        // playSound may start nothing, in which case no id is stored.
        if (Sound* sound = audio->playSound(data().sound.get(), data().looping))
            storeId(*sound, data().idVariable, self, other());
        return ActionResult::Finished;
    }
};

class ActionPlayMusic : public ActionOf<ActionDataPlayMusic> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script&) override {
        Audio* audio = audioIfAny();
        // A definition with no track listed leaves the current music as it is.
        if (audio && data().track) audio->playMusic(data().track->get());
        return ActionResult::Finished;
    }
};

class ActionSetAudio : public ActionOf<ActionDataSetAudio> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Audio* audio = audioIfAny();
        // An argument must be present for every kind, including those that never read it.
        if (!audio || data().arguments.empty()) return ActionResult::Finished;
        const auto number = [&] { return textToInt(resolveValue(data().arguments[0], &self, other())); };
        switch (data().kind) {
        case 0:
            audio->setSoundVolume(number());
            break;
        case 1:
            audio->setMusicVolume(number());
            break;
        case 2:
            audio->setNearDistance(number());
            break;
        case 3:
            audio->setFarDistance(number());
            break;
        case 4:
            // The script reason (kinds 4, 5, 7 and 8) and the window reason (kinds 10 and 11) are
            // passed as separate pause reasons; kinds 10 and 11 act on music and sounds together.
            audio->resumeSounds(kPauseScript);
            break;
        case 5:
            audio->pauseSounds(kPauseScript);
            break;
        case 6:
            audio->removeRemovableSounds();
            break;
        case 7:
            audio->resumeMusic(kPauseScript);
            break;
        case 8:
            audio->pauseMusic(kPauseScript);
            break;
        case 9:
            audio->playMusic(nullptr);
            break;
        case 10:
            audio->resumeMusic(kPauseWindow);
            audio->resumeSounds(kPauseWindow);
            break;
        case 11:
            audio->pauseMusic(kPauseWindow);
            audio->pauseSounds(kPauseWindow);
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }
};

// Acts on the sound with the resolved id when the kind is one the type knows.
template <class Definition, std::int32_t kLastKind>
class ActionSetSoundById : public ActionOf<Definition> {
public:
    using ActionOf<Definition>::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataSoundById& d = this->data();
        // kLastKind is 4 for SetSound and 2 for SetSoundObject, so the object variant cannot
        // change whether a sound is removable.
        if (d.kind >= 0 && d.kind <= kLastKind)
            if (Sound* sound = findSoundById(d.soundId, self, this->other())) setSound(*sound, d.kind);
        return ActionResult::Finished;
    }
};

} // namespace

SoundWorldHooks& soundWorldHooks() {
    // One shared instance, created on first use and kept for the rest of the program.
    static SoundWorldHooks hooks;
    return hooks;
}

// --- Uses of sound definitions -------------------------------------------------------------------

SoundDataUse::SoundDataUse(std::int32_t index) : index_(index) {
    // The destructor looks the definition up again by the same index to lower the count this
    // raised.
    if (SoundData* sound = get()) ++sound->users;
}

SoundDataUse::~SoundDataUse() {
    if (SoundData* sound = get()) --sound->users;
}

SoundData* SoundDataUse::get() const {
    return singletons().data ? data().sound(index_) : nullptr;
}

// --- Definitions ---------------------------------------------------------------------------------

ActionDataPlaySound::ActionDataPlaySound(FileStream& stream)
    : sound(readInt(stream)), looping(readFlag(stream)), idVariable(readText(stream)) {}

ActionPtr ActionDataPlaySound::createAction(Script* other) const {
    return std::make_shared<ActionPlaySound>(*this, other);
}

ActionDataPlayMusic::ActionDataPlayMusic(FileStream& stream) {
    const TextList tracks = readTextList(stream);
    if (tracks.empty()) return;
    // The bound passed is the last list position, so with three tracks randomUpTo receives 2.
    const int chosen = randomUpTo(static_cast<int>(tracks.size()) - 1);
    track = std::make_unique<SoundDataUse>(textToInt(tracks[static_cast<std::size_t>(chosen)]));
}

ActionPtr ActionDataPlayMusic::createAction(Script* other) const {
    return std::make_shared<ActionPlayMusic>(*this, other);
}

ActionDataSetAudio::ActionDataSetAudio(FileStream& stream)
    : kind(readInt(stream)), arguments(readTextList(stream)) {}

ActionPtr ActionDataSetAudio::createAction(Script* other) const {
    return std::make_shared<ActionSetAudio>(*this, other);
}

ActionDataSoundById::ActionDataSoundById(FileStream& stream)
    : soundId(readText(stream)), kind(readInt(stream)) {}

ActionPtr ActionDataSetSound::createAction(Script* other) const {
    return std::make_shared<ActionSetSoundById<ActionDataSetSound, 4>>(*this, other);
}

ActionPtr ActionDataSetSoundObject::createAction(Script* other) const {
    return std::make_shared<ActionSetSoundById<ActionDataSetSoundObject, 2>>(*this, other);
}

ActionDataPlaySoundObject::ActionDataPlaySoundObject(FileStream& stream)
    : object(readText(stream)), sound(readInt(stream)), looping(readFlag(stream)),
      idVariable(readText(stream)) {}

ActionPtr ActionDataPlaySoundObject::createAction(Script* other) const {
    return std::make_shared<ActionPlaySoundObject>(*this, other);
}

// --- Positional sounds ---------------------------------------------------------------------------

ActionPlaySoundObject::~ActionPlaySoundObject() {
    // The weak pointer finds nothing once the audio has deleted the sound, and then nothing is
    // touched.
    if (auto sound = sound_.lock()) {
        if (sound->looping)
            sound->finished = true;
        else
            sound->heldByAction = false;
    }
}

ActionResult ActionPlaySoundObject::run(Script& self) {
    // Runs once: from then on it lives in its object's update list.
    const SoundWorldHooks& hooks = soundWorldHooks();
    Audio* audio = audioIfAny();
    if (!audio || !hooks.resolveObject || !hooks.distanceToCamera) return ActionResult::Finished;
    Script* object = hooks.resolveObject(data().object, self, other());
    if (!object) return ActionResult::Finished;
    Sound* sound = audio->playSound(data().sound.get(), data().looping);
    if (!sound) return ActionResult::Finished;
    // Marks the sound as held while this action follows it; the destructor clears the mark for a
    // one-shot sound. The distance is set before the first frame so the sound starts at the right
    // volume.
    sound->heldByAction = true;
    sound->setDistance(hooks.distanceToCamera(*object));
    storeId(*sound, data().idVariable, self, other());
    // Kept weak so that a sound deleted elsewhere shows up as a failed lock in update.
    sound_ = sound->weak_from_this();
    object_ = ScriptRef(object);
    // From here on the action gets update() each frame instead of being run again.
    return detachToUpdateList(*object);
}

void ActionPlaySoundObject::update() {
    const auto sound = sound_.lock();
    Script* object = object_.get();
    const SoundWorldHooks& hooks = soundWorldHooks();
    // A sound deleted by the script (removable sounds) or by the audio's end counts as finished.
    if (!sound || sound->finished || !object || !hooks.distanceToCamera) {
        end();
        return;
    }
    sound->setDistance(hooks.distanceToCamera(*object));
    // A paused or inaudible sound is not taken as ended; only an audible, unpaused sound that has
    // stopped playing is. Marking it finished lets the audio drop it.
    if (!sound->isPaused() && sound->audible && !sound->isPlaying()) {
        sound->finished = true;
        end();
    }
}

void ActionPlaySoundObject::end() {
    // Only marks the action as cancelled; what happens to the sound is left to the destructor.
    cancelled = true;
}

void registerAudioActions(ActionFactory& factory) {
    factory.add<ActionDataPlaySound>(51);
    factory.add<ActionDataPlaySoundObject>(62);
    factory.add<ActionDataSetAudio>(75);
    factory.add<ActionDataSetSoundObject>(87);
    factory.add<ActionDataPlayMusic>(88);
    factory.add<ActionDataSetSound>(136);
}

} // namespace bramble
