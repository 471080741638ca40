#pragma once
// GUI animation actions: tweens that move, fly, fade, scale or rotate an item over its duration from
// the running list (holding up the rest of the list when they wait), and update actions that scroll
// a strip steered through a variable, make an item flicker, or play a sequence of logo pictures.
// Everything runs on the game's frame delta.

#include "script/action.h"
#include "script/action_factory.h"
#include "script/var.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bramble {

class GuiItem;
class Image;

// --- Tweens --------------------------------------------------------------------------------------

// What every tween reads first: the item reference, whether it holds up its list, its duration.
struct GuiTweenFields {
    GuiTweenFields() = default;
    explicit GuiTweenFields(FileStream& stream);
    std::string item;
    bool wait = false;
    float duration = 0; // seconds
};

// The run-time frame of a tween: the first call starts it (the item does not change in that frame),
// each later call advances elapsed by the frame delta and either steps or ends it. The end event
// runs on the running script. An item destroyed meanwhile ends the tween without its event.
class GuiTween : public Action {
public:
    ActionResult run(Script& self) final;

protected:
    // Reads the start and target values; false when the action ends at once.
    virtual bool begin(Script& self, GuiItem& item) = 0;
    // One frame before the end.
    virtual void step(GuiItem& item, float elapsed) = 0;
    // Sets the target value; false when no end event is raised.
    virtual bool end(GuiItem& item) = 0;
    // A fade raises its end event one frame after it has set its target.
    virtual bool endsAFrameLater() const { return false; }
    virtual const GuiTweenFields& tween() const = 0;
    virtual const std::string& endEvent() const = 0;
    // The duration once begin() has run.
    virtual float duration() const { return tween().duration; }

private:
    bool started_ = false;
    bool reached_ = false;
    ScriptRef item_;
    float elapsed_ = 0;
};

template <class Definition>
class GuiTweenOf : public GuiTween {
public:
    // Every tween resolves with the running script for both scripts, so the other script is unused.
    GuiTweenOf(const Definition& definition, Script* /*other*/)
        : data_(std::static_pointer_cast<const Definition>(definition.shared_from_this())) {}
    const Definition& data() const { return *data_; }

protected:
    const GuiTweenFields& tween() const override { return data_->tween; }
    const std::string& endEvent() const override { return data_->endEvent; }

private:
    std::shared_ptr<const Definition> data_;
};

// item, wait, duration (ms), mode (0 absolute, 1 relative), x, y, end event
class ActionDataGuiMove : public ActionData {
public:
    explicit ActionDataGuiMove(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    GuiTweenFields tween;
    std::int32_t mode = 0;
    std::string x, y, endEvent;
};

class ActionGuiMove : public GuiTweenOf<ActionDataGuiMove> {
public:
    using GuiTweenOf::GuiTweenOf;

protected:
    bool begin(Script& self, GuiItem& item) override;
    void step(GuiItem& item, float elapsed) override;
    bool end(GuiItem& item) override;

private:
    float startX_ = 0, startY_ = 0, targetX_ = 0, targetY_ = 0;
};

// item, wait, duration (ms), x, y, bendA, bendB, spreadX, spreadY, end event
class ActionDataGuiFly : public ActionData {
public:
    explicit ActionDataGuiFly(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    GuiTweenFields tween;
    std::string x, y;
    float bendA = 0, bendB = 0, spreadX = 0, spreadY = 0;
    std::string endEvent;
};

// A point of a fly path.
struct GuiPoint {
    float x = 0, y = 0;
};

// The two inner control points of a flight from p0 to p3: spread along the chord, then moved onto
// the parallels of the chord at distances bendA × |chord| ÷ 2 and bendB × |chord| ÷ 2 (positive on
// the side of larger y; of larger x for a vertical chord).
void guiFlyControlPoints(GuiPoint p0, GuiPoint p3, float bendA, float bendB, float spreadX, float spreadY,
                         GuiPoint& p1, GuiPoint& p2);

class ActionGuiFly : public GuiTweenOf<ActionDataGuiFly> {
public:
    using GuiTweenOf::GuiTweenOf;

protected:
    bool begin(Script& self, GuiItem& item) override;
    void step(GuiItem& item, float elapsed) override;
    bool end(GuiItem& item) override;

private:
    GuiPoint start_, end_, control1_, control2_;
    // The cubic's coefficients per coordinate: B(t) = start + q1 t + q2 t² + q3 t³.
    GuiPoint q1_, q2_, q3_;
};

// item, wait, duration (ms), target alpha, end event
class ActionDataGuiFade : public ActionData {
public:
    explicit ActionDataGuiFade(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    GuiTweenFields tween;
    float alpha = 0;
    std::string endEvent;
};

class ActionGuiFade : public GuiTweenOf<ActionDataGuiFade> {
public:
    using GuiTweenOf::GuiTweenOf;

protected:
    bool begin(Script& self, GuiItem& item) override;
    void step(GuiItem& item, float elapsed) override;
    bool end(GuiItem& item) override;
    bool endsAFrameLater() const override { return true; }

private:
    float start_ = 0;
};

// item, wait, duration (ms), target scale x, target scale y, end event
class ActionDataGuiScale : public ActionData {
public:
    explicit ActionDataGuiScale(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    GuiTweenFields tween;
    float scaleX = 0, scaleY = 0;
    std::string endEvent;
};

class ActionGuiScale : public GuiTweenOf<ActionDataGuiScale> {
public:
    using GuiTweenOf::GuiTweenOf;

protected:
    bool begin(Script& self, GuiItem& item) override;
    void step(GuiItem& item, float elapsed) override;
    bool end(GuiItem& item) override;

private:
    float startX_ = 0, startY_ = 0;
};

// item, wait, duration (text, ms), angle (text, degrees), easing (0 off), end event
class ActionDataGuiRotate : public ActionData {
public:
    explicit ActionDataGuiRotate(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    GuiTweenFields tween; // its duration stays 0: the text below gives it at start
    std::string durationText, angle;
    std::int32_t easing = 0;
    std::string endEvent;
};

// The eased share of a rotation at linear time t in 0..1: ahead of t in between, 0 and 1 at the ends.
float guiRotateEasing(float t);

class ActionGuiRotate : public GuiTweenOf<ActionDataGuiRotate> {
public:
    using GuiTweenOf::GuiTweenOf;

protected:
    bool begin(Script& self, GuiItem& item) override;
    void step(GuiItem& item, float elapsed) override;
    bool end(GuiItem& item) override;
    float duration() const override { return duration_; }

private:
    float duration_ = 0, start_ = 0, target_ = 0;
};

// --- Update actions ------------------------------------------------------------------------------

// item, view width, view height, speed, a fourth number, command variable, item variable
class ActionDataGuiMoveArea : public ActionData {
public:
    explicit ActionDataGuiMoveArea(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string item;
    float viewWidth = 0, viewHeight = 0, speed = 0, fourth = 0; // the height and fourth have no effect
    std::string commandVariable, itemVariable;
};

// Scrolls a strip wider than its window sideways: the command variable's first character "r"
// scrolls toward the strip's right part, "0" brakes, "c" centres on the item the item variable
// names, anything else scrolls toward the left part. The speed parameter is at once acceleration,
// top speed and half the braking rate.
class ActionGuiMoveArea : public ActionOf<ActionDataGuiMoveArea> {
public:
    explicit ActionGuiMoveArea(const ActionDataGuiMoveArea& definition, Script* other);
    ActionResult run(Script& self) override;
    void update() override;

    float limit = 0;
    std::int32_t direction = 0;
    bool atLeft = false, atRight = false;
    float speed = 0;

private:
    // Holds the item at the ends of its range, raising the end events.
    void clampLeft(GuiItem& item);
    void clampRight(GuiItem& item);
    void centre(GuiItem& item);

    ScriptRef item_;
    VarWatch command_, target_;
};

// item, duration (ms; 0 or less: forever), period (ms), alphaA, alphaB
class ActionDataGuiFlicker : public ActionData {
public:
    explicit ActionDataGuiFlicker(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string item;
    float duration = 0, period = 0; // seconds
    float alphaA = 0, alphaB = 0;
};

// Runs the item's alpha back and forth between alphaA and alphaB, one way per period; a positive
// duration ends it with the item fully opaque.
class ActionGuiFlicker : public ActionOf<ActionDataGuiFlicker> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
    void update() override;

    float elapsed = 0;

private:
    ScriptRef item_;
};

// fade time (ms), show time (ms), folder, base name, reverse, end event
class ActionDataGuiLogos : public ActionData {
public:
    explicit ActionDataGuiLogos(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    float fadeTime = 0, showTime = 0; // seconds
    std::string folder, baseName;
    bool reverse = false;
    std::string endEvent;
};

// Shows the numbered pictures folder\baseName1 … 10 (with reverse 8 down to 0) in the running image
// item, each fading in, staying until its time is up or a key is pressed, and fading out; then
// raises the end event and disables the item.
class ActionGuiLogos : public ActionOf<ActionDataGuiLogos> {
public:
    explicit ActionGuiLogos(const ActionDataGuiLogos& definition, Script* other);
    ~ActionGuiLogos() override;
    ActionResult run(Script& self) override;
    void update() override;

    std::int32_t counter = 0;
    std::int32_t phase = 0;
    float elapsed = 0;

private:
    // Loads the next picture that exists into next_; false when there is none left.
    bool searchNext();
    void showNext();
    void finish();

    ScriptRef item_;
    std::unique_ptr<Image> next_;
};

// Move (85), fly (133), fade (99), scale (34), rotate (35), move area (155), flicker (100), logos (63).
void registerGuiAnimationActions(ActionFactory& factory);

} // namespace bramble
