/*
 * Tests for the audio extractor. It must write mono 16 kHz 32-bit float samples that closely
 * follow what the ffmpeg tool produces for the same input. It must handle several container and
 * codec kinds, and leave no output file when the source has no audio track. After cancellation it
 * must keep the file it opened. Finally, failureReply must turn a MediaError and a cancelled flag
 * into reply codes in a fixed order of priority.
 */
#include "media/audio_extractor.h"

#include "media/media_error.h"
#include "media_fixtures.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>

using namespace vexila;

extern "C" {
#include <libavutil/error.h>
}

namespace fs = std::filesystem;
using media::AudioExtractor;
using media::MediaError;

namespace {

// Normalised correlation over the shorter length, so a small length or gain difference still
// scores near 1; identical shapes give exactly 1.
double correlation(const std::vector<float> &a, const std::vector<float> &b) {
  const size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

}  // namespace

TEST(AudioExtraction, MatchesTheFfmpegTool) {
  const std::string dir = fixtures::scratchDir("MatchesTool");
  const std::string input = fixtures::path("speech_like.mp4");
  AudioExtractor extractor(input, dir + "/audio.f32");
  const int64_t count = extractor.run();
  EXPECT_EQ(extractor.progress(), 100);
  // Each sample is one 4-byte float, so the file size must be exactly four times the count run
  // reports.
  EXPECT_EQ(count * 4, int64_t(fs::file_size(dir + "/audio.f32")));
  fixtures::runFfmpeg({"-i", input, "-vn", "-ac", "1", "-ar", "16000", "-f", "f32le", dir + "/tool.f32"});
  const std::vector<float> ours = fixtures::readSamples(dir + "/audio.f32");
  const std::vector<float> tool = fixtures::readSamples(dir + "/tool.f32");
  // The two decoders may disagree on length by up to 1024 samples, that is 64 ms at 16 kHz.
  EXPECT_NEAR(double(ours.size()), double(tool.size()), 1024);
  EXPECT_GT(correlation(ours, tool), 0.99);
  // The fixture is about 20 s long: 20 × 16000 = 320000 samples, give or take 2048.
  EXPECT_NEAR(double(count), 20 * 16000, 2048);
}

TEST(AudioExtraction, SourcesOfEveryKindGiveMono16k) {
  const std::string dir = fixtures::scratchDir("EveryKind");
  for (const char *file : {"audio_only.m4a", "vp9_opus.webm", "pcm.mov", "hevc_hvc1.mp4"}) {
    SCOPED_TRACE(file);
    AudioExtractor extractor(fixtures::path(file), dir + "/audio.f32");
    const int64_t count = extractor.run();
    EXPECT_EQ(count * 4, int64_t(fs::file_size(dir + "/audio.f32")));
    // More than 15000 samples means just under a second of audio survived the conversion.
    EXPECT_GT(count, 15000);
  }
}

TEST(AudioExtraction, NoAudioTrackTouchesNoFile) {
  const std::string output = fixtures::scratchDir("NoAudio") + "/audio.f32";
  AudioExtractor extractor(fixtures::path("video_only.mp4"), output);
  try {
    extractor.run();
    FAIL() << "expected no audio";
  } catch (const MediaError &error) {
    EXPECT_EQ(AudioExtractor::failureReply(error, false).error().code(), "no_audio");
  }
  EXPECT_FALSE(fs::exists(output));
}

TEST(AudioExtraction, CancelStopsAtTheNextBufferAndKeepsTheFile) {
  const std::string output = fixtures::scratchDir("Cancel") + "/audio.f32";
  AudioExtractor extractor(fixtures::path("h264_aac.mp4"), output);
  // Cancelling before run still lets run create the output, as the existence check below requires.
  extractor.cancel();
  try {
    extractor.run();
    FAIL() << "expected cancellation";
  } catch (const MediaError &error) {
    const MethodReply reply = AudioExtractor::failureReply(error, true);
    EXPECT_EQ(reply.error().code(), "cancelled");
    EXPECT_EQ(reply.error().message(), "cancelled");
  }
  EXPECT_TRUE(fs::exists(output));
}

TEST(AudioExtraction, FailuresAreClassifiedInOrder) {
  const auto underlying = [](MediaError error) { return std::make_shared<const MediaError>(std::move(error)); };
  const MediaError noSpaceBelow("wrapper", 7, "write failed", underlying(MediaError::posix(ENOSPC, "write")));
  const MediaError deepNoSpace(
      "outer", 1, "outer",
      underlying(MediaError("middle", 2, "middle", underlying(MediaError::ffmpeg(AVERROR(ENOSPC), "mux")))));
  // The cancelled flag beats every failure. ENOSPC anywhere in the cause chain, even under a
  // source error, gives no_space. A source error otherwise gives unsupported_input, and anything
  // else gives extract_failed.
  const struct {
    MediaError failure;
    bool cancelled;
    const char *code;
  } cases[] = {
      {MediaError::noAudioTrack(), true, "cancelled"},
      {MediaError::noAudioTrack(), false, "no_audio"},
      {MediaError::posix(ENOSPC, "write"), false, "no_space"},
      {noSpaceBelow, false, "no_space"},
      {deepNoSpace, false, "no_space"},
      {MediaError::source("bad data", underlying(MediaError::posix(ENOSPC, "odd"))), false, "no_space"},
      {MediaError::source("bad data"), false, "unsupported_input"},
      {MediaError::posix(ENOENT, "open"), false, "extract_failed"},
      {MediaError::ffmpeg(AVERROR(EIO), "read"), false, "extract_failed"},
  };
  for (const auto &[failure, cancelled, code] : cases) {
    const MethodReply reply = AudioExtractor::failureReply(failure, cancelled);
    EXPECT_EQ(reply.error().code(), code) << failure.message();
    // The reply keeps the failure's own message whatever code is chosen.
    EXPECT_EQ(reply.error().message(), failure.message());
  }
}
