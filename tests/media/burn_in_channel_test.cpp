/*
 * Drives the burnIn method end to end over the "morvelin/video" channel. sendBurnIn starts the
 * call without blocking and keeps the reply in the fixture, and each test then runs the event loop
 * until that reply is filled. Meanwhile, blocking callVideo calls check progress, the busy refusal
 * and cancel while the export runs. Each test ends by checking that progress reads -1 again,
 * meaning no job is left running. Every test holds its own MorvelinNativePlugin for as long as it
 * runs.
 */
#include "channel_calls.h"
#include "media/morvelin_native_plugin.h"
#include "media_fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace vexila;

using fixtures::callVideo;
namespace fs = std::filesystem;

namespace {

class BurnInChannel : public ::testing::Test {
 protected:
  // The application is set up once for the whole suite, before any channel call is made.
  static void SetUpTestSuite() { fixtures::ensureApplication(); }

  // Sends burnIn without waiting; the reply lands in `reply`.
  void sendBurnIn(ChannelValue arguments) {
    // The callback stores the reply from the event loop, so a test must run events until `reply`
    // has a value before it reads it.
    MethodChannel("morvelin/video").invokeMethod("burnIn", std::move(arguments), [this](const MethodReply &r) {
      reply = r;
    });
  }

  media::MorvelinNativePlugin plugin;
  // Stays empty until the burnIn reply arrives; gtest builds a new fixture for each test, so no
  // reply carries over between tests.
  std::optional<MethodReply> reply;
};

TEST_F(BurnInChannel, RepliesTheFiveEntriesAndFreesTheSlot) {
  const std::string output = fixtures::scratchDir("burn_in_channel_reply") + "/subtitled.tmp.mp4";
  sendBurnIn({{"input", fixtures::path("h264_aac.mp4")}, {"output", output}, {"shortSide", 120}});
  fixtures::runEventsUntil([&] { return reply.has_value(); });
  ASSERT_TRUE(reply->isValue()) << reply->error().what();
  std::vector<std::string> keys;
  // The keys are compared as an ordered list, so the reply must keep the five entries in this
  // order.
  for (const auto &[key, value] : reply->value().items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"elapsedMs", "durationMs", "fileSizeBytes", "videoEncoder", "audioEncoder"}));
  EXPECT_EQ(reply->value()["durationMs"], 3000);
  // The reported size must equal the real size of the finished output file on disk.
  EXPECT_EQ(reply->value()["fileSizeBytes"], std::int64_t(fs::file_size(output)));
  // A progress of -1 shows that no job holds the slot.
  EXPECT_EQ(callVideo("progress").value(), -1);
}

TEST_F(BurnInChannel, RunningBurnInIsExclusiveAndCancelRemovesItsOutput) {
  const std::string dir = fixtures::scratchDir("burn_in_channel_cancel");
  const std::string output = dir + "/subtitled.tmp.mp4";
  sendBurnIn({{"input", fixtures::path("speech_like.mp4")}, {"output", output}});
  // Calls are handled in the order they were sent, long before a 20 s export ends.
  const MethodReply busy =
      callVideo("extractAudio", {{"input", fixtures::path("h264_aac.mp4")}, {"output", dir + "/audio.f32"}});
  ASSERT_TRUE(busy.isError());
  EXPECT_EQ(busy.error().code(), "busy");
  EXPECT_EQ(busy.error().message(), "Job already running");
  // While the export runs, progress is a whole percent from 0 to 99.
  const std::int64_t percent = callVideo("progress").value().get<std::int64_t>();
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 99);
  // Cancel replies null at once; the burnIn call only fails afterwards, through its own pending
  // reply.
  EXPECT_TRUE(callVideo("cancel").value().is_null());
  fixtures::runEventsUntil([&] { return reply.has_value(); });
  ASSERT_TRUE(reply->isError());
  EXPECT_EQ(reply->error().code(), "cancelled");
  EXPECT_EQ(reply->error().message(), "cancelled");
  EXPECT_TRUE(reply->error().details().is_null());
  // Cancelling removes the partial output, and the refused extractAudio never created its file.
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(fs::exists(dir + "/audio.f32"));
  EXPECT_EQ(callVideo("progress").value(), -1);
}

TEST_F(BurnInChannel, MalformedArgumentsAreRefusedWithoutAJob) {
  // Two bad requests: one has no input, and one has a keep entry holding a single number instead
  // of a pair.
  for (const ChannelValue &arguments :
       {ChannelValue{{"output", "/tmp/x.mp4"}},
        ChannelValue{{"input", "/a.mp4"}, {"output", "/b.mp4"}, {"keep", ChannelValue::array({{1}})}}}) {
    const MethodReply refused = callVideo("burnIn", arguments);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().code(), "invalid_arguments");
    EXPECT_EQ(callVideo("progress").value(), -1);
  }
}

}  // namespace
