#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "media/cue_overlay.h"
#include "media/keep_ranges.h"
#include "media/render_plan.h"

namespace media {

// A failed burn-in: the channel's error code ("unsupported_input", "export_failed",
// "encoder_failed", "cancelled", "no_space") and a description.
class BurnInError : public std::runtime_error {
 public:
  BurnInError(std::string code, const std::string &message);
  const std::string &code() const { return _code; }

 private:
  std::string _code;
};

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
// Keys of another type than expected count as absent; a missing path, or a cue or
// keep entry without its numbers, throws BurnInError "export_failed".
BurnInRequest parseBurnInRequest(const nlohmann::ordered_json &arguments);

// Makes the finished video: the kept ranges of the source stitched in order, turned
// upright, fitted to the render size, the active cue picture laid over every frame,
// encoded as H.264 and AAC into an MP4 with its index at the front. Runs on the
// calling thread; `progress` and `cancel` may be used from any other.
class BurnIn {
 public:
  explicit BurnIn(BurnInRequest request);

  // The reply map: elapsedMs, durationMs, fileSizeBytes, videoEncoder, audioEncoder.
  // Throws BurnInError; whatever the failure, no file is left at the output path once
  // the output has been started.
  nlohmann::ordered_json run();

  // Percent of the output's duration written, 0 to 100.
  int progress() const { return _progress.load(); }
  // Asks a running burn-in to stop; it then fails with "cancelled".
  void cancel() { _cancelled.store(true); }

 private:
  BurnInRequest _request;
  std::atomic<int> _progress{0};
  std::atomic<bool> _cancelled{false};
};

}  // namespace media
