// The kernels on AVX-512 (F, BW, VL and DQ), built for it in this file only; the fast paths pick them
// at run time when the processor and the operating system support it. Eight pixels a vector halve the
// instructions a pixel costs against AVX2, which is what bounds rotated and scaled sprites.
#include "system/soft/soft_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__)

#include <algorithm>
#include <cstring>

// GCC 12's AVX-512 headers start some intrinsics from deliberately undefined registers and then warn
// about them when optimising.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace bramble::sys::soft {
namespace {

// Eight pixels of 16-bit lanes; pixels 2k and 2k + 1 in 128-bit lane k.
struct V512 {
    using R = __m512i;
    static constexpr int pixels = 8;

    static R widen(const void* bytes) {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(static_cast<const __m256i*>(bytes)));
    }
    static void store(void* bytes, R x) {
        // Lanes hold 0..510 (a saturating blend may exceed 255), where unsigned saturation gives
        // what the other levels' signed packing gives.
        _mm256_storeu_si256(static_cast<__m256i*>(bytes), _mm512_cvtusepi16_epi8(x));
    }
    static R gather(const std::uint8_t* base, const std::uint32_t* xs, const std::uint32_t* ys,
                    bool perPixel) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs));
        const __m256i y = perPixel ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys))
                                   : _mm256_set1_epi32(static_cast<int>(ys[0]));
        return _mm512_cvtepu8_epi16(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), _mm256_add_epi32(x, y), 1));
    }
    static R load64(const std::uint64_t* p) { return _mm512_loadu_si512(p); }
    static R set64(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
    static R set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
    static R add(R a, R b) { return _mm512_add_epi16(a, b); }
    static R sub(R a, R b) { return _mm512_sub_epi16(a, b); }
    static R mullo(R a, R b) { return _mm512_mullo_epi16(a, b); }
    static R mulhi(R a, R b) { return _mm512_mulhi_epu16(a, b); }
    static R bitAnd(R a, R b) { return _mm512_and_si512(a, b); }
    static R bitOr(R a, R b) { return _mm512_or_si512(a, b); }
    static R average(R a, R b) { return _mm512_avg_epu16(a, b); }
    template <int n>
    static R shiftRight(R a) {
        return _mm512_srli_epi16(a, n);
    }
    static R alpha(R a) {
        const __m512i spread =
            _mm512_broadcast_i32x4(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
        return _mm512_shuffle_epi8(a, spread);
    }
    static bool isZero(R a) { return _mm512_test_epi64_mask(a, a) == 0; }
    // Every pixel's alpha lane is 255.
    static bool opaque(R a) { return _mm512_mask_cmpneq_epi16_mask(0x88888888u, a, set16(255)) == 0; }
};

} // namespace
} // namespace bramble::sys::soft

#include "system/soft/soft_kernels_impl.h"

namespace bramble::sys::soft {

namespace {

using Set = KernelSet<V512>;

// One axis of eight consecutive pixels, a 64-bit lane each (AxisState's fixed point).
struct AxisLanes {
    __m512i value, step, period, n;

    // Lane k starts k steps on: seven steps stay within a period of the start (span() makes sure),
    // so one correction wraps them.
    explicit AxisLanes(const AxisState& a)
        : value(_mm512_add_epi64(
              _mm512_set1_epi64(a.value),
              _mm512_mullo_epi64(_mm512_set1_epi64(a.delta), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7)))),
          step(_mm512_set1_epi64(a.delta * 8)), period(_mm512_set1_epi64(a.period)),
          n(_mm512_set1_epi64(a.n)) {
        wrap();
    }
    void wrap() {
        value = _mm512_mask_add_epi64(value, _mm512_cmplt_epi64_mask(value, _mm512_setzero_si512()), value,
                                      period);
        value = _mm512_mask_sub_epi64(value, _mm512_cmpge_epi64_mask(value, period), value, period);
    }
    // Lanes whose fraction lies within the margin of a step boundary, as bits 2k of the dwords.
    __mmask16 ambiguous() const {
        const __m512i f = _mm512_add_epi64(value, _mm512_set1_epi64(ambiguousMargin));
        return _mm512_mask_cmplt_epu32_mask(0x5555, f, _mm512_set1_epi32(2 * ambiguousMargin));
    }
    __m512i texel() const { return _mm512_srli_epi64(value, 40); }
    __m512i next() const {
        const __m512i t = _mm512_add_epi64(texel(), _mm512_set1_epi64(1));
        return _mm512_maskz_mov_epi64(_mm512_cmpneq_epi64_mask(t, n), t);
    }
    // The fraction 0..255 (byte 4 of each lane) in all four 16-bit lanes of each pixel.
    __m512i fraction() const {
        const __m512i bytes = _mm512_broadcast_i32x4(
            _mm_setr_epi8(4, -128, 4, -128, 4, -128, 4, -128, 12, -128, 12, -128, 12, -128, 12, -128));
        return _mm512_shuffle_epi8(value, bytes);
    }
    // Without `wraps` the caller knows the span stays inside one period.
    template <bool wraps>
    void advance() {
        value = _mm512_add_epi64(value, step);
        if (wraps) wrap();
    }
    std::int64_t first() const { return _mm_cvtsi128_si64(_mm512_castsi512_si128(value)); }
};

// The reference's texture coordinates of eight pixels (x + k, y) of one triangle: its own arithmetic,
// lane by lane (IEEE operations round alike in every lane and in scalar code).
void exactCoordinates(const ExactMapping& m, int x, int y, __m512d& u, __m512d& v) {
    const __m512d xs = _mm512_add_pd(_mm512_set1_pd(x), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    const __m512d ys = _mm512_set1_pd(y);
    const auto weight = [&](const ExactMapping::Weight& w) {
        const __m512d value =
            _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(w.a), _mm512_sub_pd(xs, _mm512_set1_pd(w.px))),
                          _mm512_mul_pd(_mm512_set1_pd(w.b), _mm512_sub_pd(ys, _mm512_set1_pd(w.py))));
        return _mm512_div_pd(value, _mm512_set1_pd(w.atOpposite));
    };
    const __m512d wb = weight(m.lb), wc = weight(m.lc);
    const auto lerp = [&](const double at[3]) {
        const __m512d a = _mm512_set1_pd(at[0]);
        return _mm512_add_pd(_mm512_add_pd(a, _mm512_mul_pd(wb, _mm512_sub_pd(_mm512_set1_pd(at[1]), a))),
                             _mm512_mul_pd(wc, _mm512_sub_pd(_mm512_set1_pd(at[2]), a)));
    };
    u = lerp(m.u);
    v = lerp(m.v);
}

// An axis whose lanes hold the reference's samples of texture coordinates `c` (texel-space after
// scaling by n and taking off `half`): each rounded to 1/256 texel as splitCoordinate does, wrapped,
// and put mid-step, where stepping no longer matters.
AxisLanes settled(const AxisLanes& axis, __m512d c, int n, double half) {
    constexpr int down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    c = _mm512_sub_pd(_mm512_mul_pd(c, _mm512_set1_pd(n)), _mm512_set1_pd(half));
    const __m512d base = _mm512_roundscale_pd(c, down);
    const __m512d fraction = _mm512_roundscale_pd(
        _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(c, base), _mm512_set1_pd(256)), _mm512_set1_pd(0.5)), down);
    // A fraction of 256 carries into the next texel: the step index is the same either way.
    const __m512d steps = _mm512_add_pd(_mm512_mul_pd(base, _mm512_set1_pd(256)), fraction);
    // Whole numbers well inside 2^52 throughout: the product's rounding can put the quotient one
    // period off, which the comparisons mend.
    const __m512d period = _mm512_set1_pd(256.0 * n);
    __m512d wrapped = _mm512_sub_pd(
        steps, _mm512_mul_pd(period, _mm512_roundscale_pd(
                                         _mm512_mul_pd(steps, _mm512_set1_pd(1.0 / (256.0 * n))), down)));
    wrapped = _mm512_mask_add_pd(wrapped, _mm512_cmp_pd_mask(wrapped, _mm512_setzero_pd(), _CMP_LT_OQ),
                                 wrapped, period);
    wrapped = _mm512_mask_sub_pd(wrapped, _mm512_cmp_pd_mask(wrapped, period, _CMP_GE_OQ), wrapped, period);
    AxisLanes out = axis;
    out.value = _mm512_or_si512(_mm512_slli_epi64(_mm512_cvttpd_epi64(wrapped), 32),
                                _mm512_set1_epi64(std::int64_t{1} << 31));
    return out;
}

// The texels at eight byte offsets (64-bit lanes); lanes outside `lanes` read nothing and give zeros.
__m512i fetch(const std::uint8_t* texels, __m512i offsets, __mmask8 lanes) {
    return _mm512_cvtepu8_epi16(
        _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), lanes, offsets, texels, 1));
}

// The lower and upper texels of eight pixels' rows at `offsets`, when no upper texel wraps to the
// row's start: one 8-byte load fetches both, then they are sorted apart. Eight plain loads beat the
// gather instruction on the processors measured; lanes outside `lanes` read the first texels.
[[gnu::always_inline]] inline void fetchPairs(const std::uint8_t* texels, __m512i offsets, __mmask8 lanes,
                                              __m512i& lower, __m512i& upper) {
    alignas(64) std::int64_t at[8];
    _mm512_store_si512(at, _mm512_maskz_mov_epi64(lanes, offsets));
    const auto pair = [&](int k) {
        long long p;
        std::memcpy(&p, texels + at[k], sizeof p);
        return p;
    };
    const __m512i pairs =
        _mm512_setr_epi64(pair(0), pair(1), pair(2), pair(3), pair(4), pair(5), pair(6), pair(7));
    const __m512i sorted = _mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15), pairs);
    lower = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(sorted));
    upper = _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(sorted, 1));
}

// How the pixels of a span sample: nearest; bilinear anywhere; bilinear with every sample's upper
// texels inside the texture, so that the right one is the next in memory and the lower one a row on;
// bilinear from the texture's row pairs, one load a sample.
enum class Sampling { Nearest, Bilinear, BilinearInterior, BilinearRowPairs };

// The four texels of eight samples from row pairs at byte offsets `at` (64-bit lanes): each sample's
// 16 bytes hold t00, t01, t10 and t11, gathered into one vector each.
[[gnu::always_inline]] inline void fetchQuads(const std::uint8_t* rowPairs, __m512i at, __mmask8 lanes,
                                              __m512i& t00, __m512i& t10, __m512i& t01, __m512i& t11) {
    alignas(64) std::int64_t offsets[8];
    _mm512_store_si512(offsets, _mm512_maskz_mov_epi64(lanes, at));
    const auto quad = [&](int k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowPairs + offsets[k]));
    };
    const auto four = [&](int k) {
        __m512i v = _mm512_castsi128_si512(quad(k));
        v = _mm512_inserti32x4(v, quad(k + 1), 1);
        v = _mm512_inserti32x4(v, quad(k + 2), 2);
        return _mm512_inserti32x4(v, quad(k + 3), 3);
    };
    const __m512i low = four(0), high = four(4);
    const auto pick = [&](int d) {
        const __m512i index = _mm512_setr_epi32(d, d + 4, d + 8, d + 12, d + 16, d + 20, d + 24, d + 28, 0, 0,
                                                0, 0, 0, 0, 0, 0);
        return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(_mm512_permutex2var_epi32(low, index, high)));
    };
    t00 = pick(0);
    t01 = pick(1);
    t10 = pick(2);
    t11 = pick(3);
}

// Eight pixels sampling where the lanes of u and v are; only the pixels in `lanes` read texels, as
// the others' coordinates may lie outside the texture.
template <Sampling sampling>
[[gnu::always_inline]] inline void drawGroup(std::uint8_t* dst, const FastTexture& texture,
                                             const AxisLanes& u, const AxisLanes& v, __m512i rowBytes,
                                             __mmask8 lanes, const Set::Shader& shader) {
    const std::uint8_t* texels = texture.texels;
    if constexpr (sampling == Sampling::BilinearRowPairs) {
        // Entries of 8 bytes, width + 1 a row.
        const __m512i pairRow = _mm512_add_epi64(_mm512_add_epi64(rowBytes, rowBytes), _mm512_set1_epi64(8));
        const __m512i at =
            _mm512_add_epi64(_mm512_mul_epu32(v.texel(), pairRow), _mm512_slli_epi64(u.texel(), 3));
        __m512i t00, t10, t01, t11;
        fetchQuads(texture.rowPairs, at, lanes, t00, t10, t01, t11);
        Set::filterAndApply(shader, dst, t00, t10, t01, t11, u.fraction(), v.fraction());
        return;
    }
    const __m512i x0 = _mm512_slli_epi64(u.texel(), 2), y0 = _mm512_mul_epu32(v.texel(), rowBytes);
    const __m512i at00 = _mm512_add_epi64(y0, x0);
    if constexpr (sampling == Sampling::Nearest) {
        shader.apply(dst, fetch(texels, at00, lanes));
    } else {
        __m512i t00, t10, t01, t11;
        if constexpr (sampling == Sampling::BilinearInterior) {
            fetchPairs(texels, at00, lanes, t00, t10);
            fetchPairs(texels, _mm512_add_epi64(at00, rowBytes), lanes, t01, t11);
        } else {
            const __m512i next = u.next(), y1 = _mm512_mul_epu32(v.next(), rowBytes);
            const __m512i at01 = _mm512_add_epi64(y1, x0);
            if ((_mm512_test_epi64_mask(next, next) & lanes) == lanes) {
                fetchPairs(texels, at00, lanes, t00, t10);
                fetchPairs(texels, at01, lanes, t01, t11);
            } else {
                const __m512i x1 = _mm512_slli_epi64(next, 2);
                t00 = fetch(texels, at00, lanes);
                t10 = fetch(texels, _mm512_add_epi64(y0, x1), lanes);
                t01 = fetch(texels, at01, lanes);
                t11 = fetch(texels, _mm512_add_epi64(y1, x1), lanes);
            }
        }
        Set::filterAndApply(shader, dst, t00, t10, t01, t11, u.fraction(), v.fraction());
    }
}

template <bool wraps, Sampling sampling>
int drawGroups(std::uint8_t* dst, const FastTexture& texture, AxisState& s, AxisState& t, int count,
               const Shading& shading, const ExactSpan* exact) {
    const Set::Shader shader(shading);
    AxisLanes u(s), v(t);
    const __m512i rowBytes = _mm512_set1_epi64(std::int64_t{texture.width} * 4);
    int i = 0;
    for (; i < count; i += 8, dst += 32, u.advance<wraps>(), v.advance<wraps>()) {
        // The last group draws its pixels into scratch ones; lanes past the end neither read texels
        // nor stop the span.
        const int lanes = count - i < 8 ? count - i : 8;
        const auto real = static_cast<__mmask16>(0x5555u & ((1u << (2 * lanes)) - 1));
        const AxisLanes* du = &u;
        const AxisLanes* dv = &v;
        AxisLanes su = u, sv = v;
        if ((u.ambiguous() | v.ambiguous()) & real) {
            // Settled with the reference's arithmetic, each pixel with its own triangle's.
            if (!exact) break;
            const int x = exact->x + i;
            __m512d cu, cv;
            exactCoordinates(x < exact->split ? *exact->before : *exact->after, x, exact->y, cu, cv);
            if (x < exact->split && x + 8 > exact->split) {
                __m512d au, av;
                exactCoordinates(*exact->after, x, exact->y, au, av);
                const auto after = static_cast<__mmask8>(0xffu << (exact->split - x));
                cu = _mm512_mask_blend_pd(after, cu, au);
                cv = _mm512_mask_blend_pd(after, cv, av);
            }
            const double half = exact->linear ? 0.5 : 0.0;
            su = settled(u, cu, texture.width, half);
            sv = settled(v, cv, texture.height, half);
            du = &su;
            dv = &sv;
        }
        if (lanes == 8) {
            drawGroup<sampling>(dst, texture, *du, *dv, rowBytes, 0xff, shader);
            continue;
        }
        // Masked moves: a variable-length copy would cost a library call on every span.
        alignas(32) std::uint8_t scratch[32];
        const auto bytes = static_cast<__mmask32>((1u << (4 * lanes)) - 1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(scratch), _mm256_maskz_loadu_epi8(bytes, dst));
        drawGroup<sampling>(scratch, texture, *du, *dv, rowBytes, static_cast<__mmask8>((1u << lanes) - 1),
                            shader);
        _mm256_mask_storeu_epi8(dst, bytes, _mm256_load_si256(reinterpret_cast<const __m256i*>(scratch)));
        i = count;
        break;
    }
    s.value = u.first();
    t.value = v.first();
    return i;
}

int span(std::uint8_t* dst, const FastTexture& texture, AxisState& s, AxisState& t, int count, bool linear,
         const Shading& shading, const ExactSpan* exact) {
    // Eight steps at once must not pass a whole period, so one correction wraps them.
    const auto within = [](const AxisState& a) { return a.delta < a.period / 8 && -a.delta < a.period / 8; };
    if (!within(s) || !within(t)) return 0;
    // Most spans stay inside the texture (a sprite's frame): their steps need no wrapping. The
    // coordinate moves one way, so its ends bound it; the last group's spare lanes read nothing.
    const auto lastOf = [count](const AxisState& a) { return a.value + a.delta * (count - 1); };
    const auto stays = [&](const AxisState& a) {
        const std::int64_t last = lastOf(a);
        return last >= 0 && last < a.period;
    };
    const bool wraps = !stays(s) || !stays(t);
    // Row pairs hold every sample's texels, wrapping included, where they lie.
    if (linear && texture.rowPairs) {
        return wraps
                   ? drawGroups<true, Sampling::BilinearRowPairs>(dst, texture, s, t, count, shading, exact)
                   : drawGroups<false, Sampling::BilinearRowPairs>(dst, texture, s, t, count, shading, exact);
    }
    if (wraps) {
        return linear ? drawGroups<true, Sampling::Bilinear>(dst, texture, s, t, count, shading, exact)
                      : drawGroups<true, Sampling::Nearest>(dst, texture, s, t, count, shading, exact);
    }
    if (!linear) return drawGroups<false, Sampling::Nearest>(dst, texture, s, t, count, shading, exact);
    // Below the last texel of each axis everywhere, every upper texel is the next one. A sample
    // settled exactly may lie a step off its stepped value, so the bounds keep a step clear.
    const auto interior = [&](const AxisState& a) {
        const std::int64_t lastTexel = (a.period >> 40) - 1, step = std::int64_t{1} << 32;
        const std::int64_t lo = std::min(a.value, lastOf(a)) - step, hi = std::max(a.value, lastOf(a)) + step;
        return lo >= 0 && (hi >> 40) < lastTexel;
    };
    return interior(s) && interior(t)
               ? drawGroups<false, Sampling::BilinearInterior>(dst, texture, s, t, count, shading, exact)
               : drawGroups<false, Sampling::Bilinear>(dst, texture, s, t, count, shading, exact);
}

} // namespace

const Kernels* avx512Kernels() {
    static constexpr Kernels kernels = Set::table(span);
    return &kernels;
}

} // namespace bramble::sys::soft

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

// A build for another processor family: no kernels.
const bramble::sys::soft::Kernels* bramble::sys::soft::avx512Kernels() {
    return nullptr;
}

#endif
