#pragma once
// A button: an image with five looks (normal, over, down, locked, disabled), a glow that fades in
// while the pointer is over it, and the pointer events "onOver", "onOut", "onDown", "onClick" and
// "onUpOutside".

#include "gui/gui_image.h"

#include <cstdint>
#include <vector>

namespace bramble {

enum GuiButtonState : std::int32_t {
    kButtonNormal = 0,
    kButtonOver = 1,
    kButtonDown = 2,
    kButtonLocked = 3,
    kButtonDisabled = 4,
    // setState only: normal with the glow put out at once.
    kButtonNormalNoGlow = 5,
};

class GuiButton : public GuiImage {
public:
    GuiButton() : GuiImage(GuiItemType::Button) {}

    void update() override;
    void render() override;
    void renderClipped(float left, float right, float top, float bottom) override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    void onEnter() override;
    void onLeave() override;
    void onPress() override;
    bool onRelease() override;
    void onReleaseOutside() override;
    void cancelPress() override;

    // A state change asked for by scripts (0 to 5); the button stays over or down while the
    // pointer still holds it there.
    void setState(std::int32_t s);

    std::int32_t normalView = -1, glowView = -1, downView = -1, lockedView = -1, disabledView = -1;
    std::vector<std::int32_t> normalExtras, overExtras, downExtras, lockedExtras, disabledExtras;
    bool overUsesNormalExtras = false;
    bool stayDown = false;

    std::int32_t state = kButtonNormal;
    Colour glowColour{1, 1, 1, 0}; // alpha is the glow level
    bool highlight = false;
    // Alpha units × 255 per second.
    static constexpr float kFadeInRate = 1000.0f;
    static constexpr float kFadeOutRate = 2000.0f;

private:
    // The view and extras of the current state.
    std::int32_t stateView() const;
    const std::vector<std::int32_t>& stateExtras() const;
    void updateView(std::int32_t i) const;
    void fire(const char* event) { fireEvent(event, this); }
};

} // namespace bramble
