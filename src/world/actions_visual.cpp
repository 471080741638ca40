/*
 * Implements the scripts' visual actions on objects: timed rotation and scaling, back-and-forth
 * scaling, flicker, fade, particle effects and their switches, animation states and names,
 * skeletal part visibility and filler length. The timed changes share TimedObjectAction, which
 * resolves the object once and holds it by ScriptRef. On each step it adds frameDelta to its
 * elapsed time. Flicker, fade and filler step themselves on each run. The particle actions put a
 * new effect into an item layer, and a looping effect can be registered with the level under a
 * created index. registerVisualEffectActions binds each definition to its type code.
 */
#include "world/actions_visual.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/text.h"
#include "script/resolve.h"
#include "script/script.h"
#include "view/object_view.h"
#include "view/object_view_animation.h"
#include "view/object_view_kinds.h"
#include "view/particle.h"
#include "view/particle_data.h"
#include "world/layer_item.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <cmath>
#include <memory>
#include <string>

namespace bramble {

namespace {

// Scales to seconds through a double before narrowing, so 1500 ms gives 1.5.
float milliseconds(std::int32_t ms) {
    return static_cast<float>(ms * 0.001);
}

// A null result means the referenced object is gone, and every caller then ends its action.
Object* liveObject(const ScriptRef& ref) {
    return static_cast<Object*>(ref.get());
}

std::int32_t resolvedInt(const std::string& text, Script& self, Script* other) {
    return textToInt(resolveValue(text, &self, other));
}

// With easing, the share is t + t(1−t)^1.6, which is 0 at t = 0 and 1 at t = 1 and runs ahead of t
// in between. For example, t = 0.5 gives about 0.665.
float easedShare(float t, bool easing) {
    return easing ? t + t * std::pow(1 - t, 1.6f) : t;
}

// --- Timed changes of an object ------------------------------------------------------------------

// The first run starts the change; with wait it then steps from the running list, otherwise from
// the object's own update list, where findUpdate finds it by its type index. An object destroyed
// meanwhile ends it untouched.
template <class Definition>
class TimedObjectAction : public ActionOf<Definition> {
public:
    TimedObjectAction(const Definition& definition, Script* other, std::int32_t tag)
        : ActionOf<Definition>(definition, other) {
        // The tag matches the definition's factory code (15, 140 and 147 below) and is the index
        // that findUpdate searches for.
        this->typeTag = tag;
    }

    ActionResult run(Script& self) override {
        // Runs after the first one come only from the running list (the wait case), and each of
        // them steps one frame.
        if (started_) return step() ? ActionResult::Finished : ActionResult::Waiting;
        started_ = true;
        // The object is resolved with this script as both self and other, unlike most actions
        // below, which pass other().
        Object* o = resolveCurrentObject(this->data().object, self, &self);
        if (!o) return ActionResult::Finished;
        object_ = ScriptRef(o);
        begin(self, *o);
        // With wait, Waiting keeps the action on the running list, so later runs drive it.
        if (this->data().wait) return ActionResult::Waiting;
        // Without wait, the object's update list holds a shared reference and calls update each
        // frame.
        o->addUpdateAction(this->shared_from_this());
        return ActionResult::Detached;
    }

    void update() override {
        // Marking the action cancelled once step reports the end is the only way this path ends.
        if (step()) this->cancelled = true;
    }

protected:
    virtual void begin(Script& self, Object& o) = 0;
    // One frame at `elapsed`; true when the change has ended.
    virtual bool advance(Object& o, float elapsed) = 0;

    static void endEvent(Object& o, const std::string& event) {
        // An empty event name fires nothing; the object is passed as both the receiver and the
        // source of the event.
        if (!event.empty()) o.fireEvent(event, &o);
    }

private:
    bool step() {
        Object* o = liveObject(object_);
        // A vanished object counts as ended, so nothing is written and no end event fires.
        if (!o) return true;
        // Elapsed time starts at 0 and grows before advance sees it, so the first step already
        // includes one frame.
        elapsed_ += frameDelta();
        return advance(*o, elapsed_);
    }

    bool started_ = false;
    ScriptRef object_;
    float elapsed_ = 0;
};

// object, wait, duration (text, ms), angle (text, degrees), easing, end event
class ActionDataRotate : public ActionData {
public:
    explicit ActionDataRotate(FileStream& s)
        : object(readText(s)), wait(readFlag(s)), duration(readText(s)), angle(readText(s)),
          easing(readInt(s)), endEvent(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    bool wait;
    std::string duration, angle;
    std::int32_t easing;
    std::string endEvent;
};

class ActionRotate : public TimedObjectAction<ActionDataRotate> {
public:
    ActionRotate(const ActionDataRotate& d, Script* other) : TimedObjectAction(d, other, 15) {}

protected:
    void begin(Script& self, Object& o) override {
        // Duration and angle are resolved once, at the start; later changes to their variables do
        // not affect a running rotation.
        duration_ = milliseconds(resolvedInt(data().duration, self, &self));
        target_ = static_cast<float>(resolvedInt(data().angle, self, &self));
        start_ = o.rotation;
    }
    bool advance(Object& o, float elapsed) override {
        // A duration of 0 or less ends on the first step, with the target angle set exactly.
        if (duration_ <= elapsed) {
            o.rotation = target_;
            endEvent(o, data().endEvent);
            return true;
        }
        // Starting at 0 with a target of 90 over 1 s, at 0.5 s the angle is 45 without easing, or
        // about 59.9 with easing.
        o.rotation = start_ + (target_ - start_) * easedShare(elapsed / duration_, data().easing != 0);
        return false;
    }

private:
    float duration_ = 0, target_ = 0, start_ = 0;
};

ActionPtr ActionDataRotate::createAction(Script* other) const {
    return std::make_shared<ActionRotate>(*this, other);
}

// object, wait, duration (text, ms), scale x (text), scale y (text), easing, end event
class ActionDataScale : public ActionData {
public:
    explicit ActionDataScale(FileStream& s)
        : object(readText(s)), wait(readFlag(s)), duration(readText(s)), scaleX(readText(s)),
          scaleY(readText(s)), easing(readInt(s)), endEvent(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    bool wait;
    std::string duration, scaleX, scaleY;
    std::int32_t easing;
    std::string endEvent;
};

class ActionScale : public TimedObjectAction<ActionDataScale> {
public:
    ActionScale(const ActionDataScale& d, Script* other) : TimedObjectAction(d, other, 140) {}

protected:
    void begin(Script& self, Object& o) override {
        duration_ = milliseconds(resolvedInt(data().duration, self, &self));
        // The scales are read as floats, while the rotation angle is read as a whole number.
        targetX_ = textToFloat(resolveValue(data().scaleX, &self, &self));
        targetY_ = textToFloat(resolveValue(data().scaleY, &self, &self));
        startX_ = o.scaleX;
        startY_ = o.scaleY;
    }
    bool advance(Object& o, float elapsed) override {
        if (duration_ <= elapsed) {
            o.scaleX = targetX_;
            o.scaleY = targetY_;
            endEvent(o, data().endEvent);
            return true;
        }
        // Both axes use the same share, so they reach their targets together.
        const float t = easedShare(elapsed / duration_, data().easing != 0);
        o.scaleX = startX_ + (targetX_ - startX_) * t;
        o.scaleY = startY_ + (targetY_ - startY_) * t;
        return false;
    }

private:
    float duration_ = 0, targetX_ = 0, targetY_ = 0, startX_ = 0, startY_ = 0;
};

ActionPtr ActionDataScale::createAction(Script* other) const {
    return std::make_shared<ActionScale>(*this, other);
}

// The phase of a back-and-forth: the half-cycle number n and the share φ into it. A period of 0
// stays at the start.
void pulse(float elapsed, float period, std::int64_t& n, float& phi) {
    // Written as !(period > 0) so that a period of 0, a negative period or NaN all give phase 0.
    if (!(period > 0)) {
        n = 0;
        phi = 0;
        return;
    }
    // With elapsed 2.5 and period 1, n is 2 and φ is 0.5.
    n = static_cast<std::int64_t>(elapsed / period);
    phi = (elapsed - static_cast<float>(n) * period) / period;
}

// object, wait, duration (float ms; 0 or less forever), period (float ms), scaleXA, scaleYA,
// scaleXB, scaleYB, an unused text
class ActionDataScaling : public ActionData {
public:
    // Duration and period are stored in milliseconds and converted to seconds at load.
    explicit ActionDataScaling(FileStream& s)
        : object(readText(s)), wait(readFlag(s)), duration(readFloat(s) * 0.001f),
          period(readFloat(s) * 0.001f), scaleXA(readFloat(s)), scaleYA(readFloat(s)), scaleXB(readFloat(s)),
          scaleYB(readFloat(s)), unused(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    bool wait;
    float duration, period, scaleXA, scaleYA, scaleXB, scaleYB;
    std::string unused;
};

class ActionScaling : public TimedObjectAction<ActionDataScaling> {
public:
    ActionScaling(const ActionDataScaling& d, Script* other) : TimedObjectAction(d, other, 147) {}

protected:
    void begin(Script&, Object& o) override {
        // The scale from before the action is kept so it can be restored when a finite duration
        // ends.
        savedX_ = o.scaleX;
        savedY_ = o.scaleY;
    }
    bool advance(Object& o, float elapsed) override {
        const ActionDataScaling& d = data();
        // A duration of 0 or less never ends here, so the object pulses until it is destroyed.
        if (d.duration > 0 && elapsed >= d.duration) {
            o.scaleX = savedX_;
            o.scaleY = savedY_;
            return true;
        }
        std::int64_t n = 0;
        float phi = 0;
        pulse(elapsed, d.period, n, phi);
        // Even half-cycles run from A to B and odd ones from B back to A, so the scale never
        // jumps. For example, with period 1 at 1.25 s, n is 1 and φ is 0.25, which gives B −
        // 0.25(B − A).
        if (n % 2 == 0) {
            o.scaleX = d.scaleXA + phi * (d.scaleXB - d.scaleXA);
            o.scaleY = d.scaleYA + phi * (d.scaleYB - d.scaleYA);
        } else {
            o.scaleX = d.scaleXB - phi * (d.scaleXB - d.scaleXA);
            o.scaleY = d.scaleYB - phi * (d.scaleYB - d.scaleYA);
        }
        return false;
    }

private:
    float savedX_ = 1, savedY_ = 1;
};

ActionPtr ActionDataScaling::createAction(Script* other) const {
    return std::make_shared<ActionScaling>(*this, other);
}

// --- Flicker and fade: steps from the running list -----------------------------------------------

// object, wait, duration (ms; 0 or less forever), period (ms), alphaA, alphaB, view name ("none":
// the main view)
class ActionDataFlicker : public ActionData {
public:
    explicit ActionDataFlicker(FileStream& s)
        : object(readText(s)), wait(readFlag(s)), duration(milliseconds(readInt(s))),
          period(milliseconds(readInt(s))), alphaA(readFloat(s)), alphaB(readFloat(s)),
          viewName(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    bool wait;
    float duration, period, alphaA, alphaB;
    std::string viewName;
};

class ActionFlicker : public ActionOf<ActionDataFlicker> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataFlicker& d = data();
        // wait only decides whether the script waits or continues while the flicker runs.
        const ActionResult going = d.wait ? ActionResult::Waiting : ActionResult::Continuing;
        if (!started_) {
            started_ = true;
            Object* o = resolveCurrentObject(d.object, self, &self);
            if (!o) return ActionResult::Finished;
            object_ = ScriptRef(o);
            // Any name other than "none" picks an extra view; that name is resolved again on each
            // step.
            namedView_ = d.viewName != "none";
            // The first run only sets up, so the flicker starts on the next run.
            return going;
        }
        Object* o = liveObject(object_);
        if (!o) return ActionResult::Finished;
        elapsed_ += frameDelta();
        if (d.duration > 0 && elapsed_ >= d.duration) {
            // At the end, the main view's alpha is set to 1 whichever view flickered; a named view
            // keeps its last alpha.
            if (o->view) o->view->colour.alpha = 1;
            return ActionResult::Finished;
        }
        std::int64_t n = 0;
        float phi = 0;
        pulse(elapsed_, d.period, n, phi);
        const float alpha =
            n % 2 == 0 ? d.alphaB - phi * (d.alphaB - d.alphaA) : d.alphaA + phi * (d.alphaB - d.alphaA);
        if (!namedView_) {
            if (o->view) o->view->colour.alpha = alpha;
        } else {
            const std::string name(resolveValue(d.viewName, &self, o));
            // Only the first extra view with the matching name changes.
            for (const auto& extra : o->extraViews)
                if (extra->data.name == name) {
                    extra->colour.alpha = alpha;
                    break;
                }
        }
        return going;
    }

private:
    bool started_ = false, namedView_ = false;
    ScriptRef object_;
    float elapsed_ = 0;
};

ActionPtr ActionDataFlicker::createAction(Script* other) const {
    return std::make_shared<ActionFlicker>(*this, other);
}

// object, wait, duration (ms), start alpha (−1: the main view's alpha at start), target alpha
class ActionDataFade : public ActionData {
public:
    explicit ActionDataFade(FileStream& s)
        : object(readText(s)), wait(readFlag(s)), duration(milliseconds(readInt(s))),
          startAlpha(readFloat(s)), targetAlpha(readFloat(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    bool wait;
    float duration, startAlpha, targetAlpha;
};

class ActionFade : public ActionOf<ActionDataFade> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataFade& d = data();
        const ActionResult going = d.wait ? ActionResult::Waiting : ActionResult::Continuing;
        if (!started_) {
            started_ = true;
            Object* o = resolveCurrentObject(d.object, self, &self);
            if (!o) return ActionResult::Finished;
            object_ = ScriptRef(o);
            // −1 takes the alpha the main view has now, on every run of the definition.
            start_ = d.startAlpha == -1 ? (o->view ? o->view->colour.alpha : 1.0f) : d.startAlpha;
            return going;
        }
        Object* o = liveObject(object_);
        if (!o) return ActionResult::Finished;
        elapsed_ += frameDelta();
        // A duration of 0 or less counts as ended on the first step, so the division on the next
        // line is never reached with it.
        const bool ended = d.duration <= elapsed_;
        const float alpha = ended ? d.targetAlpha : start_ + (d.targetAlpha - start_) * elapsed_ / d.duration;
        if (o->view) o->view->colour.alpha = alpha;
        // Unlike flicker, fade sets every extra view along with the main view.
        for (const auto& extra : o->extraViews) extra->colour.alpha = alpha;
        return ended ? ActionResult::Finished : going;
    }

private:
    bool started_ = false;
    ScriptRef object_;
    float start_ = 0, elapsed_ = 0;
};

ActionPtr ActionDataFade::createAction(Script* other) const {
    return std::make_shared<ActionFade>(*this, other);
}

// --- Particle effects ----------------------------------------------------------------------------

// Gives a looping effect the level's next created index, so scripts reach it, and writes that index
// to `variable`.
void registerEffect(Level& level, Particle& effect, Var& variable) {
    // The counter is decremented before use, so each registered effect gets an index different
    // from the one before.
    effect.index = --level.nextCreatedIndex;
    effect.registry = &level;
    // The level keeps the pointer and the registry field points back to the level.
    level.createdEffects.push_back(&effect);
    variable.setInt(effect.index);
}

// object, particle record, mode (0 before the object, 1 after it), x, y, attach, id variable
// ("none": no id)
class ActionDataShowParticle : public ActionData {
public:
    explicit ActionDataShowParticle(FileStream& s)
        : object(readText(s)), particle(readInt(s)), mode(readInt(s)), x(readText(s)), y(readText(s)),
          attach(readFlag(s)), idVariable(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    ParticleRecordUse particle;
    std::int32_t mode;
    std::string x, y;
    bool attach;
    std::string idVariable;
};

class ActionShowParticle : public ActionOf<ActionDataShowParticle> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataShowParticle& d = data();
        // Resolved against the other script, unlike the timed changes.
        Object* o = resolveCurrentObject(d.object, self, other());
        ParticleData* record = d.particle.find();
        auto* layer = o ? dynamic_cast<LayerItem*>(o->layer) : nullptr;
        // An effect outside an item layer would never update, draw or end: none is made.
        if (!o || !record || !layer || (d.mode != 0 && d.mode != 1)) return ActionResult::Finished;
        const float a = static_cast<float>(resolvedInt(d.x, self, other()));
        const float b = static_cast<float>(resolvedInt(d.y, self, other()));
        // k is the negated facing, and it mirrors the x offset. For example, with facing −1 and x
        // 20, the effect starts 20 to the right of the box centre.
        const float k = static_cast<float>(-o->facing);
        auto owned = std::make_unique<Particle>();
        Particle& effect = *owned;
        effect.init(d.particle.index(), o->x + o->boxCentreX + k * a, o->y + b);
        if (d.mode == 0) {
            // Mode 0 places the effect before the object at 10 more than the object's z offset
            // minus y; mode 1 places it after, at 10 less.
            effect.zOffset = static_cast<std::int32_t>(static_cast<float>(o->zOffset) - b + 10);
            // The layer takes ownership through the release, and effect still names the same
            // particle for the steps below.
            layer->insertItemBefore(o, owned.release());
        } else {
            effect.zOffset = static_cast<std::int32_t>(static_cast<float>(o->zOffset) - b - 10);
            layer->insertItemAfter(o, owned.release());
        }
        // For example, with k = 1, a = 20 and box centre 5, the third argument is 1·(20 + 5) − 20
        // = 5.
        if (d.attach) effect.attachTo(*o, a, b, k * (a + k * o->boxCentreX) - a);
        // Only a looping effect with an id variable other than "none" gets an index.
        if (!record->loop || d.idVariable == "none") return ActionResult::Finished;
        Var* variable = resolveVariable(d.idVariable, &self, other());
        // Without a level or a resolved variable, the effect still stays in its layer but is not
        // registered.
        if (Level* level = o->level(); level && variable) registerEffect(*level, effect, *variable);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataShowParticle::createAction(Script* other) const {
    return std::make_shared<ActionShowParticle>(*this, other);
}

// object, particle record, layer name, x, y, id variable
class ActionDataShowParticleLayer : public ActionData {
public:
    explicit ActionDataShowParticleLayer(FileStream& s)
        : object(readText(s)), particle(readInt(s)), layer(readText(s)), x(static_cast<float>(readInt(s))),
          y(static_cast<float>(readInt(s))), idVariable(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    ParticleRecordUse particle;
    std::string layer;
    float x, y;
    std::string idVariable;
};

class ActionShowParticleLayer : public ActionOf<ActionDataShowParticleLayer> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataShowParticleLayer& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        Level* level = singletons().currentLevel;
        // The layer is found by name in the current level, not taken from the object, and it must
        // be an item layer.
        auto* layer = level ? dynamic_cast<LayerItem*>(level->findLayer(d.layer)) : nullptr;
        ParticleData* record = d.particle.find();
        if (!o || !layer || !record) return ActionResult::Finished;
        auto owned = std::make_unique<Particle>();
        Particle& effect = *owned;
        // The offsets are added directly, without facing or box centre, unlike ActionShowParticle.
        effect.init(d.particle.index(), o->x + d.x, o->y + d.y);
        layer->addItem(owned.release());
        if (!record->loop) return ActionResult::Finished;
        // Here "none" is not tested; registration happens only when resolveVariable returns a
        // variable.
        if (Var* variable = resolveVariable(d.idVariable, &self, other()))
            registerEffect(*level, effect, *variable);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataShowParticleLayer::createAction(Script* other) const {
    return std::make_shared<ActionShowParticleLayer>(*this, other);
}

// effect, kind (0 detach, 1 loop, 2 emitting, 3 remove), arguments
class ActionDataSetParticle : public ActionData {
public:
    explicit ActionDataSetParticle(FileStream& s)
        : effect(readText(s)), kind(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string effect;
    std::int32_t kind;
    TextList arguments;
};

class ActionSetParticle : public ActionOf<ActionDataSetParticle> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataSetParticle& d = data();
        Level* level = singletons().currentLevel;
        Item* item = level ? level->resolveItem(d.effect, &self, other()) : nullptr;
        // The particle word is checked before the cast, so only items marked as particles are
        // changed.
        auto* e = item && item->particleWord == kParticleWord ? dynamic_cast<Particle*>(item) : nullptr;
        if (!e) return ActionResult::Finished;
        // Loop and emitting need exactly one argument: "true" switches the value on, and any other
        // text switches it off.
        const bool one = d.arguments.size() == 1;
        switch (d.kind) {
        case 0:
            e->detach();
            break;
        case 1:
            if (one) e->loop = d.arguments[0] == "true";
            break;
        case 2:
            if (one) e->emitting = d.arguments[0] == "true";
            break;
        case 3:
            // Removal only sets the flag on the effect.
            e->removed = true;
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetParticle::createAction(Script* other) const {
    return std::make_shared<ActionSetParticle>(*this, other);
}

// --- Animation state and views -------------------------------------------------------------------

// object, state
class ActionDataSetAnim : public ActionData {
public:
    explicit ActionDataSetAnim(FileStream& s) : object(readText(s)), state(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t state;
};

class ActionSetAnim : public ActionOf<ActionDataSetAnim> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        // Only the state number is written; unlike ActionSetAnimName, this calls no view change
        // itself.
        if (Object* o = resolveCurrentObject(data().object, self, other())) o->animState = data().state;
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetAnim::createAction(Script* other) const {
    return std::make_shared<ActionSetAnim>(*this, other);
}

// object, state, name
class ActionDataSetAnimName : public ActionData {
public:
    explicit ActionDataSetAnimName(FileStream& s)
        : object(readText(s)), state(readInt(s)), name(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t state;
    std::string name;
};

class ActionSetAnimName : public ActionOf<ActionDataSetAnimName> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataSetAnimName& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        // The table has a name for each of the character states; other states have none to change.
        if (!o || d.state < 0 || static_cast<std::size_t>(d.state) >= kAnimNameCount)
            return ActionResult::Finished;
        // The name is stored for the state in any case, but the view changes only when the object
        // is in that state now.
        o->animNameTable()[static_cast<std::size_t>(d.state)] = d.name;
        if (o->animState == d.state) o->setViewByName(d.name);
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetAnimName::createAction(Script* other) const {
    return std::make_shared<ActionSetAnimName>(*this, other);
}

// object, mode (0: show or hide a part), arguments (part name, "true" to show)
class ActionDataSetViewAnimation : public ActionData {
public:
    explicit ActionDataSetViewAnimation(FileStream& s)
        : object(readText(s)), mode(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t mode;
    TextList arguments;
};

class ActionSetViewAnimation : public ActionOf<ActionDataSetViewAnimation> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataSetViewAnimation& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        auto* skeletal = o ? dynamic_cast<ObjectViewAnimation*>(o->view.get()) : nullptr;
        // Only mode 0 acts. The part name is resolved, and the second argument is compared
        // literally with "true".
        if (skeletal && d.mode == 0 && d.arguments.size() >= 2)
            skeletal->setItemVisible(resolveValue(d.arguments[0], &self, other()), d.arguments[1] == "true");
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetViewAnimation::createAction(Script* other) const {
    return std::make_shared<ActionSetViewAnimation>(*this, other);
}

// object, wait, time per 100 units (ms), length
class ActionDataSetViewFiller : public ActionData {
public:
    explicit ActionDataSetViewFiller(FileStream& s)
        : object(readText(s)), wait(readFlag(s)), timePer100(milliseconds(readInt(s))), length(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    bool wait;
    float timePer100; // seconds
    std::string length;
};

class ActionSetViewFiller : public ActionOf<ActionDataSetViewFiller> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const ActionDataSetViewFiller& d = data();
        if (!started_) {
            started_ = true;
            Object* o = resolveCurrentObject(d.object, self, other());
            if (!o) return ActionResult::Finished;
            // The length is resolved with the object as the other script, before the view is
            // checked to be a filler.
            target_ = static_cast<float>(textToInt(resolveValue(d.length, &self, o)));
            auto* filler = dynamic_cast<ObjectViewFiller*>(o->view.get());
            if (!filler) return ActionResult::Finished;
            object_ = ScriptRef(o);
            start_ = filler->fillLength();
            // For example, going from 50 to 250 at 0.5 s per 100 takes 200 / 100 × 0.5 = 1 s;
            // equal lengths give 0 and finish at once.
            duration_ = std::fabs(start_ - target_) / 100 * d.timePer100;
        }
        // Unlike flicker and fade, the first run falls through and already steps one frame.
        Object* o = liveObject(object_);
        auto* filler = o ? dynamic_cast<ObjectViewFiller*>(o->view.get()) : nullptr;
        if (!filler) return ActionResult::Finished;
        elapsed_ += frameDelta();
        // A duration of 0 or less sets the target and finishes, so the division below is never
        // reached with it.
        if (duration_ <= elapsed_) {
            setFill(*o, *filler, target_);
            return ActionResult::Finished;
        }
        setFill(*o, *filler, start_ + (target_ - start_) * elapsed_ / duration_);
        return d.wait ? ActionResult::Waiting : ActionResult::Continuing;
    }

private:
    // The fill length, and the box side the filler grows toward with it.
    static void setFill(Object& o, ObjectViewFiller& filler, float f) {
        filler.setFillLength(f);
        // The filler's data is cast to the filler definition, whose direction picks the box side.
        const auto& definition = static_cast<const ObjectViewFillerData&>(filler.data);
        std::int32_t box[4] = {o.boxLeft, o.boxRight, o.boxUp, o.boxDown};
        const std::int32_t defaults[4] = {o.data ? o.data->boxLeft : 0, o.data ? o.data->boxRight : 0,
                                          o.data ? o.data->boxUp : 0, o.data ? o.data->boxDown : 0};
        // The direction indexes the array order left, right, up, down; any other value sets the
        // fill but leaves the box as it is.
        const std::int32_t side = definition.direction;
        if (side < 0 || side > 3) return;
        // Only the chosen side changes, to the whole part of the fill minus that side's default
        // from the object's data. The others keep the current box.
        box[side] = wholePart(f - static_cast<float>(defaults[side]));
        o.setBox(box[0], box[1], box[2], box[3]);
    }

    bool started_ = false;
    ScriptRef object_;
    float start_ = 0, target_ = 0, duration_ = 0, elapsed_ = 0;
};

ActionPtr ActionDataSetViewFiller::createAction(Script* other) const {
    return std::make_shared<ActionSetViewFiller>(*this, other);
}

} // namespace

// The codes for rotate, scale and scaling are the same numbers their actions pass as update tags.
void registerVisualEffectActions(ActionFactory& factory) {
    factory.add<ActionDataRotate>(15);
    factory.add<ActionDataScale>(140);
    factory.add<ActionDataScaling>(147);
    factory.add<ActionDataFlicker>(25);
    factory.add<ActionDataFade>(26);
    factory.add<ActionDataShowParticle>(23);
    factory.add<ActionDataShowParticleLayer>(49);
    factory.add<ActionDataSetParticle>(94);
    factory.add<ActionDataSetAnim>(52);
    factory.add<ActionDataSetAnimName>(44);
    factory.add<ActionDataSetViewAnimation>(146);
    factory.add<ActionDataSetViewFiller>(39);
}

} // namespace bramble
