/*
 * Gives an item a list of views and the index of the current one. Loading reads the views after
 * the base item fields, and copying clones each view. Update, drawing and the select functions all
 * reach views through view(), which turns a bad index into none.
 */
#include "gui/gui_image.h"

#include "content/file_stream.h"

#include <algorithm>

namespace bramble {

void GuiImage::update() {
    if (!enabled || !active) return;
    updateImage();
}

// Subclasses such as the button call this after their own enabled/active check.
void GuiImage::updateImage() {
    GuiItem::update();
    if (GuiView* v = view(current)) v->update();
}

void GuiImage::render() {
    if (!drawable()) return;
    GuiView* v = view(current);
    // Returns before any world matrix is set when there is no view.
    if (!v) return;
    ScopedWorld world(transform(currentWorld()));
    v->draw(0, 0, colour);
}

void GuiImage::renderClipped(float left, float right, float top, float bottom) {
    // Checks visible but not enabled, and draws without the item's transform.
    if (!visible) return;
    if (GuiView* v = view(current)) v->drawClipped(x, y, left, right, top, bottom, colour);
}

void GuiImage::loadFrom(FileStream& stream) {
    GuiItem::loadFrom(stream);
    // Read until the count or the data runs out: a count cut to the bytes left would misread a
    // truncated record from the middle of a view.
    const std::int32_t count = stream.readInt32();
    // Cleared first, so loading replaces any earlier views.
    views.clear();
    for (std::int32_t i = 0; i < count && stream.bytesLeft() > 0; ++i) views.push_back(GuiView::read(stream));
    current = stream.readInt32();
}

void GuiImage::copyFrom(const GuiItem& other) {
    GuiItem::copyFrom(other);
    const auto& source = static_cast<const GuiImage&>(other);
    views.clear();
    // Null entries stay null, so indices in the copy line up with the source.
    for (const auto& v : source.views) views.push_back(v ? v->clone() : nullptr);
    current = source.current;
}

GuiView* GuiImage::view(std::int32_t i) const {
    // Negative indices, such as the -1 used for an unset view, give null.
    if (i < 0 || i >= viewCount()) return nullptr;
    return views[static_cast<std::size_t>(i)].get();
}

void GuiImage::selectView(std::int32_t i) {
    // current is set even when out of range; only an existing view restarts.
    current = i;
    if (GuiView* v = view(current)) v->reset();
}

void GuiImage::selectViewById(std::int32_t id) {
    const auto found =
        std::find_if(views.begin(), views.end(), [id](const auto& v) { return v && v->id == id; });
    // No match selects index 0: an unknown id shows the first view.
    selectView(found == views.end() ? 0 : static_cast<std::int32_t>(found - views.begin()));
}

void GuiImage::selectViewByName(std::string_view viewName) {
    const auto found = std::find_if(views.begin(), views.end(),
                                    [viewName](const auto& v) { return v && v->name == viewName; });
    selectView(found == views.end() ? 0 : static_cast<std::int32_t>(found - views.begin()));
}

} // namespace bramble
