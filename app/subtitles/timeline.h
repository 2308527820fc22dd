#pragma once

#include "core/segment.h"
#include "speech/transcript.h"

#include <QHash>

#include <functional>
#include <vector>

namespace vexila {

// What is visible at one instant of a project's source video.
struct FrameState {
  int cue = -1;         // index of the visible cue, -1 for none
  int word = -1;        // karaoke word among the cue's display words, -1 for none
  double progress = 1;  // entry animation of the cue, 0…1
  double hook = -1;     // entry animation of the hook title, 0…1; -1 while it is not showing
  int bar = -2;         // progress-bar step 0…80; -2 without a bar

  bool operator==(const FrameState &) const = default;
  bool visible() const { return cue >= 0 || hook >= 0 || bar >= 0; }
};

size_t qHash(const FrameState &state, size_t seed = 0);

// One stretch of source time [startMs, endMs) over which the visible state does not change.
struct TimelineFrame {
  qint64 startMs = 0;
  qint64 endMs = 0;
  FrameState state;
  bool operator==(const TimelineFrame &) const = default;
};

// From a source time to a progress-bar step 0…80.
using BarSteps = std::function<int(qint64 ms)>;

// The lookups that turn a source time into a FrameState. Animation progress moves in
// 40 ms steps over 240 ms and the bar in 80 steps, so the player (stateAt on every display
// frame) and the export (frames) see the very same states. A snapshot: a change of cues,
// words, style, hook or cuts needs a new one.
class Timeline {
 public:
  static constexpr int kAnimationStepMs = 40;
  static constexpr int kAnimationMs = 240;
  static constexpr int kBarSteps = 80;

  // `hookMs` is the end of the hook title (0 without one); `bar` is empty without a bar.
  // `previous`, a time line of the same words, lends the karaoke word times of the cues it
  // already had (same times and text), so that an edit of a few cues does not align the
  // words of every cue again.
  Timeline(Segments segments, Segments words, bool karaoke, bool animate, qint64 hookMs, qint64 durationMs,
           BarSteps bar = {}, const Timeline *previous = nullptr);

  // The state at a source time; `settled` (a paused player) shows everything in its final form.
  FrameState stateAt(qint64 ms, bool settled = false) const;

  // The stretches of the video where something is visible, in time order, equal
  // neighbours merged; the state of each is the state at its start.
  std::vector<TimelineFrame> frames() const;

  // The entry animation's progress at `ms` for a thing that appeared at `startMs`.
  double progress(qint64 ms, qint64 startMs) const;

  const Segments &segments() const { return _segments; }
  qint64 durationMs() const { return _durationMs; }

 private:
  std::vector<qint64> boundaries() const;
  // The word times this time line holds for a cue with the times and text of `cue`, when it
  // was built from `words` with karaoke; none otherwise.
  const QList<WordTime> *knownWordTimes(const Segment &cue, const Segments &words) const;

  Segments _segments;
  Segments _words;
  bool _karaoke;
  bool _animate;
  qint64 _hookMs;
  qint64 _durationMs;
  BarSteps _bar;
  QList<QList<WordTime>> _wordTimes;  // per cue; empty lists without karaoke
};

}  // namespace vexila
