#pragma once
// The kernels written once over a vector V of 16-bit lanes, four lanes a pixel (B, G, R, A) and
// V::pixels pixels a vector, for soft_kernels_sse2.cpp, soft_kernels_avx2.cpp and
// soft_kernels_avx512.cpp to build with their own vector type. Everything here has internal linkage, so
// code built for one instruction set never stands in for another's. Include it after defining V inside
// an unnamed namespace.

#include "system/soft/soft_kernels.h"

#include <cstdint>
#include <cstring>

namespace bramble::sys::soft {
namespace {

template <class V>
struct KernelSet {
    using R = typename V::R;
    static constexpr int P = V::pixels;

    // A constant the compiler must keep (in a register, or spilled where an instruction reads it from
    // memory) instead of building it again in every loop pass, as it otherwise does once registers run
    // short: three instructions for each use.
    static R pinned(R x) {
        asm("" : "+v"(x));
        return x;
    }

    // The lane constants the kernels use, made once a call.
    struct Constants {
        R c127 = pinned(V::set16(127)), c128 = pinned(V::set16(128)), c255 = pinned(V::set16(255)),
          c256 = pinned(V::set16(256)), c257 = pinned(V::set16(257));
    };

    // (x + 127) / 255 rounded down, for lanes x ≤ 65025: (y + (y >> 8)) >> 8 with y = x + 128 is exact
    // over that range, and equals (y × 257) >> 16, the high half of one multiplication.
    static R divide255Rounded(const Constants& k, R x) { return V::mulhi(V::add(x, k.c128), k.c257); }

    static std::uint64_t pixelLanes(const std::uint8_t c[4]) {
        return c[0] | std::uint64_t{c[1]} << 16 | std::uint64_t{c[2]} << 32 | std::uint64_t{c[3]} << 48;
    }

    struct Shader {
        Constants k;
        R colour;
        bool white;
        FastBlend blend;

        explicit Shader(const Shading& s)
            : colour(pinned(V::set64(pixelLanes(s.colour)))),
              white((s.colour[0] & s.colour[1] & s.colour[2] & s.colour[3]) == 255), blend(s.blend) {}

        // Modulates the texel lanes `s` by the colour, (texel × colour + 127) / 255, and blends them
        // over the pixels at `dst`. Texels that are all zero add nothing to a blend; opaque ones
        // replace what is there.
        void apply(std::uint8_t* dst, R s) const {
            if (blend != FastBlend::Off && V::isZero(s)) return;
            if (!white) {
                s = divide255Rounded(k, V::mullo(s, colour));
            } else if (blend == FastBlend::InvSrcAlpha && V::opaque(s)) {
                // Opaque texels drawn as they are cover the pixels: nothing of them shows through.
                V::store(dst, s);
                return;
            }
            if (blend == FastBlend::Off) {
                V::store(dst, s);
                return;
            }
            const R d = V::widen(dst);
            if (blend == FastBlend::One) {
                V::store(dst, V::add(s, d)); // saturated by the store
                return;
            }
            const R keep = V::sub(k.c255, V::alpha(s));
            V::store(dst, V::add(s, divide255Rounded(k, V::mullo(d, keep))));
        }
    };

    // Calls group(dst, taps, first) for every P pixels, the taps of pixels first..first + P − 1; the
    // last, partial group draws into scratch pixels from taps that repeat its last pixel's.
    template <class Group>
    static void forEachGroup(std::uint8_t* dst, const Taps& taps, int count, const Group& group) {
        int i = 0;
        for (; i + P <= count; i += P) group(dst + i * 4, taps, i);
        if (i == count) return;
        std::uint32_t x0[P], x1[P], y0[P], y1[P];
        std::uint64_t wu[P], wv[P];
        for (int k = 0; k < P; ++k) {
            const int j = k < count - i ? i + k : count - 1, row = taps.rowsPerPixel ? j : 0;
            x0[k] = taps.x0[j];
            x1[k] = taps.x1 ? taps.x1[j] : 0;
            y0[k] = taps.y0[row];
            y1[k] = taps.y1 ? taps.y1[row] : 0;
            wu[k] = taps.wu ? taps.wu[j] : 0;
            wv[k] = taps.wv ? taps.wv[row] : 0;
        }
        std::uint8_t scratch[P * 4] = {};
        const auto bytes = static_cast<std::size_t>(count - i) * 4;
        std::memcpy(scratch, dst + i * 4, bytes);
        group(scratch, Taps{x0, x1, y0, y1, wu, wv, true}, 0);
        std::memcpy(dst + i * 4, scratch, bytes);
    }

    static void run(std::uint8_t* dst, const std::uint8_t* texels, int count, const Shading& shading) {
        const Shader shader(shading);
        int i = 0;
        for (; i + P <= count; i += P) shader.apply(dst + i * 4, V::widen(texels + i * 4));
        if (i == count) return;
        std::uint8_t scratch[P * 4] = {}, rest[P * 4] = {};
        const auto bytes = static_cast<std::size_t>(count - i) * 4;
        std::memcpy(scratch, dst + i * 4, bytes);
        std::memcpy(rest, texels + i * 4, bytes);
        shader.apply(scratch, V::widen(rest));
        std::memcpy(dst + i * 4, scratch, bytes);
    }

    static void nearest(std::uint8_t* dst, const std::uint8_t* texels, const Taps& taps, int count,
                        const Shading& shading) {
        const Shader shader(shading);
        forEachGroup(dst, taps, count, [&](std::uint8_t* d, const Taps& t, int first) {
            shader.apply(
                d, V::gather(texels, t.x0 + first, t.rowsPerPixel ? t.y0 + first : t.y0, t.rowsPerPixel));
        });
    }

    // The reference's sum t00 (256 − fu)(256 − fv) + t10 fu (256 − fv) + t01 (256 − fu) fv + t11 fu fv
    // goes down each column first, each partial sum fitting 16 bits; across, the high and low bytes of
    // the column sums are weighed apart, so that the rounding (+ 32768) >> 16 is exact.
    static R filter(const Constants& k, R t00, R t10, R t01, R t11, R fu, R fv) {
        const R c255 = k.c255;
        const R gu = V::sub(k.c256, fu), gv = V::sub(k.c256, fv);
        const R left = V::add(V::mullo(t00, gv), V::mullo(t01, fv));
        const R right = V::add(V::mullo(t10, gv), V::mullo(t11, fv));
        const R high = V::add(V::mullo(V::template shiftRight<8>(left), gu),
                              V::mullo(V::template shiftRight<8>(right), fu));
        const R low = V::add(V::mullo(V::bitAnd(left, c255), gu), V::mullo(V::bitAnd(right, c255), fu));
        // (256 high + low + 32768) >> 16 = (high + (low >> 8) + 128) >> 8, halved without overflow.
        const R sum = V::average(high, V::add(V::template shiftRight<8>(low), k.c127));
        return V::template shiftRight<7>(sum);
    }

    // Filters and draws four gathered texel vectors; texels all zero add nothing to a blend.
    static void filterAndApply(const Shader& shader, std::uint8_t* d, R t00, R t10, R t01, R t11, R fu,
                               R fv) {
        if (shader.blend != FastBlend::Off && V::isZero(V::bitOr(V::bitOr(t00, t10), V::bitOr(t01, t11))))
            return;
        shader.apply(d, filter(shader.k, t00, t10, t01, t11, fu, fv));
    }

    static void bilinear(std::uint8_t* dst, const std::uint8_t* texels, const Taps& taps, int count,
                         const Shading& shading) {
        const Shader shader(shading);
        const R rowWeight = V::set64(taps.wv[0]);
        forEachGroup(dst, taps, count, [&](std::uint8_t* d, const Taps& t, int first) {
            const bool perPixel = t.rowsPerPixel;
            const std::uint32_t *x0 = t.x0 + first, *x1 = t.x1 + first;
            // A row of consecutive texel pairs (a quad near 1:1) loads them as they lie; the taps step
            // evenly, so its ends tell.
            if (!perPixel && x1[0] == x0[0] + 4 && x0[P - 1] == x0[0] + 4 * (P - 1) &&
                x1[P - 1] == x1[0] + 4 * (P - 1)) {
                const std::uint8_t *r0 = texels + t.y0[0] + x0[0], *r1 = texels + t.y1[0] + x0[0];
                filterAndApply(shader, d, V::widen(r0), V::widen(r0 + 4), V::widen(r1), V::widen(r1 + 4),
                               V::load64(t.wu + first), rowWeight);
                return;
            }
            const std::uint32_t* y0 = perPixel ? t.y0 + first : t.y0;
            const std::uint32_t* y1 = perPixel ? t.y1 + first : t.y1;
            const R t00 = V::gather(texels, t.x0 + first, y0, perPixel);
            const R t10 = V::gather(texels, t.x1 + first, y0, perPixel);
            const R t01 = V::gather(texels, t.x0 + first, y1, perPixel);
            const R t11 = V::gather(texels, t.x1 + first, y1, perPixel);
            filterAndApply(shader, d, t00, t10, t01, t11, V::load64(t.wu + first),
                           perPixel ? V::load64(t.wv + first) : rowWeight);
        });
    }

    // Both rows' texels lie in order, so they load as they are, and the fractions stay in registers:
    // no taps to read or check. The texel after the last pixel's lower one is read at `after0` and
    // `after1`, which are the rows' next texels unless the rows wrap there.
    static void bilinearRun(std::uint8_t* dst, const std::uint8_t* row0, const std::uint8_t* row1, int count,
                            std::uint64_t fu, std::uint64_t fv, const Shading& shading,
                            const std::uint8_t* after0, const std::uint8_t* after1) {
        const Shader shader(shading);
        const R wu = V::set64(fu), wv = V::set64(fv);
        // Whole groups read texels up to the one after their last pixel from the rows themselves.
        const int inRows = after0 == row0 + count * 4 && after1 == row1 + count * 4 ? count : count - 1;
        int i = 0;
        for (; i + P <= inRows; i += P) {
            const std::uint8_t *a = row0 + i * 4, *b = row1 + i * 4;
            filterAndApply(shader, dst + i * 4, V::widen(a), V::widen(a + 4), V::widen(b), V::widen(b + 4),
                           wu, wv);
        }
        if (i == count) return;
        // The last pixels weigh count − i texels of each row and the one after.
        std::uint8_t scratch[P * 4] = {}, top[(P + 1) * 4] = {}, bottom[(P + 1) * 4] = {};
        const auto bytes = static_cast<std::size_t>(count - i) * 4;
        std::memcpy(scratch, dst + i * 4, bytes);
        std::memcpy(top, row0 + i * 4, bytes);
        std::memcpy(top + bytes, after0, 4);
        std::memcpy(bottom, row1 + i * 4, bytes);
        std::memcpy(bottom + bytes, after1, 4);
        filterAndApply(shader, scratch, V::widen(top), V::widen(top + 4), V::widen(bottom),
                       V::widen(bottom + 4), wu, wv);
        std::memcpy(dst + i * 4, scratch, bytes);
    }

    static constexpr Kernels table(SpanKernel span) { return {run, nearest, bilinear, bilinearRun, span}; }
};

} // namespace
} // namespace bramble::sys::soft
