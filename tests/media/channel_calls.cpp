/*
 * Blocking wrappers over the asynchronous method channel: call sends the method, runs the event
 * loop until the reply callback fills the optional, and returns that reply, and callVideo fixes
 * the "morvelin/video" channel.
 */
#include "channel_calls.h"

#include <optional>

using namespace vexila;

namespace fixtures {

MethodReply call(const std::string &channel, const std::string &method, ChannelValue arguments) {
  std::optional<MethodReply> reply;
  MethodChannel(channel).invokeMethod(method, std::move(arguments), [&](const MethodReply &r) { reply = r; });
  runEventsUntil([&] { return reply.has_value(); });
  return *reply;
}

MethodReply callVideo(const std::string &method, ChannelValue arguments) {
  return call("morvelin/video", method, std::move(arguments));
}

}  // namespace fixtures
