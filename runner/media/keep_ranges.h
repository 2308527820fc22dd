#pragma once

#include <cstdint>
#include <vector>

namespace vexila::media {

// Source time ranges kept by the user's cuts, and how they lie end to end on the
// output timeline. Times are microseconds so that millisecond ranges and stream
// time stamps meet without rounding.

struct KeepRange {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
};

struct TimeSpanUs {
  std::int64_t startUs = 0;
  std::int64_t endUs = 0;
};

// One piece of the stitched output: source [srcStartUs, srcEndUs) played from outStartUs.
struct StitchPart {
  std::int64_t srcStartUs = 0;
  std::int64_t srcEndUs = 0;
  std::int64_t outStartUs = 0;

  std::int64_t durationUs() const { return srcEndUs - srcStartUs; }
  std::int64_t outEndUs() const { return outStartUs + durationUs(); }
  std::int64_t sourceTimeAt(std::int64_t outUs) const { return srcStartUs + (outUs - outStartUs); }
};

// Each range is cut to the video's span and laid after the previous one, in the
// given order; a range that keeps nothing of the video is skipped and takes no time.
std::vector<StitchPart> stitchParts(const std::vector<KeepRange> &keep, TimeSpanUs video);

// Sum of the parts' durations: the length of the output.
std::int64_t stitchedDurationUs(const std::vector<StitchPart> &parts);

}  // namespace vexila::media
