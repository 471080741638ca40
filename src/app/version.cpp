/*
 * Returns a fixed string literal; callers never free it.
 */
#include "app/version.h"

namespace bramble {

const char* engineVersion() {
    return "0.1.0";
}

} // namespace bramble
