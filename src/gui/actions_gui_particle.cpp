/*
 * Defines the show-particle and set-particle actions and registers them under 24 and 71. Show
 * particle resolves a panel, builds a GuiParticleEffect from the definition's particle record at
 * the resolved position and hands it to the panel. If the record loops and the id variable
 * resolves, the effect also gets a new id from the panel's Gui, joins that Gui's particles list
 * and has its id written to the variable. Set particle later finds an effect by that id in the
 * same list and changes its loop or emitting flag, or marks it removed.
 */
#include "gui/actions_gui_particle.h"

#include "content/text.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "gui/gui_panel.h"
#include "gui/gui_particle_effect.h"
#include "script/resolve.h"
#include "script/script.h"
#include "view/particle.h"
#include "view/particle_data.h"

#include <memory>
#include <string>

namespace bramble {

namespace {

// panel, particle record (one use held by the definition), x, y, id variable
class ActionDataGuiShowParticle : public ActionData {
public:
    explicit ActionDataGuiShowParticle(FileStream& s)
        : panel(readText(s)), particle(readInt(s)), x(readText(s)), y(readText(s)), idVariable(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string panel;
    ParticleRecordUse particle;
    std::string x, y, idVariable;
};

class ActionGuiShowParticle : public ActionOf<ActionDataGuiShowParticle> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataGuiShowParticle& d = data();
        // The panel text is resolved as a value first and then as a GUI item reference; the cast
        // yields null for any item that is not a GuiPanel.
        auto* panel = dynamic_cast<GuiPanel*>(resolveGuiItem(resolveValue(d.panel, &self, other()), &self));
        // Only plain panels: windows and scroll panels are refused.
        ParticleData* record = d.particle.find();
        // A record that cannot be found also ends the action before anything is created or added.
        if (!panel || panel->type != static_cast<std::int32_t>(GuiItemType::Panel) || !record)
            return ActionResult::Finished;
        // x goes through textToInt and y through textToFloat, so only y can carry a fraction.
        auto effect = std::make_unique<GuiParticleEffect>(
            d.particle.index(), static_cast<float>(textToInt(resolveValue(d.x, &self, other()))),
            textToFloat(resolveValue(d.y, &self, other())));
        // The reference is taken before the move hands ownership to the panel; the object itself
        // does not move, so the reference still reaches it afterwards.
        GuiParticleEffect& shown = *effect;
        panel->addParticle(std::move(effect));
        // A looping effect never ends by itself, so it must stay reachable.
        if (!record->loop || !panel->gui) return ActionResult::Finished;
        // Without a resolvable id variable, a looping effect is still shown but gets no id and is
        // not listed.
        if (Var* variable = resolveVariable(d.idVariable, &self, other())) {
            // takeParticleId pre-decrements from -1, so the first listed effect gets -2 and the
            // next -3; the id is copied into the effect's index as well.
            shown.id = panel->gui->takeParticleId();
            shown.effect.index = shown.id;
            panel->gui->particles.push_back(&shown);
            variable->setInt(shown.id);
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGuiShowParticle::createAction(Script* other) const {
    return std::make_shared<ActionGuiShowParticle>(*this, other);
}

// id, kind (0 loop, 1 emitting, 2 remove), arguments
class ActionDataGuiSetParticle : public ActionData {
public:
    explicit ActionDataGuiSetParticle(FileStream& s)
        : id(readText(s)), kind(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string id;
    std::int32_t kind;
    TextList arguments;
};

class ActionGuiSetParticle : public ActionOf<ActionDataGuiSetParticle> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataGuiSetParticle& d = data();
        Gui* gui = guiOf(&self);
        if (!gui) return ActionResult::Finished;
        const std::int32_t id = textToInt(resolveValue(d.id, &self, other()));
        GuiParticleEffect* e = nullptr;
        // Null entries are skipped, and a listed particle with the id that is not a
        // GuiParticleEffect does not stop the search.
        for (GuiParticle* particle : gui->particles)
            if (particle && particle->id == id)
                if ((e = dynamic_cast<GuiParticleEffect*>(particle))) break;
        if (!e) return ActionResult::Finished;
        // Loop and emitting change only with exactly one argument; any text other than "true" sets
        // the flag false. Removal ignores the arguments, and any other kind changes nothing.
        const bool one = d.arguments.size() == 1;
        if (d.kind == 0 && one) e->effect.loop = d.arguments[0] == "true";
        if (d.kind == 1 && one) e->effect.emitting = d.arguments[0] == "true";
        if (d.kind == 2) e->effect.removed = true;
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataGuiSetParticle::createAction(Script* other) const {
    return std::make_shared<ActionGuiSetParticle>(*this, other);
}

} // namespace

void registerGuiParticleActions(ActionFactory& factory) {
    factory.add<ActionDataGuiShowParticle>(24);
    factory.add<ActionDataGuiSetParticle>(71);
}

} // namespace bramble
