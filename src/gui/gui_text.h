#pragma once
// A laid-out text item, and the counter: a number shown through a text that counts toward its
// target one step per interval.

#include "gui/gui_item.h"
#include "platform/text.h"

#include <cstdint>

namespace bramble {

class GuiText : public GuiItem {
public:
    explicit GuiText(GuiItemType itemType = GuiItemType::Text) : GuiItem(itemType) {}

    void update() override;
    // Scaled about the GUI's origin, not the item's position: the position scales too.
    void render() override;
    void renderClipped(float left, float right, float top, float bottom) override;
    // The text is laid out in the item's box.
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    Text text;
};

class GuiCounter : public GuiText {
public:
    GuiCounter();

    // Counts shown toward target; the script steps are not run.
    void update() override;
    // One line at the item position, without the item's scale.
    void render() override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    void setTarget(std::int32_t v);
    void setShown(std::int32_t v);
    void setBoth(std::int32_t v);

    std::int32_t target = 0;
    std::int32_t shown = 0;
    float interval = 0; // seconds per step
    bool fast = false;  // big distances move a third at a time
    float timer = 0;

private:
    void showValue(std::int32_t v);
};

} // namespace bramble
