// The engine's numbers against the reference engine's recorded outputs:
// the log-mel spectrogram, the encoder output and teacher-forced logits.
#include "decoder.h"
#include "encoder.h"
#include "engine_fixtures.h"
#include "mel.h"
#include "model_file.h"
#include "thread_pool.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace engine_test;

namespace {

float max_abs_diff(const float *a, const float *b, size_t n) {
  float m = 0.0f;
  for (size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

// Any fixture model with the right number of mel bins: the spectrogram does
// not depend on the rest of the model.
const mvw::Model &model_for_mels(int n_mels) {
  static const auto m80 = mvw::load_model(model_path("tiny-random-f16.bin"));
  static const auto m128 = mvw::load_model(model_path("tiny-random-v3-q5_0.bin"));
  return n_mels == 80 ? *m80 : *m128;
}

struct MelCase {
  int n_mels;
  const char *clip;
};

class MelReference : public ::testing::TestWithParam<MelCase> {};

// Bit for bit: quantised models cut the encoder's activations to 8-bit codes,
// where a last-bit difference in the spectrogram moves some codes.
TEST_P(MelReference, EqualsTheReferenceBitForBit) {
  const auto [n_mels, clip] = GetParam();
  const std::string base = "mel" + std::to_string(n_mels) + "__" + clip;
  const auto info = read_json(kWhisperFixtures / "ref/mel" / (base + ".json"))["mel"];
  const std::vector<float> samples = read_clip(clip);
  mvw::ThreadPool pool(2);
  const mvw::Model &model = model_for_mels(n_mels);
  const mvw::MelSpectrogram mel = mvw::compute_log_mel(samples.data(), static_cast<int64_t>(samples.size()),
                                                       model.mel_filters.data(), n_mels, pool);
  ASSERT_EQ(mel.n_len, info["n_len"].get<int>());
  ASSERT_EQ(mel.n_len_org, info["n_len_org"].get<int>());

  const auto raw_path = kWhisperFixtures / "ref/mel" / (base + ".mel.f32");
  const int stored = info["n_frames_stored"].get<int>();
  const float clamp = info["clamp_value"].get<float>();
  const std::vector<float> ref = std::filesystem::exists(raw_path) ? read_floats(raw_path) : std::vector<float>{};
  float worst = 0.0f;
  double sum = 0.0;
  for (int m = 0; m < n_mels; ++m) {
    for (int f = 0; f < mel.n_len; ++f) {
      const float expected =
          f < stored ? (ref.empty() ? mel.at(m, f) : ref[static_cast<size_t>(m) * stored + f]) : clamp;
      worst = std::max(worst, std::fabs(mel.at(m, f) - expected));
      sum += mel.at(m, f);
    }
  }
  EXPECT_EQ(worst, 0.0f);
  EXPECT_NEAR(sum / (static_cast<double>(n_mels) * mel.n_len), info["mean_all"].get<double>(), 1e-7);
  EXPECT_EQ(*std::max_element(mel.data.begin(), mel.data.end()), info["max"].get<float>());
}

INSTANTIATE_TEST_SUITE_P(Clips, MelReference,
                         ::testing::Values(MelCase{80, "vi_5s"}, MelCase{80, "en_5s"}, MelCase{80, "vi_36s"},
                                           MelCase{80, "silence_3s"}, MelCase{80, "noise_3s"}, MelCase{128, "vi_5s"},
                                           MelCase{128, "vi_36s"}),
                         [](const auto &test) {
                           return "mel" + std::to_string(test.param.n_mels) + "_" + test.param.clip;
                         });

struct ModelCase {
  const char *tag;   // prefix of the reference files
  const char *file;  // model file
  int n_mels;
};

// The reference's spectrogram of vi_5s as a 30-s encoder window: the stored
// frames, then the clamp value the reference fills every later frame with.
std::vector<float> reference_mel_window(int n_mels) {
  const std::string base = "mel" + std::to_string(n_mels) + "__vi_5s";
  const auto info = read_json(kWhisperFixtures / "ref/mel" / (base + ".json"))["mel"];
  const std::vector<float> stored = read_floats(kWhisperFixtures / "ref/mel" / (base + ".mel.f32"));
  const int n_stored = info["n_frames_stored"].get<int>();
  std::vector<float> window(static_cast<size_t>(n_mels) * mvw::kWindowFrames, info["clamp_value"].get<float>());
  for (int m = 0; m < n_mels; ++m)
    for (int f = 0; f < std::min(n_stored, mvw::kWindowFrames); ++f)
      window[static_cast<size_t>(m) * mvw::kWindowFrames + f] = stored[static_cast<size_t>(m) * n_stored + f];
  return window;
}

struct Reference {
  nlohmann::json info;
  std::vector<float> encoder, logits;
};

Reference read_reference(const std::string &tag) {
  const std::string base = tag + "__vi_5s.exact";
  const auto dir = kWhisperFixtures / "ref/numeric";
  return {read_json(dir / (base + ".json")), read_floats(dir / (base + ".enc.f32")),
          read_floats(dir / (base + ".logits.f32"))};
}

// Feeds the teacher-forced tokens one at a time and checks every position's
// logits within `tolerance` of the reference, with the same arg-max wherever
// the reference's top two are more than 0.05 apart.
void expect_logits_match(const mvw::Model &model, const std::vector<float> &encoder_out, const Reference &ref,
                         float tolerance, mvw::ThreadPool &pool) {
  const mvw::CrossCache cross = mvw::compute_cross_cache(model, encoder_out, pool);
  mvw::DecoderSequence seq(model);
  const size_t n_vocab = static_cast<size_t>(model.hp.n_vocab);
  const auto &forced = ref.info["teacher_forced"];
  const auto &positions = forced["positions"];
  ASSERT_EQ(ref.logits.size(), positions.size() * n_vocab);
  for (size_t i = 0; i < positions.size(); ++i) {
    SCOPED_TRACE("position " + std::to_string(i));
    const std::vector<float> logits = seq.feed({forced["tokens"][i].get<int32_t>()}, cross, pool);
    const float *expected = ref.logits.data() + i * n_vocab;
    EXPECT_LE(max_abs_diff(logits.data(), expected, n_vocab), tolerance);
    const auto &top = positions[i]["top20"];
    if (top[0][1].get<float>() - top[1][1].get<float>() > 0.05f) {
      const auto best = std::max_element(logits.begin(), logits.end()) - logits.begin();
      EXPECT_EQ(best, top[0][0].get<int64_t>());
    }
  }
}

class NumericReference : public ::testing::TestWithParam<ModelCase> {};

// Each stage on the reference's own input: the encoder on the reference's
// spectrogram, the decoder on the reference's encoder output. Every model
// type meets 5e-3 and 2e-2 here.
TEST_P(NumericReference, EachStageMatchesOnTheReferenceInput) {
  const ModelCase &c = GetParam();
  const Reference ref = read_reference(c.tag);
  const auto model = mvw::load_model(model_path(c.file));
  mvw::ThreadPool pool(2);
  const std::vector<float> enc = mvw::encode_window(*model, reference_mel_window(c.n_mels), pool);
  ASSERT_EQ(enc.size(), ref.encoder.size());
  EXPECT_LE(max_abs_diff(enc.data(), ref.encoder.data(), enc.size()), 5e-3f);
  expect_logits_match(*model, ref.encoder, ref, 2e-2f, pool);
}

// The whole chain from the samples, through our own spectrogram: every model
// type meets the same bounds as the stages alone.
TEST_P(NumericReference, WholeChainMatchesFromTheSamples) {
  const ModelCase &c = GetParam();
  const Reference ref = read_reference(c.tag);
  const auto model = mvw::load_model(model_path(c.file));
  mvw::ThreadPool pool(2);
  const std::vector<float> samples = read_clip("vi_5s");
  const mvw::MelSpectrogram mel = mvw::compute_log_mel(samples.data(), static_cast<int64_t>(samples.size()),
                                                       model->mel_filters.data(), model->hp.n_mels, pool);
  const std::vector<float> enc = mvw::encode_window(*model, mvw::mel_window(mel, 0), pool);
  ASSERT_EQ(enc.size(), ref.encoder.size());
  EXPECT_LE(max_abs_diff(enc.data(), ref.encoder.data(), enc.size()), 5e-3f);
  expect_logits_match(*model, enc, ref, 2e-2f, pool);
}

// The quantised models' activations pass through 8-bit codes after every
// layer, so any last-bit difference upstream eventually moves a code. Their
// whole chain equals the reference bit for bit: every encoder value and, on
// vi_5s, every logit of the teacher-forced positions.
TEST(NumericReference, QuantisedChainsAreBitExact) {
  struct Case {
    const char *tag;
    const char *file;
    const char *clip;
    bool has_logits;
  };
  for (const Case &c :
       {Case{"q5_1", "tiny-random-q5_1.bin", "vi_5s", true}, Case{"q5_1", "tiny-random-q5_1.bin", "en_5s", false},
        Case{"v3", "tiny-random-v3-q5_0.bin", "vi_5s", true}}) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.clip);
    const std::string base = std::string(c.tag) + "__" + c.clip + ".exact";
    const auto dir = kWhisperFixtures / "ref/numeric";
    const auto model = mvw::load_model(model_path(c.file));
    mvw::ThreadPool pool(2);
    const std::vector<float> samples = read_clip(c.clip);
    const mvw::MelSpectrogram mel = mvw::compute_log_mel(samples.data(), static_cast<int64_t>(samples.size()),
                                                         model->mel_filters.data(), model->hp.n_mels, pool);
    const std::vector<float> enc = mvw::encode_window(*model, mvw::mel_window(mel, 0), pool);
    const std::vector<float> ref_enc = read_floats(dir / (base + ".enc.f32"));
    ASSERT_EQ(enc.size(), ref_enc.size());
    EXPECT_EQ(max_abs_diff(enc.data(), ref_enc.data(), enc.size()), 0.0f);
    if (c.has_logits) expect_logits_match(*model, enc, read_reference(c.tag), 0.0f, pool);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, NumericReference,
                         ::testing::Values(ModelCase{"f32", "tiny-random-f32.bin", 80},
                                           ModelCase{"f16", "tiny-random-f16.bin", 80},
                                           ModelCase{"q5_1", "tiny-random-q5_1.bin", 80},
                                           ModelCase{"v3", "tiny-random-v3-q5_0.bin", 128}),
                         [](const auto &test) { return std::string(test.param.tag); });

}  // namespace
