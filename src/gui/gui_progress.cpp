/*
 * Drives a progress widget built on GuiImage. In update, value moves toward target at speedUp or
 * speedDown per second, firing onSignal, onExpectation and onDone. recompute turns value into what
 * render needs for the mode: per-segment alphas, a fill fraction for bars, a folded fraction with
 * line-change events for the repeated modes, or a scaled fraction for radial. The setters clamp or
 * recompute, so the drawn state follows at once.
 */
#include "gui/gui_progress.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "script/registers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bramble {

namespace {

// a ÷ b, 0 when b is 0 (a bar of no size shows nothing rather than NaN).
double ratio(double a, double b) {
    return b == 0 ? 0 : a / b;
}

// How many whole subtractions the repeated bar does one by one before taking the remainder.
constexpr double kMaxWraps = 1024;

} // namespace

void GuiProgress::loadFrom(FileStream& stream) {
    GuiImage::loadFrom(stream);
    mode = stream.readInt32();
    reverse = stream.readInt32() != 0;
    segments = stream.readInt32();
    max = static_cast<float>(stream.readInt32());
    fullAlpha = stream.readFloat();
    emptyAlpha = stream.readFloat();
    invert = stream.readByte() != 0;
    speedUp = stream.readFloat();
    speedDown = stream.readFloat();
    // Outside segment mode the stored speeds become units per second: max 100 over 2 s gives 50.
    if (mode != kProgressSegments) {
        // Stored as the seconds a whole bar takes.
        speedUp = max / speedUp;
        speedDown = max / speedDown;
    }
    segmentSize = max / static_cast<float>(segments);
}

void GuiProgress::copyFrom(const GuiItem& other) {
    GuiImage::copyFrom(other);
    const auto& s = static_cast<const GuiProgress&>(other);
    mode = s.mode;
    reverse = s.reverse;
    segments = s.segments;
    max = s.max;
    fullAlpha = s.fullAlpha;
    emptyAlpha = s.emptyAlpha;
    invert = s.invert;
    speedUp = s.speedUp;
    speedDown = s.speedDown;
    // Runtime state is copied too, so the copy shows the same fill and animation.
    value = s.value;
    target = s.target;
    fraction = s.fraction;
    segmentSize = s.segmentSize;
    signal = s.signal;
    currentSegment = s.currentSegment;
    alphaBefore = s.alphaBefore;
    alphaCurrent = s.alphaCurrent;
    alphaAfter = s.alphaAfter;
    lastLines = s.lastLines;
}

void GuiProgress::update() {
    if (!enabled || !active) return;
    updateImage();
    // With value 20, target 80, speedUp 50 and a 0.1 s frame, value becomes 25. Reaching the
    // target snaps to it exactly and fires onExpectation; otherwise, crossing a nonzero signal
    // fires onSignal once and clears it.
    if (value != target) {
        const float delta = frameDelta();
        if (value < target) {
            value += delta * speedUp;
            if (value >= target) {
                value = target;
                fire("onExpectation");
            } else if (signal != 0 && value > signal) {
                signal = 0;
                fire("onSignal");
            }
        } else {
            value -= delta * speedDown;
            if (value <= target) {
                value = target;
                fire("onExpectation");
            } else if (signal != 0 && value < signal) {
                signal = 0;
                fire("onSignal");
            }
        }
        recompute();
        // Fires on frames where value lands on 0 or max while moving; once value equals target,
        // later frames skip this block.
        if (value == max || value == 0) fire("onDone");
    }
    // Only views that stand for a segment are stepped.
    for (std::int32_t i = 0; i < std::min(segments, viewCount()); ++i)
        if (GuiView* v = view(i)) v->update();
}

void GuiProgress::recompute() {
    if (mode == kProgressSegments) {
        // Capped at the last segment. With max 100 and 4 segments (size 25), value 50 gives
        // segment 2 with partial 0, so its alpha is emptyAlpha and climbs to 1 as value nears 75;
        // invert swaps empty and full.
        currentSegment = std::min(wholePart(ratio(value, segmentSize)), segments - 1);
        alphaBefore = invert ? emptyAlpha : fullAlpha;
        // The current segment's alphas are only computed when it has a view.
        if (currentSegment < viewCount()) {
            const double partial = value - static_cast<double>(currentSegment) * segmentSize;
            const auto g = static_cast<float>(emptyAlpha + (1 - emptyAlpha) * ratio(partial, segmentSize));
            alphaCurrent = invert ? 1 - g : g;
            alphaAfter = invert ? fullAlpha : emptyAlpha;
        }
    } else if (mode >= kProgressBarFirst && mode <= kProgressBarLast) {
        // reverse measures the fill from the other end.
        fraction = static_cast<float>(reverse ? ratio(max - value, max) : ratio(value, max));
    } else if (mode == kProgressRepeated || mode == kProgressRepeatedUp) {
        const std::int32_t lines = wholePart(ratio(value, segmentSize));
        if (lines != lastLines) {
            // The event receives the new line count, then the previous one.
            setArgument(0, intToText(lines));
            setArgument(1, intToText(lastLines));
            fire("onChangeLines");
            lastLines = lines;
        }
        // r is segments × value folded into (0, max]: with max 100, 3 segments and value 50, r =
        // 150 becomes 50 and the fraction is 0.5. An exact multiple ends at max rather than 0, so
        // the bar shows full.
        double r = static_cast<double>(segments) * value;
        if (max > 0 && r > max) {
            if (r / max <= kMaxWraps) {
                while (r > max) r -= max;
            } else {
                // The same end as subtracting one max at a time, without the loop.
                r = std::fmod(r, static_cast<double>(max));
                if (r == 0) r = max;
            }
        }
        if (reverse) r = max - r;
        fraction = static_cast<float>(ratio(r, max));
    } else if (mode == kProgressRadial) {
        // The fraction is scaled by Data::kTrigLastOffset before drawRadial receives it.
        fraction = static_cast<float>(ratio(value, max) * Data::kTrigLastOffset);
    }
}

void GuiProgress::render() {
    if (!drawable()) return;
    if (mode == kProgressSegments) {
        // Writes into the item's colour, so its alpha is left at the last segment drawn.
        colour.alpha = alphaBefore;
        for (std::int32_t i = 0; i < currentSegment; ++i)
            if (GuiView* v = view(i)) v->draw(x, y, colour);
        if (currentSegment < segments) {
            for (std::int32_t i = std::max(currentSegment, 0); i < std::min(segments, viewCount()); ++i) {
                colour.alpha = i == currentSegment ? alphaCurrent : alphaAfter;
                if (GuiView* v = view(i)) v->draw(x, y, colour);
            }
        }
        return;
    }
    GuiView* v = view(current);
    if (!v) return;
    // The bar modes pass a number to drawPartial; mode 3 alone anchors at the bottom edge.
    const float left = x - halfWidth, top = y - halfHeight, bottom = y + halfHeight;
    switch (mode) {
    case 1:
    case 5:
        v->drawPartial(0, left, top, fraction, colour);
        break;
    case 2:
    case 6:
        v->drawPartial(1, left, top, fraction, colour);
        break;
    case 3:
        v->drawPartial(2, left, bottom, fraction, colour);
        break;
    case 4:
        v->drawPartial(3, left, top, fraction, colour);
        break;
    case kProgressRadial:
        v->drawRadial(x, y, fraction, colour);
        break;
    default:
        break;
    }
}

void GuiProgress::setValue(float v) {
    // Clamped to [0, max], or to 0 when max is negative; value and target are both set, so nothing
    // animates.
    v = std::clamp(v, 0.0f, std::max(max, 0.0f));
    value = v;
    target = v;
    recompute();
}

void GuiProgress::setTarget(float v) {
    // Floored at 0 but not capped; update animates toward it.
    target = v < 0 ? 0 : v;
}

void GuiProgress::setSegments(std::int32_t n) {
    segments = n;
    segmentSize = max / static_cast<float>(n);
    recompute();
}

void GuiProgress::setMax(float m) {
    // A max of 0 becomes 1, so segment sizes and ratios stay defined.
    max = m == 0 ? 1 : m;
    segmentSize = max / static_cast<float>(segments);
    recompute();
}

void GuiProgress::setSpeed(std::int32_t which, float seconds) {
    // No time (or a damaged one) means at once: a finite top speed keeps a frame of 0 s at 0 and
    // a bar of no size out of 0 / 0.
    const float speed =
        seconds > 0 && std::isfinite(max / seconds) ? max / seconds : std::numeric_limits<float>::max();
    // which 0 sets both speeds, 1 only the down speed and 2 only the up speed; max 100 over 4 s
    // gives 25 per second.
    if (which == 0 || which == 2) speedUp = speed;
    if (which == 0 || which == 1) speedDown = speed;
}

std::int32_t GuiProgress::valueInt() const {
    return wholePart(value);
}

std::int32_t GuiProgress::percent() const {
    // Value 37.5 of max 150 is 25 percent; a max of 0 gives 0.
    return wholePart(ratio(value * 100, max));
}

std::int32_t GuiProgress::targetInt() const {
    return wholePart(target);
}

} // namespace bramble
