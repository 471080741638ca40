#pragma once

namespace bramble {

// Human-readable engine version, shown by the tool and written nowhere in content.
const char* engineVersion();

} // namespace bramble
