// The binding against the real engine library, found by name as in the application.
#include "event_loop.h"
#include "speech/transcribe_job.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace vexila;

namespace fs = std::filesystem;

namespace {

// VEXILA_FIXTURES_DIR is a macro that gives the fixture root; the speech model and the
// voice-activity model are read from its models folder.
const fs::path kFixtures = fs::path(VEXILA_FIXTURES_DIR);
const std::string kModel = (kFixtures / "models/tiny-random-q5_1.bin").string();
const std::string kVad = (kFixtures / "models/ggml-silero-v6.2.0.bin").string();

// Reads a clip stored as raw 32-bit floats in the machine's byte order; a trailing partial sample
// is dropped, and a missing file gives an empty vector.
std::vector<float> readClip(const std::string &clip) {
  std::ifstream in(kFixtures / "audio" / (clip + ".f32"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

// QFuture::result rethrows an exception stored in the future, so a failed job returns its message
// here and a successful one returns "no failure".
std::string failureOf(const QFuture<TranscribeResult> &future) {
  try {
    future.result();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no failure";
}

class RealEngine : public testing::Test {
 protected:
  void SetUp() override {
    // A core application must exist before the jobs use the event loop.
    ensureCoreApplication();
    setSpeechEngineLibrary("libMorvelinWhisper.so");
  }
};

TEST_F(RealEngine, TranscribesWithAndWithoutVoiceActivityDetection) {
  TranscribeJob plain(42, QString::fromStdString(kModel), readClip("vi_5s"), 2);
  TranscribeJob withVad(42, QString::fromStdString(kModel), readClip("vi_5s"), 2, QString::fromStdString(kVad));
  TranscribeJob silence(42, QString::fromStdString(kModel), readClip("silence_3s"), 2, QString::fromStdString(kVad));
  // Only the silence job is waited for in the event loop; reading the other two results afterward
  // blocks in QFuture::result until each one is ready.
  ASSERT_TRUE(runEventsUntil([&] { return silence.result().isFinished(); }));
  for (TranscribeJob *job : {&plain, &withVad}) {
    const TranscribeResult result = job->result().result();
    EXPECT_FALSE(result.segments.isEmpty());
    EXPECT_EQ(result.lang, "vi");
    EXPECT_EQ(job->progress(), 100);
    for (const Segment &word : result.words) EXPECT_LE(word.startMs, word.endMs);
  }
  EXPECT_TRUE(silence.result().result().segments.isEmpty());
}

TEST_F(RealEngine, ModelThatCannotBeLoaded) {
  // The model path points at a WAV file, which the engine cannot load as a model, so the future
  // must carry that failure.
  TranscribeJob job(42, QString::fromStdString((kFixtures / "audio/vi_5s.wav").string()), readClip("vi_5s"), 1);
  ASSERT_TRUE(runEventsUntil([&] { return job.result().isFinished(); }));
  EXPECT_NE(failureOf(job.result()).find("cannot load model"), std::string::npos) << failureOf(job.result());
}

TEST_F(RealEngine, CancelStopsTheEngineAndTheNextJobRunsAfterIt) {
  TranscribeJob running(42, QString::fromStdString(kModel), readClip("vi_36s"), 1);
  // Waiting for progress above zero makes the cancel arrive while the engine is working, not
  // before it starts.
  ASSERT_TRUE(runEventsUntil([&] { return running.progress() > 0; }));
  running.cancel();
  // The future must already be finished as soon as cancel returns.
  EXPECT_TRUE(running.result().isFinished());
  EXPECT_EQ(failureOf(running.result()), "cancelled");
  const int progressAtCancel = running.progress();
  TranscribeJob next(0, QString::fromStdString(kModel), readClip("vi_5s"), 1);
  ASSERT_TRUE(runEventsUntil([&] { return next.result().isFinished(); }));
  EXPECT_FALSE(next.result().result().segments.isEmpty());
  // After the cancel, progress may stay where it was or rise, but it must not fall back.
  EXPECT_GE(running.progress(), progressAtCancel);
}

}  // namespace
