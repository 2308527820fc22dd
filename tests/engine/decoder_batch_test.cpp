// Candidates decoded side by side must give each sequence exactly the
// numbers it gets when decoded alone, and sequences reused from an earlier
// window must not carry anything over.
#include "decoder.h"
#include "encoder.h"
#include "engine_fixtures.h"
#include "mel.h"
#include "model_file.h"
#include "thread_pool.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace engine_test;

namespace {

constexpr int kCandidates = 5;
constexpr int kSteps = 12;

int32_t token_at(int candidate, int step) { return 220 + 37 * candidate + 11 * step; }

// Candidate 2 stops after step 4, as a candidate that reached its end does.
bool live_at(int candidate, int step) { return candidate != 2 || step < 4; }

using Logits = std::vector<std::vector<std::vector<float>>>;  // [candidate][step][vocab]

Logits decode_alone(const mvw::Model &model, const mvw::CrossCache &cross, const std::vector<int32_t> &prompt,
                    mvw::ThreadPool &pool) {
  Logits out(kCandidates);
  for (int j = 0; j < kCandidates; ++j) {
    mvw::DecoderSequence seq(model);
    seq.feed(prompt, cross, pool);
    for (int i = 0; i < kSteps && live_at(j, i); ++i) out[j].push_back(seq.feed({token_at(j, i)}, cross, pool));
  }
  return out;
}

Logits decode_together(const mvw::Model &model, const mvw::CrossCache &cross, const std::vector<int32_t> &prompt,
                       std::vector<mvw::DecoderSequence> &seqs, mvw::ThreadPool &pool) {
  seqs[0].reset();
  seqs[0].feed(prompt, cross, pool);
  for (int j = 1; j < kCandidates; ++j) seqs[j].share_prefix_of(seqs[0]);
  mvw::DecoderBatch batch(model);
  Logits out(kCandidates);
  const size_t n_vocab = static_cast<size_t>(model.hp.n_vocab);
  for (int i = 0; i < kSteps; ++i) {
    std::vector<mvw::DecoderSequence *> live;
    std::vector<int32_t> tokens;
    std::vector<int> who;
    for (int j = 0; j < kCandidates; ++j) {
      if (!live_at(j, i)) continue;
      live.push_back(&seqs[j]);
      tokens.push_back(token_at(j, i));
      who.push_back(j);
    }
    const std::span<const float> logits = batch.feed_each(live, tokens, cross, pool);
    for (size_t r = 0; r < who.size(); ++r)
      out[who[r]].emplace_back(logits.begin() + r * n_vocab, logits.begin() + (r + 1) * n_vocab);
  }
  return out;
}

void expect_bit_identical(const Logits &alone, const Logits &together) {
  ASSERT_EQ(alone.size(), together.size());
  for (size_t j = 0; j < alone.size(); ++j) {
    ASSERT_EQ(alone[j].size(), together[j].size()) << "candidate " << j;
    for (size_t i = 0; i < alone[j].size(); ++i)
      EXPECT_EQ(std::memcmp(alone[j][i].data(), together[j][i].data(), alone[j][i].size() * sizeof(float)), 0)
          << "candidate " << j << ", step " << i;
  }
}

class DecoderBatchTest : public ::testing::TestWithParam<const char *> {};

// The base-size model, whose 64-wide heads fill whole 64-element steps, sits
// beside the checkouts on the shared development machine only.
std::filesystem::path batch_model_path(const std::string &name) {
  if (name != "base-random-q5_1.bin") return model_path(name);
  return std::filesystem::path(VEXILA_REFERENCE_MODELS_DIR) / name;
}

TEST_P(DecoderBatchTest, CandidatesTogetherEqualEachDecodedAlone) {
  const std::filesystem::path path = batch_model_path(GetParam());
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not found";
  const auto model = mvw::load_model(path.string());
  mvw::ThreadPool pool(2);
  const std::vector<float> samples = read_clip("vi_5s");
  const mvw::MelSpectrogram mel = mvw::compute_log_mel(samples.data(), static_cast<int64_t>(samples.size()),
                                                       model->mel_filters.data(), model->hp.n_mels, pool);
  const mvw::CrossCache cross =
      mvw::compute_cross_cache(*model, mvw::encode_window(*model, mvw::mel_window(mel, 0), pool), pool);
  // The candidates after the first read the prompt from its cells and have
  // room only for what they decode themselves, as a transcription makes them.
  std::vector<mvw::DecoderSequence> seqs;
  for (int j = 0; j < kCandidates; ++j) seqs.emplace_back(*model, j == 0 ? 0 : kSteps);
  // A long prompt first leaves its cells behind in every sequence; the short
  // one after it must not see them.
  const std::vector<int32_t> long_prompt = {50361, 400, 401, 402, 403, 404, 405, 406, 50258, 50259, 50359};
  const std::vector<int32_t> short_prompt = {50258, 50259, 50359};
  for (const auto *prompt : {&long_prompt, &short_prompt}) {
    SCOPED_TRACE("prompt of " + std::to_string(prompt->size()));
    expect_bit_identical(decode_alone(*model, cross, *prompt, pool),
                         decode_together(*model, cross, *prompt, seqs, pool));
  }
  // Candidate 1 has filled its own cells: a further position is refused, not written past them.
  EXPECT_THROW(seqs[1].feed({220}, cross, pool), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Models, DecoderBatchTest,
                         ::testing::Values("tiny-random-f32.bin", "tiny-random-f16.bin", "tiny-random-q5_1.bin",
                                           "tiny-random-v3-q5_0.bin", "base-random-q5_1.bin"),
                         [](const auto &test) {
                           std::string name = test.param;
                           for (char &c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
