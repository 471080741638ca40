// The kernels on SSE2, the baseline of every x86-64 processor.
#include "system/soft/soft_kernels.h"

#if defined(__SSE2__)

#include <cstring>
#include <emmintrin.h>

namespace bramble::sys::soft {
namespace {

// Two pixels of 16-bit lanes.
struct V128 {
    using R = __m128i;
    static constexpr int pixels = 2;

    // Loads 8 bytes, two 4-byte pixels, and zero-extends each byte into its own 16-bit lane,
    // giving 8 lanes.
    static R widen(const void* bytes) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(static_cast<const __m128i*>(bytes)), _mm_setzero_si128());
    }
    // Saturates each lane to 0..255, packs the lanes back to bytes and writes only the low 8
    // bytes, so two pixels are written.
    static void store(void* bytes, R x) {
        _mm_storel_epi64(static_cast<__m128i*>(bytes), _mm_packus_epi16(x, x));
    }
    static R gather(const std::uint8_t* base, const std::uint32_t* xs, const std::uint32_t* ys,
                    bool perPixel) {
        // The second texel uses row `ys[1]` only when `perPixel` is set; otherwise both texels
        // come from row `ys[0]`, each at its own x offset.
        return _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(texel(base + ys[0] + xs[0]), texel(base + ys[perPixel ? 1 : 0] + xs[1])),
            _mm_setzero_si128());
    }
    static R texel(const std::uint8_t* p) {
        int t;
        std::memcpy(&t, p, 4);
        return _mm_cvtsi32_si128(t);
    }
    static R load64(const std::uint64_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static R set64(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    static R set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static R add(R a, R b) { return _mm_add_epi16(a, b); }
    static R sub(R a, R b) { return _mm_sub_epi16(a, b); }
    static R mullo(R a, R b) { return _mm_mullo_epi16(a, b); }
    // Unsigned high half of the 32-bit product. For example, 200 × 32768 = 6553600, and its high
    // half is 100.
    static R mulhi(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R bitAnd(R a, R b) { return _mm_and_si128(a, b); }
    static R bitOr(R a, R b) { return _mm_or_si128(a, b); }
    // Rounds up: (a + b + 1) >> 1, so averaging 1 and 2 gives 2.
    static R average(R a, R b) { return _mm_avg_epu16(a, b); }
    template <int n>
    static R shiftRight(R a) {
        return _mm_srli_epi16(a, n);
    }
    static R alpha(R a) {
        // Copies lane 3 of each pixel's four lanes over all four lanes of that pixel.
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    }
    static bool isZero(R a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xffff; }
    // Every pixel's alpha lane is 255.
    static bool opaque(R a) { return (_mm_movemask_epi8(_mm_cmpeq_epi16(a, set16(255))) & 0xc0c0) == 0xc0c0; }
};

} // namespace
} // namespace bramble::sys::soft

#include "system/soft/soft_kernels_impl.h"

namespace bramble::sys::soft {

namespace {

// Spans step in scalar code here: SSE2 lacks 64-bit comparisons.
int noSpan(std::uint8_t*, const FastTexture&, AxisState&, AxisState&, int, bool, const Shading&,
           const ExactSpan*) {
    return 0;
}

} // namespace

const Kernels* sse2Kernels() {
    // The table is built at compile time and lives for the whole program, so the returned pointer
    // never dangles.
    static constexpr Kernels kernels = KernelSet<V128>::table(noSpan);
    return &kernels;
}

} // namespace bramble::sys::soft

#else

// A build for another processor family: no kernels.
const bramble::sys::soft::Kernels* bramble::sys::soft::sse2Kernels() {
    // Callers get null here and must use other kernels.
    return nullptr;
}

#endif
