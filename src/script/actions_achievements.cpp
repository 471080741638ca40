#include "script/actions_achievements.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/text.h"
#include "platform/image.h"
#include "platform/sound_data.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"

#include <array>

namespace bramble {

namespace {

// The state variable while achievements work: a switch is on, the table has entries and the
// variable is chosen (it is forgotten when it is destroyed).
Var* achievementState() {
    const Data* d = singletons().data;
    if (!d || (d->achievementSwitchA == 0 && d->achievementSwitchB == 0) || d->achievements.empty())
        return nullptr;
    return d->achievementState.get();
}

// Unlocks achievement `index` when `value` reaches its threshold, once: its character becomes '1'
// and the event runs on `self` with the threshold as its first argument. Indexes beyond the table or
// the state text have no achievement.
void unlock(Script& self, std::int32_t index, std::int32_t value, const std::string& event) {
    Var* state = achievementState();
    if (!state || index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    const std::vector<Achievement>& table = data().achievements;
    if (i >= table.size() || i >= state->value().size() || state->value()[i] != '0') return;
    const std::int32_t threshold = table[i].threshold;
    if (value < threshold) return;
    std::string text = state->value();
    text[i] = '1';
    state->setValue(text);
    setArgument(0, intToText(threshold));
    self.fireEvent(event, &self);
}

class ActionDataSetAchievement : public ActionData {
public:
    explicit ActionDataSetAchievement(FileStream& stream)
        : index(readInt(stream)), operand(readTextList(stream)), event(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t index;
    TextList operand;
    std::string event;
};

class ActionSetAchievement : public ActionOf<ActionDataSetAchievement> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        if (achievementState())
            unlock(self, data().index, textToInt(readOperand(data().operand, &self, other())), data().event);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetAchievement::createAction(Script* other) const {
    return std::make_shared<ActionSetAchievement>(*this, other);
}

class ActionDataSetAchievements : public ActionData {
public:
    explicit ActionDataSetAchievements(FileStream& stream)
        : indexes{readInt(stream), readInt(stream), readInt(stream)},
          operand(readTextList(stream)), events{readText(stream), readText(stream), readText(stream)} {}
    ActionPtr createAction(Script* other) const override;
    std::array<std::int32_t, 3> indexes;
    TextList operand;
    std::array<std::string, 3> events;
};

class ActionSetAchievements : public ActionOf<ActionDataSetAchievements> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        if (!achievementState()) return ActionResult::Finished;
        const std::int32_t value = textToInt(readOperand(data().operand, &self, other()));
        const ScriptRef alive(&self);
        for (std::size_t k = 0; k < 3 && alive; ++k) unlock(self, data().indexes[k], value, data().events[k]);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetAchievements::createAction(Script* other) const {
    return std::make_shared<ActionSetAchievements>(*this, other);
}

// --- Loading progress ----------------------------------------------------------------------------

bool imageToLoad(const Image* image) {
    return image && image->useCount > 0 && (!image->loaded || !image->textureLoaded);
}

bool soundToLoad(const SoundData* sound) {
    return sound && sound->users > 0 && !sound->wavesLoaded();
}

class ActionDataGetLoadingData : public ActionData {
public:
    explicit ActionDataGetLoadingData(FileStream& stream) : target(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string target;
};

class ActionGetLoadingData : public ActionOf<ActionDataGetLoadingData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        if (!singletons().data) return ActionResult::Finished;
        Data& manager = bramble::data();
        manager.releaseUnused();
        std::int32_t count = 0;
        for (const auto& image : manager.images) count += imageToLoad(image.get()) ? 1 : 0;
        for (const auto& sound : manager.sounds) count += soundToLoad(sound.get()) ? 1 : 0;
        assignText(data().target, intToText(count), &self, other());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGetLoadingData::createAction(Script* other) const {
    return std::make_shared<ActionGetLoadingData>(*this, other);
}

class ActionDataLoadingData : public ActionData {
public:
    explicit ActionDataLoadingData(FileStream& stream)
        : itemEvent(readText(stream)), doneEvent(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string itemEvent;
    std::string doneEvent;
};

// Lives in the game's update list: each update loads one sound (all sounds first), then one image,
// and fires the item event on the script that started it; an update that finds nothing left ends
// its phase, and the last one fires the completion event.
class ActionLoadingData : public ActionOf<ActionDataLoadingData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        if (!singletons().game) return ActionResult::Finished;
        owner_ = ScriptRef(&self);
        return detachToUpdateList(game());
    }

    void update() override {
        Script* owner = owner_.get();
        // Nobody is left to show the progress to.
        if (!owner || !singletons().data) {
            cancelled = true;
            return;
        }
        Data& manager = bramble::data();
        switch (phase_) {
        case Phase::Sounds:
            if (!step(manager.sounds, soundToLoad, Phase::Images)) return;
            break;
        case Phase::Images:
            if (!step(manager.images, imageToLoad, Phase::Done)) return;
            break;
        case Phase::Done:
            cancelled = true;
            owner->fireEvent(data().doneEvent, owner);
            return;
        }
        owner->fireEvent(data().itemEvent, owner);
    }

private:
    enum class Phase { Sounds, Images, Done };

    // Loads the next entry of the table that needs it; false (and the next phase) when none does.
    template <class Table, class Test>
    bool step(Table& table, Test needsLoading, Phase next) {
        for (std::size_t i = position_; i < table.size(); ++i) {
            if (!needsLoading(table[i].get())) continue;
            position_ = i + 1;
            table[i]->load();
            return true;
        }
        phase_ = next;
        position_ = 0;
        return false;
    }

    ScriptRef owner_;
    Phase phase_ = Phase::Sounds;
    std::size_t position_ = 0;
};

ActionPtr ActionDataLoadingData::createAction(Script* other) const {
    return std::make_shared<ActionLoadingData>(*this, other);
}

} // namespace

void registerAchievementActions(ActionFactory& factory) {
    factory.add<ActionDataSetAchievement>(141);
    factory.add<ActionDataSetAchievements>(98);
    factory.add<ActionDataGetLoadingData>(105);
    factory.add<ActionDataLoadingData>(93);
}

} // namespace bramble
