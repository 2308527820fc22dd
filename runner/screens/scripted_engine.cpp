/*
 * Takes over the video engine channel's platform-side handler for the life of the object and
 * answers each call from an EngineScript. probe gives the scripted size and duration or the
 * scripted error, progress the scripted percent or null, and burnIn the scripted error when one is
 * set. extractAudio and burnIn are otherwise held unanswered until cancel fails them with
 * "cancelled". The destructor puts back the handler that was there before.
 */
#include "scripted_engine.h"

#include "core/video_engine_client.h"

#include <memory>
#include <vector>

namespace vexila {

namespace {

MethodChannel engineChannel() { return MethodChannel(VideoEngineClient::channelName, MethodChannel::Side::Platform); }

}  // namespace

ScriptedEngine::ScriptedEngine(const EngineScript &script, QObject *parent)
    : QObject(parent), _replaced(engineChannel().methodCallHandler()) {
  // Shared with the handler's copies, so held replies outlive any one call.
  auto held = std::make_shared<std::vector<ReplySink>>();  // the long jobs, until cancelled
  engineChannel().setMethodCallHandler([script, held](const MethodCall &call, ReplySink reply) {
    const std::string &method = call.method;
    if (method == "probe") {
      if (script.probeError) return reply(MethodReply::error(*script.probeError));
      return reply(MethodReply::value({{"width", script.width},
                                       {"height", script.height},
                                       {"durationMs", script.durationMs},
                                       {"mime", "video/mp4"}}));
    }
    if (method == "freeBytes") return reply(MethodReply::value(int64_t{200'000'000'000}));
    if (method == "progress") {
      return reply(MethodReply::value(script.progress ? ChannelValue(*script.progress) : ChannelValue(nullptr)));
    }
    // With a scripted burn-in error the job fails at once rather than being held.
    if (method == "burnIn" && script.burnInError) return reply(MethodReply::error(*script.burnInError));
    if (method == "extractAudio" || method == "burnIn") return held->push_back(std::move(reply));
    if (method == "cancel") {
      for (ReplySink &job : *held) job(MethodReply::error("cancelled"));
      held->clear();
    }
    if (method == "cancel" || method == "keepScreenOn") return reply(MethodReply::value(nullptr));
    reply(MethodReply::notImplemented());
  });
}

ScriptedEngine::~ScriptedEngine() { engineChannel().setMethodCallHandler(_replaced); }

}  // namespace vexila
