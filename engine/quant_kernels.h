// Tensor storage types of ggml model files and the matrix products over them.
//
// Products follow the arithmetic of the reference engine so that results
// agree closely: f16 weights meet f16-rounded activations, quantised weights
// meet activations quantised to 8-bit blocks (Q8_0 for the symmetric types,
// Q8_1 for the types with a block minimum) and are multiplied in integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mvw {

class ThreadPool;

enum class TensorType : int32_t {
    F32 = 0,
    F16 = 1,
    Q4_0 = 2,
    Q4_1 = 3,
    Q5_0 = 6,
    Q5_1 = 7,
    Q8_0 = 8,
};

// True for the type ids this engine can read.
bool is_supported_type(int32_t type_id);
bool is_quantized(TensorType type);
// Elements per block (1 for the float types) and bytes per block.
int block_elements(TensorType type);
int block_bytes(TensorType type);
const char* type_name(TensorType type);

float f16_to_f32(uint16_t h);
uint16_t f32_to_f16(float f);  // round to nearest even
inline float round_to_f16(float f) { return f16_to_f32(f32_to_f16(f)); }

// Expands n elements (a multiple of the block size) of a row to floats.
void dequantize_row(TensorType type, const uint8_t* src, float* dst, int64_t n);

// A weight matrix of `rows` rows with `cols` contiguous elements each, as
// stored in the model file (possibly unaligned).
struct WeightMatrix {
    TensorType type = TensorType::F32;
    int64_t cols = 0;
    int64_t rows = 0;
    const uint8_t* data = nullptr;
    size_t row_bytes() const;
    const uint8_t* row(int64_t r) const { return data + static_cast<size_t>(r) * row_bytes(); }
};

// y[r][o] = bias[o] + sum_i W[o][i] * x[r][i] for r < n_x, o < W.rows.
// x is n_x rows of W.cols floats, y is n_x rows of W.rows floats; bias may be null.
void matmul(const WeightMatrix& w, const float* x, int64_t n_x, float* y, const float* bias, ThreadPool& pool);

// How a float product adds up its terms (see quant_kernels.cpp). F32 and F16
// name what the operands were before widening to f32: both add in the
// reference engine's single-precision order, f16 products add their last
// terms in double precision.
enum class Operands { F32, F16 };

// C[i][j] = sum_k A[i][k] * B[j][k] in single precision, for i < m, j < n.
void gemm_f32_nt(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda, const float* b, int64_t ldb, float* c,
                 int64_t ldc, ThreadPool& pool, Operands operands);

// The same product on the calling thread alone, for callers that spread
// independent products over the pool themselves.
void gemm_f32_nt_serial(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda, const float* b, int64_t ldb,
                        float* c, int64_t ldc, Operands operands);

// Whether the AVX2/FMA kernels are in use on this machine.
bool simd_kernels_active();

}  // namespace mvw
