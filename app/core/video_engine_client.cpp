/*
 * Wraps each engine operation as a call on the method channel named by
 * VideoEngineClient::channelName and turns the reply into a typed future. The local call helper
 * builds a MethodChannel per request and hands callChannel the method name, a ChannelValue
 * argument map and a converter. The converters check the reply's shape with the json_read helpers
 * and throw when it does not match, which fails the future. Path arguments use the key path, or
 * the keys input and output, with paths turned into std strings.
 */
#include "core/video_engine_client.h"

#include "core/channel_call.h"
#include "core/json_read.h"

namespace vexila {

namespace {

template <typename T, typename Convert>
QFuture<T> call(const char *method, ChannelValue arguments, Convert convert) {
  // A new MethodChannel object per call; nothing in this file holds channel state between calls.
  return callChannel<T>(MethodChannel(VideoEngineClient::channelName), method, std::move(arguments), convert);
}

// toStdString converts the path to UTF-8.
ChannelValue pathArgument(const QString &path) { return {{"path", path.toStdString()}}; }

ChannelValue inputOutputArguments(const QString &input, const QString &output) {
  return {{"input", input.toStdString()}, {"output", output.toStdString()}};
}

// The converter for void results: any reply is accepted and discarded.
void ignoreReply(const ChannelValue &) {}

}  // namespace

QFuture<VideoInfo> VideoEngineClient::inspect(const QString &path) {
  return call<VideoInfo>("inspect", pathArgument(path), VideoInfo::fromMap);
}

QFuture<ProbeResult> VideoEngineClient::probe(const QString &path) {
  return call<ProbeResult>("probe", pathArgument(path), [](const ChannelValue &map) {
    // All four fields must be present with the right types; a missing one throws and fails the
    // future.
    requireObject(map, "probe");
    return ProbeResult{requireInt(map, "width"), requireInt(map, "height"), requireInt(map, "durationMs"),
                       requireString(map, "mime")};
  });
}

QFuture<int64_t> VideoEngineClient::extractAudio(const QString &input, const QString &output) {
  return call<int64_t>("extractAudio", inputOutputArguments(input, output),
                       [](const ChannelValue &value) { return intValue(value, "extractAudio"); });
}

ChannelValue VideoEngineClient::burnInArguments(const QString &input, const QString &output, const ChannelValue &cues,
                                                std::optional<int64_t> shortSide,
                                                const std::optional<std::vector<KeepRange>> &keep,
                                                const std::optional<BurnInFrame> &frame) {
  ChannelValue arguments = inputOutputArguments(input, output);
  arguments["cues"] = cues;
  // shortSide is always present, as null when not given, while the frame and keep keys are added
  // only when set.
  arguments["shortSide"] = shortSide ? ChannelValue(*shortSide) : ChannelValue(nullptr);
  if (frame) {
    arguments["width"] = frame->width;
    arguments["height"] = frame->height;
    arguments["fill"] = frame->fill.toStdString();
  }
  if (keep) {
    ChannelValue ranges = ChannelValue::array();
    // Each range becomes a two-element array: the range from 0 to 5000 becomes [0, 5000].
    for (const auto &[start, end] : *keep) ranges.push_back({start, end});
    arguments["keep"] = std::move(ranges);
  }
  return arguments;
}

QFuture<ChannelValue> VideoEngineClient::burnIn(const QString &input, const QString &output, const ChannelValue &cues,
                                                std::optional<int64_t> shortSide,
                                                const std::optional<std::vector<KeepRange>> &keep,
                                                const std::optional<BurnInFrame> &frame) {
  return call<ChannelValue>("burnIn", burnInArguments(input, output, cues, shortSide, keep, frame),
                            [](const ChannelValue &map) {
                              requireObject(map, "burnIn");
                              // The reply map is returned whole, once it is known to be an object.
                              return map;
                            });
}

QFuture<bool> VideoEngineClient::thumbnail(const QString &input, const QString &output) {
  return call<bool>("thumbnail", inputOutputArguments(input, output), [](const ChannelValue &value) {
    // A null reply counts as false; any other non-boolean fails the future.
    if (value.is_null()) return false;
    if (!value.is_boolean()) throw JsonTypeError("thumbnail: expected a boolean");
    return value.get<bool>();
  });
}

QFuture<int64_t> VideoEngineClient::freeBytes(const QString &path) {
  return call<int64_t>("freeBytes", pathArgument(path),
                       [](const ChannelValue &value) { return intValue(value, "freeBytes"); });
}

QFuture<DeviceInfo> VideoEngineClient::device() {
  // Sent with a null argument.
  return call<DeviceInfo>("device", nullptr, [](const ChannelValue &map) {
    requireObject(map, "device");
    return DeviceInfo{requireInt(map, "totalRam"), requireBool(map, "online"), requireBool(map, "metered")};
  });
}

QFuture<void> VideoEngineClient::keepScreenOn(bool on) { return call<void>("keepScreenOn", {{"on", on}}, ignoreReply); }

QFuture<int64_t> VideoEngineClient::progress() {
  return call<int64_t>("progress", nullptr, [](const ChannelValue &value) -> int64_t {
    // A null reply maps to −2, apart from the engine's own values.
    if (value.is_null()) return -2;
    return intValue(value, "progress");
  });
}

QFuture<void> VideoEngineClient::cancel() { return call<void>("cancel", nullptr, ignoreReply); }

}  // namespace vexila
