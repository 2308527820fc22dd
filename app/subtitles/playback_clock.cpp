/*
 * Keeps a smooth playback position: a base plus the time run on an injected monotonic clock since
 * the base was set. Reports, seeks and cut jumps all rebase it through `_restart`, and pausing
 * folds the run time into the base.
 */
#include "subtitles/playback_clock.h"

#include <chrono>

namespace vexila {

namespace {

qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PlaybackClock::PlaybackClock(Now now) : _now(now ? std::move(now) : Now(steadyMs)) {}

void PlaybackClock::_restart(qint64 baseMs) {
  _base = baseMs;
  _startedAt = _now();
}

void PlaybackClock::report(qint64 positionMs) {
  if (_skipping) {
    if (positionMs < _skipTo) return;
    _skipping = false;
  }
  // An unchanged report leaves the stopwatch running, so repeated coarse reports do not pull the
  // position back.
  if (positionMs != _base) _restart(positionMs);
}

void PlaybackClock::seek(qint64 positionMs) {
  _skipping = false;
  _restart(positionMs);
}

void PlaybackClock::setPlaying(bool playing) {
  if (playing == _playing) return;
  if (playing) {
    _playing = true;
    _startedAt = _now();
  } else {
    // The position is read before `_playing` is cleared, because `_elapsed` counts only while
    // playing.
    _base = position();
    _playing = false;
  }
}

qint64 PlaybackClock::position() const { return _base + _elapsed(); }

std::optional<qint64> PlaybackClock::skipTarget(const Cuts &cuts) {
  if (!_playing || _skipping) return std::nullopt;
  const std::optional<Cut> cut = cutAt(cuts, position());
  if (!cut) return std::nullopt;
  _skipping = true;
  _skipTo = cut->end;
  _restart(cut->end);
  return cut->end;
}

}  // namespace vexila
