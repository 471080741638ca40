#pragma once
// The drawing colour shared by every view: red, green, blue and alpha as floats. (1,1,1,1) draws
// a frame unchanged; alpha fades it, the other channels tint it.

#include <cstdint>

namespace bramble {

struct Colour {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;

    bool operator==(const Colour&) const = default;

    // The device's vertex colour: ARGB with the colour channels premultiplied by alpha, each
    // channel truncated to an integer and reduced to its low 8 bits (content relies on the
    // wrap-around of values outside 0..1 as much as on the truncation).
    std::uint32_t toDeviceColour() const;
};

} // namespace bramble
