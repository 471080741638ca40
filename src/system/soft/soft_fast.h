#pragma once
// Fast paths of the software device. Each draws exactly what the reference path in soft_device.cpp
// draws: texture coordinates step in fixed point instead of being interpolated per pixel, and a sample
// lying within float rounding of a 1/256-texel step boundary is settled with the reference path's own
// arithmetic (ExactMapping); the device falls back to the reference path only where a fast path declines. The per-pixel work runs in 16-bit integer SIMD
// lanes (SSE2, or AVX2 or AVX-512 where the processor has it), the reference's integer arithmetic exactly.

#include <cmath>
#include <cstdint>
#include <vector>

namespace bramble::sys::soft {

// Texel index of texel-space coordinate t, wrapped into 0..n−1.
inline int wrapIndex(double t, int n) {
    double r = t - n * std::floor(t / n);
    if (!(r >= 0 && r < n)) r = 0; // not finite, or rounding at huge values
    return static_cast<int>(r);
}

// Splits a texel-space coordinate into the lower texel and a fraction in 1/256 steps.
inline void splitCoordinate(double s, double& base, int& fraction) {
    if (!std::isfinite(s)) s = 0;
    base = std::floor(s);
    fraction = static_cast<int>(std::floor((s - base) * 256 + 0.5));
    if (fraction >= 256) {
        base += 1;
        fraction = 0;
    }
}

enum class FastBlend { Off, One, InvSrcAlpha };

// The instruction set the fast paths use; None leaves everything to the reference path.
enum class SimdLevel { None, Sse2, Avx2, Avx512 };

// The best level this build and processor support.
SimdLevel bestSimdLevel();
// The level in use: the best one unless lowered by setSimdLevel (tests check each level).
SimdLevel simdLevel();
// Uses `level`, or the best supported one when `level` is above it.
void setSimdLevel(SimdLevel level);

struct FastTarget {
    std::uint8_t* pixels = nullptr; // B, G, R, A, top row first
    int width = 0, height = 0;
};

struct FastTexture {
    const std::uint8_t* texels = nullptr; // B, G, R, A, memory row 0 first
    int width = 0, height = 0;
    // Optional: the texels again as row pairs for bilinear spans, (width + 1) × height entries of
    // 8 bytes: entry (x, y) holds texel (x, y) then texel (x, y + 1), both wrapped, so that 16 bytes
    // from entry (x, y) are the four texels a sample there weighs (see buildRowPairs).
    const std::uint8_t* rowPairs = nullptr;
};

// Textures up to this many texels get row pairs when spans would use them.
constexpr long long rowPairsLimit = 1024 * 1024;

// Whether the span kernels in use read row pairs: those of AVX2 and AVX-512 do; SSE2 has no span
// kernel, so it does not pay for them.
bool spansUseRowPairs();

// Fills `out` with the row pairs of `texture` (whose rowPairs is ignored).
void buildRowPairs(const FastTexture& texture, std::vector<std::uint8_t>& out);

// An unrotated rectangle in back-buffer pixels whose texture coordinate u depends on x only and v
// on y only, with one colour and a depth inside 0..1: what two strip triangles of a sprite make.
struct FastQuad {
    double left = 0, right = 0, top = 0, bottom = 0; // left < right, top < bottom
    double uLeft = 0, uRight = 0, vTop = 0, vBottom = 0;
    std::uint8_t colour[4] = {}; // B, G, R, A
};

// The reference path's arithmetic for a point's edge value and for interpolating a vertex value from
// its barycentric weights lb and lc: the fast paths use it for the samples they must settle as the
// reference does.
inline double edgeValue(double a, double b, double px, double py, double x, double y) {
    return a * (x - px) + b * (y - py);
}
inline double interpolate(double at, double bt, double ct, double lb, double lc) {
    return at + lb * (bt - at) + lc * (ct - at);
}

// A triangle's texture mapping as the reference path evaluates it at pixel (x, y): the weights of
// vertices b and c are their opposite edges' values divided by the values at b and c.
struct ExactMapping {
    struct Weight {
        double a = 0, b = 0, px = 0, py = 0, atOpposite = 1;
    } lb, lc;
    double u[3] = {}, v[3] = {}; // at vertices a, b and c

    // Whether u (across) or v (down) comes from x (y) alone, in float arithmetic too: every vertex
    // weight it uses comes from an edge along the other axis, whose value ignores that coordinate
    // (a term times zero adds a zero), and the weights it does not use multiply a zero difference.
    bool follows(bool across) const {
        const double* t = across ? u : v;
        const auto onlyAlong = [&](const Weight& w) { return across ? w.b == 0 : w.a == 0; };
        return (t[1] == t[0] || onlyAlong(lb)) && (t[2] == t[0] || onlyAlong(lc));
    }

    void at(int x, int y, double& uOut, double& vOut) const {
        const double wb = edgeValue(lb.a, lb.b, lb.px, lb.py, x, y) / lb.atOpposite;
        const double wc = edgeValue(lc.a, lc.b, lc.px, lc.py, x, y) / lc.atOpposite;
        uOut = interpolate(u[0], u[1], u[2], wb, wc);
        vOut = interpolate(v[0], v[1], v[2], wb, wc);
    }
};

// One row of covered pixels of any textured triangle with one colour and depth inside 0..1: pixel i
// samples texel-space (s + i × ds, t + i × dt), where s = u × width − 0.5 and t = v × height − 0.5
// for bilinear filtering, s = u × width and t = v × height for nearest. Nearest only needs the texel
// at floor(s) of s rounded to 1/256 texel, so both filters step in the same 1/256 steps.
struct FastSpan {
    std::uint8_t* dst = nullptr; // the first pixel
    int count = 0;
    double s = 0, t = 0, ds = 0, dt = 0;
    // Where given, a sample the stepping cannot settle (one within float rounding of a step
    // boundary, as a sprite stretched by a texel or a tile at a half-texel offset has at every other
    // pixel) is worked out with the reference's own arithmetic instead of being left to it. The span
    // is pixels x.. of row y; `before` maps those left of column `split`, `after` the others.
    const ExactMapping *before = nullptr, *after = nullptr;
    int x = 0, y = 0, split = 0;
};

// Draws the span's first pixels and returns how many it drew: fewer than all when it meets a sample
// the reference path must draw (one it cannot settle without an exact mapping: the caller draws that
// pixel and continues after it), none when this build has no fast path or the coordinates are too
// large.
int drawSpanFast(const FastTexture& texture, const std::uint8_t colour[4], bool linear, FastBlend blend,
                 const FastSpan& span);

// How the reference path maps a quad's pixels, for the samples on rounding ties: mappings() makes its
// two triangles' mappings (first, second in drawing order; false when it cannot) and at() gives the
// coordinates the reference uses at a pixel, those of the triangle covering it. Most quads have no
// tie, so the caller sets the triangles up only when first asked, and a plain interface keeps that
// free of any other cost per quad.
class QuadExact {
public:
    virtual bool mappings(ExactMapping& first, ExactMapping& second) = 0;
    virtual void at(int x, int y, double& u, double& v) = 0;

protected:
    ~QuadExact() = default;
};

// Draws the quad with the fill rule of the reference path. False, having drawn nothing, when this
// build has no fast path or a sample is one the reference path must draw: without `exact`, any sample
// on a rounding tie.
bool drawQuadFast(const FastTarget& target, const FastTexture& texture, const FastQuad& quad, bool linear,
                  FastBlend blend, QuadExact* exact = nullptr);

} // namespace bramble::sys::soft
