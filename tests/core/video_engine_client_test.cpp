/*
 * Checks VideoEngineClient against a scripted handler registered on the platform side of its real
 * method channel. Each test sets the next reply, awaits the client's future by spinning the Qt
 * event loop, then checks both the decoded result and the recorded call. VideoInfo::fromMap is
 * also tested directly for which keys may be absent, null or loosely typed. The later tests
 * exercise MethodChannel itself: replies posted from worker threads, saving and reinstalling
 * handlers, and the not-implemented error when no handler is set. They also cover ImportChannel's
 * listener. One QCoreApplication is created lazily and shared by every test.
 */
#include "core/video_engine_client.h"

#include "core/import_channel.h"
#include "core/json_read.h"
#include "core/method_channel.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>
#include <thread>

using namespace vexila;

namespace {

// Creates the application only once and never deletes it, so every test in the process shares it;
// argc and argv are static because QCoreApplication keeps referring to them after construction.
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_core";
  static char *argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

// Runs the event loop until `future` completes, then returns its result (rethrowing its failure).
template <typename T>
T await(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Both branches rethrow a failure stored in the future; the void branch calls waitForFinished
  // because there is no result() to read.
  if constexpr (std::is_void_v<T>)
    future.waitForFinished();
  else
    return future.result();
}

// Stands in for the native engine on the real channel: records each call and answers with
// a scripted reply, so the client's reading of unusual replies can be checked.
class ScriptedEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    // Every call on the engine channel is recorded and answered with whatever nextReply holds at
    // that moment, from inside the handler.
    channel.setMethodCallHandler([this](const MethodCall &call, ReplySink reply) {
      calls.push_back(call);
      reply(nextReply);
    });
  }
  // Removing the handler matters: UnhandledCallsAreNotImplemented relies on the channel having
  // none once these tests finish.
  void TearDown() override { channel.setMethodCallHandler(nullptr); }

  // The test plays the native engine on the platform side; the client under test is the caller.
  MethodChannel channel{VideoEngineClient::channelName, MethodChannel::Side::Platform};
  std::vector<MethodCall> calls;
  // A null value by default, which some calls accept and others reject (see
  // ScalarRepliesAndTheirNulls).
  MethodReply nextReply = MethodReply::value(nullptr);
};

// A complete, well-formed inspect reply; tests copy it and then damage or drop single keys.
ChannelValue inspectReply() {
  return {{"width", 1920},
          {"height", 1080},
          {"durationMs", 61000},
          {"fileBytes", 123456},
          {"videoMime", "video/avc"},
          {"videoDecodable", true},
          {"audioMime", "audio/mp4a-latm"},
          {"audioDecodable", true},
          {"hdr", true},
          {"fps", 30}};
}

// Keys come out in the map's own iteration order, which BurnInSendsItsArgumentsInOrder uses to
// check the order the arguments were inserted.
std::vector<std::string> keysOf(const ChannelValue &map) {
  std::vector<std::string> keys;
  for (const auto &[key, value] : map.items()) keys.push_back(key);
  return keys;
}

}  // namespace

TEST_F(ScriptedEngine, InspectReadsTheReplyAndSendsThePath) {
  nextReply = MethodReply::value(inspectReply());
  // The path travels under the single key "path", and the reply's fields are read into VideoInfo.
  const VideoInfo info = await(VideoEngineClient::inspect("/videos/clip.mp4"));
  EXPECT_EQ(info.durationMs, 61000);
  EXPECT_EQ(info.fileBytes, 123456);
  EXPECT_EQ(info.videoMime, "video/avc");
  EXPECT_TRUE(info.videoDecodable);
  EXPECT_EQ(info.audioMime, "audio/mp4a-latm");
  EXPECT_TRUE(info.hdr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "inspect");
  EXPECT_EQ(calls[0].arguments, ChannelValue({{"path", "/videos/clip.mp4"}}));
}

// hdr may be missing or null and then reads as false, and fps may be null. Only fileBytes accepts
// a floating number, truncating it toward zero: 12.9 becomes 12 and 1.0e9 becomes 1000000000.
TEST(VideoInfoFromMap, OptionalAndLooseKeys) {
  ChannelValue reply = inspectReply();
  reply.erase("hdr");
  EXPECT_FALSE(VideoInfo::fromMap(reply).hdr);
  reply["hdr"] = nullptr;
  reply["fps"] = nullptr;
  EXPECT_FALSE(VideoInfo::fromMap(reply).hdr);
  reply["fileBytes"] = 1.0e9;
  EXPECT_EQ(VideoInfo::fromMap(reply).fileBytes, 1000000000);
  reply["fileBytes"] = 12.9;
  EXPECT_EQ(VideoInfo::fromMap(reply).fileBytes, 12);
}

TEST(VideoInfoFromMap, WrongShapesAreTypeErrors) {
  // Each pair puts one key into a wrong shape; an integral-looking 2.0 for width and 1.5 for
  // durationMs are both refused, unlike fileBytes.
  const std::vector<std::pair<std::string, ChannelValue>> faults = {
      {"durationMs", 1.5},         {"durationMs", nullptr}, {"fileBytes", "1"},
      {"videoMime", nullptr},      {"videoDecodable", 1},   {"audioMime", 3},
      {"audioDecodable", nullptr}, {"hdr", "yes"},          {"width", 2.0},
      {"height", nullptr},         {"fps", 29.97}};
  for (const auto &[key, value] : faults) {
    ChannelValue reply = inspectReply();
    reply[key] = value;
    EXPECT_THROW(VideoInfo::fromMap(reply), JsonTypeError) << key << " = " << value.dump();
  }
  // The keys that must be present; hdr and fps are not listed, in line with their optional
  // handling above.
  for (const char *key :
       {"durationMs", "fileBytes", "videoMime", "videoDecodable", "audioMime", "audioDecodable", "width", "height"}) {
    ChannelValue reply = inspectReply();
    reply.erase(key);
    EXPECT_THROW(VideoInfo::fromMap(reply), JsonTypeError) << "without " << key;
  }
  // A top-level array instead of a map is refused as well.
  EXPECT_THROW(VideoInfo::fromMap(ChannelValue::array()), JsonTypeError);
}

TEST_F(ScriptedEngine, ErrorRepliesCarryCodeMessageAndDetails) {
  // An error reply becomes a ChannelError thrown out of the future, with code, message and details
  // carried over unchanged.
  nextReply = MethodReply::error("probe_failed", "No video track", ChannelValue({{"why", 1}}));
  try {
    await(VideoEngineClient::probe("/a.m4a"));
    FAIL() << "expected a channel error";
  } catch (const ChannelError &error) {
    EXPECT_EQ(error.code(), "probe_failed");
    EXPECT_EQ(error.message(), "No video track");
    EXPECT_EQ(error.details(), ChannelValue({{"why", 1}}));
  }
}

TEST_F(ScriptedEngine, ScalarRepliesAndTheirNulls) {
  // Against a null reply, thumbnail reads false and progress reads -2, while extractAudio and
  // freeBytes treat null as a type error and cancel ignores the reply.
  nextReply = MethodReply::value(nullptr);
  EXPECT_FALSE(await(VideoEngineClient::thumbnail("/in.mp4", "/thumb.jpg")));
  EXPECT_EQ(calls.back().arguments, ChannelValue({{"input", "/in.mp4"}, {"output", "/thumb.jpg"}}));
  EXPECT_EQ(await(VideoEngineClient::progress()), -2);
  EXPECT_THROW(await(VideoEngineClient::extractAudio("/in.mp4", "/audio.f32")), JsonTypeError);
  EXPECT_THROW(await(VideoEngineClient::freeBytes("/data")), JsonTypeError);
  EXPECT_NO_THROW(await(VideoEngineClient::cancel()));

  // A real -1 from progress passes through, so it stays distinct from the -2 given for null.
  nextReply = MethodReply::value(-1);
  EXPECT_EQ(await(VideoEngineClient::progress()), -1);
  nextReply = MethodReply::value(true);
  EXPECT_TRUE(await(VideoEngineClient::thumbnail("/in.mp4", "/thumb.jpg")));
  nextReply = MethodReply::value(48000);
  EXPECT_EQ(await(VideoEngineClient::extractAudio("/in.mp4", "/audio.f32")), 48000);
  // freeBytes does not parse numeric strings.
  nextReply = MethodReply::value("12");
  EXPECT_THROW(await(VideoEngineClient::freeBytes("/data")), JsonTypeError);
}

TEST_F(ScriptedEngine, RecordsAreReadStrictly) {
  // device needs every key, so dropping metered below throws; its call carries null arguments.
  nextReply = MethodReply::value({{"totalRam", 8589934592LL}, {"online", true}, {"metered", false}});
  const DeviceInfo device = await(VideoEngineClient::device());
  EXPECT_EQ(device.totalRam, 8589934592LL);
  EXPECT_TRUE(device.online);
  EXPECT_TRUE(calls.back().arguments.is_null());
  nextReply = MethodReply::value({{"totalRam", 1}, {"online", true}});
  EXPECT_THROW(await(VideoEngineClient::device()), JsonTypeError);

  nextReply = MethodReply::value({{"width", 1080}, {"height", 1920}, {"durationMs", 5000}, {"mime", "video/mp4"}});
  const ProbeResult probe = await(VideoEngineClient::probe("/p.mp4"));
  EXPECT_EQ(probe.height, 1920);
  EXPECT_EQ(probe.mime, "video/mp4");
  // Without mime the probe reply is refused.
  nextReply = MethodReply::value({{"width", 1080}, {"height", 1920}, {"durationMs", 5000}});
  EXPECT_THROW(await(VideoEngineClient::probe("/p.mp4")), JsonTypeError);
}

TEST_F(ScriptedEngine, KeepScreenOnSendsTheFlag) {
  await(VideoEngineClient::keepScreenOn(true));
  EXPECT_EQ(calls.back().method, "keepScreenOn");
  EXPECT_EQ(calls.back().arguments, ChannelValue({{"on", true}}));
}

TEST_F(ScriptedEngine, BurnInSendsItsArgumentsInOrder) {
  const ChannelValue cues = ChannelValue::array({{{"path", "/cues/cue_0000.png"}, {"startMs", 0}, {"endMs", 900}}});
  nextReply = MethodReply::value({{"elapsedMs", 10}, {"durationMs", 5000}});
  // With shortSide empty, the key is still sent in fourth position, holding null.
  const ChannelValue reply = await(VideoEngineClient::burnIn("/in.mp4", "/out.mp4", cues, std::nullopt));
  EXPECT_EQ(reply["durationMs"], 5000);
  const ChannelValue &sent = calls.back().arguments;
  EXPECT_EQ(keysOf(sent), (std::vector<std::string>{"input", "output", "cues", "shortSide"}));
  EXPECT_TRUE(sent["shortSide"].is_null());
  EXPECT_EQ(sent["cues"], cues);

  // Keep ranges and a frame add width, height, fill and keep after the four fixed keys; each
  // KeepRange is sent as a two-element array.
  await(VideoEngineClient::burnIn("/in.mp4", "/out.mp4", cues, 1080, std::vector<KeepRange>{{0, 1500}, {4000, 9000}},
                                  BurnInFrame{"blur", 1080, 1920}));
  const ChannelValue &full = calls.back().arguments;
  EXPECT_EQ(keysOf(full),
            (std::vector<std::string>{"input", "output", "cues", "shortSide", "width", "height", "fill", "keep"}));
  EXPECT_EQ(full["keep"].dump(), "[[0,1500],[4000,9000]]");
  EXPECT_EQ(full["fill"], "blur");
  EXPECT_EQ(full["shortSide"], 1080);

  nextReply = MethodReply::value(nullptr);
  // burnIn needs a map reply; null throws.
  EXPECT_THROW(await(VideoEngineClient::burnIn("/in.mp4", "/out.mp4", cues, std::nullopt)), JsonTypeError);
}

TEST(MethodChannel, UnhandledCallsAreNotImplemented) {
  ensureApplication();
  // No handler is set on the engine channel here, because ScriptedEngine removes its handler in
  // TearDown, so the call fails with NotImplementedError.
  EXPECT_THROW(await(VideoEngineClient::progress()), NotImplementedError);
}

TEST(MethodChannel, RepliesFromWorkerThreadsArriveOnTheMainThread) {
  ensureApplication();
  MethodChannel platform("test/threads", MethodChannel::Side::Platform);
  platform.setMethodCallHandler([](const MethodCall &call, ReplySink reply) {
    // The reply sink is copied into a detached thread that replies twice; only the first reply may
    // be delivered.
    std::thread([reply, call] {
      reply(MethodReply::value(call.arguments));
      reply(MethodReply::value("a second reply is dropped"));
    }).detach();
  });
  bool replied = false;
  int replies = 0;
  // A caller-side channel with the same name reaches the platform handler registered above.
  MethodChannel("test/threads").invokeMethod("echo", 7, [&](const MethodReply &reply) {
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(reply.value(), 7);
    replied = true;
    ++replies;
  });
  EXPECT_FALSE(replied) << "replies never arrive before invokeMethod returns";
  while (!replied) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // One more pass of the loop gives a second reply the chance to arrive before the count is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(replies, 1);
  platform.setMethodCallHandler(nullptr);
}

TEST(MethodChannel, AStandInPutsBackTheHandlerItReplaced) {
  ensureApplication();
  MethodChannel platform("test/stand-in", MethodChannel::Side::Platform);
  EXPECT_FALSE(platform.methodCallHandler());
  platform.setMethodCallHandler([](const MethodCall &, ReplySink reply) { reply(MethodReply::value("engine")); });
  // The getter returns the installed handler, so it can be kept and reinstalled later.
  const MethodCallHandler engine = platform.methodCallHandler();
  ASSERT_TRUE(engine);
  platform.setMethodCallHandler([](const MethodCall &, ReplySink reply) { reply(MethodReply::value("stand-in")); });
  // Sends one call and spins the loop until its reply fills value.
  const auto answer = [] {
    std::optional<ChannelValue> value;
    MethodChannel("test/stand-in").invokeMethod("who", nullptr, [&](const MethodReply &reply) {
      value = reply.value();
    });
    while (!value) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *value;
  };
  EXPECT_EQ(answer(), "stand-in");
  // Reinstalling the saved handler brings back its answers.
  platform.setMethodCallHandler(engine);
  EXPECT_EQ(answer(), "engine");
  platform.setMethodCallHandler(nullptr);
  EXPECT_FALSE(platform.methodCallHandler());
}

TEST(ImportChannel, ListenerGetsSharedItemsAndAnswersNull) {
  ensureApplication();
  QString shared, text;
  int failures = 0;
  // Three callbacks, in order: a shared path, shared text, and a failure with no argument.
  ImportChannel::setListener(
      {[&](const QString &path) { shared = path; }, [&](const QString &t) { text = t; }, [&] { ++failures; }});
  // The test plays the native side by invoking on the platform-side channel.
  MethodChannel native(ImportChannel::channelName, MethodChannel::Side::Platform);
  std::vector<MethodReply> replies;
  const auto send = [&](const std::string &method, ChannelValue argument) {
    bool done = false;
    native.invokeMethod(method, std::move(argument), [&](const MethodReply &reply) {
      replies.push_back(reply);
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  send("shared", "/home/u/Videos/a.mp4");
  send("sharedText", "https://youtu.be/x");
  send("sharedFailed", nullptr);
  // A non-string argument for shared leaves the stored path unchanged, and an unknown method is
  // still answered.
  send("shared", 42);
  send("somethingElse", "x");
  EXPECT_EQ(shared, "/home/u/Videos/a.mp4");
  EXPECT_EQ(text, "https://youtu.be/x");
  EXPECT_EQ(failures, 1);
  // Every call, including the malformed and unknown ones, gets a null value reply rather than an
  // error.
  for (const MethodReply &reply : replies) {
    EXPECT_TRUE(reply.isValue());
    EXPECT_TRUE(reply.value().is_null());
  }
  // Clears the static listener so its callbacks, which capture this test's locals, are not called
  // later.
  ImportChannel::clearListener();
}
