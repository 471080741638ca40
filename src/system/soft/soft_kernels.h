#pragma once
// The per-pixel kernels behind the fast paths, one set per instruction set level. The fast paths work
// out where each pixel samples (soft_fast.cpp); a kernel fetches those texels, filters, modulates and
// blends them, with the reference path's integer arithmetic.

#include "system/soft/soft_fast.h"

#include <cstdint>

namespace bramble::sys::soft {

struct Shading {
    std::uint8_t colour[4] = {}; // B, G, R, A
    FastBlend blend = FastBlend::Off;
};

// Where each pixel of a row samples, as byte offsets from the first texel: pixel i reads the texels
// at y0 + x0, y0 + x1, y1 + x0 and y1 + x1 (nearest: y0 + x0 only) and weighs them with the bilinear
// fractions wu and wv (0..255), each held four times as 16-bit values. Row values (y0, y1, wv) are
// per pixel when `rowsPerPixel`, else one for the whole row.
struct Taps {
    const std::uint32_t *x0 = nullptr, *x1 = nullptr, *y0 = nullptr, *y1 = nullptr;
    const std::uint64_t *wu = nullptr, *wv = nullptr;
    bool rowsPerPixel = false;
};

// One texture axis of a span: the coordinate in 1/256-texel steps with 32 fraction bits, kept in
// 0..period (the texture's n texels), and its change per pixel.
struct AxisState {
    std::int64_t value = 0, delta = 0, period = 1;
    int n = 1;
};

// How a span's ambiguous samples are settled: with the reference's arithmetic, pixel i of the span lying
// at (x + i, y) and mapped by `before` left of column `split`, by `after` from it on.
struct ExactSpan {
    const ExactMapping *before = nullptr, *after = nullptr;
    int x = 0, y = 0, split = 0;
    bool linear = false;
};

// Draws the first pixels of a span whose axes step in SIMD lanes, a group at a time; returns how many
// it drew, stopping before a group holding an ambiguous sample it cannot settle (without `exact`, any),
// and leaves s and t at the first pixel not drawn.
using SpanKernel = int (*)(std::uint8_t* dst, const FastTexture& texture, AxisState& s, AxisState& t,
                           int count, bool linear, const Shading& shading, const ExactSpan* exact);

struct Kernels {
    // `count` pixels from `count` consecutive texels (an unfiltered 1:1 row).
    void (*run)(std::uint8_t* dst, const std::uint8_t* texels, int count, const Shading& shading);
    void (*nearest)(std::uint8_t* dst, const std::uint8_t* texels, const Taps& taps, int count,
                    const Shading& shading);
    void (*bilinear)(std::uint8_t* dst, const std::uint8_t* texels, const Taps& taps, int count,
                     const Shading& shading);
    // `count` pixels of an unrotated 1:1 row off the pixel grid: pixel i weighs texels i and i + 1 of
    // `row0` and of `row1` with the same fractions fu and fv (as Taps holds them) throughout, where
    // texel `count` of each row is the one at `after0` and `after1` (the row's first when it wraps).
    void (*bilinearRun)(std::uint8_t* dst, const std::uint8_t* row0, const std::uint8_t* row1, int count,
                        std::uint64_t fu, std::uint64_t fv, const Shading& shading,
                        const std::uint8_t* after0, const std::uint8_t* after1);
    SpanKernel span;
};

// Null when this build has no kernels for the level.
const Kernels* sse2Kernels();
const Kernels* avx2Kernels();
const Kernels* avx512Kernels();

// Samples whose coordinate lies this close to a 1/256-texel step boundary, in units of 2^-32 step,
// are left to the reference path (soft_fast.cpp says why).
constexpr std::uint32_t ambiguousMargin = 42950; // 1e-5 step

// A fraction 0..255 repeated in four 16-bit lanes, as Taps holds it.
constexpr std::uint64_t fractionLanes(int fraction) {
    return static_cast<std::uint64_t>(fraction) * 0x0001000100010001u;
}

} // namespace bramble::sys::soft
