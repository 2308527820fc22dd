// How a whole transcription behaves beyond its numbers: words against the
// tokens they come from, progress, cancellation, awkward input, and the
// spectrogram dump of the command-line tool.
#include "c_api.h"
#include "decoding.h"
#include "engine_fixtures.h"
#include "model_file.h"
#include "morvelin_whisper.h"
#include "thread_pool.h"
#include "tokenizer.h"
#include "transcript_json.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

using namespace engine_test;

namespace {

// Loaded once, on the first call, into a function-local static; every test in this file then
// transcribes and builds JSON against the same model object, including runs started on other
// threads by WatchedRun.
const mvw::Model &tiny_model() {
  static const auto model = mvw::load_model(model_path("tiny-random-q5_1.bin"));
  return *model;
}

// Greedy decoding only: fallback is switched off, and the voice-detection model is added only when
// `vad` is set.
mvw::TranscribeOptions greedy(int max_len = 0, bool vad = false) {
  mvw::TranscribeOptions o;
  o.temperature_fallback = false;
  o.max_len = max_len;
  if (vad) o.vad_model = model_path("ggml-silero-v6.2.0.bin");
  return o;
}

// Each call gets its own two-thread pool and Transcriber; only the model is shared between calls.
mvw::Transcript transcribe(const std::vector<float> &clip, const mvw::TranscribeOptions &options) {
  mvw::ThreadPool pool(2);
  mvw::Transcriber transcriber(tiny_model(), pool);
  return transcriber.run(clip.data(), static_cast<int64_t>(clip.size()), options);
}

// ---------------------------------------------------------------- words

struct WordsCase {
  const char *name;
  const char *clip;
  int max_len;
  bool vad;
};

class WordsOfTheResult : public ::testing::TestWithParam<WordsCase> {};

// A word of the short JSON, rebuilt from the listing of the full one: the
// bytes of the text tokens from one word start (a token opening with a space,
// or a segment's first text token) to the next, starting at its first
// token's time, ending where the next word starts or the segment ends.
struct ExpectedWord {
  std::string bytes;
  int64_t s, e;
};

// Rebuilds the expected words from the full listing. Example: the text tokens " Xin", " ch", "ào"
// give the words " Xin" and " chào". A word's start is its first token's t0, clamped to the
// segment's [startMs, endMs]; non-text tokens are skipped.
std::vector<ExpectedWord> words_from_tokens(const nlohmann::ordered_json &full, const mvw::Tokenizer &tok) {
  std::vector<ExpectedWord> words;
  for (const auto &seg : full["segments"]) {
    const int64_t t0 = seg["startMs"], t1 = seg["endMs"];
    // Index of this segment's first word, so that a word never spans two segments.
    const size_t first = words.size();
    for (const auto &token : seg["tokens"]) {
      const int32_t id = token["id"];
      if (!tok.is_text(id)) continue;
      const std::string &bytes = tok.bytes(id);
      // A new word opens on the segment's first text token even without a leading space, and on
      // any token whose bytes begin with a space.
      if (words.size() == first || (!bytes.empty() && bytes[0] == ' '))
        words.push_back({"", std::clamp<int64_t>(token["t0"], t0, t1), t1});
      words.back().bytes += bytes;
    }
    // Each word ends where the next one in its segment starts; the segment's last word keeps t1,
    // the segment's end.
    for (size_t i = first + 1; i < words.size(); ++i) words[i - 1].e = words[i].s;
  }
  return words;
}

TEST_P(WordsOfTheResult, AreTheTokensJoinedAtWordStartsInsideTheirSegments) {
  const WordsCase c = GetParam();
  const mvw::Transcript t = transcribe(read_clip(c.clip), greedy(c.max_len, c.vad));
  ASSERT_FALSE(t.segments.empty());
  const mvw::Tokenizer tok(tiny_model());
  // With the last argument true the JSON carries the per-token listing read by words_from_tokens;
  // with false it carries the "words" array checked here.
  const auto full = mvw::transcript_json(t, tiny_model(), 0, 0, true);
  const auto plain = mvw::transcript_json(t, tiny_model(), 0, 0, false);
  const std::vector<ExpectedWord> expected = words_from_tokens(full, tok);
  const auto &words = plain["words"];

  // Word texts end on whole characters, so a character split across two
  // words is carried to the later one: compare the joined bytes, and the
  // times of every word that has its own text.
  std::string expected_bytes, actual_bytes;
  for (const ExpectedWord &w : expected) expected_bytes += w.bytes;
  for (const auto &w : words) actual_bytes += w["t"].get<std::string>();
  // The emitted text must be a prefix of the expected bytes; at most 3 bytes may be missing, which
  // is the most a UTF-8 character of up to 4 bytes can leave cut off at the end.
  EXPECT_EQ(actual_bytes, expected_bytes.substr(0, actual_bytes.size()));
  EXPECT_LE(expected_bytes.size() - actual_bytes.size(), 3u);

  // `emitted` counts the bytes of the words seen so far and `joined` the bytes of expected words
  // up to index j. Example: expected words of 5 and 4 bytes. A first emitted word of 3 bytes keeps
  // j at 0; a second of 6 bytes makes emitted 9, so joined grows to 9 and j moves to 1.
  size_t emitted = 0, j = 0, joined = expected.empty() ? 0 : expected[0].bytes.size();
  // Starts at the lowest value, so the first word always passes the ordering check.
  int64_t previous_end = INT64_MIN;
  for (const auto &w : words) {
    const int64_t s = w["s"], e = w["e"];
    EXPECT_LE(s, e);
    EXPECT_GE(s, previous_end) << "words overlap or go back in time at " << w.dump();
    previous_end = e;
    // The expected word where this word's text completes.
    emitted += w["t"].get<std::string>().size();
    while (j + 1 < expected.size() && joined < emitted) joined += expected[++j].bytes.size();
    EXPECT_EQ(s, expected[j].s) << w.dump();
    EXPECT_EQ(e, expected[j].e) << w.dump();
    // The word must lie wholly inside at least one segment of the short JSON.
    bool inside = false;
    for (const auto &seg : plain["segments"])
      inside |= seg["startMs"].get<int64_t>() <= s && e <= seg["endMs"].get<int64_t>();
    EXPECT_TRUE(inside) << "word outside every segment: " << w.dump();
  }
}

// The same clip plain, with max_len 42, and with max_len 42 plus voice detection.
INSTANTIATE_TEST_SUITE_P(Transcripts, WordsOfTheResult,
                         ::testing::Values(WordsCase{"Plain", "vi_36s", 0, false},
                                           WordsCase{"Split42", "vi_36s", 42, false},
                                           WordsCase{"VadSplit42", "vi_36s", 42, true}),
                         [](const auto &test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- progress and cancel

// Runs a transcription on its own thread while this one watches the cells.
class WatchedRun {
 public:
  // The progress and cancel pointers are set before the task starts, because the task reads
  // options_ as soon as it runs. The lambda captures `this`, so the object must stay in place
  // while the task runs. result_ is declared last and so destroyed first, and a std::async
  // future's destructor waits for its task; clip_ and options_ therefore outlive the thread.
  WatchedRun(std::vector<float> clip, mvw::TranscribeOptions options)
      : clip_(std::move(clip)), options_(std::move(options)) {
    options_.progress = &progress_;
    options_.cancel = &cancel_;
    result_ = std::async(std::launch::async, [this] { return transcribe(clip_, options_); });
  }

  // The engine gets plain int32_t pointers; atomic_ref lets this thread read and write those cells
  // without a data race.
  int progress() { return std::atomic_ref<int32_t>(progress_).load(); }
  void cancel() { std::atomic_ref<int32_t>(cancel_).store(1); }

  // Every distinct value the progress cell showed, polled until the run ends.
  std::vector<int> follow_progress() {
    // Only changes are recorded. The final read after the run ends catches a last value that
    // polling may have missed; it can repeat the previous value, which is_sorted accepts.
    std::vector<int> seen;
    while (!finished()) {
      const int p = progress();
      if (seen.empty() || seen.back() != p) seen.push_back(p);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    seen.push_back(progress());
    return seen;
  }
  // Returns early if the run ends before reaching `at_least`.
  void wait_for_progress(int at_least) {
    while (progress() < at_least && !finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A guard against a hanging run, not a timing check.
  bool finished(std::chrono::seconds limit = std::chrono::seconds(0)) {
    // With the default limit of zero this only polls and never blocks.
    return result_.wait_for(limit) == std::future_status::ready;
  }
  // future::get rethrows whatever the task threw, such as Cancelled, and can be called only once.
  mvw::Transcript result() { return result_.get(); }

 private:
  std::vector<float> clip_;
  mvw::TranscribeOptions options_;
  // Both cells start at zero, before the task is launched.
  int32_t progress_ = 0, cancel_ = 0;
  std::future<mvw::Transcript> result_;
};

TEST(Progress, NeverDecreasesAndEndsAt100) {
  for (const bool vad : {false, true}) {
    mvw::TranscribeOptions options = greedy(42, vad);
    WatchedRun run(read_clip("vi_36s"), options);
    const std::vector<int> seen = run.follow_progress();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "vad " << vad;
    EXPECT_GE(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100) << "vad " << vad;
    EXPECT_FALSE(run.result().segments.empty());
  }
}

// `repeats` copies of vi_36s back to back; 20 copies make about 12 minutes of audio, so the run is
// still going when the cancel flag is raised.
std::vector<float> long_clip(int repeats) {
  const std::vector<float> speech = read_clip("vi_36s");
  std::vector<float> clip;
  for (int i = 0; i < repeats; ++i) clip.insert(clip.end(), speech.begin(), speech.end());
  return clip;
}

struct CancelCase {
  const char *name;
  bool vad;
  int at_progress;  // cancel once the cell shows this much
};

class CancelWhileRunning : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelWhileRunning, ReturnsWithCancelledAndNoResult) {
  const CancelCase c = GetParam();
  mvw::TranscribeOptions options;  // fallback on: the slowest path
  if (c.vad) options.vad_model = model_path("ggml-silero-v6.2.0.bin");
  WatchedRun run(long_clip(20), options);
  run.wait_for_progress(c.at_progress);
  // If the run ended before the cancel, the test would prove nothing, so it stops here.
  ASSERT_FALSE(run.finished()) << "the run ended before it could be cancelled";
  run.cancel();
  // Waits up to 60 s for the run to notice the flag.
  ASSERT_TRUE(run.finished(std::chrono::seconds(60))) << "the run did not stop";
  EXPECT_THROW(run.result(), mvw::Cancelled);
}

INSTANTIATE_TEST_SUITE_P(Stages, CancelWhileRunning,
                         ::testing::Values(CancelCase{"AtTheStart", false, 0}, CancelCase{"InVoiceDetection", true, 1},
                                           CancelCase{"InTheFirstWindow", false, 6}, CancelCase{"Later", true, 10}),
                         [](const auto &test) { return std::string(test.param.name); });

// The flag is already raised when the call starts, and the C API reports this as an "error" field
// in its JSON string. That string is parsed before it is freed with mv_free.
TEST(Cancel, SetBeforeTheCallStopsItBeforeLoadingTheModel) {
  const std::vector<float> clip = read_clip("vi_5s");
  int32_t progress = 0, cancel = 1;
  char *out = mv_transcribe(model_path("tiny-random-q5_1.bin").c_str(), clip.data(), static_cast<int32_t>(clip.size()),
                            "vi", 1, 0, "", &progress, &cancel, 0);
  const auto j = nlohmann::json::parse(out);
  mv_free(out);
  EXPECT_EQ(j.value("error", ""), "cancelled");
}

// A flag raised before loading makes load_model throw instead of returning a model.
TEST(Cancel, StopsTheLoadingOfAModel) {
  int32_t raised = 1;
  EXPECT_THROW(mvw::load_model(model_path("tiny-random-q5_1.bin"), mvw::CancelFlag(&raised)), mvw::Cancelled);
}

// ---------------------------------------------------------------- awkward input

TEST(AwkwardInput, EmptyAndSingleSampleGiveNoSegmentsAndFullProgress) {
  // Both the empty clip and the one-sample clip, with and without voice detection, must still
  // drive progress to 100.
  for (const bool vad : {false, true}) {
    for (const std::vector<float> &clip : {std::vector<float>{}, std::vector<float>{0.5f}}) {
      mvw::TranscribeOptions options = greedy(0, vad);
      int32_t progress = 0;
      options.progress = &progress;
      const mvw::Transcript t = transcribe(clip, options);
      EXPECT_TRUE(t.segments.empty());
      EXPECT_EQ(progress, 100);
    }
  }
}

// Samples that are not finite count as silence: the result is the one of the
// same clip with zeros in their place.
TEST(AwkwardInput, NonFiniteSamplesReadAsSilence) {
  const std::vector<float> clean = read_clip("vi_5s");
  std::vector<float> poisoned = clean, zeroed = clean;
  const float bad[] = {NAN, INFINITY, -INFINITY};
  // Every 97th sample is replaced. Since 97 leaves remainder 1 when divided by 3, i % 3 cycles 0,
  // 1, 2, so NaN, +inf and -inf take turns.
  for (size_t i = 0; i < clean.size(); i += 97) {
    poisoned[i] = bad[i % 3];
    zeroed[i] = 0.0f;
  }
  for (const bool vad : {false, true}) {
    // Segments and words are compared; the rest of the JSON is left out.
    const auto expected = mvw::transcript_json(transcribe(zeroed, greedy(42, vad)), tiny_model(), 0, 0, true);
    const auto actual = mvw::transcript_json(transcribe(poisoned, greedy(42, vad)), tiny_model(), 0, 0, true);
    EXPECT_EQ(actual["segments"], expected["segments"]) << "vad " << vad;
    EXPECT_EQ(actual["words"], expected["words"]) << "vad " << vad;
  }
}

// ---------------------------------------------------------------- fallback

TEST(TemperatureFallback, SampledRetriesAreRepeatable) {
  const std::vector<float> clip = read_clip("vi_5s");
  mvw::TranscribeOptions options;
  // Fallback is on by default. Two runs on the same clip must give the same segments, so any
  // sampled retry must draw the same values each time.
  ASSERT_TRUE(options.temperature_fallback);
  const auto first = mvw::transcript_json(transcribe(clip, options), tiny_model(), 0, 0, true);
  const auto second = mvw::transcript_json(transcribe(clip, options), tiny_model(), 0, 0, true);
  EXPECT_EQ(first["segments"], second["segments"]);
}

// Repeated text compresses past 2.4 and ordinary text stays below it; the empty string gives
// exactly 0.
TEST(TemperatureFallback, CompressionRatioMarksLoops) {
  EXPECT_GT(mvw::compression_ratio(std::string(200, 'a')), 2.4);
  std::string loop;
  for (int i = 0; i < 12; ++i) loop += " xin chào các bạn";
  EXPECT_GT(mvw::compression_ratio(loop), 2.4);
  EXPECT_LT(mvw::compression_ratio(" Xin chào các bạn, hôm nay trời rất đẹp."), 2.4);
  EXPECT_EQ(mvw::compression_ratio(""), 0.0);
}

// The sampled candidates must draw exactly what the standard library's
// distribution draws from the same engine: same index, same engine state
// afterwards. Weights shaped like the probabilities of a sampling step.
TEST(TemperatureFallback, DrawsEqualTheStandardDistribution) {
  std::mt19937 maker(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Each weight is zero with probability zero_share, otherwise a uniform value raised to `power`.
  // A higher power piles most weights near zero.
  const auto weights_of = [&](size_t n, float zero_share, float power) {
    std::vector<float> w(n);
    for (float &v : w) v = unit(maker) < zero_share ? 0.0f : std::pow(unit(maker), power);
    return w;
  };
  // One dominant index (17), a small last entry, and a floor of 1e-9 everywhere else.
  std::vector<float> peaked(51865, 1e-9f);
  peaked[17] = 0.999f;
  peaked.back() = 1e-3f;
  std::vector<float> last_only(1000, 0.0f);
  last_only.back() = 1.0f;
  const struct {
    const char *name;
    std::vector<float> weights;
  } cases[] = {
      {"vocabulary, mostly masked", weights_of(51865, 0.9f, 8.0f)},
      {"vocabulary, flat", weights_of(51865, 0.0f, 1.0f)},
      {"one token nearly certain", peaked},
      {"only the last", last_only},
      {"two tokens", {0.25f, 0.75f}},
      {"one token", {1.0f}},
      {"first zero, tiny rest", {0.0f, 1e-30f, 3e-30f, 0.0f}},
  };
  // Both engines start from the same seed. Each draw builds a fresh std::discrete_distribution,
  // matching draw_discrete, which takes the weights on every call. The final engine comparison
  // checks that the same number of random values was consumed.
  for (const auto &c : cases) {
    std::mt19937 ours(5), theirs(5);
    for (int draw = 0; draw < 300; ++draw) {
      std::discrete_distribution<int32_t> dist(c.weights.begin(), c.weights.end());
      const int32_t expected = dist(theirs);
      ASSERT_EQ(mvw::draw_discrete(c.weights, ours), expected) << c.name << ", draw " << draw;
    }
    EXPECT_TRUE(ours == theirs) << c.name;
  }
}

// ---------------------------------------------------------------- tool

TEST(MelDump, WritesEveryFrameEqualToTheReference) {
  const auto info = read_json(kWhisperFixtures / "ref/mel/mel80__vi_36s.json")["mel"];
  const std::vector<float> ref = read_floats(kWhisperFixtures / "ref/mel/mel80__vi_36s.mel.f32");
  const int n_len = info["n_len"], stored = info["n_frames_stored"];
  const float clamp = info["clamp_value"];
  const std::filesystem::path out =
      std::filesystem::path(testing::TempDir()) / ("mel_dump_" + std::to_string(::getpid()) + ".f32");
  const std::string command = std::string(VEXILA_BINARY_DIR) + "/bin/mv-transcribe -m " +
                              model_path("tiny-random-f16.bin") + " -f " +
                              (kWhisperFixtures / "audio/vi_36s.f32").string() + " --dump-mel " + out.string();
  // Runs the built command-line tool, which must exit with 0.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<float> mel = read_floats(out);
  std::filesystem::remove(out);
  // The dump is laid out mel by mel, with n_len frames for each of the 80 bins.
  ASSERT_EQ(mel.size(), static_cast<size_t>(80) * n_len);
  float worst = 0.0f;
  for (int m = 0; m < 80; ++m)
    for (int f = 0; f < n_len; ++f) {
      // Frames past those stored in the reference are compared with the reference's clamp value,
      // as in the MelReference test.
      const float expected = f < stored ? ref[static_cast<size_t>(m) * stored + f] : clamp;
      worst = std::max(worst, std::fabs(mel[static_cast<size_t>(m) * n_len + f] - expected));
    }
  EXPECT_LE(worst, 1e-4f);
}

}  // namespace
