#include "system/soft/soft_fast.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bramble::sys::soft {

#if defined(__SSE2__)

namespace {

// Per-pixel work runs in float lanes, one pixel (B, G, R, A) per register. Every intermediate is an
// integer below 2^24, so float arithmetic reproduces the reference's integer results exactly:
// the bilinear sum is at most 255 × 65536 + 32768, and a division by 255 of an integer x becomes
// (x + 0.5) × (1 / 255), whose fractional part stays between 0.001 and 0.999 for x ≤ 65535.

std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t t;
    std::memcpy(&t, p, 4);
    return t;
}

void store32(std::uint8_t* p, std::uint32_t t) {
    std::memcpy(p, &t, 4);
}

__m128 expand(std::uint32_t t) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(t));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

std::uint32_t pack(__m128 f) {
    __m128i i = _mm_cvttps_epi32(f);
    i = _mm_packs_epi32(i, i);
    i = _mm_packus_epi16(i, i);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(i));
}

// Values are non-negative, so truncation is floor.
__m128 truncate(__m128 f) {
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(f));
}

struct Shader {
    __m128 colour, inv255, half255, max255;
    bool white;
    FastBlend blend;

    // Modulates `texel` (float lanes) and blends it over the pixel at `dst`.
    void blendFloat(std::uint8_t* dst, __m128 texel) const {
        const __m128 src =
            white ? texel : truncate(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(texel, colour), half255), inv255));
        __m128 out = src;
        if (blend == FastBlend::One) {
            out = _mm_min_ps(_mm_add_ps(src, expand(load32(dst))), max255);
        } else if (blend == FastBlend::InvSrcAlpha) {
            const __m128 keep = _mm_sub_ps(max255, _mm_shuffle_ps(src, src, _MM_SHUFFLE(3, 3, 3, 3)));
            const __m128 kept =
                truncate(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(expand(load32(dst)), keep), half255), inv255));
            out = _mm_min_ps(_mm_add_ps(src, kept), max255);
        }
        store32(dst, pack(out));
    }

    // The unfiltered texel `t`: skips the float work for the common texels.
    void blendTexel(std::uint8_t* dst, std::uint32_t t) const {
        if (t == 0 && blend != FastBlend::Off) return; // adds nothing and keeps all of dst
        if (white && (blend == FastBlend::Off || (blend == FastBlend::InvSrcAlpha && (t >> 24) == 255))) {
            store32(dst, t); // opaque: dst × 0 rounds to 0
            return;
        }
        blendFloat(dst, expand(t));
    }
};

Shader makeShader(const std::uint8_t colour[4], FastBlend blend) {
    Shader shader;
    shader.colour = _mm_setr_ps(colour[0], colour[1], colour[2], colour[3]);
    shader.inv255 = _mm_set1_ps(1.0f / 255.0f);
    shader.half255 = _mm_set1_ps(127.5f);
    shader.max255 = _mm_set1_ps(255.0f);
    shader.white = colour[0] == 255 && colour[1] == 255 && colour[2] == 255 && colour[3] == 255;
    shader.blend = blend;
    return shader;
}

// The reference's weights (256 − fu)(256 − fv) … factor into a horizontal then a vertical pass
// without rounding in between.
__m128 bilinear(const std::uint8_t* t00, const std::uint8_t* t10, const std::uint8_t* t01,
                const std::uint8_t* t11, int fu, int fv) {
    const __m128 wu1 = _mm_set1_ps(static_cast<float>(fu)), wu0 = _mm_set1_ps(static_cast<float>(256 - fu));
    const __m128 wv1 = _mm_set1_ps(static_cast<float>(fv)), wv0 = _mm_set1_ps(static_cast<float>(256 - fv));
    const __m128 h0 = _mm_add_ps(_mm_mul_ps(expand(load32(t00)), wu0), _mm_mul_ps(expand(load32(t10)), wu1));
    const __m128 h1 = _mm_add_ps(_mm_mul_ps(expand(load32(t01)), wu0), _mm_mul_ps(expand(load32(t11)), wu1));
    const __m128 sum =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(h0, wv0), _mm_mul_ps(h1, wv1)), _mm_set1_ps(32768.0f));
    return truncate(_mm_mul_ps(sum, _mm_set1_ps(1.0f / 65536.0f)));
}

// Integer division by 255 of 16-bit lanes holding x ≤ 65152: floor(x / 255) = (y + (y >> 8)) >> 8
// with y = x + 1, exact over that range.
__m128i divide255(__m128i x) {
    const __m128i y = _mm_add_epi16(x, _mm_set1_epi16(1));
    return _mm_srli_epi16(_mm_add_epi16(y, _mm_srli_epi16(y, 8)), 8);
}

// Modulates and blends two pixels held as 16-bit lanes; returns the new destination lanes.
__m128i shadePair(__m128i texel, __m128i dst, __m128i colour, bool white, FastBlend blend) {
    const __m128i c127 = _mm_set1_epi16(127);
    const __m128i src = white ? texel : divide255(_mm_add_epi16(_mm_mullo_epi16(texel, colour), c127));
    if (blend == FastBlend::Off) return src;
    if (blend == FastBlend::One) return _mm_add_epi16(src, dst); // saturated when packed
    const __m128i alpha =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return _mm_add_epi16(src, divide255(_mm_add_epi16(_mm_mullo_epi16(dst, keep), c127)));
}

// A row whose texels are contiguous and unfiltered (a 1:1 quad): four pixels per step in 16-bit
// integer lanes, the reference's integer arithmetic exactly; the tail goes pixel by pixel.
void blendRun(std::uint8_t* dst, const std::uint8_t* texels, int count, const std::uint8_t colour[4],
              const Shader& shader) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_setr_epi16(colour[0], colour[1], colour[2], colour[3], colour[0], colour[1],
                                     colour[2], colour[3]);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i * 4));
        if (shader.blend != FastBlend::Off && _mm_movemask_epi8(_mm_cmpeq_epi8(t, zero)) == 0xffff)
            continue; // four texels adding nothing
        auto* d = reinterpret_cast<__m128i*>(dst + i * 4);
        const __m128i dv = _mm_loadu_si128(d);
        const __m128i lo =
            shadePair(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(dv, zero), c, shader.white, shader.blend);
        const __m128i hi =
            shadePair(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(dv, zero), c, shader.white, shader.blend);
        _mm_storeu_si128(d, _mm_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) shader.blendTexel(dst + i * 4, load32(texels + i * 4));
}

// Where one column (or row) samples: texel indices and the bilinear fraction (0 for nearest).
struct Tap {
    int i0 = 0, i1 = 0, fraction = 0;
};

// A coordinate in steps (1/256 texel for bilinear, whole texels for nearest) whose fraction lies this
// close to a step boundary might round either way depending on the order of the float arithmetic;
// such samples are left to the reference path, so the fast paths draw exactly what it draws.
constexpr double ambiguity = 1e-5;
// Beyond this many texels the rounding of the interpolation itself could reach the margin above.
constexpr double coordinateLimit = double{1 << 20};

bool ambiguous(double steps) {
    const double f = steps - std::floor(steps);
    return f < ambiguity || f > 1 - ambiguity;
}

// False when a sample is ambiguous or out of range.
bool makeTaps(std::vector<Tap>& taps, int first, int end, double start, double t0, double t1, double span,
              int n, bool linear) {
    taps.resize(static_cast<std::size_t>(end - first));
    const double slope = (t1 - t0) / span;
    for (int p = first; p < end; ++p) {
        const double t = (t0 + (p - start) * slope) * n;
        if (!(std::fabs(t) < coordinateLimit)) return false;
        Tap& tap = taps[static_cast<std::size_t>(p - first)];
        if (linear) {
            if (ambiguous((t - 0.5) * 256 + 0.5)) return false;
            double base = 0;
            splitCoordinate(t - 0.5, base, tap.fraction);
            tap.i0 = wrapIndex(base, n);
            tap.i1 = wrapIndex(base + 1, n);
        } else {
            if (ambiguous(t)) return false;
            tap.i0 = tap.i1 = wrapIndex(std::floor(t), n);
        }
    }
    return true;
}

// First covered pixel of a span whose start is owned (top or left edge) and whose end is not,
// clamped to 0..limit.
int firstCovered(double edge, int limit) {
    return static_cast<int>(std::clamp(std::ceil(edge), 0.0, static_cast<double>(limit)));
}

} // namespace

bool drawQuadFast(const FastTarget& target, const FastTexture& texture, const FastQuad& quad, bool linear,
                  FastBlend blend) {
    const int x0 = firstCovered(quad.left, target.width), x1 = firstCovered(quad.right, target.width);
    const int y0 = firstCovered(quad.top, target.height), y1 = firstCovered(quad.bottom, target.height);
    if (x0 >= x1 || y0 >= y1) return true;

    thread_local std::vector<Tap> columns, rows;
    if (!makeTaps(columns, x0, x1, quad.left, quad.uLeft, quad.uRight, quad.right - quad.left, texture.width,
                  linear) ||
        !makeTaps(rows, y0, y1, quad.top, quad.vTop, quad.vBottom, quad.bottom - quad.top, texture.height,
                  linear))
        return false;

    const Shader shader = makeShader(quad.colour, blend);
    const std::size_t texPitch = static_cast<std::size_t>(texture.width) * 4;

    // Runs of whole texels in order (a 1:1 row, split where it wraps) go four pixels at a time.
    thread_local std::vector<std::pair<int, int>> runs; // first column, length
    runs.clear();
    bool unfiltered = true;
    for (std::size_t i = 0; i < columns.size() && unfiltered; ++i) {
        unfiltered = columns[i].fraction == 0;
        if (i > 0 && columns[i].i0 == columns[i - 1].i0 + 1)
            ++runs.back().second;
        else
            runs.emplace_back(static_cast<int>(i), 1);
    }
    const bool useRuns = unfiltered && runs.size() * 4 <= columns.size();

    for (int y = y0; y < y1; ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y - y0)];
        if (useRuns && row.fraction == 0) {
            std::uint8_t* line = target.pixels + (static_cast<std::size_t>(y) * target.width + x0) * 4;
            const std::uint8_t* texels = texture.texels + static_cast<std::size_t>(row.i0) * texPitch;
            for (const auto& [first, length] : runs)
                blendRun(line + static_cast<std::size_t>(first) * 4,
                         texels + static_cast<std::size_t>(columns[static_cast<std::size_t>(first)].i0) * 4,
                         length, quad.colour, shader);
            continue;
        }
        const std::uint8_t* r0 = texture.texels + static_cast<std::size_t>(row.i0) * texPitch;
        const std::uint8_t* r1 = texture.texels + static_cast<std::size_t>(row.i1) * texPitch;
        std::uint8_t* dst = target.pixels + (static_cast<std::size_t>(y) * target.width + x0) * 4;
        for (const Tap& column : columns) {
            const std::uint8_t* t00 = r0 + column.i0 * 4;
            if (column.fraction == 0 && row.fraction == 0) {
                shader.blendTexel(dst, load32(t00));
            } else {
                shader.blendFloat(dst, bilinear(t00, r0 + column.i1 * 4, r1 + column.i0 * 4,
                                                r1 + column.i1 * 4, column.fraction, row.fraction));
            }
            dst += 4;
        }
    }
    return true;
}

// Span coordinates step in fixed point: steps (1/256 texel for bilinear, texels for nearest) with
// 32 fraction bits. Coordinates below 2^28 steps fit; the error after 8192 steps stays below 2^-19
// of a step, well inside the ambiguity margin.
constexpr double fixedOne = 4294967296.0; // 2^32
constexpr auto fixedMargin = static_cast<std::uint32_t>(ambiguity * fixedOne);

// The whole steps of `q`; false when its fraction is ambiguous.
bool splitFixed(std::int64_t q, std::int64_t& whole) {
    const auto f = static_cast<std::uint32_t>(q & 0xffffffff);
    whole = q >> 32;
    return f >= fixedMargin && f <= 0xffffffffu - fixedMargin;
}

int wrapInt(std::int64_t i, int n, bool powerOfTwo) {
    if (powerOfTwo) return static_cast<int>(i & (n - 1));
    const auto r = static_cast<int>(i % n);
    return r < 0 ? r + n : r;
}

int drawSpanFast(const FastTexture& texture, const std::uint8_t colour[4], bool linear, FastBlend blend,
                 const FastSpan& span) {
    if (span.count <= 0) return 0;
    const double sEnd = span.s + (span.count - 1) * span.ds, tEnd = span.t + (span.count - 1) * span.dt;
    for (const double c : {span.s, span.t, sEnd, tEnd})
        if (!(std::fabs(c) < coordinateLimit)) return 0;
    if (!(std::fabs(span.ds) < 1024 && std::fabs(span.dt) < 1024)) return 0; // keeps the steps in range
    const Shader shader = makeShader(colour, blend);
    const int w = texture.width, h = texture.height;
    const bool wPow2 = (w & (w - 1)) == 0, hPow2 = (h & (h - 1)) == 0;
    const std::size_t texPitch = static_cast<std::size_t>(w) * 4;
    // Bilinear steps are 1/256 texel, rounded half up: the +0.5 makes truncation round.
    const double toSteps = linear ? 256 : 1, offset = linear ? 0.5 : 0;
    std::int64_t fs = static_cast<std::int64_t>((span.s * toSteps + offset) * fixedOne);
    std::int64_t ft = static_cast<std::int64_t>((span.t * toSteps + offset) * fixedOne);
    const auto dfs = static_cast<std::int64_t>(span.ds * toSteps * fixedOne);
    const auto dft = static_cast<std::int64_t>(span.dt * toSteps * fixedOne);
    std::uint8_t* dst = span.dst;
    for (int i = 0; i < span.count; ++i, dst += 4, fs += dfs, ft += dft) {
        std::int64_t qs = 0, qt = 0;
        if (!splitFixed(fs, qs) || !splitFixed(ft, qt)) return i;
        if (!linear) {
            const int x = wrapInt(qs, w, wPow2), y = wrapInt(qt, h, hPow2);
            shader.blendTexel(dst, load32(texture.texels + static_cast<std::size_t>(y) * texPitch +
                                          static_cast<std::size_t>(x) * 4));
            continue;
        }
        // Whole 1/256 steps: the texel is the upper bits, the fraction the lower eight.
        const int fu = static_cast<int>(qs & 255), fv = static_cast<int>(qt & 255);
        const int x0 = wrapInt(qs >> 8, w, wPow2), y0 = wrapInt(qt >> 8, h, hPow2);
        const std::uint8_t* r0 = texture.texels + static_cast<std::size_t>(y0) * texPitch;
        if (fu == 0 && fv == 0) {
            shader.blendTexel(dst, load32(r0 + static_cast<std::size_t>(x0) * 4));
            continue;
        }
        const int x1 = wrapInt((qs >> 8) + 1, w, wPow2), y1 = wrapInt((qt >> 8) + 1, h, hPow2);
        const std::uint8_t* r1 = texture.texels + static_cast<std::size_t>(y1) * texPitch;
        shader.blendFloat(dst, bilinear(r0 + x0 * 4, r0 + x1 * 4, r1 + x0 * 4, r1 + x1 * 4, fu, fv));
    }
    return span.count;
}

#else

int drawSpanFast(const FastTexture&, const std::uint8_t*, bool, FastBlend, const FastSpan&) {
    return 0;
}

bool drawQuadFast(const FastTarget&, const FastTexture&, const FastQuad&, bool, FastBlend) {
    return false;
}

#endif

} // namespace bramble::sys::soft
