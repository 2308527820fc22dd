/*
 * Writes a seeded random-weight model file. Its first parts are a magic number and eleven header
 * integers, then the filter and vocabulary bytes copied verbatim from a template model, then every
 * tensor in a fixed order. ModelWriter owns the output stream and one Mersenne Twister seeded with
 * 1234, which all tensors draw from in turn, so changing the order or the shape of any tensor
 * changes the values of every later one. Matrices are quantised in blocks of 32 by quantizeBlock,
 * conv kernels are stored as f16, and norms and biases as f32. cachedRandomModel calls the writer
 * only when the target file is missing.
 */
#include "random_model.h"

#include "quant_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// Written first, as a 32-bit integer in host byte order.
constexpr uint32_t kMagic = 0x67676d6c;
constexpr int kBlock = 32;

// The mel filter and vocabulary blocks of a model file, verbatim.
std::string filterAndVocabularyBlocks(const std::string &path, int32_t mels) {
  std::ifstream in(path, std::ios::binary);
  // The 48 bytes are the magic plus the eleven header integers, the same count writeRandomModel
  // writes; they are skipped because the new file gets its own header.
  std::vector<char> head(48);
  if (!in.read(head.data(), 48)) throw std::runtime_error("cannot read " + path);
  auto readInt = [&]() {
    int32_t v = 0;
    in.read(reinterpret_cast<char *>(&v), 4);
    return v;
  };
  std::string blocks;
  auto keep = [&](int64_t bytes) {
    std::string part(size_t(bytes), '\0');
    in.read(part.data(), bytes);
    blocks += part;
  };
  const int32_t fileMels = readInt(), fft = readInt();
  // The template must have as many mel bins as the dimensions ask for, e.g. large-v3 with 128
  // needs a 128-bin template, not an 80-bin one.
  if (fileMels != mels || fft != 201) throw std::runtime_error(path + " has other mel filters");
  blocks.append(reinterpret_cast<const char *>(&fileMels), 4).append(reinterpret_cast<const char *>(&fft), 4);
  // Copies mels × fft float32 values, e.g. 80 × 201 × 4 = 64,320 bytes.
  keep(int64_t(mels) * fft * 4);
  const int32_t tokens = readInt();
  blocks.append(reinterpret_cast<const char *>(&tokens), 4);
  for (int32_t i = 0; i < tokens; ++i) {
    const int32_t length = readInt();
    blocks.append(reinterpret_cast<const char *>(&length), 4);
    keep(length);
  }
  // Reads in the loop are not checked one by one: a short read leaves the stream failed, and this
  // one test catches it.
  if (!in) throw std::runtime_error("cannot read the vocabulary of " + path);
  return blocks;
}

void putF16(std::string &out, float x) {
  const uint16_t h = mvw::f32_to_f16(x);
  out.append(reinterpret_cast<const char *>(&h), 2);
}

// One block of 32 values, quantised as the reference quantiser does.
void quantizeBlock(const float *x, WeightType type, std::string &out) {
  uint8_t codes[kBlock];
  // Q5_1 spreads the block's range over codes 0..31 with an offset, e.g. lo = -1, hi = 2.1 gives d
  // = 0.1, and x = 0.5 becomes int(15 + 0.5) = 15.
  if (type == WeightType::Q5_1) {
    const auto [lo, hi] = std::minmax_element(x, x + kBlock);
    const float d = (*hi - *lo) / 31.0f;
    const float inverse = d != 0.0f ? 1.0f / d : 0.0f;
    for (int j = 0; j < kBlock; ++j) codes[j] = uint8_t(std::min(31, int((x[j] - *lo) * inverse + 0.5f)));
    putF16(out, d);
    putF16(out, *lo);
  } else {
    // Q5_0 takes the value of largest magnitude with its sign. For max = 2, d = -0.125 and inverse
    // = -8, so x = 2 gives code 0, while x = -2 gives 32, clamped to 31.
    const float max = *std::max_element(x, x + kBlock, [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    const float d = max / -16.0f;
    const float inverse = d != 0.0f ? 1.0f / d : 0.0f;
    for (int j = 0; j < kBlock; ++j) codes[j] = uint8_t(std::min(31, int(x[j] * inverse + 16.5f)));
    putF16(out, d);
  }
  // Bit 4 of each 5-bit code goes into one 32-bit mask; the low nibbles of codes j and j + 16
  // share byte j. A block is then 24 bytes for Q5_1 and 22 for Q5_0.
  uint32_t high = 0;
  for (int j = 0; j < kBlock; ++j) high |= uint32_t((codes[j] >> 4) & 1) << j;
  out.append(reinterpret_cast<const char *>(&high), 4);
  for (int j = 0; j < kBlock / 2; ++j) out.push_back(char((codes[j] & 0xF) | ((codes[j + 16] & 0xF) << 4)));
}

class ModelWriter {
 public:
  // Fails at once when the output cannot be opened, before any header bytes are attempted.
  ModelWriter(const std::string &path, WeightType type) : _out(path, std::ios::binary), _type(type) {
    if (!_out) throw std::runtime_error("cannot write " + path);
  }

  void raw(const std::string &bytes) { write(bytes.data(), bytes.size()); }
  void int32(int32_t v) { write(&v, 4); }

  // ne innermost first; `stored`: 0 f32, 1 f16, or the quantised type.
  void tensor(const std::string &name, std::vector<int32_t> ne, int32_t stored, float mean, float spread) {
    // Each tensor record is its rank, name length, stored type, dimensions and name, then the
    // data.
    int64_t count = 1;
    for (int32_t n : ne) count *= n;
    int32(int32_t(ne.size()));
    int32(int32_t(name.size()));
    int32(stored);
    for (int32_t n : ne) int32(n);
    raw(name);
    std::normal_distribution<float> normal(mean, spread);
    // Values are made and written 32,768 at a time, so memory stays flat. The large-v3 token
    // embedding (1280 × 51866 = 66,388,480 values) takes 2027 chunks.
    std::vector<float> values(kBlock * 1024);
    std::string bytes;
    for (int64_t done = 0; done < count; done += int64_t(values.size())) {
      const int64_t n = std::min<int64_t>(int64_t(values.size()), count - done);
      for (int64_t i = 0; i < n; ++i) values[size_t(i)] = normal(_random);
      bytes.clear();
      if (stored == 0) {
        bytes.append(reinterpret_cast<const char *>(values.data()), size_t(n) * 4);
      } else if (stored == 1) {
        for (int64_t i = 0; i < n; ++i) putF16(bytes, values[size_t(i)]);
      } else {
        for (int64_t i = 0; i < n; i += kBlock) quantizeBlock(&values[size_t(i)], _type, bytes);
      }
      raw(bytes);
    }
  }

  void linear(const std::string &prefix, int32_t in, int32_t out, bool bias) {
    // The spread shrinks with the input width, e.g. 1/sqrt(512) ≈ 0.044 for base.
    tensor(prefix + ".weight", {in, out}, int32_t(_type), 0.0f, 1.0f / std::sqrt(float(in)));
    if (bias) tensor(prefix + ".bias", {out}, 0, 0.0f, 0.1f);
  }
  void norm(const std::string &prefix, int32_t width) {
    tensor(prefix + ".weight", {width}, 0, 1.0f, 0.1f);
    tensor(prefix + ".bias", {width}, 0, 0.0f, 0.1f);
  }
  void attention(const std::string &prefix, int32_t s) {
    linear(prefix + ".query", s, s, true);
    linear(prefix + ".key", s, s, false);
    linear(prefix + ".value", s, s, true);
    linear(prefix + ".out", s, s, true);
  }
  void mlp(const std::string &prefix, int32_t s) {
    linear(prefix + ".mlp.0", s, 4 * s, true);
    linear(prefix + ".mlp.2", 4 * s, s, true);
    norm(prefix + ".mlp_ln", s);
  }

 private:
  // A large model can fill the disk: stop at the first failed write.
  void write(const void *bytes, size_t size) {
    if (!_out.write(static_cast<const char *>(bytes), std::streamsize(size))) throw std::runtime_error("write failed");
  }

  std::ofstream _out;
  WeightType _type;
  // Shared by every tensor in write order; the fixed seed makes equal arguments give an identical
  // file.
  std::mt19937 _random{1234};
};

}  // namespace

void writeRandomModel(const std::string &path, const ModelDims &dims, WeightType type,
                      const std::string &templateModel) {
  const std::string blocks = filterAndVocabularyBlocks(templateModel, dims.mels);
  ModelWriter file(path, type);
  const int32_t s = dims.state;
  // Written in this order straight after the magic; with it they make the 48 bytes the template
  // reader skips.
  const int32_t hparams[] = {dims.vocab,
                             1500,
                             s,
                             dims.heads,
                             dims.encoderLayers,
                             448,
                             s,
                             dims.heads,
                             dims.decoderLayers,
                             dims.mels,
                             1000 * 2 + (type == WeightType::Q5_1 ? 9 : 8)};
  file.int32(int32_t(kMagic));
  for (int32_t v : hparams) file.int32(v);
  // The copied filter and vocabulary bytes sit between the header and the first tensor.
  file.raw(blocks);

  file.tensor("encoder.positional_embedding", {s, 1500}, 0, 0.0f, 1.0f);
  file.tensor("encoder.conv1.weight", {3, dims.mels, s}, 1, 0.0f, 1.0f / std::sqrt(3.0f * dims.mels));
  file.tensor("encoder.conv1.bias", {1, s}, 0, 0.0f, 0.1f);
  file.tensor("encoder.conv2.weight", {3, s, s}, 1, 0.0f, 1.0f / std::sqrt(3.0f * s));
  file.tensor("encoder.conv2.bias", {1, s}, 0, 0.0f, 0.1f);
  for (int i = 0; i < dims.encoderLayers; ++i) {
    const std::string block = "encoder.blocks." + std::to_string(i);
    file.attention(block + ".attn", s);
    file.norm(block + ".attn_ln", s);
    file.mlp(block, s);
  }
  file.norm("encoder.ln_post", s);
  file.tensor("decoder.positional_embedding", {s, 448}, 0, 0.0f, 2.0f);
  // The token embedding is quantised like the linear weights, with a wider spread: 4/sqrt(512) ≈
  // 0.177 for base.
  file.tensor("decoder.token_embedding.weight", {s, dims.vocab}, int32_t(type), 0.0f, 4.0f / std::sqrt(float(s)));
  for (int i = 0; i < dims.decoderLayers; ++i) {
    const std::string block = "decoder.blocks." + std::to_string(i);
    file.attention(block + ".attn", s);
    file.norm(block + ".attn_ln", s);
    file.attention(block + ".cross_attn", s);
    file.norm(block + ".cross_attn_ln", s);
    file.mlp(block, s);
  }
  file.norm("decoder.ln", s);
}

std::string cachedRandomModel(const std::string &cacheDir, const ModelDims &dims, WeightType type,
                              const std::string &templateModel) {
  const std::filesystem::path path =
      std::filesystem::path(cacheDir) /
      (std::string(dims.name) + "-random-q5_" + (type == WeightType::Q5_0 ? "0" : "1") + ".bin");
  // Writing to ".tmp" and renaming means an interrupted write never leaves a file that this
  // existence check would accept.
  if (!std::filesystem::exists(path)) {
    std::filesystem::create_directories(path.parent_path());
    std::printf("writing %s ...\n", path.c_str());
    const std::string temporary = path.string() + ".tmp";
    writeRandomModel(temporary, dims, type, templateModel);
    std::filesystem::rename(temporary, path);
  }
  return path.string();
}

}  // namespace bench
