#pragma once

#include "core/method_channel.h"
#include "media/cue_overlay.h"
#include "media/keep_ranges.h"
#include "media/media_job.h"
#include "media/render_plan.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexila::media {

// What a burn-in is asked to make, read from the channel's argument map.
struct BurnInRequest {
  std::string input;
  std::string output;
  std::vector<CueSpan> cues;
  std::optional<std::vector<KeepRange>> keep;
  std::optional<OutputFrame> frame;
  std::optional<int> shortSide;
};

// Reads `input`, `output`, `cues`, `keep`, `width`/`height`/`fill` and `shortSide`.
// `cues`, `keep`, the frame and `shortSide` of another type than expected count as
// absent; a missing path, or a cue or keep entry without its numbers, throws
// JsonTypeError.
BurnInRequest parseBurnInRequest(const ChannelValue &arguments);

// Makes the finished video: the kept ranges of the source stitched in order, turned
// upright, fitted to the render size, the active cue picture laid over every frame,
// encoded as H.264 and AAC into an MP4 with its index at the front.
class BurnIn : public MediaJob {
 public:
  explicit BurnIn(BurnInRequest request);

  // Runs on the calling thread and returns the reply map: elapsedMs, durationMs,
  // fileSizeBytes, videoEncoder, audioEncoder. Throws ChannelError with the channel's
  // code ("unsupported_input", "export_failed", "encoder_failed", "cancelled",
  // "no_space"); once the output has been started, a failure leaves no file there.
  ChannelValue run();

  // Runs `run` on a worker and completes with its reply map or error.
  void start(QThreadPool &workers, JobCompletion done) override;
  // Percent of the output's duration written, 0 to 100.
  int progress() const override { return _progress.load(); }
  // Asks a running burn-in to stop; it then fails with "cancelled".
  void cancel() override { _cancelled.store(true); }

 private:
  BurnInRequest _request;
  std::atomic<int> _progress{0};
  std::atomic<bool> _cancelled{false};
};

}  // namespace vexila::media
