// Float products over many rows of a, each result added in the same order as
// gemm_f32_nt adds it, but eight results to a register: b is copied into
// panels of columns, so one load gives the same element of eight columns and
// every step of the order (the four 16-lane accumulators, their folding, the
// 16-lane tree, the remaining elements one by one) becomes a vertical
// operation on eight results at once. Nothing is summed across a register,
// and several rows of a share each load of b.
#pragma once

#include <cstdint>
#include <vector>

#include "quant_kernels.h"

namespace mvw {

class ThreadPool;

// The columns of a k x n matrix b in panels of kWidth columns, each row of a
// panel (kWidth floats, one cache line) at row_at(e). The rows that one
// accumulator lane adds up over the 64-element steps (e = 64 s + 16 q + l)
// follow each other, lane by lane and q by q, so the chains of sums read
// memory in order; the remaining rows come last in their own order. Columns
// past n are zero.
struct ColumnPanels {
    static constexpr int64_t kWidth = 16;

    int64_t k = 0, n = 0;
    std::vector<float> data;

    int64_t panels() const { return (n + kWidth - 1) / kWidth; }
    int64_t steps() const { return k / 64; }
    const float* panel(int64_t p) const { return data.data() + p * k * kWidth; }
    // Where element e of every column sits in a panel, in rows of kWidth.
    int64_t row_at(int64_t e) const {
        if (e >= steps() * 64) return e;
        const int64_t lane = e % 16, q = e % 64 / 16;
        return (lane * 4 + q) * steps() + e / 64;
    }

    // From b stored by rows of k: b[e][j] = src[e * ld + j] (values, weights).
    void pack_rows(const float* src, int64_t ld, int64_t k_, int64_t n_);
    // From b stored by columns: b[e][j] = src[j * ld + e] (keys, kernels).
    void pack_columns(const float* src, int64_t ld, int64_t k_, int64_t n_);

private:
    float* reserve(int64_t k_, int64_t n_);
};

// C[i][j] = sum_e A[i][e] * b[e][j] for i < m and the columns of panels
// [p0, p1), on the calling thread, in gemm_f32_nt's order for `operands`.
void lane_gemm_serial(int64_t m, const float* a, int64_t lda, const ColumnPanels& b, int64_t p0, int64_t p1, float* c,
                      int64_t ldc, Operands operands);

// The same for every column, spread over the pool.
void lane_gemm(int64_t m, const float* a, int64_t lda, const ColumnPanels& b, float* c, int64_t ldc, ThreadPool& pool,
               Operands operands);

}  // namespace mvw
