#include "platform/cursor_data.h"

namespace bramble {

void CursorData::load() {
    loaded = true;
}

} // namespace bramble
