#include "system/soft/soft_fast.h"

#include "system/soft/soft_kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace bramble::sys::soft {

SimdLevel bestSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
    // The processor (and, for AVX-512, whether the system saves its registers) is asked first: nothing
    // built for a level may run before.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && avx512Kernels())
        return SimdLevel::Avx512;
    if (__builtin_cpu_supports("avx2") && avx2Kernels()) return SimdLevel::Avx2;
#endif
    return sse2Kernels() ? SimdLevel::Sse2 : SimdLevel::None;
}

namespace {

std::atomic<SimdLevel>& chosenLevel() {
    static std::atomic<SimdLevel> level{bestSimdLevel()};
    return level;
}

const Kernels* kernels() {
    switch (simdLevel()) {
    case SimdLevel::Avx512:
        return avx512Kernels();
    case SimdLevel::Avx2:
        return avx2Kernels();
    case SimdLevel::Sse2:
        return sse2Kernels();
    case SimdLevel::None:
        break;
    }
    return nullptr;
}

// A coordinate in 1/256-texel steps whose fraction lies this close to a step boundary (1e-5 step,
// ambiguousMargin) might round either way depending on the order of the float arithmetic; such
// samples are left to the reference path, so the fast paths draw exactly what it draws.
// Beyond this many texels the rounding of the interpolation itself could reach that margin.
constexpr double coordinateLimit = double{1 << 20};
constexpr double fixedOne = 4294967296.0; // 2^32

// One texture axis stepped pixel by pixel in 1/256-texel steps with 32 fraction bits, kept wrapped
// into the texture: whole periods come off without touching the fraction bits. Over the at most
// 8192 pixels of a row the stepping error stays below 2^-19 of a step, well inside the margin. The
// 1/256 steps round half up, as the reference rounds its fractions.
class Axis {
public:
    // `coordinate` is the texel-space coordinate at the first pixel, `step` its change per pixel;
    // false when either is out of range.
    bool start(double coordinate, double step, int n) {
        if (!(std::fabs(coordinate) < coordinateLimit) || !(std::fabs(step) < n)) return false;
        a_.n = n;
        a_.period = std::int64_t{n} << 40;
        a_.value = static_cast<std::int64_t>((coordinate * 256 + 0.5) * fixedOne);
        if (a_.value < 0 || a_.value >= a_.period) {
            a_.value %= a_.period;
            if (a_.value < 0) a_.value += a_.period;
        }
        a_.delta = static_cast<std::int64_t>(step * 256 * fixedOne);
        return true;
    }
    bool ambiguous() const {
        return static_cast<std::uint32_t>(static_cast<std::uint32_t>(a_.value) + ambiguousMargin) <
               2 * ambiguousMargin;
    }
    int texel() const { return static_cast<int>(a_.value >> 40); }
    int next() const {
        const int t = texel() + 1;
        return t == a_.n ? 0 : t;
    }
    int fraction() const { return static_cast<int>(a_.value >> 32) & 255; }
    void advance() {
        a_.value += a_.delta;
        if (a_.value < 0) a_.value += a_.period;
        if (a_.value >= a_.period) a_.value -= a_.period;
    }
    AxisState& state() { return a_; }

private:
    AxisState a_;
};

// The samples of one axis of a quad, pixels first..end−1: byte offsets of the lower and upper texel
// (`scale` bytes a texel index) and the fraction, in vectors that fill() makes.
//
// A sprite or tile drawn at 1:1 (or any whole number of texels a pixel) steps by whole texels, which
// leaves the 40 bits below the texel index alone: every sample then has the first one's fraction and
// is or is not on a rounding tie with it, and lies `step` texels, wrapped, from the one before. Such
// an axis is `whole`, and the samples are known without the vectors.
struct AxisTaps {
    std::vector<std::uint32_t> lower, upper;
    std::vector<std::uint64_t> fraction;
    bool whole = false;      // whole-texel steps and no sample on a tie
    int texel = 0, step = 0; // whole: the first sample's texel, and texels from one sample to the next
    int steps = 0;           // whole: every sample's fraction in 1/256 steps
    int first = 0, count = 0, n = 1;
    std::uint32_t scale = 4;
    Axis axis; // at the first sample

    // False when a sample is out of range.
    bool start(int from, int end, double edge, double t0, double t1, double span, int texels, double half,
               std::uint32_t bytes) {
        const double slope = (t1 - t0) / span;
        if (!axis.start((t0 + (from - edge) * slope) * texels - half, slope * texels, texels)) return false;
        first = from;
        count = end - from;
        n = texels;
        scale = bytes;
        const AxisState& a = axis.state();
        whole = (a.delta & ((std::int64_t{1} << 40) - 1)) == 0 && !axis.ambiguous();
        texel = axis.texel();
        step = static_cast<int>(a.delta >> 40); // exact: the low bits are zero
        steps = axis.fraction();
        return true;
    }

    // Fills the vectors. An ambiguous sample is settled by `settle(pixel, texel, next, fraction)`; false
    // when it cannot be.
    template <class Settle>
    bool fill(const Settle& settle) {
        const auto size = static_cast<std::size_t>(count);
        lower.resize(size);
        upper.resize(size);
        fraction.resize(size);
        if (whole) {
            const std::uint64_t lanes = fractionLanes(steps);
            int t = texel;
            for (std::size_t i = 0; i < size; ++i) {
                lower[i] = static_cast<std::uint32_t>(t) * scale;
                upper[i] = static_cast<std::uint32_t>(t + 1 == n ? 0 : t + 1) * scale;
                fraction[i] = lanes;
                t += step;
                if (t < 0)
                    t += n;
                else if (t >= n)
                    t -= n;
            }
            return true;
        }
        Axis at = axis;
        for (std::size_t i = 0; i < size; ++i, at.advance()) {
            int t = at.texel(), next = at.next(), f = at.fraction();
            if (at.ambiguous() && !settle(first + static_cast<int>(i), t, next, f)) return false;
            lower[i] = static_cast<std::uint32_t>(t) * scale;
            upper[i] = static_cast<std::uint32_t>(next) * scale;
            fraction[i] = fractionLanes(f);
        }
        return true;
    }
};

// First covered pixel of a span whose start is owned (top or left edge) and whose end is not,
// clamped to 0..limit.
int firstCovered(double edge, int limit) {
    return static_cast<int>(std::clamp(std::ceil(edge), 0.0, static_cast<double>(limit)));
}

// The texel below a texel-space coordinate, the one after it and the fraction between, as the
// reference path works them out.
// The caller keeps coordinates within ±coordinateLimit, where wrapping a whole number of texels is
// the integer remainder wrapIndex works out.
void exactTap(double coordinate, int n, int& texel, int& next, int& fraction) {
    double base = 0;
    splitCoordinate(coordinate, base, fraction);
    texel = static_cast<int>(static_cast<std::int64_t>(base) % n);
    if (texel < 0) texel += n;
    next = texel + 1 == n ? 0 : texel + 1;
}

Shading makeShading(const std::uint8_t colour[4], FastBlend blend) {
    Shading shading;
    std::copy(colour, colour + 4, shading.colour);
    shading.blend = blend;
    return shading;
}

// The taps of one row of a quad pixel by pixel.
struct PixelTaps {
    std::vector<std::uint32_t> x0, x1, y0, y1;
    std::vector<std::uint64_t> wu, wv;
};

// What drawing a quad needs besides its pixels, kept from one quad to the next (one set per thread).
struct QuadScratch {
    AxisTaps columns, rows;
    // Tie columns and rows settled pixel by pixel (see drawQuadFast).
    std::vector<int> pixelColumns;
    std::vector<char> pixelRows;
    std::vector<std::pair<int, int>> runs; // first column, length
    PixelTaps pixel;
};

// Row y's taps in `quad.pixel`, with the samples of quad.pixelColumns (all of them when `wholeRow`)
// worked out with the reference's coordinates at each pixel.
void settlePixels(QuadExact& exact, int y, int x0, QuadScratch& quad, std::size_t r, bool wholeRow,
                  bool linear, const FastTexture& texture) {
    const AxisTaps &columns = quad.columns, &rows = quad.rows;
    PixelTaps& pixel = quad.pixel;
    const std::size_t count = columns.lower.size();
    pixel.x0.assign(columns.lower.begin(), columns.lower.end());
    pixel.x1.assign(columns.upper.begin(), columns.upper.end());
    pixel.wu.assign(columns.fraction.begin(), columns.fraction.end());
    pixel.y0.assign(count, rows.lower[r]);
    pixel.y1.assign(count, rows.upper[r]);
    pixel.wv.assign(count, rows.fraction[r]);
    const double half = linear ? 0.5 : 0.0;
    const auto pitch = static_cast<std::uint32_t>(texture.width) * 4;
    const auto one = [&](std::size_t i) {
        double u = 0, v = 0;
        exact.at(x0 + static_cast<int>(i), y, u, v);
        int s = 0, sNext = 0, sFraction = 0, t = 0, tNext = 0, tFraction = 0;
        exactTap(u * texture.width - half, texture.width, s, sNext, sFraction);
        exactTap(v * texture.height - half, texture.height, t, tNext, tFraction);
        pixel.x0[i] = static_cast<std::uint32_t>(s) * 4;
        pixel.x1[i] = static_cast<std::uint32_t>(sNext) * 4;
        pixel.wu[i] = fractionLanes(sFraction);
        pixel.y0[i] = static_cast<std::uint32_t>(t) * pitch;
        pixel.y1[i] = static_cast<std::uint32_t>(tNext) * pitch;
        pixel.wv[i] = fractionLanes(tFraction);
    };
    if (wholeRow)
        for (std::size_t i = 0; i < count; ++i) one(i);
    else
        for (const int x : quad.pixelColumns) one(static_cast<std::size_t>(x - x0));
}

} // namespace

SimdLevel simdLevel() {
    return chosenLevel().load(std::memory_order_relaxed);
}

void setSimdLevel(SimdLevel level) {
    chosenLevel().store(std::min(level, bestSimdLevel()), std::memory_order_relaxed);
}

bool spansUseRowPairs() {
    return simdLevel() >= SimdLevel::Avx2;
}

void buildRowPairs(const FastTexture& texture, std::vector<std::uint8_t>& out) {
    const auto w = static_cast<std::size_t>(texture.width), h = static_cast<std::size_t>(texture.height);
    out.resize((w + 1) * h * 8);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = texture.texels + y * w * 4;
        const std::uint8_t* below = texture.texels + (y + 1 == h ? 0 : y + 1) * w * 4;
        std::uint8_t* pairs = out.data() + y * (w + 1) * 8;
        for (std::size_t x = 0; x <= w; ++x) {
            const std::size_t from = x == w ? 0 : x * 4; // the extra entry repeats the first
            std::memcpy(pairs + x * 8, row + from, 4);
            std::memcpy(pairs + x * 8 + 4, below + from, 4);
        }
    }
}

bool drawQuadFast(const FastTarget& target, const FastTexture& texture, const FastQuad& quad, bool linear,
                  FastBlend blend, QuadExact* exact) {
    const Kernels* k = kernels();
    if (!k) return false;
    const int x0 = firstCovered(quad.left, target.width), x1 = firstCovered(quad.right, target.width);
    const int y0 = firstCovered(quad.top, target.height), y1 = firstCovered(quad.bottom, target.height);
    if (x0 >= x1 || y0 >= y1) return true;

    const double half = linear ? 0.5 : 0.0;
    const auto pitch = static_cast<std::uint32_t>(texture.width) * 4;
    thread_local QuadScratch scratch;
    QuadScratch& s = scratch;
    AxisTaps &columns = s.columns, &rows = s.rows;
    if (!columns.start(x0, x1, quad.left, quad.uLeft, quad.uRight, quad.right - quad.left, texture.width,
                       half, 4) ||
        !rows.start(y0, y1, quad.top, quad.vTop, quad.vBottom, quad.bottom - quad.top, texture.height, half,
                    pitch))
        return false;
    const Shading shading = makeShading(quad.colour, blend);
    const auto count = static_cast<std::size_t>(x1 - x0);

    // A sprite or tile drawn 1:1 is known from its first sample, without the taps (AxisTaps): each row
    // goes to the kernels as runs of texels in order, each up to the texture's last texel. On whole
    // pixels (or unfiltered) a pixel takes its texel as it is; off the pixel grid, filtered, it weighs
    // texels t and t + 1 of two rows with one pair of fractions, the row's first texel following its
    // last.
    if (columns.whole && rows.whole && columns.step == 1) {
        const bool filtered = linear && (columns.steps != 0 || rows.steps != 0);
        const int n = columns.n, head = n - columns.texel, length = x1 - x0;
        const int runCount = length <= head ? 1 : 1 + (length - head + n - 1) / n;
        if (static_cast<std::size_t>(runCount) * 4 <= count) {
            const std::uint64_t fu = fractionLanes(columns.steps), fv = fractionLanes(rows.steps);
            int row = rows.texel;
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* line = target.pixels + (static_cast<std::size_t>(y) * target.width + x0) * 4;
                const int below = row + 1 == rows.n ? 0 : row + 1;
                const std::uint8_t* top = texture.texels + static_cast<std::size_t>(row) * pitch;
                const std::uint8_t* bottom = texture.texels + static_cast<std::size_t>(below) * pitch;
                for (int i = 0, texel = columns.texel; i < length; texel = 0) {
                    const int run = std::min(length - i, n - texel), end = texel + run;
                    std::uint8_t* to = line + static_cast<std::size_t>(i) * 4;
                    const auto at = static_cast<std::size_t>(texel) * 4;
                    if (!filtered) {
                        k->run(to, top + at, run, shading);
                    } else {
                        const auto after = end == n ? 0 : static_cast<std::size_t>(end) * 4;
                        k->bilinearRun(to, top + at, bottom + at, run, fu, fv, shading, top + after,
                                       bottom + after);
                    }
                    i += run;
                }
                row += rows.step;
                if (row < 0)
                    row += rows.n;
                else if (row >= rows.n)
                    row -= rows.n;
            }
            return true;
        }
    }

    // A tie column (row) is settled once for the whole quad where both triangles' mappings give its
    // u (v) from x (y) alone and agree on the sample: then every pixel of it samples the same,
    // whichever triangle covers it. Other ties are settled pixel by pixel with the covering
    // triangle's mapping, as the reference does.
    std::vector<int>& pixelColumns = s.pixelColumns;
    std::vector<char>& pixelRows = s.pixelRows;
    pixelColumns.clear();
    pixelRows.assign(static_cast<std::size_t>(y1 - y0), 0);
    ExactMapping firstMap, secondMap;
    bool made = false, usable = false;
    const auto settle = [&](bool across, int pixel, int& texel, int& next, int& fraction) {
        if (!exact) return false;
        if (!made) {
            made = true;
            usable = exact->mappings(firstMap, secondMap);
        }
        if (!usable) return false;
        const int n = across ? texture.width : texture.height;
        int t[2] = {}, nx[2] = {}, f[2] = {};
        for (int i = 0; i < 2; ++i) {
            double u = 0, v = 0;
            (i == 0 ? firstMap : secondMap).at(across ? pixel : x0, across ? y0 : pixel, u, v);
            exactTap((across ? u : v) * n - half, n, t[i], nx[i], f[i]);
        }
        if (firstMap.follows(across) && secondMap.follows(across) && t[0] == t[1] && f[0] == f[1]) {
            texel = t[0];
            next = nx[0];
            fraction = f[0];
        } else if (across) {
            pixelColumns.push_back(pixel);
        } else {
            pixelRows[static_cast<std::size_t>(pixel - y0)] = 1;
        }
        return true;
    };
    if (!columns.fill([&](int x, int& t, int& n, int& f) { return settle(true, x, t, n, f); }) ||
        !rows.fill([&](int y, int& t, int& n, int& f) { return settle(false, y, t, n, f); }))
        return false;

    std::vector<std::pair<int, int>>& runs = s.runs;
    runs.clear();
    bool unfiltered = true;
    for (std::size_t i = 0; i < count && unfiltered; ++i) {
        unfiltered = !linear || columns.fraction[i] == 0;
        if (i > 0 && columns.lower[i] == columns.lower[i - 1] + 4)
            ++runs.back().second;
        else
            runs.emplace_back(static_cast<int>(i), 1);
    }
    const bool useRuns = unfiltered && runs.size() * 4 <= count && pixelColumns.empty();

    for (int y = y0; y < y1; ++y) {
        const auto r = static_cast<std::size_t>(y - y0);
        std::uint8_t* line = target.pixels + (static_cast<std::size_t>(y) * target.width + x0) * 4;
        if (useRuns && !pixelRows[r] && (!linear || rows.fraction[r] == 0)) {
            const std::uint8_t* texels = texture.texels + rows.lower[r];
            for (const auto& [first, length] : runs)
                k->run(line + static_cast<std::size_t>(first) * 4,
                       texels + columns.lower[static_cast<std::size_t>(first)], length, shading);
            continue;
        }
        if (pixelRows[r] || !pixelColumns.empty()) {
            settlePixels(*exact, y, x0, s, r, pixelRows[r] != 0, linear, texture);
            const Taps taps{s.pixel.x0.data(),
                            s.pixel.x1.data(),
                            s.pixel.y0.data(),
                            s.pixel.y1.data(),
                            s.pixel.wu.data(),
                            s.pixel.wv.data(),
                            true};
            (linear ? k->bilinear : k->nearest)(line, texture.texels, taps, static_cast<int>(count), shading);
            continue;
        }
        const Taps taps{columns.lower.data(),    columns.upper.data(), &rows.lower[r], &rows.upper[r],
                        columns.fraction.data(), &rows.fraction[r],    false};
        (linear ? k->bilinear : k->nearest)(line, texture.texels, taps, static_cast<int>(count), shading);
    }
    return true;
}

namespace {

// The rest of a span from pixel `done` on, after the SIMD kernel stopped at a group it could not
// draw: taps are worked out a batch at a time, then drawn by the kernel; after each batch the SIMD
// kernel takes over again. Apart from the common case, so that a span the kernel draws whole does
// not set up the batches.
[[gnu::noinline]] int finishSpan(const Kernels& k, const FastTexture& texture, bool linear,
                                 const Shading& shading, const FastSpan& span, ExactSpan& exact, Axis& s,
                                 Axis& t, int done) {
    const auto pitch = static_cast<std::uint32_t>(texture.width) * 4;
    const double half = linear ? 0.5 : 0.0;
    constexpr int batch = 64;
    std::uint32_t x0[batch], x1[batch], y0[batch], y1[batch];
    std::uint64_t wu[batch], wv[batch];
    const Taps taps{x0, x1, y0, y1, wu, wv, true};
    while (done < span.count) {
        const int want = std::min(batch, span.count - done);
        int n = 0;
        for (; n < want; ++n, s.advance(), t.advance()) {
            int sTexel = s.texel(), sNext = s.next(), sFraction = s.fraction();
            int tTexel = t.texel(), tNext = t.next(), tFraction = t.fraction();
            if (s.ambiguous() || t.ambiguous()) {
                if (!span.before) break;
                const int x = span.x + done + n;
                double u = 0, v = 0;
                (x < span.split ? span.before : span.after)->at(x, span.y, u, v);
                exactTap(u * texture.width - half, texture.width, sTexel, sNext, sFraction);
                exactTap(v * texture.height - half, texture.height, tTexel, tNext, tFraction);
            }
            x0[n] = static_cast<std::uint32_t>(sTexel) * 4;
            y0[n] = static_cast<std::uint32_t>(tTexel) * pitch;
            if (!linear) continue;
            x1[n] = static_cast<std::uint32_t>(sNext) * 4;
            y1[n] = static_cast<std::uint32_t>(tNext) * pitch;
            wu[n] = fractionLanes(sFraction);
            wv[n] = fractionLanes(tFraction);
        }
        if (n > 0) (linear ? k.bilinear : k.nearest)(span.dst + done * 4, texture.texels, taps, n, shading);
        done += n;
        if (n < want) return done; // a sample only the reference can settle
        if (done < span.count) {
            exact.x = span.x + done;
            done += k.span(span.dst + done * 4, texture, s.state(), t.state(), span.count - done, linear,
                           shading, span.before ? &exact : nullptr);
        }
    }
    return span.count;
}

} // namespace

int drawSpanFast(const FastTexture& texture, const std::uint8_t colour[4], bool linear, FastBlend blend,
                 const FastSpan& span) {
    const Kernels* k = kernels();
    if (!k || span.count <= 0) return 0;
    const double sEnd = span.s + (span.count - 1) * span.ds, tEnd = span.t + (span.count - 1) * span.dt;
    if (!(std::fabs(sEnd) < coordinateLimit && std::fabs(tEnd) < coordinateLimit)) return 0;
    Axis s, t;
    if (!s.start(span.s, span.ds, texture.width) || !t.start(span.t, span.dt, texture.height)) return 0;
    const Shading shading = makeShading(colour, blend);
    ExactSpan exact{span.before, span.after, span.x, span.y, span.split, linear};
    const int done = k->span(span.dst, texture, s.state(), t.state(), span.count, linear, shading,
                             span.before ? &exact : nullptr);
    return done == span.count ? done : finishSpan(*k, texture, linear, shading, span, exact, s, t, done);
}

} // namespace bramble::sys::soft
