/*
 * Turns the item type number stored in the content into a new item of the matching class, built
 * with its class defaults; reading or copying its fields into it happens afterwards.
 */
#include "app/console.h"
#include "gui/gui_button.h"
#include "gui/gui_image.h"
#include "gui/gui_item.h"
#include "gui/gui_panel.h"
#include "gui/gui_progress.h"
#include "gui/gui_special.h"
#include "gui/gui_text.h"
#include "gui/gui_text_input.h"
#include "gui/gui_video.h"
#include "gui/gui_window.h"

namespace bramble {

// The number is cast straight to GuiItemType. Any value without a case (negative, or above 15)
// leaves the switch and reaches fatal, which reports the number. Image and Plain build the base
// classes GuiImage and GuiItem themselves rather than a widget.
std::unique_ptr<GuiItem> createGuiItem(std::int32_t type) {
    switch (static_cast<GuiItemType>(type)) {
    case GuiItemType::Panel:
        return std::make_unique<GuiPanel>();
    case GuiItemType::Image:
        return std::make_unique<GuiImage>();
    case GuiItemType::Button:
        return std::make_unique<GuiButton>();
    case GuiItemType::Text:
        return std::make_unique<GuiText>();
    case GuiItemType::Counter:
        return std::make_unique<GuiCounter>();
    case GuiItemType::Progress:
        return std::make_unique<GuiProgress>();
    case GuiItemType::TextInput:
        return std::make_unique<GuiTextInput>();
    case GuiItemType::Direction:
        return std::make_unique<GuiDirection>();
    case GuiItemType::Elements:
        return std::make_unique<GuiElements>();
    case GuiItemType::Window:
        return std::make_unique<GuiWindow>();
    case GuiItemType::Touch:
        return std::make_unique<GuiTouch>();
    case GuiItemType::TouchPad:
        return std::make_unique<GuiTouchPad>();
    case GuiItemType::Level:
        return std::make_unique<GuiLevel>();
    case GuiItemType::PanelScroll:
        return std::make_unique<GuiPanelScroll>();
    case GuiItemType::Video:
        return std::make_unique<GuiVideo>();
    case GuiItemType::Plain:
        return std::make_unique<GuiItem>();
    default:
        break;
    }
    fatal("Can't create gui with type [%d]!", type);
}

} // namespace bramble
