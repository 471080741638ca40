/*
 * Animates GUI items over time and registers those animations as script actions. The tweens (move,
 * fly along a cubic curve, fade, scale, rotate) share GuiTween::run: the first call resolves the
 * item and calls begin to capture start values. Later calls add the frame time and call step,
 * until end snaps the item to its final value and the end event may be raised. Move area, flicker
 * and logos instead hand themselves to per-frame update() calls and set cancelled when their item
 * is gone or their work is done. registerGuiAnimationActions binds each data type to its action
 * code.
 */
#include "gui/actions_gui_anim.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "gui/gui.h"
#include "gui/gui_image.h"
#include "gui/gui_item.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/resolve.h"
#include "script/script.h"
#include "view/gui_view.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// Timings are stored as whole milliseconds and returned in seconds, so 1500 becomes 1.5.
float readMilliseconds(FileStream& stream) {
    return static_cast<float>(readInt(stream) * 0.001);
}

// The item a reference names, when it is an item (a GUI root has no position to animate).
GuiItem* findItem(std::string_view reference, Script& self) {
    return dynamic_cast<GuiItem*>(resolveGuiItem(reference, &self));
}

// Returns null when the reference holds no item; callers check again after raising any event,
// since a handler may remove the item.
GuiItem* liveItem(const ScriptRef& ref) {
    return static_cast<GuiItem*>(ref.get());
}

// The text is resolved as a script value against self and read as an integer, so targets and
// angles are fixed when a tween begins, not on each frame.
float resolvedInt(const std::string& text, Script& self) {
    return static_cast<float>(textToInt(resolveValue(text, &self, &self)));
}

// Waiting holds the script on this action; Continuing lets it go on while the tween still runs.
ActionResult holding(bool wait) {
    return wait ? ActionResult::Waiting : ActionResult::Continuing;
}

} // namespace

// --- Tweens --------------------------------------------------------------------------------------

GuiTweenFields::GuiTweenFields(FileStream& stream)
    : item(readText(stream)), wait(readFlag(stream)), duration(readMilliseconds(stream)) {}

// On the first call begin captures start values; a missing item or a false begin finishes at once
// with no end event.
ActionResult GuiTween::run(Script& self) {
    if (!started_) {
        started_ = true;
        GuiItem* item = findItem(tween().item, self);
        if (!item || !begin(self, *item)) return ActionResult::Finished;
        item_ = ScriptRef(item);
        return holding(tween().wait);
    }
    // On later calls the item is looked up again, so a tween whose item was removed finishes
    // quietly.
    GuiItem* item = liveItem(item_);
    if (!item) return ActionResult::Finished;
    // reached_ is set only when endsAFrameLater is true; the end event then fires one call after
    // the final value is set, whatever end returned.
    if (reached_) {
        self.fireEvent(endEvent(), &self);
        return ActionResult::Finished;
    }
    // Time is summed per call; with a 0.5 s duration and 0.1 s frames, the fifth call reaches the
    // end and snaps to the target.
    elapsed_ += frameDelta();
    if (duration() <= elapsed_) {
        const bool raise = end(*item);
        if (endsAFrameLater()) {
            reached_ = true;
            return holding(tween().wait);
        }
        if (raise) self.fireEvent(endEvent(), &self);
        return ActionResult::Finished;
    }
    step(*item, elapsed_);
    return holding(tween().wait);
}

// Move.

ActionDataGuiMove::ActionDataGuiMove(FileStream& stream)
    : tween(stream), mode(readInt(stream)), x(readText(stream)), y(readText(stream)),
      endEvent(readText(stream)) {}

ActionPtr ActionDataGuiMove::createAction(Script* other) const {
    return std::make_shared<ActionGuiMove>(*this, other);
}

// Mode 0 takes x and y as absolute targets and mode 1 as offsets from the start; any other mode
// leaves the targets unchanged.
bool ActionGuiMove::begin(Script& self, GuiItem& item) {
    startX_ = item.x;
    startY_ = item.y;
    const float tx = resolvedInt(data().x, self), ty = resolvedInt(data().y, self);
    if (data().mode == 0) {
        targetX_ = tx;
        targetY_ = ty;
    } else if (data().mode == 1) {
        targetX_ = startX_ + tx;
        targetY_ = startY_ + ty;
    }
    return true;
}

void ActionGuiMove::step(GuiItem& item, float elapsed) {
    // A linear share of the way: from x 100 to 300, a quarter of the duration gives x 150.
    const float share = elapsed / tween().duration;
    item.x = startX_ + (targetX_ - startX_) * share;
    item.y = startY_ + (targetY_ - startY_) * share;
}

bool ActionGuiMove::end(GuiItem& item) {
    item.x = targetX_;
    item.y = targetY_;
    return true;
}

// Fly.

ActionDataGuiFly::ActionDataGuiFly(FileStream& stream)
    : tween(stream), x(readText(stream)), y(readText(stream)), bendA(readFloat(stream)),
      bendB(readFloat(stream)), spreadX(readFloat(stream)), spreadY(readFloat(stream)),
      endEvent(readText(stream)) {}

ActionPtr ActionDataGuiFly::createAction(Script* other) const {
    return std::make_shared<ActionGuiFly>(*this, other);
}

namespace {

// Moves `p` onto the parallel of the chord p0–p3 at signed distance h, along the chord's normal.
GuiPoint bend(GuiPoint p, GuiPoint p0, GuiPoint p3, float h) {
    // Vertical and horizontal chords are handled apart, which also keeps the slope m and 1/m below
    // finite.
    const float dx = p3.x - p0.x, dy = p3.y - p0.y;
    if (dx == 0) return {p.x + h, p.y};
    if (dy == 0) return {p.x, p.y + h};
    const float m = dy / dx;
    // Shifting the chord's line up by h·√(m²+1) moves it a perpendicular distance of h from the
    // chord.
    const float parallel = p0.y - m * p0.x + h * std::sqrt(m * m + 1); // its y at x = 0
    // The line of slope −1/m through p meets y = m x + parallel here.
    const float x = (p.y + p.x / m - parallel) / (m + 1 / m);
    return {x, m * x + parallel};
}

} // namespace

// Spread places the points along the chord and bend pushes them off it. For p0 (0,0), p3 (100,0),
// spread 0.5 and bendA 0.2, p1 starts at (25,0) and bends to (25,10).
void guiFlyControlPoints(GuiPoint p0, GuiPoint p3, float bendA, float bendB, float spreadX, float spreadY,
                         GuiPoint& p1, GuiPoint& p2) {
    const float dx = p3.x - p0.x, dy = p3.y - p0.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    p1 = {p0.x + dx * spreadX / 2, p0.y + dy * spreadY / 2};
    p2 = {p0.x + dx * (1 - spreadX / 2), p0.y + dy * (1 - spreadY / 2)};
    p1 = bend(p1, p0, p3, bendA * d / 2);
    p2 = bend(p2, p0, p3, bendB * d / 2);
}

bool ActionGuiFly::begin(Script& self, GuiItem& item) {
    start_ = {item.x, item.y};
    end_ = {resolvedInt(data().x, self), resolvedInt(data().y, self)};
    guiFlyControlPoints(start_, end_, data().bendA, data().bendB, data().spreadX, data().spreadY, control1_,
                        control2_);
    // Power-form coefficients of a cubic Bézier, so that point(t) = p0 + q1·t + q2·t² + q3·t³.
    // Since q1+q2+q3 = p3−p0, t = 1 lands exactly on the end.
    auto coefficients = [](float p0, float p1, float p2, float p3, float& q1, float& q2, float& q3) {
        q1 = 3 * (p1 - p0);
        q2 = 3 * (p2 - p1) - q1;
        q3 = (p3 - p0) - q1 - q2;
    };
    coefficients(start_.x, control1_.x, control2_.x, end_.x, q1_.x, q2_.x, q3_.x);
    coefficients(start_.y, control1_.y, control2_.y, end_.y, q1_.y, q2_.y, q3_.y);
    return true;
}

void ActionGuiFly::step(GuiItem& item, float elapsed) {
    const float t = elapsed / tween().duration;
    // The cubic is evaluated in Horner form from the coefficients begin stored.
    item.x = start_.x + ((q3_.x * t + q2_.x) * t + q1_.x) * t;
    item.y = start_.y + ((q3_.y * t + q2_.y) * t + q1_.y) * t;
}

bool ActionGuiFly::end(GuiItem& item) {
    item.x = end_.x;
    item.y = end_.y;
    // A fly raises its end event only when one is named.
    return !data().endEvent.empty();
}

// Fade.

ActionDataGuiFade::ActionDataGuiFade(FileStream& stream)
    : tween(stream), alpha(readFloat(stream)), endEvent(readText(stream)) {}

ActionPtr ActionDataGuiFade::createAction(Script* other) const {
    return std::make_shared<ActionGuiFade>(*this, other);
}

bool ActionGuiFade::begin(Script& /*self*/, GuiItem& item) {
    start_ = item.colour.alpha;
    return true;
}

void ActionGuiFade::step(GuiItem& item, float elapsed) {
    // Alpha moves linearly from the captured start to the target: from 0.2 to 1, halfway gives
    // 0.6.
    item.colour.alpha = start_ + (data().alpha - start_) * elapsed / tween().duration;
}

bool ActionGuiFade::end(GuiItem& item) {
    item.colour.alpha = data().alpha;
    return true;
}

// Scale.

ActionDataGuiScale::ActionDataGuiScale(FileStream& stream)
    : tween(stream), scaleX(readFloat(stream)), scaleY(readFloat(stream)), endEvent(readText(stream)) {}

ActionPtr ActionDataGuiScale::createAction(Script* other) const {
    return std::make_shared<ActionGuiScale>(*this, other);
}

bool ActionGuiScale::begin(Script& /*self*/, GuiItem& item) {
    startX_ = item.scaleX;
    startY_ = item.scaleY;
    return true;
}

void ActionGuiScale::step(GuiItem& item, float elapsed) {
    const float share = elapsed / tween().duration;
    item.scaleX = startX_ + (data().scaleX - startX_) * share;
    item.scaleY = startY_ + (data().scaleY - startY_) * share;
}

bool ActionGuiScale::end(GuiItem& item) {
    item.scaleX = data().scaleX;
    item.scaleY = data().scaleY;
    return true;
}

// Rotate.

ActionDataGuiRotate::ActionDataGuiRotate(FileStream& stream) {
    // Rotate fills the tween's item and wait fields itself and keeps its duration as text,
    // resolved when it begins.
    tween.item = readText(stream);
    tween.wait = readFlag(stream);
    durationText = readText(stream);
    angle = readText(stream);
    easing = readInt(stream);
    endEvent = readText(stream);
}

ActionPtr ActionDataGuiRotate::createAction(Script* other) const {
    return std::make_shared<ActionGuiRotate>(*this, other);
}

// Eases the share of time: 0 maps to 0, 1 maps to 1, and 0.5 to about 0.665, so the turn starts
// fast and slows near the end.
float guiRotateEasing(float t) {
    return t + t * std::pow(1 - t, 1.6f);
}

bool ActionGuiRotate::begin(Script& self, GuiItem& item) {
    // The resolved milliseconds become seconds in duration_, which step divides by instead of the
    // tween's duration.
    duration_ = static_cast<float>(resolvedInt(data().durationText, self) * 0.001);
    target_ = resolvedInt(data().angle, self);
    start_ = item.rotation;
    return true;
}

void ActionGuiRotate::step(GuiItem& item, float elapsed) {
    float t = elapsed / duration_;
    if (data().easing != 0) t = guiRotateEasing(t);
    item.rotation = start_ + (target_ - start_) * t;
}

bool ActionGuiRotate::end(GuiItem& item) {
    item.rotation = target_;
    return true;
}

// --- Move area -----------------------------------------------------------------------------------

ActionDataGuiMoveArea::ActionDataGuiMoveArea(FileStream& stream)
    : item(readText(stream)), viewWidth(static_cast<float>(readInt(stream))),
      viewHeight(static_cast<float>(readInt(stream))), speed(static_cast<float>(readInt(stream))),
      fourth(static_cast<float>(readInt(stream))), commandVariable(readText(stream)),
      itemVariable(readText(stream)) {}

ActionPtr ActionDataGuiMoveArea::createAction(Script* other) const {
    return std::make_shared<ActionGuiMoveArea>(*this, other);
}

ActionGuiMoveArea::ActionGuiMoveArea(const ActionDataGuiMoveArea& definition, Script* other)
    : ActionOf(definition, other) {
    // The tag is the same code the factory registers this action under.
    typeTag = 155;
}

// Fires on every call in which x is at or beyond −limit, not only the first time the right end is
// reached.
void ActionGuiMoveArea::clampRight(GuiItem& item) {
    if (item.x > -limit) return;
    item.x = -limit;
    atRight = true;
    item.fireEvent("onEndRight", &item);
}

void ActionGuiMoveArea::clampLeft(GuiItem& item) {
    if (item.x < limit) return;
    item.x = limit;
    atLeft = true;
    item.fireEvent("onEndLeft", &item);
}

ActionResult ActionGuiMoveArea::run(Script& self) {
    GuiItem* item = findItem(data().item, self);
    if (!item) return ActionResult::Finished;
    Var* command = resolveVariable(data().commandVariable, &self, &self);
    Var* target = resolveVariable(data().itemVariable, &self, &self);
    if (!command || !target) return ActionResult::Finished;
    command_.set(command);
    target_.set(target);
    item_ = ScriptRef(item);
    // The item may slide half of the width it has beyond the view each way: width 1000 and view
    // 600 give x in [−200, 200].
    limit = (item->width - data().viewWidth) / 2;
    direction = 0;
    speed = 0;
    atLeft = atRight = false;
    // When the item is narrower than the view, limit is negative and both clamps fire. For
    // example, width 400 and view 600 leave x at −100, with both ends flagged.
    clampRight(*item);
    // The onEndRight handler may have removed the item, so it is looked up again before the left
    // clamp.
    if (GuiItem* still = liveItem(item_)) clampLeft(*still);
    // From here on, the per-frame update() drives the scroll.
    return detachToUpdateList(self);
}

void ActionGuiMoveArea::centre(GuiItem& item) {
    Var* target = target_.get();
    // The target variable names an item, resolved from the area item. The area's x becomes the
    // negative of that item's x and is then clamped.
    if (GuiBase* found = resolveGuiItem(target->value(), &item); auto* r = dynamic_cast<GuiItem*>(found)) {
        item.x = -r->x;
        clampRight(item);
        if (GuiItem* still = liveItem(item_)) clampLeft(*still);
    }
    // Both commands are taken: their first character becomes "0".
    for (Var* var : {command_.get(), target_.get()}) {
        // Setting the first character to '0' makes the next update decelerate instead of centring
        // again.
        if (!var || var->value().empty()) continue;
        std::string value = var->value();
        value[0] = '0';
        var->setValue(value);
    }
}

void ActionGuiMoveArea::update() {
    GuiItem* item = liveItem(item_);
    // The action cancels itself once the item or either bound variable is gone.
    if (!item || !command_ || !target_) {
        cancelled = true;
        return;
    }
    // Speed is in units per second: with a speed setting of 400 and 0.1 s frames it gains 40 per
    // frame up to 400, and loses 80 per frame once the command is '0'.
    const float p = data().speed, dt = frameDelta();
    const std::string& command = command_.get()->value();
    // An empty command reads as '\0' and so takes the last branch, accelerating in direction −1.
    const char ch = command.empty() ? '\0' : command[0];
    if (ch == '0') {
        speed -= p * dt * 2;
        if (speed < 0) {
            speed = 0;
            direction = 0;
        }
    } else if (ch == 'c') {
        centre(*item);
        return;
    } else {
        speed = std::min(speed + p * dt, p);
        direction = ch == 'r' ? 1 : -1;
    }
    // Direction 1 lowers x towards the right end; leaving the left end first raises onBeginLeft.
    if (direction == 1) {
        if (atLeft) {
            atLeft = false;
            item->fireEvent("onBeginLeft", item);
            // The begin event's handler may have removed the item.
            if (!(item = liveItem(item_))) return;
        }
        item->x -= dt * speed;
        clampRight(*item);
    } else if (direction == -1) {
        if (atRight) {
            atRight = false;
            item->fireEvent("onBeginRight", item);
            if (!(item = liveItem(item_))) return;
        }
        item->x += dt * speed;
        clampLeft(*item);
    }
}

// --- Flicker -------------------------------------------------------------------------------------

ActionDataGuiFlicker::ActionDataGuiFlicker(FileStream& stream)
    : item(readText(stream)), duration(readMilliseconds(stream)), period(readMilliseconds(stream)),
      alphaA(readFloat(stream)), alphaB(readFloat(stream)) {}

ActionPtr ActionDataGuiFlicker::createAction(Script* other) const {
    return std::make_shared<ActionGuiFlicker>(*this, other);
}

ActionResult ActionGuiFlicker::run(Script& self) {
    GuiItem* item = findItem(data().item, self);
    if (!item) return ActionResult::Finished;
    item_ = ScriptRef(item);
    // The first alpha is set on the same frame the action starts, before the per-frame updates
    // take over.
    update();
    return detachToUpdateList(self);
}

void ActionGuiFlicker::update() {
    GuiItem* item = liveItem(item_);
    if (!item) {
        cancelled = true;
        return;
    }
    const ActionDataGuiFlicker& d = data();
    elapsed += frameDelta();
    // A positive duration ends the flicker at full alpha; a duration of 0 flickers until the item
    // is gone.
    if (d.duration > 0 && elapsed >= d.duration) {
        item->colour.alpha = 1;
        cancelled = true;
        return;
    }
    if (!(d.period > 0)) { // no way to divide the time: stay at the first alpha
        item->colour.alpha = d.alphaA;
        return;
    }
    // A triangle wave, each half lasting one period. With period 0.5, alphas 0.2 and 1, and
    // elapsed 0.6: n is 1, so the alpha falls from 1 by 0.2·0.8 to 0.84.
    const auto n = static_cast<std::int64_t>(elapsed / d.period);
    const float f = (elapsed - static_cast<float>(n) * d.period) / d.period * (d.alphaB - d.alphaA);
    item->colour.alpha = n % 2 == 0 ? d.alphaA + f : d.alphaB - f;
}

// --- Logos ---------------------------------------------------------------------------------------

namespace {

// Longer logo paths are skipped.
constexpr std::size_t kMaxLogoPath = 255;

void clearAnyKey() {
    if (singletons().input) input().clearAnyKey();
}

GuiViewStatic* logoView(GuiImage& image) {
    return image.views.empty() ? nullptr : dynamic_cast<GuiViewStatic*>(image.views[0].get());
}

} // namespace

ActionDataGuiLogos::ActionDataGuiLogos(FileStream& stream)
    : fadeTime(readMilliseconds(stream)), showTime(readMilliseconds(stream)), folder(readText(stream)),
      baseName(readText(stream)), reverse(readFlag(stream)), endEvent(readText(stream)) {}

ActionPtr ActionDataGuiLogos::createAction(Script* other) const {
    return std::make_shared<ActionGuiLogos>(*this, other);
}

ActionGuiLogos::ActionGuiLogos(const ActionDataGuiLogos& definition, Script* other)
    : ActionOf(definition, other), counter(definition.reverse ? 9 : 0) {
    typeTag = 63;
}

ActionGuiLogos::~ActionGuiLogos() = default;

bool ActionGuiLogos::searchNext() {
    static constexpr const char* kExtensions[] = {".gdx", ".jpg", ".png", ".bmp"};
    for (;;) {
        // Forward runs try numbers 1 to 10 and reverse runs 8 down to 0. Numbers with no matching
        // file are passed over.
        if (data().reverse ? counter <= 0 : counter >= 10) return false;
        counter += data().reverse ? -1 : 1;
        const std::string name = data().folder + "\\" + data().baseName + std::to_string(counter);
        for (const char* extension : kExtensions) {
            const std::string path = name + extension;
            // Extensions are tried in the listed order, and the first existing file is loaded into
            // next_.
            if (path.size() > kMaxLogoPath || !singletons().data ||
                !fileExists(bramble::data().modulePath(path)))
                continue;
            next_ = std::make_unique<Image>();
            // Image chooses the decoder by the path's third character from the end, so a ".gdx"
            // picture is read as JPEG.
            next_->loadFromFile(path);
            return true;
        }
    }
}

void ActionGuiLogos::showNext() {
    auto* image = static_cast<GuiImage*>(item_.get());
    GuiViewStatic* view = image ? logoView(*image) : nullptr;
    if (!view || !next_) return;
    const float viewHeight = singletons().window ? window().viewHeight() : 0.0f;
    const float w = next_->frameWidth(0), h = next_->frameHeight(0);
    view->frame = 0;
    view->height = viewHeight;
    // Each logo fills the window's view height with its aspect kept: an 800×600 picture at height
    // 480 gets width 640. A zero height gives width 0.
    view->width = h > 0 ? w * viewHeight / h : 0;
    // next_ is handed over, so it stays empty until searchNext finds another logo.
    view->showRuntimeImage(std::move(next_));
}

ActionResult ActionGuiLogos::run(Script& self) {
    auto* image = dynamic_cast<GuiImage*>(&self);
    // Logos run only on a script that is itself an image item of the Image type.
    if (!image || image->type != static_cast<std::int32_t>(GuiItemType::Image)) return ActionResult::Finished;
    item_ = ScriptRef(image);
    auto view = std::make_unique<GuiViewStatic>();
    if (singletons().window) {
        view->width = window().viewWidth();
        view->height = window().viewHeight();
    }
    // All earlier views are dropped for one static view sized to the window.
    image->views.clear();
    image->views.push_back(std::move(view));
    image->selectViewById(0);
    // With no logo found, the image is disabled and the end event fires right away.
    if (!searchNext()) {
        image->enabled = false;
        self.fireEvent(data().endEvent, &self);
        return ActionResult::Finished;
    }
    // The key state is cleared so that a key pressed earlier does not skip the first logo.
    clearAnyKey();
    self.addUpdateAction(shared_from_this());
    showNext();
    return ActionResult::Detached;
}

void ActionGuiLogos::finish() {
    cancelled = true;
    auto* image = static_cast<GuiImage*>(item_.get());
    if (!image) return; // the image went with its GUI: nothing is left to clear or to tell
    if (GuiViewStatic* view = logoView(*image)) view->showRuntimeImage(nullptr);
    image->fireEvent(data().endEvent, image);
    // The end event's handler may have removed the image, so it is looked up again before
    // disabling it.
    if (auto* still = static_cast<GuiImage*>(item_.get())) still->enabled = false;
}

void ActionGuiLogos::update() {
    auto* image = static_cast<GuiImage*>(item_.get());
    if (!image) {
        cancelled = true;
        return;
    }
    const ActionDataGuiLogos& d = data();
    elapsed += frameDelta();
    // A fade time of 0 fades at once.
    auto share = [&] { return d.fadeTime > 0 ? elapsed / d.fadeTime : 1.0f; };
    // Phases: 0 starts at alpha 0, 1 fades in, 2 shows until showTime passes or a key is pressed,
    // and 3 fades out, then moves on to the next logo or finishes.
    switch (phase) {
    case 0:
        phase = 1;
        elapsed = 0;
        image->colour.alpha = 0;
        break;
    case 1:
        image->colour.alpha = share();
        if (image->colour.alpha >= 1) {
            image->colour.alpha = 1;
            phase = 2;
            elapsed = 0;
            // The next logo is searched and loaded while this one is on show, so phase 3 knows
            // whether one follows.
            searchNext();
        }
        break;
    case 2:
        if (elapsed >= d.showTime || (singletons().input && input().anyKey())) {
            phase = 3;
            elapsed = 0;
        }
        break;
    case 3:
        image->colour.alpha = 1 - share();
        if (image->colour.alpha <= 0) {
            image->colour.alpha = 0;
            elapsed = 0;
            if (next_) {
                showNext();
                phase = 1;
                // The key state is cleared again, so a key pressed during one logo does not cut
                // short the next.
                clearAnyKey();
            } else {
                finish();
            }
        }
        break;
    default:
        break;
    }
}

void registerGuiAnimationActions(ActionFactory& factory) {
    // Each number is the action code whose stored data builds that action type.
    factory.add<ActionDataGuiMove>(85);
    factory.add<ActionDataGuiFly>(133);
    factory.add<ActionDataGuiFade>(99);
    factory.add<ActionDataGuiScale>(34);
    factory.add<ActionDataGuiRotate>(35);
    factory.add<ActionDataGuiMoveArea>(155);
    factory.add<ActionDataGuiFlicker>(100);
    factory.add<ActionDataGuiLogos>(63);
}

} // namespace bramble
