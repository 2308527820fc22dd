#include "lane_gemm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "thread_pool.h"
#include "tree_sum.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define MVW_X86 1
#endif

namespace mvw {

namespace {

constexpr int64_t kW = ColumnPanels::kWidth;

}  // namespace

float* ColumnPanels::reserve(int64_t k_, int64_t n_) {
    k = k_;
    n = n_;
    const size_t size = static_cast<size_t>(panels() * k * kWidth);
    if (data.size() < size) data.resize(size);
    return data.data();
}

void ColumnPanels::pack_rows(const float* src, int64_t ld, int64_t k_, int64_t n_) {
    float* out = reserve(k_, n_);
    for (int64_t p = 0; p < panels(); ++p) {
        const int64_t j0 = p * kWidth, width = std::min(kWidth, n - j0);
        for (int64_t e = 0; e < k; ++e) {
            float* dst = out + (p * k + row_at(e)) * kWidth;
            std::memcpy(dst, src + e * ld + j0, static_cast<size_t>(width) * sizeof(float));
            std::fill(dst + width, dst + kWidth, 0.0f);
        }
    }
}

void ColumnPanels::pack_columns(const float* src, int64_t ld, int64_t k_, int64_t n_) {
    float* out = reserve(k_, n_);
    for (int64_t p = 0; p < panels(); ++p) {
        const int64_t j0 = p * kWidth, width = std::min(kWidth, n - j0);
        float* dst = out + p * k * kWidth;
        for (int64_t j = 0; j < kWidth; ++j)
            for (int64_t e = 0; e < k; ++e) dst[row_at(e) * kWidth + j] = j < width ? src[(j0 + j) * ld + e] : 0.0f;
    }
}

namespace {

// One result in the order of gemm_f32_nt, reading column j of a panel.
float panel_dot_scalar(const float* a, const ColumnPanels& b, const float* panel, int64_t j, bool double_tail) {
    const int64_t k = b.k;
    float acc[4][16] = {};
    const int64_t np = k & ~int64_t{63};
    for (int64_t s = 0; s < np; s += 64)
        for (int q = 0; q < 4; ++q)
            for (int l = 0; l < 16; ++l) {
                const int64_t e = s + 16 * q + l;
                acc[q][l] = std::fma(a[e], panel[b.row_at(e) * kW + j], acc[q][l]);
            }
    for (int l = 0; l < 16; ++l) {
        acc[0][l] += acc[2][l];
        acc[1][l] += acc[3][l];
        acc[0][l] += acc[1][l];
    }
    float sum = tree_sum16(acc[0]);
    if (double_tail) {
        double d = sum;
        for (int64_t e = np; e < k; ++e) d += static_cast<double>(a[e] * panel[e * kW + j]);
        return static_cast<float>(d);
    }
    for (int64_t e = np; e < k; ++e) sum += a[e] * panel[e * kW + j];
    return sum;
}

void panel_scalar(int64_t m, const float* a, int64_t lda, const ColumnPanels& b, const float* panel, int64_t width,
                  float* c, int64_t ldc, bool double_tail) {
    for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < width; ++j) c[i * ldc + j] = panel_dot_scalar(a + i * lda, b, panel, j, double_tail);
}

#if MVW_X86

// The 16-lane tree of tree_sum16 over sixteen registers of results.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 tree16(const __m256* t) {
    __m256 t8[8], t4[4];
    for (int j = 0; j < 8; ++j) t8[j] = _mm256_add_ps(t[8 + j], t[j]);
    for (int j = 0; j < 4; ++j) t4[j] = _mm256_add_ps(t8[4 + j], t8[j]);
    return _mm256_add_ps(_mm256_add_ps(t4[0], t4[2]), _mm256_add_ps(t4[1], t4[3]));
}

// Fold l of one row of a against the eight columns whose rows l, 16 + l,
// 32 + l and 48 + l are bq: each lane is (p0 + p2) + (p1 + p3).
__attribute__((target("avx2,fma"), always_inline)) inline __m256 fold64(const float* a, int l, const __m256* bq) {
    const __m256 zero = _mm256_setzero_ps();
    __m256 p[4];
    for (int q = 0; q < 4; ++q) p[q] = _mm256_fmadd_ps(_mm256_broadcast_ss(a + 16 * q + l), bq[q], zero);
    return _mm256_add_ps(_mm256_add_ps(p[0], p[2]), _mm256_add_ps(p[1], p[3]));
}

// Products of length 64 (one step, no remainder), MR rows of a against the
// eight columns at `b` (a panel, or its second half). The rows of b of two
// folds stay in registers while every row of a meets them.
template <int MR>
__attribute__((target("avx2,fma"))) void k64_micro(const float* a, int64_t lda, const float* b, float* c, int64_t ldc) {
    __m256 t8[8][MR];
    for (int j = 0; j < 8; ++j) {
        __m256 lo[4], hi[4];
        for (int q = 0; q < 4; ++q) {
            lo[q] = _mm256_loadu_ps(b + (j * 4 + q) * kW);
            hi[q] = _mm256_loadu_ps(b + ((8 + j) * 4 + q) * kW);
        }
        for (int i = 0; i < MR; ++i)
            t8[j][i] = _mm256_add_ps(fold64(a + i * lda, 8 + j, hi), fold64(a + i * lda, j, lo));
    }
    for (int i = 0; i < MR; ++i) {
        __m256 t4[4];
        for (int j = 0; j < 4; ++j) t4[j] = _mm256_add_ps(t8[4 + j][i], t8[j][i]);
        _mm256_storeu_ps(c + i * ldc, _mm256_add_ps(_mm256_add_ps(t4[0], t4[2]), _mm256_add_ps(t4[1], t4[3])));
    }
}

// Any length: MR rows of a against NR registers of columns of a panel, the
// rows of a laid out as the panel's rows are (see pack_like_panels). The
// accumulator of lane l of sixteen q runs over the 64-element steps, reading
// its elements of a and rows of b one after the other; the four of a lane
// are folded as they finish, in the order q = 0, 2, 1, 3.
template <int MR, int NR>
__attribute__((target("avx2,fma"))) void steps_micro(int64_t k, const float* a, int64_t lda, const float* b, float* c,
                                                     int64_t ldc, bool double_tail) {
    const int64_t np = k & ~int64_t{63}, steps = k / 64;
    __m256 folded[16][MR][NR];
    for (int l = 0; l < 16; ++l) {
        __m256 even[MR][NR] = {}, odd[MR][NR] = {};  // p0 + p2, then p1
        for (const int q : {0, 2, 1, 3}) {
            __m256 acc[MR][NR];
            for (int i = 0; i < MR; ++i)
                for (int g = 0; g < NR; ++g) acc[i][g] = _mm256_setzero_ps();
            const float* chain = b + (l * 4 + q) * steps * kW;
            const float* ae = a + (l * 4 + q) * steps;
            for (int64_t s = 0; s < steps; ++s) {
                __m256 bv[NR];
                for (int g = 0; g < NR; ++g) bv[g] = _mm256_loadu_ps(chain + s * kW + 8 * g);
                for (int i = 0; i < MR; ++i) {
                    const __m256 x = _mm256_broadcast_ss(ae + i * lda + s);
                    for (int g = 0; g < NR; ++g) acc[i][g] = _mm256_fmadd_ps(x, bv[g], acc[i][g]);
                }
            }
            for (int i = 0; i < MR; ++i)
                for (int g = 0; g < NR; ++g) {
                    if (q == 0)
                        even[i][g] = acc[i][g];
                    else if (q == 2)
                        even[i][g] = _mm256_add_ps(even[i][g], acc[i][g]);
                    else if (q == 1)
                        odd[i][g] = acc[i][g];
                    else
                        folded[l][i][g] = _mm256_add_ps(even[i][g], _mm256_add_ps(odd[i][g], acc[i][g]));
                }
        }
    }
    for (int i = 0; i < MR; ++i)
        for (int g = 0; g < NR; ++g) {
            __m256 t[16];
            for (int l = 0; l < 16; ++l) t[l] = folded[l][i][g];
            __m256 sum = tree16(t);
            const float* ai = a + i * lda;
            if (double_tail) {
                __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(sum));
                __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(sum, 1));
                for (int64_t e = np; e < k; ++e) {
                    const __m256 p = _mm256_mul_ps(_mm256_broadcast_ss(ai + e), _mm256_loadu_ps(b + e * kW + 8 * g));
                    lo = _mm256_add_pd(lo, _mm256_cvtps_pd(_mm256_castps256_ps128(p)));
                    hi = _mm256_add_pd(hi, _mm256_cvtps_pd(_mm256_extractf128_ps(p, 1)));
                }
                sum = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
            } else {
                for (int64_t e = np; e < k; ++e)
                    sum = _mm256_add_ps(
                        sum, _mm256_mul_ps(_mm256_broadcast_ss(ai + e), _mm256_loadu_ps(b + e * kW + 8 * g)));
            }
            _mm256_storeu_ps(c + i * ldc + 8 * g, sum);
        }
}

// Up to MR rows of a against one panel.
template <int MR>
__attribute__((target("avx2,fma"))) void panel_rows_avx2(int rows, const float* a, int64_t lda, const float* panel,
                                                         int64_t k, float* c, int64_t ldc, bool double_tail) {
    if (rows < MR) {
        if constexpr (MR > 1) panel_rows_avx2<MR - 1>(rows, a, lda, panel, k, c, ldc, double_tail);
        return;
    }
    if (k == 64) {
        k64_micro<MR>(a, lda, panel, c, ldc);
        k64_micro<MR>(a, lda, panel + 8, c + 8, ldc);
    } else {
        steps_micro<MR, 2>(k, a, lda, panel, c, ldc, double_tail);
    }
}

// Rows of a met by a panel MR at a time: four for single 64-long steps,
// whose rows of b come from registers, six for longer products, which read
// the panel once for six rows.
template <int MR>
__attribute__((target("avx2,fma"))) void panel_avx2(int64_t m, const float* a, int64_t lda, const float* panel,
                                                    int64_t k, int64_t width, float* c, int64_t ldc, bool double_tail) {
    alignas(32) float part[MR * kW];  // the results of a panel cut short by the last column
    const bool whole = width == kW;
    for (int64_t i = 0; i < m; i += MR) {
        const int rows = static_cast<int>(std::min<int64_t>(MR, m - i));
        float* out = whole ? c + i * ldc : part;
        panel_rows_avx2<MR>(rows, a + i * lda, lda, panel, k, out, whole ? ldc : kW, double_tail);
        if (!whole)
            for (int64_t r = 0; r < rows; ++r) std::copy_n(part + r * kW, width, c + (i + r) * ldc);
    }
}

// dst[k * ld] = the eight lanes of step k for k < 8, where src[t * 64]
// holds lane k of step t: an 8 x 8 transpose.
__attribute__((target("avx2,fma"), always_inline)) inline void transpose8(const float* src, float* dst, int64_t ld) {
    __m256 r[8], t[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_ps(src + i * 64);
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_ps(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_ps(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i)
        for (int h = 0; h < 2; ++h) {
            r[4 * i + 2 * h] = _mm256_shuffle_ps(t[4 * i + h], t[4 * i + 2 + h], _MM_SHUFFLE(1, 0, 1, 0));
            r[4 * i + 2 * h + 1] = _mm256_shuffle_ps(t[4 * i + h], t[4 * i + 2 + h], _MM_SHUFFLE(3, 2, 3, 2));
        }
    for (int i = 0; i < 4; ++i) {
        _mm256_storeu_ps(dst + i * ld, _mm256_permute2f128_ps(r[i], r[4 + i], 0x20));
        _mm256_storeu_ps(dst + (4 + i) * ld, _mm256_permute2f128_ps(r[i], r[4 + i], 0x31));
    }
}

// Rows of a with their elements where the panels of b keep their rows, so
// that a chain of sums reads its elements of a one after the other too: in
// each row, element s * 64 + 16 q + l goes to (l * 4 + q) * steps + s, eight
// lanes by eight steps at a time.
__attribute__((target("avx2,fma"))) const float* pack_like_panels(int64_t m, const float* a, int64_t lda,
                                                                  const ColumnPanels& b, std::vector<float>& memory) {
    const int64_t k = b.k, steps = b.steps();
    if (memory.size() < static_cast<size_t>(m * k)) memory.resize(static_cast<size_t>(m * k));
    for (int64_t i = 0; i < m; ++i) {
        const float* src = a + i * lda;
        float* dst = memory.data() + i * k;
        for (int q = 0; q < 4; ++q)
            for (int l0 = 0; l0 < 16; l0 += 8) {
                // Lane l0 + j of quarter q at row (l0 + j) * 4 + q of dst, a row being `steps` long.
                float* out = dst + (l0 * 4 + q) * steps;
                const float* in = src + 16 * q + l0;
                int64_t s = 0;
                for (; s + 8 <= steps; s += 8) transpose8(in + s * 64, out + s, 4 * steps);
                for (; s < steps; ++s)
                    for (int j = 0; j < 8; ++j) out[j * 4 * steps + s] = in[s * 64 + j];
            }
        std::copy(src + steps * 64, src + k, dst + steps * 64);
    }
    return memory.data();
}

#endif

}  // namespace

void lane_gemm_serial(int64_t m, const float* a, int64_t lda, const ColumnPanels& b, int64_t p0, int64_t p1, float* c,
                      int64_t ldc, Operands operands) {
    const bool double_tail = operands == Operands::F16;
#if MVW_X86
    if (simd_kernels_active() && b.k != 64) {
        thread_local std::vector<float> rows;
        const float* packed = pack_like_panels(m, a, lda, b, rows);
        for (int64_t p = p0; p < p1; ++p) {
            const int64_t width = std::min(ColumnPanels::kWidth, b.n - p * ColumnPanels::kWidth);
            panel_avx2<6>(m, packed, b.k, b.panel(p), b.k, width, c + p * ColumnPanels::kWidth, ldc, double_tail);
        }
        return;
    }
#endif
    for (int64_t p = p0; p < p1; ++p) {
        const int64_t width = std::min(ColumnPanels::kWidth, b.n - p * ColumnPanels::kWidth);
        float* cp = c + p * ColumnPanels::kWidth;
#if MVW_X86
        if (simd_kernels_active()) {
            panel_avx2<4>(m, a, lda, b.panel(p), b.k, width, cp, ldc, double_tail);
            continue;
        }
#endif
        panel_scalar(m, a, lda, b, b.panel(p), width, cp, ldc, double_tail);
    }
}

void lane_gemm(int64_t m, const float* a, int64_t lda, const ColumnPanels& b, float* c, int64_t ldc, ThreadPool& pool,
               Operands operands) {
    // A task takes every panel, so its rows of a are laid out once.
    constexpr int64_t kBlockRows = 48;
    pool.run((m + kBlockRows - 1) / kBlockRows, [&](int64_t t) {
        const int64_t r0 = t * kBlockRows, r1 = std::min(m, r0 + kBlockRows);
        lane_gemm_serial(r1 - r0, a + r0 * lda, lda, b, 0, b.panels(), c + r0 * ldc, ldc, operands);
    });
}

}  // namespace mvw
