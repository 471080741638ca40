#pragma once
// A value shown as a row of segments, a bar (four partial draw modes), a repeated bar or a radial
// sweep, moving toward a target at its speeds and firing "onExpectation", "onSignal", "onDone"
// and, for repeated bars, "onChangeLines".

#include "gui/gui_image.h"

#include <cstdint>

namespace bramble {

enum GuiProgressMode : std::int32_t {
    kProgressSegments = 0,
    kProgressBarFirst = 1, // 1..4: partial draw modes 0..3
    kProgressBarLast = 4,
    kProgressRepeated = 5, // 5, 6: partial draw modes 0, 1
    kProgressRepeatedUp = 6,
    kProgressRadial = 7,
};

class GuiProgress : public GuiImage {
public:
    GuiProgress() : GuiImage(GuiItemType::Progress) {}

    void update() override;
    // In the parent's coordinates, without the item transform.
    void render() override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    void setValue(float v);
    void setTarget(float v);
    void setSegments(std::int32_t n);
    void setMax(float m);
    // which 0: both speeds, 1: down only, 2: up only; from the time a whole bar takes.
    void setSpeed(std::int32_t which, float seconds);
    void setReverse(bool flag) { reverse = flag; }
    void setSignal(float v) { signal = v; }
    std::int32_t valueInt() const;
    std::int32_t percent() const;
    std::int32_t targetInt() const;

    // Derives the drawn fraction (or segment alphas) from the value.
    void recompute();

    std::int32_t mode = kProgressSegments;
    bool reverse = false;
    std::int32_t segments = 0;
    float max = 0;
    float fullAlpha = 1, emptyAlpha = 0;
    bool invert = false;
    float speedUp = 0, speedDown = 0; // units per second

    double value = 0;
    float target = 0;
    float fraction = 0;
    float segmentSize = 0;
    float signal = 0; // 0: none
    std::int32_t currentSegment = 0;
    float alphaBefore = 1, alphaCurrent = 1, alphaAfter = 1;
    std::int32_t lastLines = 0;

private:
    void fire(const char* event) { fireEvent(event, this); }
};

} // namespace bramble
