// The exponential of the softmax: its vector and scalar forms must give the
// same bits for every input, tails included, and stay within 2.5 units in
// the last place of e^x (the worst measured is 2.22).
#include "vector_exp.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

std::vector<float> sweep() {
  std::vector<float> x;
  for (float v = -110.0f; v <= 89.0f; v += 0.000731f) x.push_back(v);
  for (float v : {0.0f, -0.0f, -104.0f, -103.97f, -87.34f, -87.3f, 88.0f, 88.01f, 1e-30f, -1e-30f,
                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()})
    x.push_back(v);
  x.push_back(-0.5f);  // leaves a tail shorter than one vector
  return x;
}

TEST(VectorExp, VectorFormEqualsTheScalarFormBitForBit) {
  const std::vector<float> x = sweep();
  for (const float shift : {0.0f, 3.25f}) {
    std::vector<float> y(x.size());
    mvw::exp_poly_shifted(x.data(), shift, y.data(), static_cast<int64_t>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) {
      const float expected = mvw::exp_poly(x[i] - shift);
      if (std::isnan(expected))
        ASSERT_TRUE(std::isnan(y[i])) << "x = " << x[i];
      else
        ASSERT_EQ(y[i], expected) << "x = " << x[i] << ", shift " << shift;
    }
  }
}

TEST(VectorExp, StaysWithinTwoAndAHalfUnitsInTheLastPlace) {
  for (const float x : sweep()) {
    const float y = mvw::exp_poly(x);
    if (std::isnan(x) || x < -104.0f) {
      EXPECT_EQ(y, 0.0f) << "x = " << x;
      continue;
    }
    if (x > 88.0f) {
      EXPECT_EQ(y, std::numeric_limits<float>::infinity()) << "x = " << x;
      continue;
    }
    const double exact = std::exp(static_cast<double>(x));
    // One unit in the last place of the exact value; subnormal results
    // have the smallest subnormal as theirs.
    const double ulp = std::max(std::ldexp(1.0, std::ilogb(exact) - 23), std::ldexp(1.0, -149));
    ASSERT_LE(std::fabs(y - exact), 2.5 * ulp) << "x = " << x;
  }
  EXPECT_EQ(mvw::exp_poly(0.0f), 1.0f);
}

}  // namespace
