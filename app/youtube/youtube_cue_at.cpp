/*
 * Finds the cue covering a playback position by binary search over cues sorted by start.
 */
#include "youtube/youtube_cue_at.h"

#include <algorithm>

namespace vexila {

int youtubeCueAt(const Segments &cues, qint64 positionMs) {
  // With starts 0, 2000 and 5000, position 3000 finds the cue at 5000, so the candidate is index
  // 1.
  const auto after = std::upper_bound(cues.begin(), cues.end(), positionMs,
                                      [](qint64 position, const Segment &cue) { return position < cue.startMs; });
  if (after == cues.begin()) return -1;
  const auto cue = after - 1;
  return positionMs < cue->endMs ? static_cast<int>(cue - cues.begin()) : -1;
}

}  // namespace vexila
