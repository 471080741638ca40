#pragma once
// Vertex decoding and the vertex path shared by the software device and the drawing trace, so both
// place a vertex on the same back-buffer pixel.

#include "system/graphics.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bramble::sys::soft {

// A vertex of either format; the Tex format reads as opaque white.
struct StripVertex {
    float x = 0, y = 0, z = 0;
    std::uint32_t colour = 0xffffffff;
    float u = 0, v = 0;
};

inline std::size_t vertexStride(VertexFormat format) {
    return format == VertexFormat::ColourTex ? sizeof(VertexColourTex) : sizeof(VertexTex);
}

// `data` points at the vertex; it need not be aligned.
inline StripVertex readVertex(const std::uint8_t* data, VertexFormat format) {
    StripVertex out;
    if (format == VertexFormat::ColourTex) {
        VertexColourTex v;
        std::memcpy(&v, data, sizeof v);
        out = {v.x, v.y, v.z, v.colour, v.u, v.v};
    } else {
        VertexTex v;
        std::memcpy(&v, data, sizeof v);
        out = {v.x, v.y, v.z, 0xffffffff, v.u, v.v};
    }
    return out;
}

// Whether a strip of `primitives` triangles from `startVertex` lies inside a buffer of `bytes`.
inline bool stripFits(std::size_t bytes, VertexFormat format, int startVertex, int primitives) {
    if (startVertex < 0 || primitives <= 0) return false;
    const auto vertices =
        static_cast<std::uint64_t>(startVertex) + static_cast<std::uint64_t>(primitives) + 2;
    return vertices * vertexStride(format) <= bytes;
}

inline Matrix worldViewProjection(const GraphicsDevice& device) {
    return matrixMultiply(
        matrixMultiply(device.transform(TransformKind::World), device.transform(TransformKind::View)),
        device.transform(TransformKind::Projection));
}

// A vertex in back-buffer pixels (x right, y down) with its depth. Not valid when w is not
// positive or a coordinate is not finite.
struct PixelPoint {
    double x = 0, y = 0, z = 0;
    bool valid = false;
};

// Positions snap to 1/256 pixel, as hardware snaps to its sub-pixel grid: the rounding errors of
// the transforms then cannot move an edge that lies on a pixel centre.
//
// This is std::round(x × 256) / 256 (halves away from zero, the sign of a zero kept) worked out with
// the whole part, which compilers inline, rather than with std::round, a library call on every
// vertex. Taking off the whole part is exact, and adding one to it is too where anything was taken
// off (below 2^52); infinities and NaN come through as they are.
inline double snapToSubpixel(double x) {
    const double s = x * 256.0;
    const double whole = s >= 0 ? std::floor(s) : std::ceil(s);
    const double rounded = std::fabs(s - whole) >= 0.5 ? whole + std::copysign(1.0, s) : whole;
    return std::copysign(rounded, s) / 256.0;
}

inline PixelPoint toPixels(const Matrix& wvp, const StripVertex& v, int width, int height) {
    const Vec4 clip = transformPoint(wvp, v.x, v.y, v.z);
    PixelPoint p;
    if (!(clip.w > 0)) return p;
    const double w = clip.w;
    p.x = snapToSubpixel((clip.x / w + 1.0) / 2.0 * width);
    p.y = snapToSubpixel((1.0 - clip.y / w) / 2.0 * height);
    p.z = clip.z / w;
    p.valid = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    return p;
}

} // namespace bramble::sys::soft
