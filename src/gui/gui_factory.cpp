#include "app/console.h"
#include "gui/gui_button.h"
#include "gui/gui_image.h"
#include "gui/gui_item.h"
#include "gui/gui_panel.h"
#include "gui/gui_progress.h"
#include "gui/gui_text.h"

namespace bramble {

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
    case GuiItemType::Plain:
        return std::make_unique<GuiItem>();
    default:
        // Types whose classes are not built yet end here too: reading past their fields would
        // misread everything after them.
        break;
    }
    fatal("Can't create gui with type [%d]!", type);
}

} // namespace bramble
