#include "platform/colour.h"

#include <cmath>

namespace bramble {

namespace {
// Truncation toward zero and wrap to 8 bits, done through a wide integer so that out-of-range
// floats (negative, huge, NaN) never hit undefined float-to-int conversion.
std::uint32_t lowByte(float value) {
    if (!std::isfinite(value)) return 0;
    double t = std::trunc(static_cast<double>(value));
    if (t > 9.0e18 || t < -9.0e18) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(t)) & 0xFFu;
}
} // namespace

std::uint32_t Colour::toDeviceColour() const {
    std::uint32_t a = lowByte(alpha * 255.0f);
    std::uint32_t r = lowByte(red * alpha * 255.0f);
    std::uint32_t g = lowByte(green * alpha * 255.0f);
    std::uint32_t b = lowByte(blue * alpha * 255.0f);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace bramble
