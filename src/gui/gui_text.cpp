/*
 * Updates and draws the text item and the counter. The plain item lays its text out in its box on
 * load and draws it scaled through the world matrix. The counter keeps a target and a shown number
 * and moves shown toward target by at most one step each time its timer passes the interval. Each
 * shown value is written into parameter 0 of the counter's text.
 */
#include "gui/gui_text.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "content/text.h"

#include <cstdlib>

namespace bramble {

void GuiText::update() {
    if (enabled && active) GuiItem::update();
}

void GuiText::render() {
    if (!drawable()) return;
    ScopedWorld world(matrixMultiply(sys::matrixScaling(scaleX, scaleY, 1), currentWorld()));
    text.drawLines(x, y, colour);
}

void GuiText::renderClipped(float left, float right, float top, float bottom) {
    // The clipped path draws without the item's scale.
    if (drawable()) text.drawLinesClipped(x, y, left, right, top, bottom, colour);
}

void GuiText::loadFrom(FileStream& stream) {
    GuiItem::loadFrom(stream);
    text.setBox(width, height);
    text.readText(stream);
}

void GuiText::copyFrom(const GuiItem& other) {
    GuiItem::copyFrom(other);
    text.copyFrom(static_cast<const GuiText&>(other).text);
}

// --- Counter ---------------------------------------------------------------------------------------

GuiCounter::GuiCounter() : GuiText(GuiItemType::Counter) {
    text.setTemplateText("0");
}

void GuiCounter::loadFrom(FileStream& stream) {
    GuiText::loadFrom(stream);
    // A counter whose text names no localized text keeps showing "0".
    if (text.composed().empty()) text.setTemplateText("0");
    // The interval is stored in milliseconds and kept in seconds: 250 becomes 0.25.
    interval = static_cast<float>(stream.readInt32()) / 1000.0f;
    fast = stream.readByte() != 0;
}

void GuiCounter::copyFrom(const GuiItem& other) {
    GuiText::copyFrom(other);
    const auto& source = static_cast<const GuiCounter&>(other);
    if (text.composed().empty()) text.setTemplateText("0");
    target = source.target;
    shown = source.shown;
    interval = source.interval;
    fast = source.fast;
    timer = source.timer;
    // The copy's text is set from the copied shown value.
    showValue(shown);
}

void GuiCounter::update() {
    if (!enabled || !active || shown == target) return;
    timer += frameDelta();
    // At most one step per frame: the timer keeps only one interval's remainder, so a long frame
    // does not catch up several steps.
    if (interval > timer) return;
    timer -= interval;
    // In 64 bits: the distance between two int32 values may not fit in one.
    const std::int64_t distance = std::llabs(static_cast<std::int64_t>(target) - shown);
    // Example: fast, shown 0, target 100 gives steps of 33, 22, 15, 10 and so on until the
    // distance is 3 or less, then 1 at a time. The result lies between shown and target, so it
    // fits back into 32 bits.
    const std::int64_t step = fast && distance > 3 ? distance / 3 : 1;
    shown = static_cast<std::int32_t>(target > shown ? shown + step : shown - step);
    showValue(shown);
}

void GuiCounter::render() {
    if (drawable()) text.draw(x, y, colour);
}

void GuiCounter::setTarget(std::int32_t v) {
    target = v;
    // While counting is under way, update refreshes the text; only a value equal to shown
    // refreshes it here at once.
    if (v == shown) showValue(v);
}

void GuiCounter::setShown(std::int32_t v) {
    shown = v;
    showValue(v);
}

void GuiCounter::setBoth(std::int32_t v) {
    target = v;
    shown = v;
    showValue(v);
}

void GuiCounter::showValue(std::int32_t v) {
    text.setParameterText(0, intToText(v));
}

} // namespace bramble
