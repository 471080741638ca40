#pragma once
// The film item and the action that plays a film on it. The action opens the film, pauses music
// and sounds, and runs the film each frame until it ends or any key or mouse button skips it;
// then it fires its end event on the item. A film that cannot be opened fires the end event at
// once, so content goes on as if it had been shown.

#include "gui/gui_item.h"

#include <memory>

namespace bramble {

class ActionFactory;
class Video;

class GuiVideo : public GuiItem {
public:
    GuiVideo() : GuiItem(GuiItemType::Video) {}

    void update() override;
    // The film centred on the parent's origin; the item has no transform of its own.
    void render() override;

    // The film shown now, owned by the action playing it.
    std::weak_ptr<Video> video;
};

// GuiVideo (160).
void registerGuiVideoActions(ActionFactory& factory);

} // namespace bramble
