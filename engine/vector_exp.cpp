#include "vector_exp.h"

#include <cmath>

#include "quant_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mvw {

namespace {

// Adding 1.5 * 2^23 rounds a float of magnitude below 2^22 to an integer.
constexpr float kShift = 0x1.8p23f;
constexpr float kInvLn2 = 0x1.715476p+0f;
// ln 2 = kLn2Hi + kLn2Lo, kLn2Hi with trailing zero bits so that n * kLn2Hi is exact.
constexpr float kLn2Hi = 0x1.62e4p-1f;
constexpr float kLn2Lo = 0x1.7f7d1cp-20f;
// Minimax coefficients of e^r on [-ln2/2, ln2/2] (Arm optimized-routines' expf).
constexpr float kC1 = 0x1.ffffecp-1f;
constexpr float kC2 = 0x1.fffdb6p-2f;
constexpr float kC3 = 0x1.555e66p-3f;
constexpr float kC4 = 0x1.573e2ep-5f;
constexpr float kC5 = 0x1.0e4020p-7f;
// Below this e^x rounds to zero in single precision; above the other, 2^n
// would leave the float range.
constexpr float kUnderflow = -104.0f;
constexpr float kOverflow = 88.0f;

// 2^e for -126 <= e <= 127.
float pow2(int e) { return std::ldexp(1.0f, e); }

// p * 2^n rounded once: below 2^-126 the scaling is split so that the first
// product stays exact and only the second one rounds.
float scale_by_pow2(float p, int n) {
    if (n >= -126) return p * pow2(n);
    return p * pow2(n + 64) * pow2(-64);
}

}  // namespace

float exp_poly(float x) {
    if (!(x >= kUnderflow)) return 0.0f;
    if (x > kOverflow) return INFINITY;
    const float z = std::fma(x, kInvLn2, kShift);
    const float n = z - kShift;
    const float r = std::fma(-n, kLn2Lo, std::fma(-n, kLn2Hi, x));
    const float r2 = r * r;
    const float p = std::fma(std::fma(std::fma(kC5, r, kC4), r2, std::fma(kC3, r, kC2)), r2, std::fma(kC1, r, 1.0f));
    return scale_by_pow2(p, static_cast<int>(n));
}

#if defined(__x86_64__)
namespace {

__attribute__((target("avx2,fma"))) inline __m256 pow2_avx2(__m256i e) {
    return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(e, _mm256_set1_epi32(127)), 23));
}

// Eight at a time, the same operations as exp_poly.
__attribute__((target("avx2,fma"))) int64_t exp_poly_shifted_avx2(const float* x, float shift, float* out, int64_t n) {
    const __m256 vshift = _mm256_set1_ps(shift);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(x + i), vshift);
        const __m256 z = _mm256_fmadd_ps(d, _mm256_set1_ps(kInvLn2), _mm256_set1_ps(kShift));
        const __m256 nf = _mm256_sub_ps(z, _mm256_set1_ps(kShift));
        const __m256 r = _mm256_fnmadd_ps(nf, _mm256_set1_ps(kLn2Lo), _mm256_fnmadd_ps(nf, _mm256_set1_ps(kLn2Hi), d));
        const __m256 r2 = _mm256_mul_ps(r, r);
        const __m256 hi = _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_set1_ps(kC5), r, _mm256_set1_ps(kC4)), r2,
                                          _mm256_fmadd_ps(_mm256_set1_ps(kC3), r, _mm256_set1_ps(kC2)));
        const __m256 p = _mm256_fmadd_ps(hi, r2, _mm256_fmadd_ps(_mm256_set1_ps(kC1), r, _mm256_set1_ps(1.0f)));
        // Lanes that are kept have -151 <= n <= 127 (overflowing ones are replaced
        // below), so both exponents are in range.
        const __m256 keep = _mm256_cmp_ps(d, _mm256_set1_ps(kUnderflow), _CMP_GE_OQ);
        const __m256i ni = _mm256_cvtps_epi32(_mm256_and_ps(nf, keep));
        const __m256i small = _mm256_cmpgt_epi32(_mm256_set1_epi32(-126), ni);
        const __m256i e = _mm256_add_epi32(ni, _mm256_and_si256(small, _mm256_set1_epi32(64)));
        __m256 y = _mm256_mul_ps(p, pow2_avx2(e));
        y = _mm256_blendv_ps(y, _mm256_mul_ps(y, _mm256_set1_ps(0x1p-64f)), _mm256_castsi256_ps(small));
        y = _mm256_and_ps(y, keep);
        y = _mm256_blendv_ps(y, _mm256_set1_ps(INFINITY), _mm256_cmp_ps(d, _mm256_set1_ps(kOverflow), _CMP_GT_OQ));
        _mm256_storeu_ps(out + i, y);
    }
    return i;
}

}  // namespace
#endif

void exp_poly_shifted(const float* x, float shift, float* out, int64_t n) {
    int64_t done = 0;
#if defined(__x86_64__)
    if (simd_kernels_active()) done = exp_poly_shifted_avx2(x, shift, out, n);
#endif
    for (int64_t i = done; i < n; ++i) out[i] = exp_poly(x[i] - shift);
}

}  // namespace mvw
