#include "media/video_track_reader.h"

#include "media/media_error.h"

#include <algorithm>

namespace vexila::media {
namespace {

// Without an index to tell where key frames lie, decoding on is preferred for gaps
// shorter than this; longer ones seek.
constexpr std::int64_t kReadOnWithoutIndexUs = 2'000'000;
// A seek that lands after its target is retried this much earlier, then twice as much each time.
constexpr std::int64_t kFirstStepBackUs = 1'000'000;

}  // namespace

VideoTrackReader::VideoTrackReader(const std::string &path)
    : _track(path, AVMEDIA_TYPE_VIDEO, 0), _shown(allocFrame()), _ahead(allocFrame()) {
  if (!_track.hasStream()) throw MediaError::noVideoTrack();
}

void VideoTrackReader::jumpTo(std::int64_t timeUs) {
  if (_hasShown && _shownUs <= timeUs) {
    const std::int64_t decodedUs = _hasAhead ? _aheadUs : _shownUs;
    const std::optional<std::int64_t> keyFrameUs = _track.keyFrameBeforeUs(timeUs);
    const bool readingOnIsCheaper = keyFrameUs ? *keyFrameUs <= decodedUs : timeUs - decodedUs < kReadOnWithoutIndexUs;
    if (readingOnIsCheaper) return;
  }
  seekNoLaterThan(timeUs);
}

// Seeks so that the first frame decoded is not after timeUs. Without an index (MPEG-TS) a seek
// may land between key frames; the decoder then shows nothing until the next key frame, which
// may lie after timeUs or not exist: such a seek is repeated ever further back, down to the
// stream's start.
void VideoTrackReader::seekNoLaterThan(std::int64_t timeUs) {
  const std::int64_t startUs = _track.span().startUs;
  for (std::int64_t backUs = 0;; backUs = std::max<std::int64_t>(2 * backUs, kFirstStepBackUs)) {
    const std::int64_t seekUs = std::max(startUs, timeUs - backUs);
    _track.seek(seekUs);
    av_frame_unref(_shown.get());
    av_frame_unref(_ahead.get());
    _hasShown = _hasAhead = false;
    if (seekUs == startUs) return;
    if (decodeAhead() && _aheadUs <= timeUs) return;
  }
}

const AVFrame *VideoTrackReader::frameAt(std::int64_t timeUs) {
  for (;;) {
    if (!_hasAhead && !decodeAhead()) break;
    if (_hasShown && _aheadUs > timeUs) break;
    std::swap(_shown, _ahead);
    _shownUs = _aheadUs;
    _hasShown = true;
    _hasAhead = false;
    av_frame_unref(_ahead.get());
  }
  return _hasShown ? _shown.get() : nullptr;
}

// Decodes the next frame into `_ahead`; a frame without a time follows the last one.
bool VideoTrackReader::decodeAhead() {
  if (!_track.decodeNext(_ahead.get())) return false;
  _aheadUs = _track.frameTimeUs(_ahead.get()).value_or(_hasShown ? _shownUs + 1 : 0);
  _hasAhead = true;
  return true;
}

}  // namespace vexila::media
