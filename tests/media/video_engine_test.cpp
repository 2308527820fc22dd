/*
 * Drives the video method channel end to end: unknown names, bad arguments, idle state, device
 * queries, the screen-on flag, probing and audio extraction. Each call goes through callVideo and
 * is checked against the value or error code in its reply. A single job slot is shared by every
 * extraction; "progress" reads -1 while the slot is empty. PipeFedExtraction keeps a job alive by
 * feeding WAV data through a named pipe, so the test can see the slot while it is busy and then
 * cancel the job or let it finish.
 */
#include "media/video_engine.h"

#include "channel_calls.h"
#include "media/morvelin_native_plugin.h"
#include "media_fixtures.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexila;

using fixtures::callVideo;
namespace fs = std::filesystem;

namespace {

class VideoChannel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixtures::ensureApplication(); }
  media::MorvelinNativePlugin plugin;
};

// Passing std::nullopt as the message checks only the code. Every error case also expects details
// to be null.
void expectError(const MethodReply &reply, const std::string &code, const std::optional<std::string> &message) {
  ASSERT_TRUE(reply.isError()) << (reply.isValue() ? reply.value().dump() : "not implemented");
  EXPECT_EQ(reply.error().code(), code);
  if (message) {
    EXPECT_EQ(reply.error().message(), message);
  }
  EXPECT_TRUE(reply.error().details().is_null());
}

}  // namespace

TEST_F(VideoChannel, UnknownMethodIsNotImplemented) {
  EXPECT_TRUE(callVideo("transcode", {{"path", "/x"}}).isNotImplemented());
  // Method names are matched exactly, so a change of case is treated as an unknown method.
  EXPECT_TRUE(callVideo("Probe", {{"path", "/x"}}).isNotImplemented());
}

TEST_F(VideoChannel, IdleProgressAndCancel) {
  // With no job running, cancel is accepted and replies null, and the slot stays at -1 both before
  // and after it.
  EXPECT_EQ(callVideo("progress").value(), -1);
  const MethodReply cancelled = callVideo("cancel");
  ASSERT_TRUE(cancelled.isValue());
  EXPECT_TRUE(cancelled.value().is_null());
  EXPECT_EQ(callVideo("progress").value(), -1);
}

TEST_F(VideoChannel, MissingOrMistypedArgumentsAreErrorReplies) {
  // Arguments that are null, an array, missing a key, or have a key of the wrong type all produce
  // invalid_arguments. None of them occupies the job slot.
  const std::vector<std::pair<std::string, ChannelValue>> calls = {
      {"probe", nullptr},
      {"probe", {{"path", 3}}},
      {"inspect", ChannelValue::array({"path"})},
      {"inspect", {{"path", nullptr}}},
      {"extractAudio", {{"input", "/a.mp4"}}},
      {"extractAudio", {{"input", "/a.mp4"}, {"output", false}}},
      {"thumbnail", {{"output", "/t.jpg"}}},
      {"freeBytes", {{"path", 1.5}}},
  };
  for (const auto &[method, arguments] : calls) {
    const MethodReply reply = callVideo(method, arguments);
    EXPECT_TRUE(reply.isError()) << method << " " << arguments.dump();
    EXPECT_EQ(reply.error().code(), "invalid_arguments");
  }
  EXPECT_EQ(callVideo("progress").value(), -1) << "a refused job leaves the slot empty";
}

TEST_F(VideoChannel, FreeBytes) {
  EXPECT_GT(callVideo("freeBytes", {{"path", VEXILA_BINARY_DIR}}).value().get<int64_t>(), 0);
  // A path that does not exist gives 0 instead of an error reply.
  EXPECT_EQ(callVideo("freeBytes", {{"path", "/no/such/volume/here"}}).value(), 0);
}

TEST_F(VideoChannel, DeviceFacts) {
  const ChannelValue device = callVideo("device").value();
  ASSERT_TRUE(device.is_object());
  // 1 << 20 bytes is one MiB, a floor that any real machine exceeds.
  EXPECT_GT(device["totalRam"].get<int64_t>(), 1 << 20);
  EXPECT_TRUE(device["online"].is_boolean());
  EXPECT_TRUE(device["metered"].is_boolean());
}

TEST_F(VideoChannel, KeepScreenOnOpensOneActivity) {
  // Each call replies null. The last two cases show that a missing "on" and a non-boolean "on"
  // both switch the flag off.
  const auto keep = [](ChannelValue arguments) {
    EXPECT_TRUE(callVideo("keepScreenOn", std::move(arguments)).value().is_null());
  };
  keep({{"on", false}});
  EXPECT_FALSE(plugin.video().keepsScreenOn());
  keep({{"on", true}});
  keep({{"on", true}});
  EXPECT_TRUE(plugin.video().keepsScreenOn());
  keep({{"on", false}});
  EXPECT_FALSE(plugin.video().keepsScreenOn());
  keep({{"on", true}});
  keep(ChannelValue::object());
  EXPECT_FALSE(plugin.video().keepsScreenOn()) << "a missing flag ends the activity";
  keep({{"on", true}});
  keep({{"on", "yes"}});
  EXPECT_FALSE(plugin.video().keepsScreenOn());
}

TEST_F(VideoChannel, ProbeAndInspectOverTheChannel) {
  const MethodReply probe = callVideo("probe", {{"path", fixtures::path("rotated.mp4")}});
  ASSERT_TRUE(probe.isValue());
  EXPECT_EQ(probe.value().dump(), R"({"width":180,"height":320,"durationMs":2000,"mime":"video/mp4"})");
  expectError(callVideo("probe", {{"path", fixtures::path("audio_only.m4a")}}), "probe_failed", "No video track");

  const MethodReply inspect = callVideo("inspect", {{"path", fixtures::path("h264_aac.mp4")}});
  ASSERT_TRUE(inspect.isValue());
  EXPECT_EQ(inspect.value()["videoMime"], "video/avc");
}

TEST_F(VideoChannel, ExtractionReplyIsTheFileLengthOverFour) {
  const std::string output = fixtures::scratchDir("ExtractionReply") + "/audio.f32";
  const MethodReply reply = callVideo("extractAudio", {{"input", fixtures::path("h264_aac.mp4")}, {"output", output}});
  ASSERT_TRUE(reply.isValue()) << reply.error().what();
  // The output holds 4-byte samples, so the reply is the sample count. The fixture should give
  // close to 3 × 16000 samples, with 1100 samples of slack.
  EXPECT_EQ(reply.value().get<int64_t>(), int64_t(fs::file_size(output) / 4));
  EXPECT_NEAR(reply.value().get<double>(), 3 * 16000, 1100);
  EXPECT_EQ(callVideo("progress").value(), -1) << "the slot is clear once the reply is delivered";
}

TEST_F(VideoChannel, ExtractionFailuresAreClassified) {
  const std::string dir = fixtures::scratchDir("ExtractionFailures");
  const std::string output = dir + "/audio.f32";
  const auto extract = [&](const std::string &input, const std::string &out) {
    return callVideo("extractAudio", {{"input", input}, {"output", out}});
  };
  expectError(extract(fixtures::path("video_only.mp4"), output), "no_audio", std::nullopt);
  EXPECT_FALSE(fs::exists(output)) << "a source without audio leaves no output file";
  expectError(extract(fixtures::path("not_media.mp4"), output), "unsupported_input", std::nullopt);
  expectError(extract(fixtures::path("empty.mp4"), output), "unsupported_input", std::nullopt);
  // Writing to /dev/full fails with "no space left on the device", and that failure is reported as
  // no_space. A missing parent directory falls into the general extract_failed case.
  expectError(extract(fixtures::path("h264_aac.mp4"), "/dev/full"), "no_space", std::nullopt);
  expectError(extract(fixtures::path("h264_aac.mp4"), dir + "/missing/audio.f32"), "extract_failed", std::nullopt);
  EXPECT_EQ(callVideo("progress").value(), -1);
}

// A WAV stream fed through a named pipe keeps an extraction running for as long as the
// test holds the pipe open, so the job can be observed and cancelled mid-way.
class PipeFedExtraction : public VideoChannel {
 protected:
  void SetUp() override {
    // Each test gets its own scratch folder, named after the test, so the FIFO and the output
    // never clash between tests.
    dir = fixtures::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    pipe = dir + "/feed.wav";
    output = dir + "/audio.f32";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Read-write so that opening does not wait for the reader.
    writer = ::open(pipe.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // Opening the stream reads several seconds ahead; the pipe must hold them unread.
    ASSERT_GE(::fcntl(writer, F_SETPIPE_SZ, 1 << 20), 8 * 32000 + 44);
    writeHeader();
    writeSamples(8 * 16000);
  }
  void TearDown() override {
    if (writer >= 0) ::close(writer);
  }

  void writeHeader() {
    // 16-bit mono 16 kHz PCM with unknown ("streaming") sizes.
    const unsigned char header[44] = {'R', 'I', 'F',  'F',  0xff, 0xff, 0xff, 0xff, 'W',  'A',  'V',
                                      'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,    0,
                                      1,   0,   0x80, 0x3e, 0,    0,    0,    0x7d, 0,    0,    2,
                                      0,   16,  0,    'd',  'a',  't',  'a',  0xff, 0xff, 0xff, 0xff};
    ASSERT_EQ(::write(writer, header, sizeof header), ssize_t(sizeof header));
  }
  // Small enough for the enlarged pipe, so writing never waits for the reader.
  void writeSamples(int count) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    // The samples form a sawtooth in [-1000, 999]. The byte count written is count × 2, because
    // each sample is an int16_t.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(int(i * 37 % 2000) - 1000);
    ASSERT_EQ(::write(writer, samples.data(), samples.size() * 2), ssize_t(samples.size() * 2));
  }

  void startExtraction() {
    MethodChannel("morvelin/video")
        .invokeMethod("extractAudio", {{"input", pipe}, {"output", output}},
                      [this](const MethodReply &r) { reply = r; });
    // Returns only once the output file has data in it, so by then the job holds the slot and is
    // blocked reading the pipe.
    fixtures::runEventsUntil([&] { return fs::exists(output) && fs::file_size(output) > 0; });
  }

  std::string dir, pipe, output;
  // -1 means closed. TearDown checks it so that it never closes the descriptor twice.
  int writer = -1;
  std::optional<MethodReply> reply;
};

TEST_F(PipeFedExtraction, RunningJobIsExclusiveReportsProgressAndCancels) {
  startExtraction();
  // While the job runs, the reported percentage stays between 0 and 99.
  const int64_t percent = callVideo("progress").value().get<int64_t>();
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 99);
  expectError(callVideo("extractAudio", {{"input", fixtures::path("h264_aac.mp4")}, {"output", dir + "/b.f32"}}),
              "busy", "Job already running");
  EXPECT_FALSE(fs::exists(dir + "/b.f32"));
  EXPECT_TRUE(callVideo("cancel").value().is_null());
  writeSamples(8000);  // the next buffer sees the request
  fixtures::runEventsUntil([&] { return reply.has_value(); });
  expectError(*reply, "cancelled", "cancelled");
  EXPECT_TRUE(fs::exists(output)) << "a cancelled extraction leaves what it wrote";
  // The slot is free again once the cancelled reply has been delivered.
  EXPECT_EQ(callVideo("progress").value(), -1);
}

TEST_F(PipeFedExtraction, EndsNormallyWhenTheSourceEnds) {
  startExtraction();
  writeSamples(8000);
  ::close(writer);
  // Closing the only writer gives the reader end-of-file, and that lets the job finish normally.
  writer = -1;
  fixtures::runEventsUntil([&] { return reply.has_value(); });
  ASSERT_TRUE(reply->isValue()) << reply->error().what();
  EXPECT_EQ(reply->value().get<int64_t>(), int64_t(fs::file_size(output) / 4));
  // 8 × 16000 samples written in SetUp plus the 8000 written here comes to 136000, within 64
  // samples.
  EXPECT_NEAR(reply->value().get<double>(), 8 * 16000 + 8000, 64);
}
