#pragma once
// An item that shows one of its views; the base of buttons, progress bars and several other
// widgets, which pick among the same views.

#include "gui/gui_item.h"
#include "view/gui_view.h"

#include <memory>
#include <string_view>
#include <vector>

namespace bramble {

class GuiImage : public GuiItem {
public:
    explicit GuiImage(GuiItemType itemType = GuiItemType::Image) : GuiItem(itemType) {}

    // While enabled and active: the script steps, then the current view.
    void update() override;
    void render() override;
    void renderClipped(float left, float right, float top, float bottom) override;
    void loadFrom(FileStream& stream) override;
    void copyFrom(const GuiItem& other) override;

    // The first view with this id (else view 0) becomes current and restarts.
    void selectViewById(std::int32_t id);
    void selectViewByName(std::string_view viewName);
    // The view at `i`, none outside the list (or where the content gave an unknown kind).
    GuiView* view(std::int32_t i) const;
    std::int32_t viewCount() const { return static_cast<std::int32_t>(views.size()); }

    std::vector<std::unique_ptr<GuiView>> views;
    std::int32_t current = 0;

protected:
    // Update of the image part, without the enabled/active check.
    void updateImage();
    void selectView(std::int32_t i);
};

} // namespace bramble
