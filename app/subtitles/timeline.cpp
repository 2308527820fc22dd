#include "subtitles/timeline.h"

#include <algorithm>

namespace vexila {

namespace {

// A word belongs to the cue that holds its middle.
qint64 middle(const Segment &word) { return (word.startMs + word.endMs) / 2; }

// The words whose middle lies in the cue, in their order, found by bisection: with the words
// ordered by their middles these are exactly the ones cueWordTimes would pick from all words,
// without looking at every word for every cue.
Segments wordsAround(const Segment &cue, const Segments &words) {
  const auto first = std::partition_point(words.cbegin(), words.cend(),
                                          [&](const Segment &word) { return middle(word) < cue.startMs; });
  const auto last =
      std::partition_point(first, words.cend(), [&](const Segment &word) { return middle(word) < cue.endMs; });
  return words.mid(first - words.cbegin(), last - first);
}

}  // namespace

size_t qHash(const FrameState &state, size_t seed) {
  return qHashMulti(seed, state.cue, state.word, state.progress, state.hook, state.bar);
}

Timeline::Timeline(Segments segments, Segments words, bool karaoke, bool animate, qint64 hookMs, qint64 durationMs,
                   BarSteps bar, const Timeline *previous)
    : _segments(std::move(segments)),
      _words(std::move(words)),
      _karaoke(karaoke),
      _animate(animate),
      _hookMs(hookMs),
      _durationMs(durationMs),
      _bar(std::move(bar)) {
  _wordTimes.reserve(_segments.size());
  const bool ordered = std::is_sorted(_words.cbegin(), _words.cend(),
                                      [](const Segment &a, const Segment &b) { return middle(a) < middle(b); });
  for (const Segment &cue : _segments) {
    if (!_karaoke) {
      _wordTimes.append(QList<WordTime>{});
    } else if (const QList<WordTime> *known = previous ? previous->knownWordTimes(cue, _words) : nullptr) {
      _wordTimes.append(*known);
    } else {
      _wordTimes.append(cueWordTimes(cue, ordered ? wordsAround(cue, _words) : _words));
    }
  }
}

const QList<WordTime> *Timeline::knownWordTimes(const Segment &cue, const Segments &words) const {
  if (!_karaoke || _words != words) return nullptr;
  // Cues are in time order: bisect by start, then look at the cues starting at that time.
  auto at = std::partition_point(_segments.cbegin(), _segments.cend(),
                                 [&](const Segment &known) { return known.startMs < cue.startMs; });
  for (; at != _segments.cend() && at->startMs == cue.startMs; ++at)
    if (at->endMs == cue.endMs && at->text == cue.text) return &_wordTimes[at - _segments.cbegin()];
  return nullptr;
}

double Timeline::progress(qint64 ms, qint64 startMs) const {
  if (!_animate) return 1;
  // Integer division truncates toward zero, so the 40 ms before the start also read 0.
  const qint64 stepped = (ms - startMs) / kAnimationStepMs * kAnimationStepMs;
  return std::clamp(double(stepped) / kAnimationMs, 0.0, 1.0);
}

FrameState Timeline::stateAt(qint64 ms, bool settled) const {
  FrameState state;
  state.cue = cueAt(_segments, ms);
  if (state.cue >= 0 && _karaoke) state.word = activeWordAt(_wordTimes[state.cue], ms);
  if (state.cue >= 0 && !settled) state.progress = progress(ms, _segments[state.cue].startMs);
  if (_hookMs > 0 && ms < _hookMs) state.hook = settled ? 1 : progress(ms, 0);
  if (_bar) state.bar = _bar(ms);
  return state;
}

std::vector<qint64> Timeline::boundaries() const {
  std::vector<qint64> times = {0, _durationMs};
  auto addAnimationSteps = [&](qint64 start) {
    for (int t = kAnimationStepMs; t <= kAnimationMs; t += kAnimationStepMs) times.push_back(start + t);
  };
  if (_hookMs > 0) {
    times.push_back(_hookMs);
    if (_animate) {
      times.push_back(0);
      addAnimationSteps(0);
    }
  }
  for (qsizetype i = 0; i < _segments.size(); ++i) {
    times.push_back(_segments[i].startMs);
    times.push_back(_segments[i].endMs);
    if (_animate) addAnimationSteps(_segments[i].startMs);
    if (_karaoke)
      for (const WordTime &word : _wordTimes[i]) times.push_back(word.start);
  }
  if (_bar) {
    // The bar changes 80 times at most; sampling finds where.
    const qint64 step = std::clamp<qint64>(_durationMs / 640, 10, 1000);
    int previous = _bar(0);
    for (qint64 t = step; t < _durationMs; t += step) {
      const int value = _bar(t);
      if (value != previous) times.push_back(t);
      previous = value;
    }
  }
  std::erase_if(times, [&](qint64 t) { return t < 0 || t > _durationMs; });
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

std::vector<TimelineFrame> Timeline::frames() const {
  const std::vector<qint64> times = boundaries();
  std::vector<TimelineFrame> frames;
  for (size_t i = 0; i + 1 < times.size(); ++i) {
    const qint64 start = times[i], end = times[i + 1];
    const FrameState state = stateAt(start);
    if (!state.visible()) continue;
    if (!frames.empty() && frames.back().state == state && frames.back().endMs == start)
      frames.back().endMs = end;
    else
      frames.push_back({start, end, state});
  }
  return frames;
}

}  // namespace vexila
