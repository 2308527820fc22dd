#pragma once

#include "speech/cuts.h"

#include <functional>
#include <optional>

namespace vexila {

// The editor's playback position, smooth between the player's coarse position reports: the
// last reported position (the base) plus a stopwatch started at that report while playing.
// Also decides when playback must jump over a cut. Pure logic; the screen feeds it the
// player's reports and state and asks for `position()` on every display frame:
//
//   player reports a position  -> clock.report(ms)
//   playback starts / stops     -> clock.setPlaying(true / false)
//   the user seeks              -> clock.seek(ms), and the player seeks
//   every display frame         -> if (auto end = clock.skipTarget(session.cuts())) the player
//                                  seeks to *end (its first report there ends the jump);
//                                  then draw timeline.stateAt(clock.position(), !clock.playing())
class PlaybackClock {
 public:
  // A monotonic clock in milliseconds; tests pass their own.
  using Now = std::function<qint64()>;

  // Without `now`, the process's steady clock.
  explicit PlaybackClock(Now now = {});

  // The player reported its position: a position other than the base becomes the base and
  // the stopwatch restarts from zero. While a jump over a cut is in flight, reports from
  // before its target are stale (the player has not got there yet) and are ignored; the first
  // one at or after the target ends the jump.
  void report(qint64 positionMs);
  // The player was asked to go to `positionMs`: the position is there at once, and a jump in
  // flight is dropped (the user's seek wins).
  void seek(qint64 positionMs);
  // The player started (the stopwatch starts from zero) or stopped playing (the time run
  // since the base is kept in the base until the player reports again).
  void setPlaying(bool playing);
  bool playing() const { return _playing; }

  // While playing, the base plus the stopwatch; while paused, the base.
  qint64 position() const;

  // While playing and no jump is in flight: when the position lies inside a cut, a jump
  // starts and the cut's end is returned, for the caller to seek there; the position is
  // there at once. None otherwise.
  std::optional<qint64> skipTarget(const Cuts &cuts);
  bool skipping() const { return _skipping; }

 private:
  qint64 _elapsed() const { return _playing ? _now() - _startedAt : 0; }
  void _restart(qint64 baseMs);

  Now _now;
  qint64 _base = 0;
  qint64 _startedAt = 0;  // reading of `_now` when the stopwatch last started
  bool _playing = false;
  bool _skipping = false;
  qint64 _skipTo = 0;  // the target of the jump in flight
};

}  // namespace vexila
