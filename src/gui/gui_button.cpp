/*
 * Loads, copies, steps and draws a button built on GuiImage, whose per-state view indices and
 * extra view lists choose which inherited views show. update fades the glow level held in
 * glowColour.alpha in while the pointer is over and out while normal. render and renderClipped
 * draw the state view, the hover highlight, the glow and then the state's extras. The pointer
 * slots move state between normal, over and down and fire script events, and setState is the
 * script path, which gives way while the pointer still holds the button over or down.
 */
#include "gui/gui_button.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"

#include <algorithm>

namespace bramble {

namespace {

// Reads a count, then up to that many ints, stopping early once the stream has no bytes left, so a
// damaged count gives a short list; a count of zero or below gives an empty list.
std::vector<std::int32_t> readIndexList(FileStream& stream) {
    const std::int32_t count = stream.readInt32();
    std::vector<std::int32_t> list;
    for (std::int32_t i = 0; i < count && stream.bytesLeft() > 0; ++i) list.push_back(stream.readInt32());
    return list;
}

} // namespace

// Field order must match the content: base image fields, five view indices, five extras lists in
// the same state order, then two flag bytes.
void GuiButton::loadFrom(FileStream& stream) {
    GuiImage::loadFrom(stream);
    normalView = stream.readInt32();
    glowView = stream.readInt32();
    downView = stream.readInt32();
    lockedView = stream.readInt32();
    disabledView = stream.readInt32();
    normalExtras = readIndexList(stream);
    overExtras = readIndexList(stream);
    downExtras = readIndexList(stream);
    lockedExtras = readIndexList(stream);
    disabledExtras = readIndexList(stream);
    overUsesNormalExtras = stream.readByte() != 0;
    stayDown = stream.readByte() != 0;
}

void GuiButton::copyFrom(const GuiItem& other) {
    GuiImage::copyFrom(other);
    // The downcast relies on `other` being a button, as copyFrom is only given an item of the same
    // class.
    const auto& source = static_cast<const GuiButton&>(other);
    normalView = source.normalView;
    glowView = source.glowView;
    downView = source.downView;
    lockedView = source.lockedView;
    disabledView = source.disabledView;
    normalExtras = source.normalExtras;
    overExtras = source.overExtras;
    downExtras = source.downExtras;
    lockedExtras = source.lockedExtras;
    disabledExtras = source.disabledExtras;
    overUsesNormalExtras = source.overUsesNormalExtras;
    stayDown = source.stayDown;
}

// Over falls to the default and shows the normal view; over differs from normal only by glow and
// highlight.
std::int32_t GuiButton::stateView() const {
    switch (state) {
    case kButtonDown:
        return downView;
    case kButtonLocked:
        return lockedView;
    case kButtonDisabled:
        return disabledView;
    default:
        return normalView;
    }
}

// Over shows the normal extras instead of its own when overUsesNormalExtras is set.
const std::vector<std::int32_t>& GuiButton::stateExtras() const {
    switch (state) {
    case kButtonOver:
        return overUsesNormalExtras ? normalExtras : overExtras;
    case kButtonDown:
        return downExtras;
    case kButtonLocked:
        return lockedExtras;
    case kButtonDisabled:
        return disabledExtras;
    default:
        return normalExtras;
    }
}

// Indices such as -1 (unset) or past the list give no view and are skipped.
void GuiButton::updateView(std::int32_t i) const {
    if (GuiView* v = view(i)) v->update();
}

// Glow fades at rate/255 alpha units per second: fading out at 2000/255 ≈ 7.8 per second empties a
// full glow in about 0.13 s, and fading in at 1000/255 ≈ 3.9 per second fills it in about 0.26 s.
// States other than normal and over step only their own view.
void GuiButton::update() {
    if (!enabled || !active) return;
    updateImage();
    float& glow = glowColour.alpha;
    if (state == kButtonNormal) {
        if (glowView != -1 && glow > 0) glow = std::max(glow - frameDelta() * kFadeOutRate / 255.0f, 0.0f);
        updateView(normalView);
        // The glow view is only stepped while some glow remains.
        if (glowView != -1 && glow != 0) updateView(glowView);
    } else if (state == kButtonOver) {
        if (glowView != -1 && glow < 1) glow = std::min(glow + frameDelta() * kFadeInRate / 255.0f, 1.0f);
        updateView(normalView);
        updateView(glowView);
    } else {
        updateView(stateView());
    }
    for (std::int32_t i : stateExtras()) updateView(i);
}

void GuiButton::render() {
    if (!drawable()) return;
    // The parent's world matrix comes back when `world` goes out of scope at return.
    ScopedWorld world(transform(currentWorld()));
    GuiView* main = view(stateView());
    if (main) main->draw(0, 0, colour);
    if (state == kButtonOver && highlight && main) main->drawHighlight(0, 0);
    // The glow draws over the main view only in normal or over, and not at all once its alpha
    // reaches 0.
    if ((state == kButtonNormal || state == kButtonOver) && glowColour.alpha != 0)
        if (GuiView* glow = view(glowView)) glow->draw(0, 0, glowColour);
    for (std::int32_t i : stateExtras())
        if (GuiView* v = view(i)) v->draw(0, 0, colour);
}

// No world matrix is set here: views draw at (x, y) in the parent's coordinates, cut to the
// rectangle, without scale, rotation or pivot.
void GuiButton::renderClipped(float left, float right, float top, float bottom) {
    if (!drawable()) return;
    GuiView* main = view(stateView());
    if (main) main->drawClipped(x, y, left, right, top, bottom, colour);
    if (state == kButtonOver && highlight && main) main->drawClippedHighlight(x, y, left, right, top, bottom);
    if ((state == kButtonNormal || state == kButtonOver) && glowColour.alpha != 0)
        if (GuiView* glow = view(glowView)) glow->drawClipped(x, y, left, right, top, bottom, glowColour);
    for (std::int32_t i : stateExtras())
        if (GuiView* v = view(i)) v->drawClipped(x, y, left, right, top, bottom, colour);
}

// --- Pointer ---------------------------------------------------------------------------------------

void GuiButton::onEnter() {
    // A locked button keeps its state but still fires onOver.
    if (!active || (state != kButtonNormal && state != kButtonLocked)) return;
    if (state == kButtonNormal) state = kButtonOver;
    fire("onOver");
}

void GuiButton::onLeave() {
    // A held button ignores leaving, so the press can still end in onRelease or onReleaseOutside;
    // a locked one stays locked.
    if (!active || state == kButtonDown) return;
    if (state != kButtonLocked) state = kButtonNormal;
    fire("onOut");
}

void GuiButton::onPress() {
    if (active && state == kButtonOver) {
        state = kButtonDown;
        fire("onDown");
        return;
    }
    // The press does not belong to this button.
    if (gui && gui->pressed == this) gui->pressed = nullptr;
}

// True only when a press ends here. With stayDown the button stays down until setState or
// cancelPress moves it; otherwise it returns to normal with its glow cleared at once.
bool GuiButton::onRelease() {
    if (!active || state != kButtonDown) return false;
    if (!stayDown) {
        state = kButtonNormal;
        glowColour.alpha = 0;
    }
    fire("onClick");
    return true;
}

void GuiButton::onReleaseOutside() {
    if (!active || state != kButtonDown) return;
    // Unlike onRelease the glow is left lit, so update fades it out.
    state = kButtonNormal;
    fire("onUpOutside");
}

void GuiButton::cancelPress() {
    if (active) state = kButtonNormal;
}

// A request for normal is ignored while the pointer hovers an over button or holds a down one; for
// example, a script setting 0 during a press leaves the button down. Over and down light the glow
// fully, locked puts it out, disabling a hovered or pressed button fires onOut first, and 5
// becomes normal with no glow.
void GuiButton::setState(std::int32_t s) {
    const bool isHovered = gui && gui->hovered == this;
    const bool isPressed = gui && gui->pressed == this;
    if (s == kButtonNormal && ((state == kButtonOver && isHovered) || (state == kButtonDown && isPressed)))
        return;
    if (s == kButtonOver || s == kButtonDown) glowColour.alpha = 1;
    if (s == kButtonLocked) glowColour.alpha = 0;
    if (s == kButtonDisabled && (isHovered || isPressed)) {
        fire("onOut");
        glowColour.alpha = 0;
    }
    if (s == kButtonNormalNoGlow) {
        glowColour.alpha = 0;
        s = kButtonNormal;
    }
    // Leaving locked or disabled for another state clears the GUI's hovered record when it names
    // this button.
    if ((state == kButtonLocked || state == kButtonDisabled) && state != s && gui && gui->hovered == this)
        gui->hovered = nullptr;
    state = s;
    // Only disabled clears active, which makes update and every pointer slot's state change skip
    // the button.
    active = s != kButtonDisabled;
}

} // namespace bramble
