#include "layer_ops.h"

#include <algorithm>
#include <cmath>

#include "quant_kernels.h"
#include "tree_sum.h"
#include "vector_exp.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mvw {

namespace {

// Writes d = x - mean and returns the sum of d^2 in the reference engine's
// order: sixteen squares at a time as a float tree sum added in double
// precision, then the remaining squares one by one. The variance feeds every
// activation of the row, so its last bit decides 8-bit codes downstream.
double centred_square_sum(const float* x, int64_t n, float mean, float* d) {
    double sum2 = 0.0;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        float sq[16];
        for (int l = 0; l < 16; ++l) {
            d[i + l] = x[i + l] - mean;
            sq[l] = d[i + l] * d[i + l];
        }
        sum2 += tree_sum16(sq);
    }
    for (; i < n; ++i) {
        d[i] = x[i] - mean;
        sum2 += static_cast<double>(d[i] * d[i]);
    }
    return sum2;
}

}  // namespace

void layer_norm(const float* x, int64_t rows, int64_t n, const std::vector<float>& w, const std::vector<float>& b,
                float* out) {
    constexpr float kEps = 1e-5f;
    for (int64_t r = 0; r < rows; ++r) {
        const float* xr = x + r * n;
        float* yr = out + r * n;
        double sum = 0.0;
        for (int64_t i = 0; i < n; ++i) sum += xr[i];
        const float mean = static_cast<float>(sum / n);
        const double sum2 = centred_square_sum(xr, n, mean, yr);
        const float scale = 1.0f / std::sqrt(static_cast<float>(sum2 / n) + kEps);
        for (int64_t i = 0; i < n; ++i) {
            const float y = yr[i] * scale;
            const float yw = y * w[i];
            yr[i] = yw + b[i];
        }
    }
}

namespace {

const std::vector<uint16_t>& gelu_table() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536);
        constexpr float kSqrt2OverPi = 0.79788456080286535587989211986876f;
        constexpr float kCoef = 0.044715f;
        for (uint32_t i = 0; i < 65536; ++i) {
            const float x = f16_to_f32(static_cast<uint16_t>(i));
            const float g = 0.5f * x * (1.0f + std::tanh(kSqrt2OverPi * x * (1.0f + kCoef * x * x)));
            t[i] = f32_to_f16(g);
        }
        return t;
    }();
    return table;
}

#if defined(__x86_64__)
// Eight at a time: the hardware's f16 conversion rounds to nearest even
// exactly as f32_to_f16 does.
__attribute__((target("avx2,f16c"))) int64_t gelu_avx2(float* x, int64_t n, const uint16_t* table) {
    const __m256 low = _mm256_set1_ps(-10.0f), high = _mm256_set1_ps(10.0f);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        alignas(16) uint16_t h[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(h), _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT));
        for (uint16_t& bits : h) bits = table[bits];
        __m256 g = _mm256_cvtph_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(h)));
        g = _mm256_blendv_ps(g, _mm256_setzero_ps(), _mm256_cmp_ps(v, low, _CMP_LE_OQ));
        g = _mm256_blendv_ps(g, v, _mm256_cmp_ps(v, high, _CMP_GE_OQ));
        _mm256_storeu_ps(x + i, g);
    }
    return i;
}

// Eight at a time; returns how many were done, their maximum in mx.
__attribute__((target("avx2,fma"))) int64_t scale_and_max_avx2(float* x, int64_t n, float scale, float& mx) {
    const __m256 s = _mm256_set1_ps(scale);
    __m256 m = _mm256_set1_ps(-INFINITY);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_mul_ps(_mm256_loadu_ps(x + i), s);
        _mm256_storeu_ps(x + i, v);
        m = _mm256_max_ps(m, v);
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, m);
    for (const float v : lanes) mx = std::max(mx, v);
    return i;
}

#endif

}  // namespace

void gelu_inplace(float* x, int64_t n) {
    const std::vector<uint16_t>& table = gelu_table();
    int64_t done = 0;
#if defined(__x86_64__)
    if (simd_kernels_active()) done = gelu_avx2(x, n, table.data());
#endif
    for (int64_t i = done; i < n; ++i) {
        const float v = x[i];
        if (v <= -10.0f)
            x[i] = 0.0f;
        else if (v < 10.0f)
            x[i] = f16_to_f32(table[f32_to_f16(v)]);
    }
}

namespace {

// x[i] *= scale for i < n; returns the largest x[i] (-inf for none). Which of
// two equal values is kept does not matter: the maximum is only subtracted.
float scale_and_max(float* x, int64_t n, float scale) {
    float mx = -INFINITY;
    int64_t i = 0;
#if defined(__x86_64__)
    if (simd_kernels_active()) i = scale_and_max_avx2(x, n, scale, mx);
#endif
    for (; i < n; ++i) {
        x[i] *= scale;
        mx = std::max(mx, x[i]);
    }
    return mx;
}

}  // namespace

void softmax_rows(float* x, int64_t rows, int64_t n, float scale) {
    for (int64_t r = 0; r < rows; ++r) {
        float* xr = x + r * n;
        const float mx = scale_and_max(xr, n, scale);
        // The reference takes the exponentials sixteen at a time in its vector
        // form and the rest through expf, and adds each sixteen as a float
        // tree into a double, then the rest one by one. Both the exponential's
        // last bit and the order reach the 8-bit codes of the next layer.
        const int64_t blocked = n - n % 16;
        exp_poly_shifted(xr, mx, xr, blocked);
        for (int64_t i = blocked; i < n; ++i) xr[i] = xr[i] == -INFINITY ? 0.0f : std::exp(xr[i] - mx);
        double sum = 0.0;
        int64_t k = 0;
        for (; k < blocked; k += 16) sum += tree_sum16(xr + k);
        for (; k < n; ++k) sum += xr[k];
        const float inv = static_cast<float>(1.0 / sum);
        for (int64_t i = 0; i < n; ++i) xr[i] *= inv;
    }
}

void add_rows(float* x, int64_t rows, int64_t n, const float* v) {
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t i = 0; i < n; ++i) x[r * n + i] += v[i];
}

void transpose(const float* src, int64_t rows, int64_t cols, int64_t lds, float* dst, int64_t ldd) {
    constexpr int64_t kTile = 32;
    for (int64_t r0 = 0; r0 < rows; r0 += kTile)
        for (int64_t c0 = 0; c0 < cols; c0 += kTile)
            for (int64_t r = r0; r < std::min(rows, r0 + kTile); ++r)
                for (int64_t c = c0; c < std::min(cols, c0 + kTile); ++c) dst[c * ldd + r] = src[r * lds + c];
}

}  // namespace mvw
