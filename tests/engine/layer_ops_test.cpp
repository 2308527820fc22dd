// GELU as the reference computes it: read from a table indexed by the f16
// value of x, 0 at or below -10 and x itself at or above 10. The vector path
// must give the same bits as that definition for every input, tails included.
#include "layer_ops.h"

#include "quant_kernels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

float gelu_by_definition(float x) {
  if (x <= -10.0f) return 0.0f;
  if (x >= 10.0f) return x;
  const float h = mvw::round_to_f16(x);
  const float g = 0.5f * h * (1.0f + std::tanh(0.79788456080286535587989211986876f * h * (1.0f + 0.044715f * h * h)));
  return mvw::round_to_f16(g);
}

TEST(LayerOps, GeluMatchesItsDefinitionEverywhere) {
  std::vector<float> x;
  for (float v = -12.0f; v <= 12.0f; v += 0.00137f) x.push_back(v);
  for (float v : {-10.0f, 10.0f, -9.9999f, 9.9999f, 0.0f, -0.0f, 1e-8f, -1e-8f, 6e-5f}) x.push_back(v);
  x.push_back(0.5f);  // leaves a tail shorter than one vector
  std::vector<float> y = x;
  mvw::gelu_inplace(y.data(), static_cast<int64_t>(y.size()));
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], gelu_by_definition(x[i])) << "x = " << x[i];
}

}  // namespace
