// Random-weight Whisper models in the ggml file layout, for speed and memory
// benchmarks at real model dimensions (their transcripts mean nothing).
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct ModelDims {
  const char *name;
  int32_t state, heads, encoderLayers, decoderLayers, mels, vocab;
};

inline constexpr ModelDims kBaseDims{"base", 512, 8, 6, 6, 80, 51865};
inline constexpr ModelDims kSmallDims{"small", 768, 12, 12, 12, 80, 51865};
inline constexpr ModelDims kLargeV3Dims{"large-v3", 1280, 20, 32, 32, 128, 51866};

enum class WeightType { Q5_0 = 6, Q5_1 = 7 };

// Writes a model with `dims` whose matrices are stored as `type` (the conv
// kernels f16, the rest f32, as the quantiser of the reference leaves them).
// The mel filters and the vocabulary are copied from `templateModel`, a model
// file with the same number of mel bins. Weights are seeded, so the same
// arguments give the same file.
void writeRandomModel(const std::string &path, const ModelDims &dims, WeightType type,
                      const std::string &templateModel);

// The path of "<dims.name>-random-q5_<0|1>.bin" in `cacheDir`, written there first (through a
// temporary file) when it is missing. The models are large and a script makes them again,
// so they live in the build folder, not in the repository.
std::string cachedRandomModel(const std::string &cacheDir, const ModelDims &dims, WeightType type,
                              const std::string &templateModel);

}  // namespace bench
