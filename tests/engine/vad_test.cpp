#include "vad.h"

#include "engine_fixtures.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using engine_test::read_bytes;
using engine_test::read_clip;

const std::string kVadModel = engine_test::model_path("ggml-silero-v6.2.0.bin");

nlohmann::json readReference(const std::string &clip) {
  return engine_test::read_json(engine_test::kWhisperFixtures / "ref/vad" / ("silero__" + clip + ".json"));
}

const mvw::SileroVad &sharedVad() {
  static const mvw::SileroVad vad(kVadModel);
  return vad;
}

fs::path scratchDir() {
  const char *base = std::getenv("VEXILA_TEST_TMP");
  const fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) /
                       // one folder per test process: CTest runs the loader tests side by side
                       ("vad_test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

class VadReference : public testing::TestWithParam<std::string> {};

TEST_P(VadReference, ProbabilitiesAndSegmentsMatch) {
  const nlohmann::json reference = readReference(GetParam());
  const std::vector<float> samples = read_clip(GetParam());
  ASSERT_EQ(int64_t(samples.size()), reference["n_samples"].get<int64_t>());

  const auto probabilities = sharedVad().speechProbabilities(samples.data(), int64_t(samples.size()), 2);
  ASSERT_TRUE(probabilities);
  const auto &expected = reference["probs"];
  ASSERT_EQ(probabilities->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR((*probabilities)[i], expected[i].get<double>(), 1e-3) << "window " << i;

  std::vector<mvw::SpeechSegment> expectedSegments;
  for (const auto &pair : reference["segments_cs"])
    expectedSegments.push_back(
        {int64_t(std::lround(pair[0].get<double>())), int64_t(std::lround(pair[1].get<double>()))});
  EXPECT_EQ(mvw::speechSegments(*probabilities), expectedSegments);
}

INSTANTIATE_TEST_SUITE_P(Clips, VadReference, testing::Values("vi_5s", "en_5s", "vi_36s", "silence_3s", "noise_3s"));

TEST(Vad, ThreadCountDoesNotChangeProbabilities) {
  const std::vector<float> samples = read_clip("vi_5s");
  const auto one = sharedVad().speechProbabilities(samples.data(), int64_t(samples.size()), 1);
  const auto three = sharedVad().speechProbabilities(samples.data(), int64_t(samples.size()), 3);
  EXPECT_EQ(*one, *three);
}

TEST(Vad, ShortAndNonFiniteInputs) {
  EXPECT_TRUE(sharedVad().speechProbabilities(nullptr, 0, 2)->empty());
  const float one = 0.5f;
  EXPECT_EQ(sharedVad().speechProbabilities(&one, 1, 2)->size(), 1u);

  std::vector<float> samples = read_clip("vi_5s");
  const auto clean = sharedVad().speechProbabilities(samples.data(), int64_t(samples.size()), 2);
  for (size_t i = 0; i < samples.size(); i += 997) samples[i] = std::nanf("");
  samples[5] = INFINITY;
  const auto dirty = sharedVad().speechProbabilities(samples.data(), int64_t(samples.size()), 2);
  for (float p : *dirty) EXPECT_TRUE(std::isfinite(p));
  EXPECT_EQ(mvw::speechSegments(*dirty).size(), mvw::speechSegments(*clean).size());
}

TEST(Vad, ProgressCanStopDetection) {
  const std::vector<float> samples(16000 * 60, 0.0f);
  int calls = 0;
  const auto stopped =
      sharedVad().speechProbabilities(samples.data(), int64_t(samples.size()), 2, [&](int64_t done, int64_t total) {
        EXPECT_LE(done, total);
        return ++calls < 2;
      });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(calls, 2);
}

// Speech segments from a synthetic probability track, in windows of 32 ms.
std::vector<float> track(std::initializer_list<std::pair<float, int>> runs) {
  std::vector<float> probabilities;
  for (auto [p, windows] : runs) probabilities.insert(probabilities.end(), size_t(windows), p);
  return probabilities;
}

TEST(VadSegments, HysteresisMergingDroppingAndPadding) {
  struct Case {
    const char *what;
    std::vector<float> probabilities;
    std::vector<mvw::SpeechSegment> expected;
  };
  const Case cases[] = {
      {"nothing", track({{0.1f, 50}}), {}},
      // 20 windows of speech from window 10: [5120, 15360) samples, padded by 480.
      {"one burst", track({{0.1f, 10}, {0.9f, 20}, {0.1f, 20}}), {{29, 99}}},
      // Values between the two thresholds keep speech going.
      {"hysteresis", track({{0.1f, 10}, {0.9f, 10}, {0.4f, 10}, {0.1f, 20}}), {{29, 99}}},
      // 7 windows (224 ms) are under the 250 ms minimum.
      {"too short", track({{0.1f, 10}, {0.9f, 7}, {0.1f, 20}}), {}},
      // A 4-window pause (128 ms) is too short to end speech.
      {"short pause", track({{0.1f, 10}, {0.9f, 10}, {0.1f, 4}, {0.9f, 10}, {0.1f, 20}}), {{29, 112}}},
      // A 5-window pause (160 ms) ends the first burst, but bursts under 200 ms apart are merged.
      {"merged", track({{0.1f, 10}, {0.9f, 10}, {0.1f, 5}, {0.9f, 10}, {0.1f, 20}}), {{29, 115}}},
      // Far apart: each padded by 30 ms on both sides.
      {"separate", track({{0.1f, 10}, {0.9f, 10}, {0.1f, 20}, {0.9f, 10}, {0.1f, 20}}), {{29, 67}, {125, 163}}},
      // Speech to the end runs to the end of the last window.
      {"open end", track({{0.1f, 10}, {0.9f, 20}}), {{29, 96}}},
  };
  for (const Case &c : cases) EXPECT_EQ(mvw::speechSegments(c.probabilities), c.expected) << c.what;
}

TEST(SpeechAudio, CompactsSpeechAndMapsTimesBack) {
  // 10 s of input whose sample i holds i, speech at 1-2 s and 5-6 s.
  std::vector<float> samples(160000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i);
  const mvw::SpeechAudio speech(samples.data(), int64_t(samples.size()), {{100, 200}, {500, 600}});

  // First piece 16000 samples + 1600 overlap, 1600 silence, then the last piece.
  ASSERT_EQ(speech.size(), 16000 + 1600 + 1600 + 16000);
  std::vector<float> out(speech.size());
  speech.read(0, speech.size(), out.data());
  EXPECT_EQ(out[0], 16000.0f);
  EXPECT_EQ(out[17599], 33599.0f);  // end of the overlap
  EXPECT_EQ(out[17600], 0.0f);      // inserted silence
  EXPECT_EQ(out[19200], 80000.0f);  // second piece
  EXPECT_EQ(out.back(), 95999.0f);

  float window[4] = {1, 1, 1, 1};
  speech.read(speech.size() - 2, 4, window);
  EXPECT_EQ(window[1], 95999.0f);
  EXPECT_EQ(window[2], 0.0f);

  // Compact 0..100 cs is the first piece, 100..110 overlap, 110..120 silence, 120..220 the second.
  EXPECT_EQ(speech.segmentTimes(0, 50), std::make_pair(int64_t(100), int64_t(150)));
  EXPECT_EQ(speech.segmentTimes(130, 220), std::make_pair(int64_t(510), int64_t(600)));
  EXPECT_EQ(speech.segmentTimes(105, 105), std::make_pair(int64_t(200), int64_t(210)));  // end forced after start
  EXPECT_EQ(speech.segmentTimes(115, 999), std::make_pair(int64_t(350), int64_t(600)));  // silence interpolates
  // In the gap (100..120) a token snaps to the nearer edge, the midpoint going to the earlier piece.
  EXPECT_EQ(speech.tokenTimes(104, 110), std::make_pair(int64_t(200), int64_t(201)));
  EXPECT_EQ(speech.tokenTimes(104, 111), std::make_pair(int64_t(200), int64_t(500)));
  EXPECT_EQ(speech.tokenTimes(116, 125), std::make_pair(int64_t(500), int64_t(505)));
  EXPECT_EQ(speech.tokenTimes(300, 400), std::make_pair(int64_t(600), int64_t(601)));
}

TEST(SpeechAudio, NoSegmentsMeansNoAudio) {
  const std::vector<float> samples(1000, 0.5f);
  EXPECT_TRUE(mvw::SpeechAudio(samples.data(), int64_t(samples.size()), {}).empty());
  EXPECT_TRUE(mvw::SpeechAudio(samples.data(), 0, {{0, 100}}).empty());
}

// Hostile variations of the real file, each must fail with a clear reason.
struct Corruption {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> apply;
  const char *reason;
};

void putInt(std::vector<uint8_t> &bytes, size_t offset, int32_t value) { std::memcpy(&bytes[offset], &value, 4); }

// Writes `bytes` where the loader tests keep their hostile model.
fs::path hostileFile(const std::vector<uint8_t> &bytes) {
  const fs::path path = scratchDir() / "hostile.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

size_t recordOffset(const std::vector<uint8_t> &bytes, const std::string &name) {
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  return size_t(at - bytes.begin());  // the name; the record header sits before its dims
}

TEST(VadLoader, RejectsHostileFiles) {
  // First record: n_dims at 106, name length 110, type 114, dims 118..129, name 130.
  const Corruption corruptions[] = {
      {"empty", [](auto &b) { b.clear(); }, "truncated"},
      {"bad magic", [](auto &b) { b[0] = 'x'; }, "bad magic"},
      {"huge type length", [](auto &b) { putInt(b, 4, 1 << 30); }, "model type length"},
      {"other model type", [](auto &b) { b[8] = 'X'; }, "silero-16k"},
      {"wrong window", [](auto &b) { putInt(b, 30, 256); }, "window size"},
      {"too many layers", [](auto &b) { putInt(b, 38, 5); }, "encoder layer count"},
      {"wrong channels", [](auto &b) { putInt(b, 42, 130); }, "encoder input channels"},
      {"cut in header", [](auto &b) { b.resize(60); }, "truncated"},
      {"cut in last tensor", [](auto &b) { b.resize(b.size() - 10); }, "truncated"},
      {"trailing bytes",
       [](auto &b) {
         b.insert(b.end(), {1, 2, 3});
       },
       "truncated"},
      {"five dims", [](auto &b) { putInt(b, 106, 5); }, "dimension count"},
      {"negative dims", [](auto &b) { putInt(b, 106, -1); }, "dimension count"},
      {"negative name length", [](auto &b) { putInt(b, 110, -4); }, "name length"},
      {"huge name length", [](auto &b) { putInt(b, 110, 1 << 30); }, "name length"},
      {"quantized type", [](auto &b) { putInt(b, 114, 7); }, "neither f32 nor f16"},
      {"zero dimension", [](auto &b) { putInt(b, 118, 0); }, "dimension out of range"},
      {"huge dimension", [](auto &b) { putInt(b, 118, 1 << 30); }, "dimension out of range"},
      {"wrong shape",
       [](auto &b) {
         putInt(b, 118, 1);
         putInt(b, 122, 387);
       },
       "unexpected shape"},
      {"unknown name", [](auto &b) { b[recordOffset(b, "_model.stft")] = 'X'; }, "unknown tensor"},
  };
  const std::vector<uint8_t> good = read_bytes(kVadModel);
  for (const Corruption &c : corruptions) {
    std::vector<uint8_t> bytes = good;
    c.apply(bytes);
    const fs::path path = hostileFile(bytes);
    try {
      mvw::SileroVad vad(path.string());
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const mvw::VadError &e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("cannot load VAD model"), std::string::npos);
    }
  }
  EXPECT_THROW(mvw::SileroVad((scratchDir() / "missing.bin").string()), mvw::VadError);
}

TEST(VadLoader, RejectsDuplicateAndMissingTensors) {
  const std::vector<uint8_t> good = read_bytes(kVadModel);
  const size_t lastRecord = recordOffset(good, "_model.stft.forward_basis_buffer") - 24;
  // The file without its last record: the basis is missing.
  std::vector<uint8_t> missing(good.begin(), good.begin() + long(lastRecord));
  // The last record twice.
  std::vector<uint8_t> duplicate = good;
  duplicate.insert(duplicate.end(), good.begin() + long(lastRecord), good.end());
  for (const auto &[bytes, reason] : {std::pair{missing, "missing tensor"}, std::pair{duplicate, "duplicate tensor"}}) {
    const fs::path path = hostileFile(bytes);
    try {
      mvw::SileroVad vad(path.string());
      ADD_FAILURE() << reason << ": loaded";
    } catch (const mvw::VadError &e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
