#include "cross_attention.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "layer_ops.h"
#include "model_file.h"
#include "quant_kernels.h"
#include "thread_pool.h"
#include "tree_sum.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define MVW_X86 1
#endif

namespace mvw {

// Every dot product below adds in the order of the engine's float products
// (quant_kernels.cpp): 64-element steps into four 16-lane accumulators,
// folded (0+2, 1+3, then 0+1), a 16-lane tree sum, then the remaining
// elements one by one. Only the lanes differ: a register holds one lane of
// eight independent dot products (eight keys, or eight channels) instead of
// eight lanes of one, so no register is ever summed across.

namespace {

constexpr int kLanes = 8;

int64_t round_up(int64_t n, int64_t to) { return (n + to - 1) / to * to; }

// One lane of a dot product of length k whose second operand is read as
// y(e), in the order above.
template <typename Y>
float ordered_dot(const float* x, int64_t k, const Y& y) {
    float acc[4][16] = {};
    const int64_t np = k & ~int64_t{63};
    for (int64_t s = 0; s < np; s += 64)
        for (int q = 0; q < 4; ++q)
            for (int l = 0; l < 16; ++l) acc[q][l] = std::fma(x[s + 16 * q + l], y(s + 16 * q + l), acc[q][l]);
    for (int l = 0; l < 16; ++l) acc[0][l] = (acc[0][l] + acc[2][l]) + (acc[1][l] + acc[3][l]);
    float sum = tree_sum16(acc[0]);
    for (int64_t e = np; e < k; ++e) sum += x[e] * y(e);
    return sum;
}

// Scores of row `a` (k elements) against one group of eight keys [k][8].
void group_scores_scalar(const float* a, const float* group, int64_t k, float* out) {
    for (int lane = 0; lane < kLanes; ++lane)
        out[lane] = ordered_dot(a, k, [&](int64_t e) { return group[e * kLanes + lane]; });
}

// out[c] = sum_j p[j] * v[j][c] for c < n_out.
void weighted_values_scalar(const float* p, int64_t n, const ValueRows& v, int64_t n_out, float* out) {
    for (int64_t c = 0; c < n_out; ++c) out[c] = ordered_dot(p, n, [&](int64_t j) { return v.row(j)[c]; });
}

#if MVW_X86
// (acc0 + acc2) + (acc1 + acc3) for lane l of the 16 of a row `a` against
// eight keys: accumulator q of lane l takes element 64 * step + 16 * q + l.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 folded_scores(const float* a, const float* group,
                                                                               int64_t np, int l) {
    __m256 acc[4];
    for (auto& r : acc) r = _mm256_setzero_ps();
    for (int64_t s = 0; s < np; s += 64) {
        for (int q = 0; q < 4; ++q) {
            const int64_t e = s + 16 * q + l;
            acc[q] = _mm256_fmadd_ps(_mm256_set1_ps(a[e]), _mm256_loadu_ps(group + e * kLanes), acc[q]);
        }
    }
    return _mm256_add_ps(_mm256_add_ps(acc[0], acc[2]), _mm256_add_ps(acc[1], acc[3]));
}

// tree_sum16 across sixteen registers given as their halves' sums t8[l] = v[8 + l] + v[l].
__attribute__((target("avx2,fma"), always_inline)) inline __m256 tree_of(const __m256* t8) {
    __m256 t4[4];
    for (int l = 0; l < 4; ++l) t4[l] = _mm256_add_ps(t8[4 + l], t8[l]);
    return _mm256_add_ps(_mm256_add_ps(t4[0], t4[2]), _mm256_add_ps(t4[1], t4[3]));
}

template <int64_t K>
__attribute__((target("avx2,fma"))) void group_scores_avx2(const float* a, const float* group, int64_t k, float* out) {
    // The heads of every Whisper model are 64 wide: a fixed length unrolls the whole product.
    if constexpr (K > 0) k = K;
    const int64_t np = k & ~int64_t{63};
    __m256 t8[8];
    for (int l = 0; l < 8; ++l)
        t8[l] = _mm256_add_ps(folded_scores(a, group, np, l + 8), folded_scores(a, group, np, l));
    __m256 sum = tree_of(t8);
    for (int64_t e = np; e < k; ++e)
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(a[e]), _mm256_loadu_ps(group + e * kLanes)));
    _mm256_storeu_ps(out, sum);
}

// (acc0 + acc2) + (acc1 + acc3) of lane l from the stored accumulators
// part[q * 16 + l] (eight channels at `at`).
__attribute__((target("avx2,fma"), always_inline)) inline __m256 folded_part(const float* part, int64_t row, int64_t at,
                                                                             int l) {
    const auto acc = [&](int q) { return part + (q * 16 + l) * row + at; };
    return _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(acc(0)), _mm256_loadu_ps(acc(2))),
                         _mm256_add_ps(_mm256_loadu_ps(acc(1)), _mm256_loadu_ps(acc(3))));
}

// Rows of values ahead of the one read that the first pass over them fetches:
// far enough for memory to answer before the lane that needs them runs.
constexpr int64_t kFetchAhead = 8;

// The accumulator lanes of sum_j p_r[j] * v[j][c] for R rows of weights
// p_r = p + r * ldp and NG groups of eight channels, over the rows of values
// of the 64-row steps [s0, s1): lane q * 16 + l of row r takes the rows
// 64 * step + 16 * q + l and is kept in part[r][q * 16 + l] between calls. A
// row of values loaded once serves every row of weights. `fetch` asks for
// whole rows of 64 channels ahead.
template <int R, int NG>
__attribute__((target("avx2,fma"))) void accumulate_values(const float* p, int64_t ldp, int64_t s0, int64_t s1,
                                                           const ValueRows& v, bool fetch, float* part) {
    constexpr int kWidth = NG * kLanes;
    for (int q = 0; q < 4; ++q) {
        for (int l = 0; l < 16; ++l) {
            __m256 acc[R][NG];
            for (int r = 0; r < R; ++r)
                for (int g = 0; g < NG; ++g) {
                    const float* at = part + (r * 64 + q * 16 + l) * kWidth + g * kLanes;
                    acc[r][g] = s0 == 0 ? _mm256_setzero_ps() : _mm256_loadu_ps(at);
                }
            for (int64_t s = s0; s < s1; s += 64) {
                const int64_t e = s + 16 * q + l;
                if (fetch)
                    for (int c = 0; c < 64; c += 16)
                        _mm_prefetch(reinterpret_cast<const char*>(v.row(e + kFetchAhead) + c), _MM_HINT_T0);
                const float* row = v.row(e);
                __m256 ve[NG];
                for (int g = 0; g < NG; ++g) ve[g] = _mm256_loadu_ps(row + g * kLanes);
                for (int r = 0; r < R; ++r) {
                    const __m256 pe = _mm256_broadcast_ss(p + r * ldp + e);
                    for (int g = 0; g < NG; ++g) acc[r][g] = _mm256_fmadd_ps(pe, ve[g], acc[r][g]);
                }
            }
            for (int r = 0; r < R; ++r)
                for (int g = 0; g < NG; ++g)
                    _mm256_storeu_ps(part + (r * 64 + q * 16 + l) * kWidth + g * kLanes, acc[r][g]);
        }
    }
}

// The folds of the stored accumulator lanes, then the rows past the last
// whole step one by one.
template <int R, int NG>
__attribute__((target("avx2,fma"))) void finish_values(const float* p, int64_t ldp, int64_t n, const ValueRows& v,
                                                       const float* part, float* out, int64_t ldo) {
    constexpr int kWidth = NG * kLanes;
    const int64_t np = n & ~int64_t{63};
    for (int r = 0; r < R; ++r) {
        const float* pr = p + r * ldp;
        const float* lanes = part + r * 64 * kWidth;
        for (int g = 0; g < NG; ++g) {
            __m256 t8[8];
            for (int l = 0; l < 8; ++l)
                t8[l] = _mm256_add_ps(folded_part(lanes, kWidth, g * kLanes, l + 8),
                                      folded_part(lanes, kWidth, g * kLanes, l));
            __m256 sum = tree_of(t8);
            for (int64_t e = np; e < n; ++e)
                sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(pr[e]), _mm256_loadu_ps(v.row(e) + g * kLanes)));
            _mm256_storeu_ps(out + r * ldo + g * kLanes, sum);
        }
    }
}

// NG groups of eight channels of one row of weights, over all rows at once.
template <int NG>
void weighted_values_avx2(const float* p, int64_t n, const ValueRows& v, float* out) {
    float part[64 * NG * kLanes];
    accumulate_values<1, NG>(p, 0, 0, n & ~int64_t{63}, v, true, part);
    finish_values<1, NG>(p, 0, n, v, part, out, 0);
}

// Up to 64 channels (eight groups) of weighted values of one row.
void weighted_values_avx2_groups(const float* p, int64_t n, const ValueRows& v, int groups, float* out) {
    switch (groups) {
        case 1:
            return weighted_values_avx2<1>(p, n, v, out);
        case 2:
            return weighted_values_avx2<2>(p, n, v, out);
        case 3:
            return weighted_values_avx2<3>(p, n, v, out);
        case 4:
            return weighted_values_avx2<4>(p, n, v, out);
        case 5:
            return weighted_values_avx2<5>(p, n, v, out);
        case 6:
            return weighted_values_avx2<6>(p, n, v, out);
        case 7:
            return weighted_values_avx2<7>(p, n, v, out);
        default:
            return weighted_values_avx2<8>(p, n, v, out);
    }
}

// The most rows of weights weighted_values_rows_avx2 takes at once.
constexpr int kMostRows = 6;

// The calling thread's accumulator lanes for up to kMostRows rows of weights
// over 64 channels, one buffer for every shape so that none is first
// allocated in the middle of a run.
float* lanes_scratch() {
    thread_local std::vector<float> lanes;
    return at_least(lanes, static_cast<size_t>(kMostRows * 64 * 64));
}

// R rows of weights over 64 channels, in passes of NG groups. The passes go
// over one block of rows of values after another, so only the first pass
// over a block reads memory and the others find it in the cache.
template <int R, int NG>
void weighted_values_rows_avx2(const float* p, int64_t ldp, int64_t n, const ValueRows& v, float* out, int64_t ldo) {
    constexpr int kPasses = 64 / (NG * kLanes);
    constexpr int64_t kBlock = 512;  // rows of values: 128 KiB of 64 channels
    const int64_t np = n & ~int64_t{63};
    static_assert(R <= kMostRows);
    float* part = lanes_scratch();
    for (int64_t s0 = 0; s0 == 0 || s0 < np; s0 += kBlock)
        for (int c = 0; c < kPasses; ++c)
            accumulate_values<R, NG>(p, ldp, s0, std::min(np, s0 + kBlock), v.from_channel(c * NG * kLanes), c == 0,
                                     part + c * R * 64 * NG * kLanes);
    for (int c = 0; c < kPasses; ++c)
        finish_values<R, NG>(p, ldp, n, v.from_channel(c * NG * kLanes), part + c * R * 64 * NG * kLanes,
                             out + c * NG * kLanes, ldo);
}

// As many rows of weights at a time as keep a dozen accumulators and at
// least eight independent sums in flight; returns how many it took.
int64_t weighted_values_avx2_rows(const float* p, int64_t ldp, int64_t rows, int64_t n, const ValueRows& v, float* out,
                                  int64_t ldo) {
    switch (std::min<int64_t>(rows, kMostRows)) {
        case 1:
            weighted_values_avx2<8>(p, n, v, out);
            return 1;
        case 2:
            weighted_values_rows_avx2<2, 4>(p, ldp, n, v, out, ldo);
            return 2;
        case 3:
            weighted_values_rows_avx2<3, 4>(p, ldp, n, v, out, ldo);
            return 3;
        case 4:
            weighted_values_rows_avx2<4, 2>(p, ldp, n, v, out, ldo);
            return 4;
        case 5:
            weighted_values_rows_avx2<5, 2>(p, ldp, n, v, out, ldo);
            return 5;
        default:
            weighted_values_rows_avx2<6, 2>(p, ldp, n, v, out, ldo);
            return 6;
    }
}
#endif

}  // namespace

const float* ValueRows::zeros() {
    static const float row[kZeroWidth] = {};
    return row;
}

void weighted_values(const float* p, int64_t n, const ValueRows& v, int64_t n_out, float* out) {
    int64_t c = 0;
#if MVW_X86
    // Whole groups of eight channels only: a partial one would read past the row.
    if (simd_kernels_active()) {
        while (c + kLanes <= n_out) {
            const int groups = static_cast<int>(std::min<int64_t>(64, n_out - c) / kLanes);
            weighted_values_avx2_groups(p, n, v.from_channel(c), groups, out + c);
            c += groups * kLanes;
        }
    }
#endif
    weighted_values_scalar(p, n, v.from_channel(c), n_out - c, out + c);
}

void weighted_values_rows(const float* p, int64_t ldp, int64_t rows, int64_t n, const ValueRows& v, int64_t n_out,
                          float* out, int64_t ldo) {
    int64_t r = 0;
#if MVW_X86
    // The heads of every Whisper model are 64 channels wide.
    if (simd_kernels_active() && n_out == 64)
        while (r < rows) r += weighted_values_avx2_rows(p + r * ldp, ldp, rows - r, n, v, out + r * ldo, ldo);
#endif
    for (; r < rows; ++r) weighted_values(p + r * ldp, n, v, n_out, out + r * ldo);
}

float* CrossCache::keys(size_t layer, int64_t head) const {
    return cells_ + layer * n_head_ * (head_keys_ + head_values_) + head * head_keys_;
}

float* CrossCache::values(size_t layer, int64_t head) const {
    return cells_ + layer * n_head_ * (head_keys_ + head_values_) + n_head_ * head_keys_ + head * head_values_;
}

void CrossCache::attend(size_t layer, const float* q, int64_t n, float* out, ThreadPool& pool) const {
    const int64_t state = n_head_ * head_dim_, dh = head_dim_, width = key_groups_ * kLanes;
    const bool simd = simd_kernels_active();
    // Rows of queries attended at a time: each row's scores are its own, so a
    // fixed scratch serves a prompt of any length.
    constexpr int64_t kRows = 32;
    pool.run(n_head_, [&](int64_t h) {
        thread_local std::vector<float> scratch;
        float* scores = at_least(scratch, static_cast<size_t>(kRows * width));
        const float* k = keys(layer, h);
        const float* v = values(layer, h);
        for (int64_t i0 = 0; i0 < n; i0 += kRows) {
            const int64_t m = std::min(kRows, n - i0);
            // A group of keys is read once for all rows.
            for (int64_t g = 0; g < key_groups_; ++g) {
                const float* group = k + g * dh * kLanes;
                for (int64_t i = 0; i < m; ++i) {
                    const float* a = q + (i0 + i) * state + h * dh;
                    float* o = scores + i * width + g * kLanes;
#if MVW_X86
                    if (simd) {
                        if (dh == 64)
                            group_scores_avx2<64>(a, group, dh, o);
                        else
                            group_scores_avx2<0>(a, group, dh, o);
                        continue;
                    }
#endif
                    group_scores_scalar(a, group, dh, o);
                }
            }
            for (int64_t i = 0; i < m; ++i) softmax_rows(scores + i * width, 1, n_ctx_, 1.0f);
            // The values too are read once for all rows.
            weighted_values_rows(scores, width, m, n_ctx_, ValueRows::of(v, dh), dh, out + i0 * state + h * dh, state);
        }
    });
}

void compute_cross_cache(const Model& model, const float* enc, ThreadPool& pool, std::vector<float>& memory,
                         CrossCache& cc) {
    const int64_t s = model.hp.n_text_state, t = model.hp.n_audio_ctx, n_head = model.hp.n_text_head;
    const int64_t dh = s / n_head;
    cc.n_ctx_ = t;
    cc.n_head_ = n_head;
    cc.head_dim_ = dh;
    cc.key_groups_ = round_up(t, kLanes) / kLanes;
    cc.head_keys_ = static_cast<size_t>(cc.key_groups_ * kLanes * dh);
    cc.head_values_ = static_cast<size_t>(t * dh);
    const size_t layer_cells = static_cast<size_t>(n_head) * (cc.head_keys_ + cc.head_values_);
    const size_t n_layers = model.decoder.size();
    // Every layer's keys and values, then one product's rows before they are laid out.
    // Rows of values start on cache lines (64 bytes), so a row of 64 channels
    // is four whole lines.
    constexpr size_t kLine = 64 / sizeof(float);
    float* base = at_least(memory, n_layers * layer_cells + static_cast<size_t>(t * s) + kLine);
    cc.cells_ = base + (kLine - reinterpret_cast<uintptr_t>(base) / sizeof(float) % kLine) % kLine;
    float* rows = cc.cells_ + n_layers * layer_cells;
    // Queries and keys are each scaled by d_head^-1/4, so their product carries 1/sqrt(d_head).
    const float scale = std::pow(static_cast<float>(dh), -0.25f);
    for (size_t l = 0; l < n_layers; ++l) {
        const DecoderBlock& blk = model.decoder[l];
        matmul(blk.cross.k.w, enc, t, rows, nullptr, pool);
        pool.run(n_head, [&](int64_t h) {
            float* k = cc.keys(l, h);
            std::fill_n(k, cc.head_keys_, 0.0f);  // the last group's unused lanes
            for (int64_t j = 0; j < t; ++j)
                for (int64_t e = 0; e < dh; ++e)
                    k[((j / kLanes) * dh + e) * kLanes + j % kLanes] = rows[j * s + h * dh + e] * scale;
        });
        matmul(blk.cross.v.w, enc, t, rows, blk.cross.v.b.data(), pool);
        pool.run(n_head, [&](int64_t h) {
            float* v = cc.values(l, h);
            for (int64_t j = 0; j < t; ++j) std::copy_n(rows + j * s + h * dh, dh, v + j * dh);
        });
    }
}

CrossCache compute_cross_cache(const Model& model, const std::vector<float>& enc, ThreadPool& pool) {
    CrossCache cc;
    compute_cross_cache(model, enc.data(), pool, cc.own_, cc);
    return cc;
}

}  // namespace mvw
