#pragma once

#include "core/method_channel.h"
#include "core/video_info.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vexila {

// The application's side of the native media engine on the channel "morvelin/video".
//
// Every operation is called on the main thread and returns a future that completes there.
// An error reply fails the future with ChannelError (code, message, details), a reply of
// the wrong shape with JsonTypeError, a method the engine lacks with NotImplementedError.

struct ProbeResult {
  int64_t width = 0;
  int64_t height = 0;
  int64_t durationMs = 0;
  QString mime;
};

struct DeviceInfo {
  int64_t totalRam = 0;
  bool online = false;
  bool metered = false;
};

// The requested output frame of a burn-in; `fill` is the frame-fill name ("blur", "black", "crop").
struct BurnInFrame {
  QString fill;
  int64_t width = 0;
  int64_t height = 0;
};

// A kept source range in milliseconds, [start, end).
using KeepRange = std::pair<int64_t, int64_t>;

class VideoEngineClient {
 public:
  static constexpr const char *channelName = "morvelin/video";

  static QFuture<VideoInfo> inspect(const QString &path);
  static QFuture<ProbeResult> probe(const QString &path);
  // The number of samples written.
  static QFuture<int64_t> extractAudio(const QString &input, const QString &output);
  // `cues` is the cue list exactly as the cue renderer returned it.
  static QFuture<ChannelValue> burnIn(const QString &input, const QString &output, const ChannelValue &cues,
                                      std::optional<int64_t> shortSide,
                                      const std::optional<std::vector<KeepRange>> &keep = std::nullopt,
                                      const std::optional<BurnInFrame> &frame = std::nullopt);
  static QFuture<bool> thumbnail(const QString &input, const QString &output);
  static QFuture<int64_t> freeBytes(const QString &path);
  static QFuture<DeviceInfo> device();
  static QFuture<void> keepScreenOn(bool on);
  // Percent of the running job; −1 when none runs, −2 for a null reply.
  static QFuture<int64_t> progress();
  static QFuture<void> cancel();

  // The argument map of `burnIn`, in the order the engine documents.
  static ChannelValue burnInArguments(const QString &input, const QString &output, const ChannelValue &cues,
                                      std::optional<int64_t> shortSide,
                                      const std::optional<std::vector<KeepRange>> &keep,
                                      const std::optional<BurnInFrame> &frame);
};

}  // namespace vexila
