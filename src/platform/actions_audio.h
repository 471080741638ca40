#pragma once
// The audio actions: start sounds and music, set volumes, distances and pauses, and control single
// sounds by id. A definition that starts a sound counts among the users of the sound definition it
// names for as long as it exists, so the sound's waves stay loaded while a script may play them.

#include "script/action.h"
#include "script/resolve.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bramble {

class ActionFactory;
class Sound;
class SoundData;

// Registers ActionDataPlaySound (51), PlaySoundObject (62), SetAudio (75), SetSoundObject (87),
// PlayMusic (88) and SetSound (136).
void registerAudioActions(ActionFactory& factory);

// How positional sounds reach the world's objects and camera. The world installs both when it
// provides objects; until then (either one missing) positional sound actions find no object and
// finish at once.
struct SoundWorldHooks {
    // The object an object reference names in the current level (the world's object-reference
    // rule, texts resolved against self and other), or none.
    std::function<Script*(std::string_view reference, Script& self, Script* other)> resolveObject;
    // The distance from the object's position to the current camera's, in logical units.
    std::function<float(Script& object)> distanceToCamera;
};
SoundWorldHooks& soundWorldHooks();

// One use of a sound definition, by index into the data manager's table, for as long as it lives.
class SoundDataUse {
public:
    explicit SoundDataUse(std::int32_t index);
    ~SoundDataUse();
    SoundDataUse(const SoundDataUse&) = delete;
    SoundDataUse& operator=(const SoundDataUse&) = delete;

    // The definition, or none for an index that names none (or without a data manager).
    SoundData* get() const;
    std::int32_t index() const { return index_; }

private:
    std::int32_t index_;
};

class ActionDataPlaySound : public ActionData {
public:
    explicit ActionDataPlaySound(FileStream& stream);
    ActionPtr createAction(Script* other) const override;

    SoundDataUse sound;
    bool looping;
    std::string idVariable;
};

// The track is drawn once, when the definition is read: a negative number means silence.
class ActionDataPlayMusic : public ActionData {
public:
    explicit ActionDataPlayMusic(FileStream& stream);
    ActionPtr createAction(Script* other) const override;

    // None when the definition lists no track at all: the action then leaves the music alone.
    std::unique_ptr<SoundDataUse> track;
};

class ActionDataSetAudio : public ActionData {
public:
    explicit ActionDataSetAudio(FileStream& stream);
    ActionPtr createAction(Script* other) const override;

    std::int32_t kind;
    TextList arguments;
};

// A sound found by its id (resolved) and what to do with it: kinds 0 resume, 1 pause (both for
// the single-sound reason), 2 finish, 3 removable, 4 kept.
class ActionDataSoundById : public ActionData {
public:
    explicit ActionDataSoundById(FileStream& stream);

    std::string soundId;
    std::int32_t kind;
};

class ActionDataSetSound : public ActionDataSoundById {
public:
    using ActionDataSoundById::ActionDataSoundById;
    ActionPtr createAction(Script* other) const override;
};

class ActionDataPlaySoundObject : public ActionData {
public:
    explicit ActionDataPlaySoundObject(FileStream& stream);
    ActionPtr createAction(Script* other) const override;

    std::string object;
    SoundDataUse sound;
    bool looping;
    std::string idVariable;
};

// As ActionDataSetSound, kinds 0 to 2 only.
class ActionDataSetSoundObject : public ActionDataSoundById {
public:
    using ActionDataSoundById::ActionDataSoundById;
    ActionPtr createAction(Script* other) const override;
};

// Follows its object with the sound's volume every frame from the object's update list, until
// the sound ends or is stopped. When it goes, a looping sound ends with it and a one-shot sound
// plays on to its end.
class ActionPlaySoundObject : public ActionOf<ActionDataPlaySoundObject> {
public:
    using ActionOf::ActionOf;
    ~ActionPlaySoundObject() override;
    ActionResult run(Script& self) override;
    void update() override;

private:
    void end();

    std::weak_ptr<Sound> sound_;
    ScriptRef object_;
};

} // namespace bramble
