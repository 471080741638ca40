/*
 * Holds a cursor definition whose views are read from the main data file at the record's offset
 * the first time load is called. read caps the claimed view count by the bytes left in the stream
 * before reserving space, and stops early on a truncated stream. view turns an index into a view,
 * with bounds checks.
 */
#include "platform/cursor_data.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "view/gui_view.h"

#include <algorithm>

namespace bramble {

namespace {
// The least a view takes: its kind, id, the name's length byte and flip.
constexpr std::int32_t kMinViewBytes = 13;
} // namespace

CursorData::CursorData() = default;
CursorData::~CursorData() = default;

void CursorData::load() {
    if (loaded || !singletons().data) return;
    // If the stream cannot be opened, the record stays unloaded and a later load tries again.
    if (auto stream = data().openAt(offset)) read(*stream);
}

void CursorData::read(FileStream& stream) {
    views.clear();
    const std::int32_t claimed = stream.readInt32();
    // A claimed count of 1000 with 130 bytes left becomes 130 / 13 = 10; a negative claim becomes
    // 0.
    const std::int32_t count = std::clamp(claimed, 0, stream.bytesLeft() / kMinViewBytes);
    views.reserve(static_cast<std::size_t>(count));
    // A truncated stream ends the loop early, and pressedView is still read afterwards.
    for (std::int32_t i = 0; i < count && !stream.truncated(); ++i) views.push_back(GuiView::read(stream));
    pressedView = stream.readInt32();
    // The record is marked loaded even after a truncated read, so load never reads it again.
    loaded = true;
}

GuiView* CursorData::view(std::int32_t index) const {
    // Negative indices are rejected before the size_t cast, which would otherwise turn them into
    // huge positive indices.
    if (index < 0 || static_cast<std::size_t>(index) >= views.size()) return nullptr;
    return views[static_cast<std::size_t>(index)].get();
}

} // namespace bramble
