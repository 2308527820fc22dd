// The matrix kernels against the summation order they promise: every SIMD
// path must give the same bits as the order written out plainly here, and a
// quantised product must not depend on how many activation rows it gets.
#include "quant_kernels.h"

#include "lane_gemm.h"
#include "thread_pool.h"
#include "tree_sum.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Four 16-lane accumulators over 64-element steps, folded (0+2, 1+3, 0+1),
// a 16-lane tree sum, then the rest one by one (in double for f16 operands).
float reference_order_dot(const float *x, const float *y, int64_t n, bool f16_operands) {
  float acc[4][16] = {};
  const int64_t np = n & ~int64_t{63};
  for (int64_t i = 0; i < np; i += 64)
    for (int j = 0; j < 4; ++j)
      for (int l = 0; l < 16; ++l) acc[j][l] = std::fma(x[i + 16 * j + l], y[i + 16 * j + l], acc[j][l]);
  for (int l = 0; l < 16; ++l) {
    acc[0][l] += acc[2][l];
    acc[1][l] += acc[3][l];
    acc[0][l] += acc[1][l];
  }
  float sum = mvw::tree_sum16(acc[0]);
  if (f16_operands) {
    double d = sum;
    for (int64_t i = np; i < n; ++i) d += static_cast<double>(x[i] * y[i]);
    return static_cast<float>(d);
  }
  for (int64_t i = np; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

std::vector<float> random_floats(size_t n, std::mt19937 &rng) {
  std::normal_distribution<float> normal;
  std::vector<float> v(n);
  for (float &x : v) x = normal(rng);
  return v;
}

// Every float product must give the plain order's bits: the dot-product
// kernel, and the encoder's products over many rows, which read b from
// column panels (made from b by columns or by rows) and keep eight results to
// a register. The shapes cover one 64-long step alone, several steps,
// remainders in single and double precision, and rows and columns that fill
// no whole tile.
TEST(QuantKernels, FloatProductsAddInTheReferenceOrder) {
  std::mt19937 rng(11);
  mvw::ThreadPool pool(2);
  struct Shape {
    int64_t m, n, k;
  };
  for (const Shape &sh :
       {Shape{1, 7, 64}, Shape{2, 3, 64}, Shape{7, 37, 64}, Shape{50, 70, 64}, Shape{5, 9, 240}, Shape{3, 64, 1500},
        Shape{9, 64, 1500}, Shape{50, 70, 192}, Shape{4, 33, 192}, Shape{1, 16, 128}, Shape{4, 5, 40}}) {
    for (const auto operands : {mvw::Operands::F32, mvw::Operands::F16}) {
      SCOPED_TRACE(std::to_string(sh.m) + "x" + std::to_string(sh.n) + "x" + std::to_string(sh.k));
      const std::vector<float> a = random_floats(static_cast<size_t>(sh.m * sh.k), rng);
      const std::vector<float> b = random_floats(static_cast<size_t>(sh.n * sh.k), rng);  // [n][k]
      std::vector<float> b_rows(b.size());                                                // the same, [k][n]
      for (int64_t j = 0; j < sh.n; ++j)
        for (int64_t e = 0; e < sh.k; ++e) b_rows[e * sh.n + j] = b[j * sh.k + e];
      mvw::ColumnPanels from_columns, from_rows;
      from_columns.pack_columns(b.data(), sh.k, sh.k, sh.n);
      from_rows.pack_rows(b_rows.data(), sh.n, sh.k, sh.n);
      std::vector<float> c(static_cast<size_t>(sh.m * sh.n)), c_columns(c.size()), c_rows(c.size());
      mvw::gemm_f32_nt(sh.m, sh.n, sh.k, a.data(), sh.k, b.data(), sh.k, c.data(), sh.n, pool, operands);
      mvw::lane_gemm(sh.m, a.data(), sh.k, from_columns, c_columns.data(), sh.n, pool, operands);
      mvw::lane_gemm_serial(sh.m, a.data(), sh.k, from_rows, 0, from_rows.panels(), c_rows.data(), sh.n, operands);
      for (int64_t i = 0; i < sh.m; ++i)
        for (int64_t j = 0; j < sh.n; ++j) {
          const float expected =
              reference_order_dot(a.data() + i * sh.k, b.data() + j * sh.k, sh.k, operands == mvw::Operands::F16);
          ASSERT_EQ(c[i * sh.n + j], expected) << "at " << i << "," << j;
          ASSERT_EQ(c_columns[i * sh.n + j], expected) << "panels by columns, at " << i << "," << j;
          ASSERT_EQ(c_rows[i * sh.n + j], expected) << "panels by rows, at " << i << "," << j;
        }
    }
  }
}

// Random blocks of a quantised type: f16 scales and minimums of ordinary
// size, random code bytes.
std::vector<uint8_t> random_quantized(mvw::TensorType type, int64_t rows, int64_t cols, std::mt19937 &rng) {
  const int bb = mvw::block_bytes(type);
  std::vector<uint8_t> data(static_cast<size_t>(rows * cols / 32 * bb));
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<float> scale(0.001f, 0.05f);
  for (uint8_t &v : data) v = static_cast<uint8_t>(byte(rng));
  const bool has_min = type == mvw::TensorType::Q4_1 || type == mvw::TensorType::Q5_1;
  for (size_t at = 0; at < data.size(); at += static_cast<size_t>(bb)) {
    const uint16_t d = mvw::f32_to_f16(scale(rng));
    std::memcpy(&data[at], &d, 2);
    if (has_min) {
      const uint16_t m = mvw::f32_to_f16(-16.0f * scale(rng));
      std::memcpy(&data[at + 2], &m, 2);
    }
  }
  return data;
}

// Decoding (few activation rows) and the encoder (many rows) take different
// kernels; a row's result must not depend on which one ran.
TEST(QuantKernels, QuantisedProductsDoNotDependOnTheNumberOfRows) {
  std::mt19937 rng(13);
  mvw::ThreadPool pool(2);
  const int64_t rows = 70;  // not a whole number of the many-row kernel's panels of eight
  struct Case {
    mvw::TensorType type;
    int64_t n_x, cols;
  };
  // Up to eight rows go through the kernel that decodes each weight block once; more through panels,
  // in blocks of 128 activation rows; rows of more than 32 blocks take their scales in several runs.
  for (const Case &c :
       {Case{mvw::TensorType::Q4_0, 9, 256}, Case{mvw::TensorType::Q4_1, 9, 256}, Case{mvw::TensorType::Q5_0, 9, 256},
        Case{mvw::TensorType::Q5_1, 9, 256}, Case{mvw::TensorType::Q8_0, 9, 256}, Case{mvw::TensorType::Q5_1, 5, 256},
        Case{mvw::TensorType::Q5_0, 8, 256}, Case{mvw::TensorType::Q5_1, 150, 1280},
        Case{mvw::TensorType::Q8_0, 131, 1280}, Case{mvw::TensorType::Q4_0, 140, 256}}) {
    SCOPED_TRACE(std::string(mvw::type_name(c.type)) + ", " + std::to_string(c.n_x) + " rows of " +
                 std::to_string(c.cols));
    const int64_t cols = c.cols;
    const std::vector<uint8_t> data = random_quantized(c.type, rows, cols, rng);
    const mvw::WeightMatrix w{c.type, cols, rows, data.data()};
    const std::vector<float> x = random_floats(static_cast<size_t>(c.n_x * cols), rng);
    std::vector<float> all(static_cast<size_t>(c.n_x * rows));
    mvw::matmul(w, x.data(), c.n_x, all.data(), nullptr, pool);
    for (int64_t r = 0; r < c.n_x; ++r) {
      std::vector<float> one(static_cast<size_t>(rows));
      mvw::matmul(w, x.data() + r * cols, 1, one.data(), nullptr, pool);
      for (int64_t o = 0; o < rows; ++o) ASSERT_EQ(one[o], all[r * rows + o]) << "row " << r << " output " << o;
    }
  }
}

}  // namespace
