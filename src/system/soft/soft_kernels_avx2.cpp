// The kernels on AVX2, built with AVX2 enabled for this file only; the fast paths pick them at run
// time when the processor has AVX2.
#include "system/soft/soft_kernels.h"

#if defined(__AVX2__)

#include <cstring>
#include <immintrin.h>

namespace bramble::sys::soft {
namespace {

// Four pixels of 16-bit lanes; pixels 0 and 1 in the low 128-bit half.
struct V256 {
    using R = __m256i;
    static constexpr int pixels = 4;

    static R widen(const void* bytes) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(static_cast<const __m128i*>(bytes)));
    }
    static void store(void* bytes, R x) {
        // Packing works within each half; quadwords 0 and 2 hold the two halves' bytes.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(x, x), 0x08);
        _mm_storeu_si128(static_cast<__m128i*>(bytes), _mm256_castsi256_si128(packed));
    }
    static R gather(const std::uint8_t* base, const std::uint32_t* xs, const std::uint32_t* ys,
                    bool perPixel) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs));
        const __m128i y = perPixel ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys))
                                   : _mm_set1_epi32(static_cast<int>(ys[0]));
        return fetch(base, _mm_add_epi32(x, y));
    }
    // The texels at four byte offsets.
    static R fetch(const std::uint8_t* base, __m128i offsets) {
        return _mm256_cvtepu8_epi16(_mm_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 1));
    }
    static R load64(const std::uint64_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static R set64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static R set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static R add(R a, R b) { return _mm256_add_epi16(a, b); }
    static R sub(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R mullo(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R mulhi(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R bitAnd(R a, R b) { return _mm256_and_si256(a, b); }
    static R bitOr(R a, R b) { return _mm256_or_si256(a, b); }
    static R average(R a, R b) { return _mm256_avg_epu16(a, b); }
    template <int n>
    static R shiftRight(R a) {
        return _mm256_srli_epi16(a, n);
    }
    static R alpha(R a) {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)),
                                      _MM_SHUFFLE(3, 3, 3, 3));
    }
    static bool isZero(R a) { return _mm256_testz_si256(a, a) != 0; }
    // Every pixel's alpha lane is 255.
    static bool opaque(R a) {
        const auto lanes = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(a, set16(255))));
        return (lanes & 0xc0c0c0c0u) == 0xc0c0c0c0u;
    }
};

} // namespace
} // namespace bramble::sys::soft

#include "system/soft/soft_kernels_impl.h"

namespace bramble::sys::soft {

namespace {

using Set = KernelSet<V256>;

// One axis of four consecutive pixels, a 64-bit lane each (AxisState's fixed point).
struct AxisLanes {
    __m256i value, step, period, n;

    explicit AxisLanes(const AxisState& a)
        : step(_mm256_set1_epi64x(a.delta * 4)), period(_mm256_set1_epi64x(a.period)),
          n(_mm256_set1_epi64x(a.n)) {
        std::int64_t v[4] = {a.value};
        for (int k = 1; k < 4; ++k) v[k] = wrap(v[k - 1] + a.delta, a.period);
        value = _mm256_setr_epi64x(v[0], v[1], v[2], v[3]);
    }
    static std::int64_t wrap(std::int64_t v, std::int64_t period) {
        return v < 0 ? v + period : v >= period ? v - period : v;
    }
    __m256i texel() const { return _mm256_srli_epi64(value, 40); }
    __m256i next() const {
        const __m256i t = _mm256_add_epi64(texel(), _mm256_set1_epi64x(1));
        return _mm256_andnot_si256(_mm256_cmpeq_epi64(t, n), t);
    }
    // The fraction 0..255 (byte 4 of each lane) in all four 16-bit lanes of each pixel, picked by
    // the bytes SpanConstants holds.
    __m256i fraction(__m256i bytes) const { return _mm256_shuffle_epi8(value, bytes); }
    // Without `wraps` the caller knows the span stays inside one period.
    template <bool wraps>
    void advance() {
        value = _mm256_add_epi64(value, step);
        if (!wraps) return;
        value = _mm256_add_epi64(value,
                                 _mm256_and_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), value), period));
        value = _mm256_sub_epi64(value, _mm256_andnot_si256(_mm256_cmpgt_epi64(period, value), period));
    }
    std::int64_t first() const { return _mm_cvtsi128_si64(_mm256_castsi256_si128(value)); }
};

// What a span's loop needs besides the shader's constants, made once a span.
struct SpanConstants {
    __m256i margin = Set::pinned(_mm256_set1_epi32(static_cast<int>(ambiguousMargin)));
    __m256i belowTwiceMargin = Set::pinned(_mm256_set1_epi32(static_cast<int>(2 * ambiguousMargin - 1)));
    __m256i fractionBytes = Set::pinned(_mm256_setr_epi8(4, -128, 4, -128, 4, -128, 4, -128, 12, -128, 12,
                                                         -128, 12, -128, 12, -128, 4, -128, 4, -128, 4, -128,
                                                         4, -128, 12, -128, 12, -128, 12, -128, 12, -128));
    __m256i pairOrder = Set::pinned(_mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));

    // Bit 2k for pixel k's u, bit 2k + 1 for its v: set where the fraction lies within the margin of
    // a step boundary.
    int ambiguous(const AxisLanes& u, const AxisLanes& v) const {
        const __m256i fractions = _mm256_blend_epi32(u.value, _mm256_slli_epi64(v.value, 32), 0xaa);
        const __m256i f = _mm256_add_epi32(fractions, margin);
        return _mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_min_epu32(f, belowTwiceMargin), f)));
    }
};

// 64-bit lanes to four 32-bit offsets.
__m128i narrow(__m256i lanes) {
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
}

// The lower and upper texels of four pixels' rows at `offsets` (64-bit lanes), when no upper texel
// wraps to the row's start: one 8-byte load fetches both, then they are sorted apart. Four plain loads
// beat the gather instruction on the processors measured.
[[gnu::always_inline]] inline void fetchPairs(const std::uint8_t* texels, __m256i offsets, __m256i& lower,
                                              __m256i& upper) {
    alignas(32) std::int64_t at[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    const auto pair = [&](int k) {
        long long p;
        std::memcpy(&p, texels + at[k], sizeof p);
        return p;
    };
    const __m256i pairs = _mm256_setr_epi64x(pair(0), pair(1), pair(2), pair(3));
    const __m256i sorted = _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    lower = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(sorted));
    upper = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(sorted, 1));
}

// The four texels of four samples from row pairs at byte offsets `at` (64-bit lanes): each sample's
// 16 bytes hold t00, t01, t10 and t11, gathered into one vector each.
[[gnu::always_inline]] inline void fetchQuads(const std::uint8_t* rowPairs, __m256i at, __m256i order,
                                              __m256i& t00, __m256i& t10, __m256i& t01, __m256i& t11) {
    alignas(32) std::int64_t offsets[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), at);
    const auto quad = [&](int k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowPairs + offsets[k]));
    };
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(quad(0)), quad(1), 1);
    const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(quad(2)), quad(3), 1);
    // Per half: samples 0 and 2 (low half) or 1 and 3 (high half), interleaved; then in order
    // (0, 4, 1, 5, 2, 6, 3, 7).
    const __m256i top = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi32(a, b), order);    // t00, t01
    const __m256i bottom = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi32(a, b), order); // t10, t11
    t00 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(top));
    t01 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(top, 1));
    t10 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bottom));
    t11 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bottom, 1));
}

// Four pixels sampling where the lanes of u and v are; with `pairs`, bilinear from row pairs.
// With `pairs`, `rowBytes` is a row of row pairs: entries of 8 bytes, width + 1 a row.
template <bool pairs>
[[gnu::always_inline]] inline void drawGroup(std::uint8_t* dst, const FastTexture& texture,
                                             const AxisLanes& u, const AxisLanes& v, __m256i rowBytes,
                                             bool linear, const Set::Shader& shader, const SpanConstants& k) {
    const __m256i fu = u.fraction(k.fractionBytes), fv = v.fraction(k.fractionBytes);
    if constexpr (pairs) {
        const __m256i at =
            _mm256_add_epi64(_mm256_mul_epu32(v.texel(), rowBytes), _mm256_slli_epi64(u.texel(), 3));
        __m256i t00, t10, t01, t11;
        fetchQuads(texture.rowPairs, at, k.pairOrder, t00, t10, t01, t11);
        Set::filterAndApply(shader, dst, t00, t10, t01, t11, fu, fv);
        return;
    }
    const std::uint8_t* texels = texture.texels;
    const __m256i x0 = _mm256_slli_epi64(u.texel(), 2), y0 = _mm256_mul_epu32(v.texel(), rowBytes);
    if (!linear) {
        shader.apply(dst, V256::fetch(texels, narrow(_mm256_add_epi64(y0, x0))));
        return;
    }
    const __m256i next = u.next(), y1 = _mm256_mul_epu32(v.next(), rowBytes);
    __m256i t00, t10, t01, t11;
    if (_mm256_testz_si256(_mm256_cmpeq_epi64(next, _mm256_setzero_si256()), _mm256_set1_epi8(-1))) {
        fetchPairs(texels, _mm256_add_epi64(y0, x0), t00, t10);
        fetchPairs(texels, _mm256_add_epi64(y1, x0), t01, t11);
    } else {
        const __m256i x1 = _mm256_slli_epi64(next, 2);
        t00 = V256::fetch(texels, narrow(_mm256_add_epi64(y0, x0)));
        t10 = V256::fetch(texels, narrow(_mm256_add_epi64(y0, x1)));
        t01 = V256::fetch(texels, narrow(_mm256_add_epi64(y1, x0)));
        t11 = V256::fetch(texels, narrow(_mm256_add_epi64(y1, x1)));
    }
    Set::filterAndApply(shader, dst, t00, t10, t01, t11, fu, fv);
}

// The reference's texture coordinates of four pixels (x + k, y) of one triangle: its own arithmetic,
// lane by lane (IEEE operations round alike in every lane and in scalar code).
void exactCoordinates(const ExactMapping& m, int x, int y, __m256d& u, __m256d& v) {
    const __m256d xs = _mm256_add_pd(_mm256_set1_pd(x), _mm256_setr_pd(0, 1, 2, 3));
    const __m256d ys = _mm256_set1_pd(y);
    const auto weight = [&](const ExactMapping::Weight& w) {
        const __m256d value =
            _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(w.a), _mm256_sub_pd(xs, _mm256_set1_pd(w.px))),
                          _mm256_mul_pd(_mm256_set1_pd(w.b), _mm256_sub_pd(ys, _mm256_set1_pd(w.py))));
        return _mm256_div_pd(value, _mm256_set1_pd(w.atOpposite));
    };
    const __m256d wb = weight(m.lb), wc = weight(m.lc);
    const auto lerp = [&](const double at[3]) {
        const __m256d a = _mm256_set1_pd(at[0]);
        return _mm256_add_pd(_mm256_add_pd(a, _mm256_mul_pd(wb, _mm256_sub_pd(_mm256_set1_pd(at[1]), a))),
                             _mm256_mul_pd(wc, _mm256_sub_pd(_mm256_set1_pd(at[2]), a)));
    };
    u = lerp(m.u);
    v = lerp(m.v);
}

// Puts the reference's samples of texture coordinates `c` into the axis's lanes (texel-space after
// scaling by n and taking off `half`): each rounded to 1/256 texel as splitCoordinate does, wrapped,
// and put mid-step, where stepping no longer matters. The caller keeps 256 n below 2^31.
void settle(AxisLanes& axis, __m256d c, int n, double half) {
    constexpr int down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    c = _mm256_sub_pd(_mm256_mul_pd(c, _mm256_set1_pd(n)), _mm256_set1_pd(half));
    const __m256d base = _mm256_round_pd(c, down);
    const __m256d fraction = _mm256_round_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(c, base), _mm256_set1_pd(256)), _mm256_set1_pd(0.5)), down);
    // A fraction of 256 carries into the next texel: the step index is the same either way.
    const __m256d steps = _mm256_add_pd(_mm256_mul_pd(base, _mm256_set1_pd(256)), fraction);
    // Whole numbers well inside 2^52 throughout: the product's rounding can put the quotient one
    // period off, which the comparisons mend.
    const __m256d period = _mm256_set1_pd(256.0 * n);
    __m256d wrapped = _mm256_sub_pd(
        steps, _mm256_mul_pd(period,
                             _mm256_round_pd(_mm256_mul_pd(steps, _mm256_set1_pd(1.0 / (256.0 * n))), down)));
    wrapped = _mm256_add_pd(wrapped,
                            _mm256_and_pd(_mm256_cmp_pd(wrapped, _mm256_setzero_pd(), _CMP_LT_OQ), period));
    wrapped = _mm256_sub_pd(wrapped, _mm256_and_pd(_mm256_cmp_pd(wrapped, period, _CMP_GE_OQ), period));
    axis.value = _mm256_or_si256(_mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(wrapped)), 32),
                                 _mm256_set1_epi64x(std::int64_t{1} << 31));
}

// The four pixels' samples, from pixel x of the span's row on, as the reference works them out,
// each with its own triangle's mapping.
[[gnu::noinline]] void settleGroup(const ExactSpan& exact, int x, const FastTexture& texture, AxisLanes& u,
                                   AxisLanes& v) {
    __m256d cu, cv;
    exactCoordinates(x < exact.split ? *exact.before : *exact.after, x, exact.y, cu, cv);
    if (x < exact.split && x + 4 > exact.split) {
        __m256d au, av;
        exactCoordinates(*exact.after, x, exact.y, au, av);
        const __m256d after = _mm256_cmp_pd(_mm256_add_pd(_mm256_set1_pd(x), _mm256_setr_pd(0, 1, 2, 3)),
                                            _mm256_set1_pd(exact.split), _CMP_GE_OQ);
        cu = _mm256_blendv_pd(cu, au, after);
        cv = _mm256_blendv_pd(cv, av, after);
    }
    const double half = exact.linear ? 0.5 : 0.0;
    settle(u, cu, texture.width, half);
    settle(v, cv, texture.height, half);
}

template <bool wraps, bool pairs>
int drawGroups(std::uint8_t* dst, const FastTexture& texture, AxisState& s, AxisState& t, int count,
               bool linear, const Shading& shading, const ExactSpan* exact) {
    const Set::Shader shader(shading);
    const SpanConstants k;
    AxisLanes u(s), v(t);
    const std::int64_t row = pairs ? (std::int64_t{texture.width} + 1) * 8 : std::int64_t{texture.width} * 4;
    const __m256i rowBytes = _mm256_set1_epi64x(row);
    // The last group draws its pixels into scratch ones, from valid texels in every lane.
    const auto draw = [&](const AxisLanes& du, const AxisLanes& dv, int lanes) {
        if (lanes == 4) {
            drawGroup<pairs>(dst, texture, du, dv, rowBytes, linear, shader, k);
            return;
        }
        // Masked moves: a copy of variable length would cost a library call on every span.
        alignas(16) std::uint8_t scratch[16];
        const __m128i real = _mm_cmpgt_epi32(_mm_set1_epi32(lanes), _mm_setr_epi32(0, 1, 2, 3));
        _mm_store_si128(reinterpret_cast<__m128i*>(scratch),
                        _mm_maskload_epi32(reinterpret_cast<const int*>(dst), real));
        drawGroup<pairs>(scratch, texture, du, dv, rowBytes, linear, shader, k);
        _mm_maskstore_epi32(reinterpret_cast<int*>(dst), real,
                            _mm_load_si128(reinterpret_cast<const __m128i*>(scratch)));
    };
    // Settled samples are whole steps below 2^31 as 32-bit integers.
    const bool settles = exact && std::int64_t{texture.width} * 256 < (std::int64_t{1} << 31) &&
                         std::int64_t{texture.height} * 256 < (std::int64_t{1} << 31);
    int i = 0;
    for (; i < count; i += 4, dst += 16, u.advance<wraps>(), v.advance<wraps>()) {
        // Lanes past the end neither stop the span nor draw.
        const int lanes = count - i < 4 ? count - i : 4;
        if (k.ambiguous(u, v) & ((1 << (2 * lanes)) - 1)) {
            if (!settles) break;
            AxisLanes su = u, sv = v;
            settleGroup(*exact, exact->x + i, texture, su, sv);
            draw(su, sv, lanes);
        } else {
            draw(u, v, lanes);
        }
        if (lanes < 4) {
            i = count;
            break;
        }
    }
    s.value = u.first();
    t.value = v.first();
    return i;
}

int span(std::uint8_t* dst, const FastTexture& texture, AxisState& s, AxisState& t, int count, bool linear,
         const Shading& shading, const ExactSpan* exact) {
    // Four steps at once must not pass a whole period, so one correction wraps them.
    const auto within = [](const AxisState& a) { return a.delta < a.period / 4 && -a.delta < a.period / 4; };
    if (!within(s) || !within(t)) return 0;
    // Most spans stay inside the texture (a sprite's frame): their steps need no wrapping, the last
    // group's spare lanes included.
    const auto stays = [count](const AxisState& a) {
        const std::int64_t last = a.value + a.delta * ((count + 3) / 4 * 4 - 1);
        return last >= 0 && last < a.period;
    };
    const bool wraps = !stays(s) || !stays(t);
    // Row pairs hold every sample's texels, wrapping included, where they lie.
    if (linear && texture.rowPairs)
        return wraps ? drawGroups<true, true>(dst, texture, s, t, count, linear, shading, exact)
                     : drawGroups<false, true>(dst, texture, s, t, count, linear, shading, exact);
    return wraps ? drawGroups<true, false>(dst, texture, s, t, count, linear, shading, exact)
                 : drawGroups<false, false>(dst, texture, s, t, count, linear, shading, exact);
}

} // namespace

const Kernels* avx2Kernels() {
    static constexpr Kernels kernels = Set::table(span);
    return &kernels;
}

} // namespace bramble::sys::soft

#else

// A build for another processor family: no kernels.
const bramble::sys::soft::Kernels* bramble::sys::soft::avx2Kernels() {
    return nullptr;
}

#endif
