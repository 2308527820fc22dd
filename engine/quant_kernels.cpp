#include "quant_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "little_endian.h"
#include "thread_pool.h"
#include "tree_sum.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define MVW_X86 1
#endif

namespace mvw {

// ---------------------------------------------------------------- types

bool is_supported_type(int32_t id) {
    switch (id) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
        case 8:
            return true;
        default:
            return false;
    }
}

bool is_quantized(TensorType t) { return t != TensorType::F32 && t != TensorType::F16; }

int block_elements(TensorType t) { return is_quantized(t) ? 32 : 1; }

int block_bytes(TensorType t) {
    switch (t) {
        case TensorType::F32:
            return 4;
        case TensorType::F16:
            return 2;
        case TensorType::Q4_0:
            return 18;
        case TensorType::Q4_1:
            return 20;
        case TensorType::Q5_0:
            return 22;
        case TensorType::Q5_1:
            return 24;
        case TensorType::Q8_0:
            return 34;
    }
    return 0;
}

const char* type_name(TensorType t) {
    switch (t) {
        case TensorType::F32:
            return "f32";
        case TensorType::F16:
            return "f16";
        case TensorType::Q4_0:
            return "q4_0";
        case TensorType::Q4_1:
            return "q4_1";
        case TensorType::Q5_0:
            return "q5_0";
        case TensorType::Q5_1:
            return "q5_1";
        case TensorType::Q8_0:
            return "q8_0";
    }
    return "?";
}

size_t WeightMatrix::row_bytes() const { return static_cast<size_t>(cols / block_elements(type)) * block_bytes(type); }

// ---------------------------------------------------------------- half floats

float f16_to_f32(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    const uint32_t exp = (h >> 10) & 0x1f;
    const uint32_t mant = h & 0x3ff;
    float value;
    if (exp == 0) {
        value = std::ldexp(static_cast<float>(mant), -24);
    } else if (exp == 31) {
        value = mant ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    } else {
        const uint32_t bits = ((exp + 112) << 23) | (mant << 13);
        std::memcpy(&value, &bits, 4);
    }
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits |= sign;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint16_t f32_to_f16(float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint16_t sign = static_cast<uint16_t>((x >> 16) & 0x8000);
    x &= 0x7fffffff;
    if (x >= 0x7f800000) return sign | (x > 0x7f800000 ? 0x7e00 : 0x7c00);
    if (x >= 0x477ff000) return sign | 0x7c00;  // at or beyond the rounding edge of 65504
    if (x < 0x38800000) {                       // becomes a subnormal half (or zero)
        if (x < 0x33000000) return sign;
        const uint32_t mant = (x & 0x7fffff) | 0x800000;
        const int shift = 126 - static_cast<int>(x >> 23);
        uint32_t m = mant >> shift;
        const uint32_t rem = mant & ((1u << shift) - 1);
        const uint32_t half = 1u << (shift - 1);
        if (rem > half || (rem == half && (m & 1))) ++m;
        return static_cast<uint16_t>(sign | m);
    }
    uint32_t h = (x >> 13) - (112u << 10);
    const uint32_t rem = x & 0x1fff;
    if (rem > 0x1000 || (rem == 0x1000 && (h & 1))) ++h;
    return static_cast<uint16_t>(sign | h);
}

namespace {

// Layout of one quantised block: where the scale, minimum, high bits and
// codes live, and what a code's offset is (codes are unsigned; the symmetric
// types subtract the offset).
struct BlockLayout {
    int min_at = -1;  // byte offset of the f16 minimum, -1 if none
    int qh_at = -1;   // byte offset of the 32 fifth bits, -1 if none
    int qs_at = 2;    // byte offset of the codes
    int offset = 0;   // subtracted from every code
    bool nibbles = true;
};

constexpr BlockLayout layout_of(TensorType t) {
    switch (t) {
        case TensorType::Q4_0:
            return {-1, -1, 2, 8, true};
        case TensorType::Q4_1:
            return {2, -1, 4, 0, true};
        case TensorType::Q5_0:
            return {-1, 2, 6, 16, true};
        case TensorType::Q5_1:
            return {2, 4, 8, 0, true};
        case TensorType::Q8_0:
            return {-1, -1, 2, 0, false};
        default:
            return {};
    }
}

// Signed weight values of one block as integers (code - offset; the byte for Q8_0).
void block_codes(const BlockLayout& l, const uint8_t* blk, int8_t* out) {
    if (!l.nibbles) {
        std::memcpy(out, blk + l.qs_at, 32);
        return;
    }
    const uint8_t* qs = blk + l.qs_at;
    const uint32_t qh = l.qh_at >= 0 ? load_u32(blk + l.qh_at) : 0;
    for (int j = 0; j < 16; ++j) {
        int lo = qs[j] & 0xf, hi = qs[j] >> 4;
        if (l.qh_at >= 0) {
            lo |= ((qh >> j) & 1) << 4;
            hi |= ((qh >> (j + 16)) & 1) << 4;
        }
        out[j] = static_cast<int8_t>(lo - l.offset);
        out[j + 16] = static_cast<int8_t>(hi - l.offset);
    }
}

}  // namespace

void dequantize_row(TensorType type, const uint8_t* src, float* dst, int64_t n) {
    if (type == TensorType::F32) {
        std::memcpy(dst, src, static_cast<size_t>(n) * 4);
        return;
    }
    if (type == TensorType::F16) {
        for (int64_t i = 0; i < n; ++i) dst[i] = f16_to_f32(load_u16(src + 2 * i));
        return;
    }
    const BlockLayout l = layout_of(type);
    const int bb = block_bytes(type);
    int8_t codes[32];
    for (int64_t b = 0; b < n / 32; ++b) {
        const uint8_t* blk = src + b * bb;
        const float d = f16_to_f32(load_u16(blk));
        const float m = l.min_at >= 0 ? f16_to_f32(load_u16(blk + l.min_at)) : 0.0f;
        block_codes(l, blk, codes);
        for (int j = 0; j < 32; ++j) dst[b * 32 + j] = static_cast<float>(codes[j]) * d + m;
    }
}

// ---------------------------------------------------------------- dispatch

namespace {

bool detect_simd() {
#if MVW_X86
    // F16C is read from CPUID directly: not every compiler's builtin knows its name.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C);
    __builtin_cpu_init();
    return f16c && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

const bool g_simd = detect_simd();

// 512-bit registers hold the reference's 16-lane accumulators one apiece.
bool detect_avx512() {
#if MVW_X86
    return g_simd && __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

const bool g_avx512 = detect_avx512();

}  // namespace

bool simd_kernels_active() { return g_simd; }

// ---------------------------------------------------------------- f32 GEMM
//
// Float sums depend on their order, and the quantised layers downstream turn
// last-bit differences into different 8-bit codes. Every dot product
// therefore adds in the reference engine's order: 64-element steps into four
// 16-lane accumulators, folded (0+2, 1+3, then 0+1), a 16-lane tree sum, then
// the remaining elements one by one, in single precision (f32 operands) or
// in double precision (f16 operands). Lanes are held as pairs of 8-lane
// registers, which adds in the same order.

namespace {

constexpr int64_t kF32BlockM = 48;
// 64-long products copy their block of b transposed (f32_tile_k64_avx512);
// taller blocks of a reuse each copy longer.
constexpr int64_t kF32BlockM64 = 192;
constexpr int64_t kF32BlockN = 64;

// Adds x[i] * y[i] for i in [from, n) to `sum` one at a time.
float add_tail(float sum, const float* x, const float* y, int64_t from, int64_t n, bool in_double) {
    if (in_double) {
        double d = sum;
        for (int64_t i = from; i < n; ++i) d += static_cast<double>(x[i] * y[i]);
        return static_cast<float>(d);
    }
    for (int64_t i = from; i < n; ++i) sum += x[i] * y[i];
    return sum;
}

float dot_blocked64_scalar(const float* x, const float* y, int64_t n, bool double_tail) {
    float acc[4][16] = {};
    const int64_t np = n & ~int64_t{63};
    for (int64_t i = 0; i < np; i += 64)
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < 16; ++l) acc[j][l] = std::fma(x[i + j * 16 + l], y[i + j * 16 + l], acc[j][l]);
    for (int l = 0; l < 16; ++l) {
        acc[0][l] += acc[2][l];
        acc[1][l] += acc[3][l];
        acc[0][l] += acc[1][l];
    }
    return add_tail(tree_sum16(acc[0]), x, y, np, n, double_tail);
}

void f32_tile_scalar(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda, const float* b, int64_t ldb,
                     float* c, int64_t ldc, bool double_tail) {
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j) c[i * ldc + j] = dot_blocked64_scalar(a + i * lda, b + j * ldb, k, double_tail);
}

#if MVW_X86
__attribute__((target("avx2,fma"))) inline float hsum256(__m256 v) {
    __m128 lo = _mm256_castps256_ps128(v);
    const __m128 hi = _mm256_extractf128_ps(v, 1);
    lo = _mm_add_ps(lo, hi);
    lo = _mm_add_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_add_ss(lo, _mm_movehdup_ps(lo));
    return _mm_cvtss_f32(lo);
}

// tree_sum16 of the lanes lo[0..7], hi[0..7].
__attribute__((target("avx2,fma"))) inline float tree_sum16(__m256 lo, __m256 hi) {
    const __m256 t8 = _mm256_add_ps(hi, lo);
    const __m128 t4 = _mm_add_ps(_mm256_extractf128_ps(t8, 1), _mm256_castps256_ps128(t8));
    const __m128 t2 = _mm_add_ps(t4, _mm_movehl_ps(t4, t4));  // (0+2), (1+3)
    return _mm_cvtss_f32(_mm_add_ss(t2, _mm_movehdup_ps(t2)));
}

__attribute__((target("avx2,fma"), always_inline)) inline float dot_blocked64_avx2(const float* x, const float* y,
                                                                                   int64_t n, bool double_tail) {
    __m256 acc[8];
    for (auto& r : acc) r = _mm256_setzero_ps();
    const int64_t np = n & ~int64_t{63};
    for (int64_t i = 0; i < np; i += 64)
        for (int r = 0; r < 8; ++r)
            acc[r] = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 8 * r), _mm256_loadu_ps(y + i + 8 * r), acc[r]);
    // Accumulator j is the register pair (2j, 2j + 1).
    for (int h = 0; h < 2; ++h) {
        acc[h] = _mm256_add_ps(acc[h], acc[4 + h]);
        acc[2 + h] = _mm256_add_ps(acc[2 + h], acc[6 + h]);
        acc[h] = _mm256_add_ps(acc[h], acc[2 + h]);
    }
    return add_tail(tree_sum16(acc[0], acc[1]), x, y, np, n, double_tail);
}

__attribute__((target("avx2,fma"))) void f32_tile_avx2(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda,
                                                       const float* b, int64_t ldb, float* c, int64_t ldc,
                                                       bool double_tail) {
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j) c[i * ldc + j] = dot_blocked64_avx2(a + i * lda, b + j * ldb, k, double_tail);
}

// GCC 12's own extract intrinsic trips its uninitialised-value warning.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// MR rows of a against NR rows of b: each output keeps its four 16-lane
// accumulators in one 512-bit register apiece, so a row of b loaded once
// serves MR outputs.
template <int MR, int NR>
__attribute__((target("avx512f,avx2,fma"), always_inline)) inline void f32_micro_avx512(int64_t k, const float* a,
                                                                                        int64_t lda, const float* b,
                                                                                        int64_t ldb, float* c,
                                                                                        int64_t ldc, bool double_tail) {
    __m512 acc[MR][NR][4];
    for (auto& row : acc)
        for (auto& out : row)
            for (auto& v : out) v = _mm512_setzero_ps();
    const int64_t np = k & ~int64_t{63};
    for (int64_t s = 0; s < np; s += 64) {
        for (int q = 0; q < 4; ++q) {
            __m512 bv[NR];
            for (int j = 0; j < NR; ++j) bv[j] = _mm512_loadu_ps(b + j * ldb + s + 16 * q);
            for (int i = 0; i < MR; ++i) {
                const __m512 av = _mm512_loadu_ps(a + i * lda + s + 16 * q);
                for (int j = 0; j < NR; ++j) acc[i][j][q] = _mm512_fmadd_ps(av, bv[j], acc[i][j][q]);
            }
        }
    }
    for (int i = 0; i < MR; ++i)
        for (int j = 0; j < NR; ++j) {
            __m512* v = acc[i][j];
            v[0] = _mm512_add_ps(v[0], v[2]);
            v[1] = _mm512_add_ps(v[1], v[3]);
            v[0] = _mm512_add_ps(v[0], v[1]);
            const __m256 lo = _mm512_castps512_ps256(v[0]);
            const __m256 hi = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v[0]), 1));
            const float sum = tree_sum16(lo, hi);
            c[i * ldc + j] = np == k ? sum : add_tail(sum, a + i * lda, b + j * ldb, np, k, double_tail);
        }
}

__attribute__((target("avx512f,avx2,fma"))) void f32_tile_avx512(int64_t m, int64_t n, int64_t k, const float* a,
                                                                 int64_t lda, const float* b, int64_t ldb, float* c,
                                                                 int64_t ldc, bool double_tail) {
    int64_t i = 0;
    for (; i + 2 <= m; i += 2) {
        int64_t j = 0;
        for (; j + 3 <= n; j += 3)
            f32_micro_avx512<2, 3>(k, a + i * lda, lda, b + j * ldb, ldb, c + i * ldc + j, ldc, double_tail);
        for (; j < n; ++j)
            f32_micro_avx512<2, 1>(k, a + i * lda, lda, b + j * ldb, ldb, c + i * ldc + j, ldc, double_tail);
    }
    for (; i < m; ++i) {
        int64_t j = 0;
        for (; j + 4 <= n; j += 4)
            f32_micro_avx512<1, 4>(k, a + i * lda, lda, b + j * ldb, ldb, c + i * ldc + j, ldc, double_tail);
        for (; j < n; ++j)
            f32_micro_avx512<1, 1>(k, a + i * lda, lda, b + j * ldb, ldb, c + i * ldc + j, ldc, double_tail);
    }
}

#pragma GCC diagnostic pop

// p0 + p2 + p1 + p3 folded as the accumulators are, for element l of each
// sixteen of a 64-long row of a against the sixteen rows of b held in the
// lanes of bt (bt[e][lane] = b[lane][e]).
__attribute__((target("avx512f,avx2,fma"), always_inline)) inline __m512 folded_products(const float* a,
                                                                                         const float* bt, int l) {
    __m512 p[4];
    for (int q = 0; q < 4; ++q)
        p[q] = _mm512_fmadd_ps(_mm512_set1_ps(a[16 * q + l]), _mm512_loadu_ps(bt + (16 * q + l) * 16),
                               _mm512_setzero_ps());
    return _mm512_add_ps(_mm512_add_ps(p[0], p[2]), _mm512_add_ps(p[1], p[3]));
}

// Products of length 64 (the attention scores of 64-channel heads) with
// sixteen rows of b in the lanes of a register. Each lane rounds exactly as
// f32_micro_avx512 does for k = 64, where a single step leaves one product
// per accumulator lane, but the 16-lane tree runs across registers instead
// of inside one, which saves the horizontal sums that would otherwise cost
// as much as the products.
__attribute__((target("avx512f,avx2,fma"))) void f32_tile_k64_avx512(int64_t m, int64_t n, const float* a, int64_t lda,
                                                                     const float* b, int64_t ldb, float* c,
                                                                     int64_t ldc) {
    constexpr int64_t kK = 64, kLanes = 16;
    const int64_t groups = (n + kLanes - 1) / kLanes;
    // Lanes past n in the last group compute on stale values and are never stored.
    thread_local std::vector<float> bt;
    bt.resize(static_cast<size_t>(groups * kK * kLanes));
    for (int64_t j = 0; j < n; ++j)
        for (int64_t e = 0; e < kK; ++e)
            bt[static_cast<size_t>(((j / kLanes) * kK + e) * kLanes + j % kLanes)] = b[j * ldb + e];
    for (int64_t g = 0; g < groups; ++g) {
        const float* bg = bt.data() + g * kK * kLanes;
        const auto mask = static_cast<__mmask16>((1u << std::min(kLanes, n - g * kLanes)) - 1u);
        for (int64_t i = 0; i < m; ++i) {
            const float* ai = a + i * lda;
            __m512 t8[8], t4[4];
            for (int l = 0; l < 8; ++l)
                t8[l] = _mm512_add_ps(folded_products(ai, bg, l + 8), folded_products(ai, bg, l));
            for (int l = 0; l < 4; ++l) t4[l] = _mm512_add_ps(t8[4 + l], t8[l]);
            const __m512 sum = _mm512_add_ps(_mm512_add_ps(t4[0], t4[2]), _mm512_add_ps(t4[1], t4[3]));
            _mm512_mask_storeu_ps(c + i * ldc + g * kLanes, mask, sum);
        }
    }
}
#endif

void f32_tile(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda, const float* b, int64_t ldb, float* c,
              int64_t ldc, Operands operands) {
    const bool double_tail = operands == Operands::F16;
#if MVW_X86
    // The transposed copy of b pays off only over several rows of a.
    if (g_avx512 && k == 64 && m >= 8) return f32_tile_k64_avx512(m, n, a, lda, b, ldb, c, ldc);
    if (g_avx512) return f32_tile_avx512(m, n, k, a, lda, b, ldb, c, ldc, double_tail);
    if (g_simd) return f32_tile_avx2(m, n, k, a, lda, b, ldb, c, ldc, double_tail);
#endif
    f32_tile_scalar(m, n, k, a, lda, b, ldb, c, ldc, double_tail);
}

// Runs fn(m0, m1, n0, n1) over a grid of blocks on the pool.
template <typename Fn>
void for_each_block(int64_t m, int64_t n, int64_t bm, int64_t bn, ThreadPool& pool, const Fn& fn) {
    const int64_t nbm = (m + bm - 1) / bm;
    const int64_t nbn = (n + bn - 1) / bn;
    pool.run(nbm * nbn, [&](int64_t t) {
        const int64_t im = t % nbm, in = t / nbm;
        fn(im * bm, std::min(m, (im + 1) * bm), in * bn, std::min(n, (in + 1) * bn));
    });
}

}  // namespace

void gemm_f32_nt(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda, const float* b, int64_t ldb, float* c,
                 int64_t ldc, ThreadPool& pool, Operands operands) {
    const int64_t bm = k == 64 ? kF32BlockM64 : kF32BlockM;
    for_each_block(m, n, bm, kF32BlockN, pool, [&](int64_t m0, int64_t m1, int64_t n0, int64_t n1) {
        f32_tile(m1 - m0, n1 - n0, k, a + m0 * lda, lda, b + n0 * ldb, ldb, c + m0 * ldc + n0, ldc, operands);
    });
}

void gemm_f32_nt_serial(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda, const float* b, int64_t ldb,
                        float* c, int64_t ldc, Operands operands) {
    f32_tile(m, n, k, a, lda, b, ldb, c, ldc, operands);
}

// ---------------------------------------------------------------- quantised products

namespace {

constexpr int64_t kQBlockN = 32;

// Activations quantised to 8-bit blocks of 32, as the reference engine does
// before multiplying by quantised weights: d = max|x| / 127 kept as f16,
// q = round-half-even(x * 127 / max|x|), s = f16(d * sum q).
struct QuantActivations {
    int64_t blocks = 0;  // per row
    std::vector<int8_t> q;
    std::vector<float> d;
    std::vector<float> s;
};

#if MVW_X86
// Eight blocks' worth of the scalar form below at a time: the same maximum,
// the same product x * (127 / max) rounded half to even by the conversion
// (the default rounding mode, as nearbyint), the same exact integer sum.
__attribute__((target("avx2,fma"))) void quantize_activation_row_avx2(const float* x, int64_t n, int8_t* q, float* d,
                                                                      float* s) {
    const __m256 sign_bit = _mm256_set1_ps(-0.0f);
    for (int64_t b = 0; b < n / 32; ++b) {
        const float* xb = x + b * 32;
        __m256 v[4];
        for (int j = 0; j < 4; ++j) v[j] = _mm256_loadu_ps(xb + 8 * j);
        __m256 m = _mm256_max_ps(_mm256_max_ps(_mm256_andnot_ps(sign_bit, v[0]), _mm256_andnot_ps(sign_bit, v[1])),
                                 _mm256_max_ps(_mm256_andnot_ps(sign_bit, v[2]), _mm256_andnot_ps(sign_bit, v[3])));
        __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1));
        m4 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
        m4 = _mm_max_ss(m4, _mm_movehdup_ps(m4));
        const float amax = _mm_cvtss_f32(m4);
        const float dd = amax / 127.0f;
        const __m256 id = _mm256_set1_ps(amax != 0.0f ? 127.0f / amax : 0.0f);
        __m256i c[4];
        for (int j = 0; j < 4; ++j) c[j] = _mm256_cvtps_epi32(_mm256_mul_ps(v[j], id));
        const __m256i total = _mm256_add_epi32(_mm256_add_epi32(c[0], c[1]), _mm256_add_epi32(c[2], c[3]));
        __m128i t4 = _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
        t4 = _mm_add_epi32(t4, _mm_shuffle_epi32(t4, 0x4e));
        t4 = _mm_add_epi32(t4, _mm_shuffle_epi32(t4, 0xb1));
        const int sum = _mm_cvtsi128_si32(t4);
        // Packing works within 128-bit halves: put the eight 4-byte groups back in order.
        const __m256i w = _mm256_packs_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + b * 32),
                            _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
        d[b] = round_to_f16(dd);
        s[b] = round_to_f16(dd * static_cast<float>(sum));
    }
}
#endif

void quantize_activation_row(const float* x, int64_t n, int8_t* q, float* d, float* s) {
#if MVW_X86
    if (g_simd) return quantize_activation_row_avx2(x, n, q, d, s);
#endif
    for (int64_t b = 0; b < n / 32; ++b) {
        const float* xb = x + b * 32;
        float amax = 0.0f;
        for (int j = 0; j < 32; ++j) amax = std::max(amax, std::fabs(xb[j]));
        const float dd = amax / 127.0f;
        const float id = amax != 0.0f ? 127.0f / amax : 0.0f;
        int sum = 0;
        for (int j = 0; j < 32; ++j) {
            const int v = static_cast<int>(std::nearbyint(xb[j] * id));
            q[b * 32 + j] = static_cast<int8_t>(v);
            sum += v;
        }
        d[b] = round_to_f16(dd);
        s[b] = round_to_f16(dd * static_cast<float>(sum));
    }
}

// A buffer of at least n elements that only grows, so products of a shape
// seen before neither allocate nor clear memory.
template <typename T>
void grow_to(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
}

// Quantises into the calling thread's buffers, valid until its next product.
const QuantActivations& quantize_activations(const float* x, int64_t rows, int64_t cols, ThreadPool& pool) {
    // The workers below fill the caller's buffers: a name of a thread_local
    // inside their task would be their own.
    thread_local QuantActivations buffers;
    QuantActivations& qa = buffers;
    qa.blocks = cols / 32;
    grow_to(qa.q, static_cast<size_t>(rows * cols));
    grow_to(qa.d, static_cast<size_t>(rows * qa.blocks));
    grow_to(qa.s, static_cast<size_t>(rows * qa.blocks));
    const int64_t chunk = 16;
    const auto quantize_chunk = [&](int64_t t) {
        for (int64_t r = t * chunk; r < std::min(rows, (t + 1) * chunk); ++r)
            quantize_activation_row(x + r * cols, cols, qa.q.data() + r * cols, qa.d.data() + r * qa.blocks,
                                    qa.s.data() + r * qa.blocks);
    };
    // A single chunk (decoding) is not worth waking the workers for.
    if (rows <= chunk)
        quantize_chunk(0);
    else
        pool.run((rows + chunk - 1) / chunk, quantize_chunk);
    return qa;
}

// A block of weight rows unpacked for the integer kernel: w as bytes, the
// f32 scale and minimum of every block.
struct PackedWeights {
    int64_t rows = 0, blocks = 0;
    std::vector<int8_t> w;
    std::vector<float> d, m;
};

void pack_rows_scalar(const WeightMatrix& wm, const BlockLayout& l, int64_t r0, int64_t r1, PackedWeights& p) {
    const int bb = block_bytes(wm.type);
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* row = wm.row(r);
        const int64_t pr = r - r0;
        for (int64_t b = 0; b < p.blocks; ++b) {
            const uint8_t* blk = row + b * bb;
            int8_t* w = p.w.data() + (pr * p.blocks + b) * 32;
            block_codes(l, blk, w);
            p.d[pr * p.blocks + b] = f16_to_f32(load_u16(blk));
            p.m[pr * p.blocks + b] = l.min_at >= 0 ? f16_to_f32(load_u16(blk + l.min_at)) : 0.0f;
        }
    }
}

void qdot_tile_scalar(const QuantActivations& qa, int64_t x0, int64_t x1, const PackedWeights& p, bool has_min,
                      float* y, int64_t ldy) {
    const int64_t nb = p.blocks;
    for (int64_t i = x0; i < x1; ++i) {
        for (int64_t r = 0; r < p.rows; ++r) {
            float acc = 0.0f, corr = 0.0f;
            for (int64_t b = 0; b < nb; ++b) {
                const int8_t* xq = qa.q.data() + (i * nb + b) * 32;
                const int8_t* w = p.w.data() + (r * nb + b) * 32;
                int isum = 0;
                for (int j = 0; j < 32; ++j) isum += xq[j] * w[j];
                acc += static_cast<float>(isum) * (p.d[r * nb + b] * qa.d[i * nb + b]);
                if (has_min) corr += p.m[r * nb + b] * qa.s[i * nb + b];
            }
            y[i * ldy + r] = acc + corr;
        }
    }
}

#if MVW_X86
__attribute__((target("avx2,fma"))) inline __m256i unpack_nibbles(const uint8_t* qs) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs));
    const __m256i v = _mm256_set_m128i(_mm_srli_epi16(t, 4), t);
    return _mm256_and_si256(v, _mm256_set1_epi8(0x0f));
}

// 0xFF in byte j where bit j of the 32-bit word is set.
__attribute__((target("avx2,fma"))) inline __m256i spread_bits(uint32_t bits) {
    const __m256i shuffle = _mm256_set_epi64x(0x0303030303030303, 0x0202020202020202, 0x0101010101010101, 0);
    __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), shuffle);
    bytes = _mm256_or_si256(bytes, _mm256_set1_epi64x(0x7fbfdfeff7fbfdfe));
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi64x(-1));
}

// The 32 signed codes of one block (code - offset; the byte for Q8_0).
__attribute__((target("avx2,fma"))) inline __m256i block_codes_avx2(const BlockLayout& l, const uint8_t* blk,
                                                                    __m256i offset) {
    if (!l.nibbles) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blk + l.qs_at));
    __m256i w = unpack_nibbles(blk + l.qs_at);
    if (l.qh_at >= 0)
        w = _mm256_or_si256(w, _mm256_and_si256(spread_bits(load_u32(blk + l.qh_at)), _mm256_set1_epi8(0x10)));
    return _mm256_sub_epi8(w, offset);
}

// Eight weight rows (a panel) decoded for the many-row kernel: the codes of
// block b of row j at codes[(b * 8 + j) * 32] (and their magnitudes for the
// symmetric types), the block's scale and minimum at [b * 8 + j], so a block
// of the whole panel is one run of memory and its scales one register.
struct WeightPanels {
    static constexpr int64_t kRows = 8;
    std::vector<int8_t> codes, magnitudes;
    std::vector<float> d, m;
};

template <TensorType kType>
__attribute__((target("avx2,fma,f16c"))) void pack_panel_avx2(const WeightMatrix& wm, int64_t panel, WeightPanels& p) {
    constexpr BlockLayout l = layout_of(kType);
    constexpr int64_t kRows = WeightPanels::kRows;
    const int64_t nb = wm.cols / 32;
    const __m256i offset = _mm256_set1_epi8(static_cast<char>(l.offset));
    const int bb = block_bytes(kType);
    for (int64_t j = 0; j < kRows; ++j) {
        const int64_t r = panel * kRows + j;
        for (int64_t b = 0; b < nb; ++b) {
            const size_t at = static_cast<size_t>((panel * nb + b) * kRows + j);
            __m256i w = _mm256_setzero_si256();
            float d = 0.0f, m = 0.0f;  // rows past the matrix multiply to zero and are never stored
            if (r < wm.rows) {
                const uint8_t* blk = wm.row(r) + b * bb;
                w = block_codes_avx2(l, blk, offset);
                d = f16_to_f32(load_u16(blk));
                if (l.min_at >= 0) m = f16_to_f32(load_u16(blk + l.min_at));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.codes.data() + at * 32), w);
            if (!(l.nibbles && l.offset == 0))
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.magnitudes.data() + at * 32), _mm256_abs_epi8(w));
            p.d[at] = d;
            p.m[at] = m;
        }
    }
}

// hsum256 of each of eight registers, in its order, as the lanes of one.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 hsum256_x8(__m256 v0, __m256 v1, __m256 v2, __m256 v3,
                                                                            __m256 v4, __m256 v5, __m256 v6,
                                                                            __m256 v7) {
    // Low plus high half of each, two registers to one: v0 | v1, v2 | v3, ...
    const __m256 h01 = _mm256_add_ps(_mm256_permute2f128_ps(v0, v1, 0x20), _mm256_permute2f128_ps(v0, v1, 0x31));
    const __m256 h23 = _mm256_add_ps(_mm256_permute2f128_ps(v2, v3, 0x20), _mm256_permute2f128_ps(v2, v3, 0x31));
    const __m256 h45 = _mm256_add_ps(_mm256_permute2f128_ps(v4, v5, 0x20), _mm256_permute2f128_ps(v4, v5, 0x31));
    const __m256 h67 = _mm256_add_ps(_mm256_permute2f128_ps(v6, v7, 0x20), _mm256_permute2f128_ps(v6, v7, 0x31));
    // (0 + 2) and (1 + 3) of each: v0 v2 | v1 v3 and v4 v6 | v5 v7.
    const __m256 p0 = _mm256_add_ps(_mm256_shuffle_ps(h01, h23, _MM_SHUFFLE(1, 0, 1, 0)),
                                    _mm256_shuffle_ps(h01, h23, _MM_SHUFFLE(3, 2, 3, 2)));
    const __m256 p1 = _mm256_add_ps(_mm256_shuffle_ps(h45, h67, _MM_SHUFFLE(1, 0, 1, 0)),
                                    _mm256_shuffle_ps(h45, h67, _MM_SHUFFLE(3, 2, 3, 2)));
    // Their sum: v0 v2 v4 v6 | v1 v3 v5 v7, put back in order.
    const __m256 sums = _mm256_add_ps(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)),
                                      _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_permutevar8x32_ps(sums, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The integer sums of the eight lanes of one block (code magnitudes times
// signed activations), scaled into the lanes of acc.
template <bool kUnsigned>
__attribute__((target("avx2,fma"), always_inline)) inline __m256 block_step(__m256 acc, const int8_t* magnitudes,
                                                                            const int8_t* codes, __m256i x,
                                                                            const float* scale) {
    const __m256i aw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(magnitudes));
    const __m256i xs = kUnsigned ? x : _mm256_sign_epi8(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes)));
    const __m256 sum = _mm256_cvtepi32_ps(_mm256_madd_epi16(_mm256_maddubs_epi16(aw, xs), _mm256_set1_epi16(1)));
    return _mm256_fmadd_ps(sum, _mm256_broadcast_ss(scale), acc);
}

// One activation row against a panel: eight results, each added exactly as
// qdot_direct_avx2 adds it (per block the integer sums of the eight lanes,
// scaled by d_w * d_x into the lanes; the minimums' terms one by one; the
// lanes summed last), with the panel's blocks read from the cache. The
// eight accumulators are named one by one: as an array, GCC stores them to
// memory on every block.
template <TensorType kType>
__attribute__((target("avx2,fma"))) void panel_row_avx2(const WeightPanels& p, int64_t panel, int64_t nb,
                                                        const int8_t* xq, const float* dx, const float* sx,
                                                        float* out) {
    constexpr BlockLayout l = layout_of(kType);
    constexpr bool has_min = l.min_at >= 0;
    constexpr bool kUnsigned = l.nibbles && l.offset == 0;
    constexpr int64_t kRows = WeightPanels::kRows;
    const int8_t* codes = p.codes.data() + panel * nb * kRows * 32;
    const int8_t* magnitudes = kUnsigned ? codes : p.magnitudes.data() + panel * nb * kRows * 32;
    const float* d = p.d.data() + panel * nb * kRows;
    const float* m = p.m.data() + panel * nb * kRows;
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    __m256 corr = _mm256_setzero_ps();
    // The scales d_w * d_x of a run of blocks, read back one at a time: a
    // broadcast load costs no arithmetic.
    constexpr int64_t kRun = 32;
    alignas(32) float scales[kRun * kRows];
    for (int64_t b0 = 0; b0 < nb; b0 += kRun) {
        const int64_t run = std::min(kRun, nb - b0);
        for (int64_t b = b0; b < b0 + run; ++b) {
            _mm256_store_ps(scales + (b - b0) * kRows,
                            _mm256_mul_ps(_mm256_loadu_ps(d + b * kRows), _mm256_set1_ps(dx[b])));
            if (has_min)
                corr = _mm256_add_ps(corr, _mm256_mul_ps(_mm256_loadu_ps(m + b * kRows), _mm256_set1_ps(sx[b])));
        }
        for (int64_t b = b0; b < b0 + run; ++b) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xq + b * 32));
            const float* sc = scales + (b - b0) * kRows;
            const int8_t* w = magnitudes + b * kRows * 32;
            const int8_t* c = codes + b * kRows * 32;
            a0 = block_step<kUnsigned>(a0, w, c, x, sc);
            a1 = block_step<kUnsigned>(a1, w + 32, c + 32, x, sc + 1);
            a2 = block_step<kUnsigned>(a2, w + 64, c + 64, x, sc + 2);
            a3 = block_step<kUnsigned>(a3, w + 96, c + 96, x, sc + 3);
            a4 = block_step<kUnsigned>(a4, w + 128, c + 128, x, sc + 4);
            a5 = block_step<kUnsigned>(a5, w + 160, c + 160, x, sc + 5);
            a6 = block_step<kUnsigned>(a6, w + 192, c + 192, x, sc + 6);
            a7 = block_step<kUnsigned>(a7, w + 224, c + 224, x, sc + 7);
        }
    }
    _mm256_storeu_ps(out, _mm256_add_ps(hsum256_x8(a0, a1, a2, a3, a4, a5, a6, a7), corr));
}

// Many activation rows (the encoder, the cross-attention keys and values, a
// long prompt): the weights are decoded once into panels, then blocks of
// activation rows meet groups of panels, a block's rows staying in the
// cache while each panel of the group is read for every one of them.
template <TensorType kType>
void matmul_panels_typed(const WeightMatrix& wm, const QuantActivations& qa, int64_t n_x, float* y, ThreadPool& pool) {
    constexpr BlockLayout l = layout_of(kType);
    constexpr int64_t kRows = WeightPanels::kRows, kPanelsPerTask = 4, kRowsPerTask = 128;
    const int64_t nb = wm.cols / 32;
    const int64_t panels = (wm.rows + kRows - 1) / kRows;
    thread_local WeightPanels packed;  // the caller's; the workers read it through p
    WeightPanels& p = packed;
    const size_t n_blocks = static_cast<size_t>(panels * kRows * nb);
    grow_to(p.codes, n_blocks * 32);
    if (!(l.nibbles && l.offset == 0)) grow_to(p.magnitudes, n_blocks * 32);
    grow_to(p.d, n_blocks);
    grow_to(p.m, n_blocks);
    pool.run(panels, [&](int64_t panel) { pack_panel_avx2<kType>(wm, panel, p); });
    const int64_t groups = (panels + kPanelsPerTask - 1) / kPanelsPerTask;
    const int64_t chunks = (n_x + kRowsPerTask - 1) / kRowsPerTask;
    pool.run(groups * chunks, [&](int64_t t) {
        const int64_t i0 = (t % chunks) * kRowsPerTask, i1 = std::min(n_x, i0 + kRowsPerTask);
        const int64_t p0 = (t / chunks) * kPanelsPerTask, p1 = std::min(panels, p0 + kPanelsPerTask);
        alignas(32) float part[kRows];  // the results of a panel cut short by the matrix's last row
        for (int64_t panel = p0; panel < p1; ++panel) {
            const int64_t r0 = panel * kRows, valid = std::min(kRows, wm.rows - r0);
            for (int64_t i = i0; i < i1; ++i) {
                float* out = y + i * wm.rows + r0;
                panel_row_avx2<kType>(p, panel, nb, qa.q.data() + i * wm.cols, qa.d.data() + i * nb,
                                      qa.s.data() + i * nb, valid == kRows ? out : part);
                if (valid < kRows) std::copy_n(part, valid, out);
            }
        }
    });
}

void matmul_panels_avx2(const WeightMatrix& wm, const QuantActivations& qa, int64_t n_x, float* y, ThreadPool& pool) {
    switch (wm.type) {
        case TensorType::Q4_0:
            return matmul_panels_typed<TensorType::Q4_0>(wm, qa, n_x, y, pool);
        case TensorType::Q4_1:
            return matmul_panels_typed<TensorType::Q4_1>(wm, qa, n_x, y, pool);
        case TensorType::Q5_0:
            return matmul_panels_typed<TensorType::Q5_0>(wm, qa, n_x, y, pool);
        case TensorType::Q5_1:
            return matmul_panels_typed<TensorType::Q5_1>(wm, qa, n_x, y, pool);
        default:
            return matmul_panels_typed<TensorType::Q8_0>(wm, qa, n_x, y, pool);
    }
}

// The scales and block sums of up to eight activation rows side by side,
// [block][8], so one register holds a block's values of every row.
struct RowScales {
    std::vector<float> d, s;
};

// Weight rows [r0, r1) against NX activation rows, each weight block decoded
// in registers and met by every activation row at once: the weights stream
// through memory once and nothing is unpacked to memory. Adds in the same
// order as panel_row_avx2; the products of the weight block's scales with every
// row's take one vector operation each. The block layout is fixed at compile
// time.
template <TensorType kType, int NX>
__attribute__((target("avx2,fma,f16c"))) void qdot_direct_avx2(const WeightMatrix& wm, const QuantActivations& qa,
                                                               const RowScales& rs, int64_t r0, int64_t r1, float* y) {
    constexpr BlockLayout l = layout_of(kType);
    constexpr bool has_min = l.min_at >= 0;
    // Codes without an offset are never negative and multiply as they are.
    constexpr bool unsigned_codes = l.nibbles && l.offset == 0;
    constexpr int bb = l.qs_at + (l.nibbles ? 16 : 32);  // the codes end the block
    const int64_t nb = qa.blocks;
    const __m256i offset = _mm256_set1_epi8(static_cast<char>(l.offset));
    const __m256i ones = _mm256_set1_epi16(1);
    alignas(32) float scale_of[8];  // read back one row at a time: a broadcast load costs no arithmetic
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* row = wm.row(r);
        __m256 acc[NX];
        for (auto& a : acc) a = _mm256_setzero_ps();
        __m256 corr = _mm256_setzero_ps();
        for (int64_t b = 0; b < nb; ++b) {
            const uint8_t* blk = row + b * bb;
            const __m256i w = block_codes_avx2(l, blk, offset);
            const __m256i aw = unsigned_codes ? w : _mm256_abs_epi8(w);
            // The scale and the minimum (when it follows the scale) widened by one
            // conversion; without a minimum the second half is not used.
            const __m128 dm = _mm_cvtph_ps(_mm_cvtsi32_si128(
                static_cast<int>(l.min_at == 2 ? load_u32(blk) : static_cast<uint32_t>(load_u16(blk)))));
            // scales[i] = d_w * d_x[i] and corr[i] += m_w * s_x[i], exactly as one row at a time.
            _mm256_store_ps(scale_of, _mm256_mul_ps(_mm256_broadcastss_ps(dm), _mm256_loadu_ps(&rs.d[b * 8])));
            if (has_min) {
                const __m128 m = l.min_at == 2 ? _mm_movehdup_ps(dm) : _mm_set_ss(_cvtsh_ss(load_u16(blk + l.min_at)));
                corr = _mm256_add_ps(corr, _mm256_mul_ps(_mm256_broadcastss_ps(m), _mm256_loadu_ps(&rs.s[b * 8])));
            }
            for (int i = 0; i < NX; ++i) {
                const int64_t xi = i * nb + b;
                const __m256i xq = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(qa.q.data() + xi * 32));
                const __m256i prod = _mm256_maddubs_epi16(aw, unsigned_codes ? xq : _mm256_sign_epi8(xq, w));
                const __m256 sum = _mm256_cvtepi32_ps(_mm256_madd_epi16(prod, ones));
                acc[i] = _mm256_fmadd_ps(sum, _mm256_broadcast_ss(&scale_of[i]), acc[i]);
            }
        }
        alignas(32) float c[8];
        _mm256_store_ps(c, corr);
        for (int i = 0; i < NX; ++i) y[i * wm.rows + r] = hsum256(acc[i]) + c[i];
    }
}

template <TensorType kType>
void qdot_direct_rows(const WeightMatrix& wm, const QuantActivations& qa, const RowScales& rs, int64_t n_x, int64_t r0,
                      int64_t r1, float* y) {
    switch (n_x) {
        case 1:
            return qdot_direct_avx2<kType, 1>(wm, qa, rs, r0, r1, y);
        case 2:
            return qdot_direct_avx2<kType, 2>(wm, qa, rs, r0, r1, y);
        case 3:
            return qdot_direct_avx2<kType, 3>(wm, qa, rs, r0, r1, y);
        case 4:
            return qdot_direct_avx2<kType, 4>(wm, qa, rs, r0, r1, y);
        case 5:
            return qdot_direct_avx2<kType, 5>(wm, qa, rs, r0, r1, y);
        case 6:
            return qdot_direct_avx2<kType, 6>(wm, qa, rs, r0, r1, y);
        case 7:
            return qdot_direct_avx2<kType, 7>(wm, qa, rs, r0, r1, y);
        default:
            return qdot_direct_avx2<kType, 8>(wm, qa, rs, r0, r1, y);
    }
}

// Up to eight activation rows (a step of every sampled candidate) through the
// direct kernel; false if there are more.
bool matmul_direct_avx2(const WeightMatrix& wm, const QuantActivations& qa, int64_t n_x, float* y, ThreadPool& pool) {
    if (n_x > 8) return false;
    thread_local RowScales scales;  // the caller's; the workers read it through rs
    RowScales& rs = scales;
    const size_t n_cells = static_cast<size_t>(qa.blocks * 8);
    rs.d.assign(n_cells, 0.0f);
    rs.s.assign(n_cells, 0.0f);
    for (int64_t i = 0; i < n_x; ++i)
        for (int64_t b = 0; b < qa.blocks; ++b) {
            rs.d[static_cast<size_t>(b * 8 + i)] = qa.d[static_cast<size_t>(i * qa.blocks + b)];
            rs.s[static_cast<size_t>(b * 8 + i)] = qa.s[static_cast<size_t>(i * qa.blocks + b)];
        }
    constexpr int64_t kRows = 64;
    pool.run((wm.rows + kRows - 1) / kRows, [&](int64_t t) {
        const int64_t r0 = t * kRows, r1 = std::min(wm.rows, r0 + kRows);
        switch (wm.type) {
            case TensorType::Q4_0:
                return qdot_direct_rows<TensorType::Q4_0>(wm, qa, rs, n_x, r0, r1, y);
            case TensorType::Q4_1:
                return qdot_direct_rows<TensorType::Q4_1>(wm, qa, rs, n_x, r0, r1, y);
            case TensorType::Q5_0:
                return qdot_direct_rows<TensorType::Q5_0>(wm, qa, rs, n_x, r0, r1, y);
            case TensorType::Q5_1:
                return qdot_direct_rows<TensorType::Q5_1>(wm, qa, rs, n_x, r0, r1, y);
            default:
                return qdot_direct_rows<TensorType::Q8_0>(wm, qa, rs, n_x, r0, r1, y);
        }
    });
    return true;
}
#endif

void matmul_quantized(const WeightMatrix& wm, const float* x, int64_t n_x, float* y, ThreadPool& pool) {
    const QuantActivations& qa = quantize_activations(x, n_x, wm.cols, pool);
    const BlockLayout l = layout_of(wm.type);
    const bool has_min = l.min_at >= 0;
#if MVW_X86
    if (g_simd) {
        if (!matmul_direct_avx2(wm, qa, n_x, y, pool)) matmul_panels_avx2(wm, qa, n_x, y, pool);
        return;
    }
#endif
    // Each block of weight rows is unpacked once and met by every activation row.
    const int64_t m0 = 0, m1 = n_x;
    pool.run((wm.rows + kQBlockN - 1) / kQBlockN, [&](int64_t t) {
        const int64_t n0 = t * kQBlockN, n1 = std::min(wm.rows, n0 + kQBlockN);
        thread_local PackedWeights p;
        p.rows = n1 - n0;
        p.blocks = wm.cols / 32;
        const size_t n_bytes = static_cast<size_t>(p.rows * wm.cols);
        grow_to(p.w, n_bytes);
        const size_t n_scales = static_cast<size_t>(p.rows * p.blocks);
        if (p.d.size() < n_scales) {
            p.d.resize(n_scales);
            p.m.resize(n_scales);
        }
        float* yb = y + n0;
        pack_rows_scalar(wm, l, n0, n1, p);
        qdot_tile_scalar(qa, m0, m1, p, has_min, yb, wm.rows);
    });
}

// Float weights: f16 rows meet f16-rounded activations, both exactly
// representable in f32, so the product runs through the f32 kernel.
void matmul_float(const WeightMatrix& wm, const float* x, int64_t n_x, float* y, ThreadPool& pool) {
    if (wm.type == TensorType::F32 && (reinterpret_cast<uintptr_t>(wm.data) % 4) == 0) {
        gemm_f32_nt(n_x, wm.rows, wm.cols, x, wm.cols, reinterpret_cast<const float*>(wm.data), wm.cols, y, wm.rows,
                    pool, Operands::F32);
        return;
    }
    thread_local std::vector<float> rounded;  // the caller's; the workers read it through xr
    std::vector<float>& xr = rounded;
    const size_t n = static_cast<size_t>(n_x * wm.cols);
    grow_to(xr, n);
    for (size_t i = 0; i < n; ++i) xr[i] = wm.type == TensorType::F16 ? round_to_f16(x[i]) : x[i];
    const int64_t bm = n_x <= 8 ? n_x : kF32BlockM;
    for_each_block(n_x, wm.rows, bm, kF32BlockN, pool, [&](int64_t m0, int64_t m1, int64_t n0, int64_t n1) {
        thread_local std::vector<float> wf;
        wf.resize(static_cast<size_t>((n1 - n0) * wm.cols));
        for (int64_t r = n0; r < n1; ++r) dequantize_row(wm.type, wm.row(r), wf.data() + (r - n0) * wm.cols, wm.cols);
        f32_tile(m1 - m0, n1 - n0, wm.cols, xr.data() + m0 * wm.cols, wm.cols, wf.data(), wm.cols,
                 y + m0 * wm.rows + n0, wm.rows, wm.type == TensorType::F16 ? Operands::F16 : Operands::F32);
    });
}

}  // namespace

void matmul(const WeightMatrix& w, const float* x, int64_t n_x, float* y, const float* bias, ThreadPool& pool) {
    if (n_x <= 0) return;
    if (is_quantized(w.type))
        matmul_quantized(w, x, n_x, y, pool);
    else
        matmul_float(w, x, n_x, y, pool);
    if (bias) {
        for (int64_t r = 0; r < n_x; ++r)
            for (int64_t o = 0; o < w.rows; ++o) y[r * w.rows + o] += bias[o];
    }
}

}  // namespace mvw
