/*
 * Converts kept millisecond ranges into output parts, each placed where the previous part ended.
 */
#include "media/keep_ranges.h"

#include <algorithm>

namespace vexila::media {

std::vector<StitchPart> stitchParts(const std::vector<KeepRange> &keep, TimeSpanUs video) {
  std::vector<StitchPart> parts;
  std::int64_t cursorUs = 0;
  for (const KeepRange &range : keep) {
    // Example: range 2000–5000 ms on a video spanning 0–4 000 000 µs clamps to [2 000 000, 4 000
    // 000) and moves the cursor on by 2 000 000.
    const std::int64_t startUs = std::max(range.startMs * 1000, video.startUs);
    const std::int64_t endUs = std::min(range.endMs * 1000, video.endUs);
    if (endUs <= startUs) continue;
    parts.push_back({startUs, endUs, cursorUs});
    cursorUs += endUs - startUs;
  }
  return parts;
}

std::int64_t stitchedDurationUs(const std::vector<StitchPart> &parts) {
  return parts.empty() ? 0 : parts.back().outEndUs();
}

}  // namespace vexila::media
