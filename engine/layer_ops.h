// Element-wise and row-wise steps shared by the encoder and the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvw {

// A buffer of at least n floats. Buffers only grow, so work of a shape seen
// before neither allocates nor clears memory.
inline float* at_least(std::vector<float>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// out[r] = (x[r] - mean) / sqrt(var + 1e-5) * w + b for every row of n values.
void layer_norm(const float* x, int64_t rows, int64_t n, const std::vector<float>& w, const std::vector<float>& b,
                float* out);

// GELU (tanh form) read from a table indexed by the f16 value of x, as the
// reference engine computes it; x <= -10 gives 0 and x >= 10 gives x.
void gelu_inplace(float* x, int64_t n);

// Softmax of every row of n values after multiplying them by `scale`.
void softmax_rows(float* x, int64_t rows, int64_t n, float scale);

// x[r][i] += v[i] for every row.
void add_rows(float* x, int64_t rows, int64_t n, const float* v);

// dst[c][r] = src[r][c] for an r x c block read with leading dimension lds.
void transpose(const float* src, int64_t rows, int64_t cols, int64_t lds, float* dst, int64_t ldd);

}  // namespace mvw
