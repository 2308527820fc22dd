#pragma once

#include "media/track_decoder.h"

#include <cstdint>
#include <string>

namespace vexila::media {

// The frames of a file's first video stream as they are shown over time: asked for
// a time, it answers with the frame on screen at that time, decoding forward and
// seeking only where a jump makes seeking cheaper than reading on.
class VideoTrackReader {
 public:
  // Throws MediaError: the source's own failure when it cannot be opened or decoded,
  // "No video track" when it has no video.
  explicit VideoTrackReader(const std::string &path);

  const AVStream *stream() const { return _track.stream(); }
  TimeSpanUs span() const { return _track.span(); }
  std::int64_t fileDurationMs() const { return _track.fileDurationMs(); }

  // Prepares to show frames from timeUs on, as at the start of a kept range.
  void jumpTo(std::int64_t timeUs);
  // The frame shown at timeUs: the last one whose time is not after it (the first
  // one when all are later); null when the stream yields no frame at all. Times
  // asked between two jumps must not decrease.
  const AVFrame *frameAt(std::int64_t timeUs);

 private:
  void seekNoLaterThan(std::int64_t timeUs);
  bool decodeAhead();

  TrackDecoder _track;
  FramePtr _shown;
  FramePtr _ahead;
  std::int64_t _shownUs = 0;
  std::int64_t _aheadUs = 0;
  bool _hasShown = false;
  bool _hasAhead = false;
};

}  // namespace vexila::media
