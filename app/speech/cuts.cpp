/*
 * Works on cut lists in source time. normalizeCuts makes any list clamped, sorted, joined and free
 * of slivers, and findSilences builds cuts from speech timing through it. The mapping functions
 * rely on that sorted, non-overlapping form: they turn a source time into an output time by
 * subtracting the cuts before it.
 */
#include "speech/cuts.h"

#include <algorithm>

namespace vexila {

namespace {

// Cuts closer than this are joined: a sliver of kept picture between two cuts only flickers.
constexpr qint64 kMergeDistanceMs = 250;
constexpr qint64 kShortestCutMs = 100;
// Quiet kept next to speech so that words are not clipped.
constexpr qint64 kSilencePaddingMs = 150;

qint64 clampToDuration(qint64 ms, qint64 durationMs) { return std::max<qint64>(0, std::min(ms, durationMs)); }

}  // namespace

Cuts normalizeCuts(const Cuts &cuts, qint64 durationMs) {
  Cuts sorted;
  sorted.reserve(cuts.size());
  for (const Cut &cut : cuts) {
    sorted.append({clampToDuration(cut.start, durationMs), clampToDuration(cut.end, durationMs)});
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const Cut &a, const Cut &b) { return a.start < b.start; });
  Cuts joined;
  for (const Cut &cut : sorted) {
    // Example: [0,100] and [300,500] join into [0,500] because 300 < 100 + 250; overlapping cuts
    // join the same way.
    if (!joined.isEmpty() && cut.start < joined.last().end + kMergeDistanceMs) {
      joined.last().end = std::max(joined.last().end, cut.end);
    } else {
      joined.append(cut);
    }
  }
  // Short cuts are removed only after joining, so several short neighbours can still add up to one
  // kept cut.
  joined.removeIf([](const Cut &cut) { return cut.end - cut.start < kShortestCutMs; });
  return joined;
}

Cuts findSilences(const Segments &items, qint64 durationMs, bool edges, qint64 minimumMs) {
  QList<Cut> spans;
  for (const Segment &item : items) {
    if (item.startMs < item.endMs) spans.append({item.startMs, item.endMs});
  }
  std::stable_sort(spans.begin(), spans.end(), [](const Cut &a, const Cut &b) { return a.start < b.start; });
  if (spans.isEmpty() || durationMs < 1) return {};
  QList<Cut> silences;
  auto add = [&](qint64 start, qint64 end) { silences.append({start, end}); };
  // The padding is taken off only after the gap passes the minimum, so a cut may come out shorter.
  // normalizeCuts drops it if it is under 100 ms.
  if (edges && spans.first().start >= minimumMs) add(0, spans.first().start - kSilencePaddingMs);
  // reach is the latest end seen so far, so overlapping items never make a gap. Example: items
  // [0,1000] and [3000,4000] with a minimum of 1000 give the cut [1150,2850].
  qint64 reach = spans.first().end;
  for (qsizetype i = 1; i < spans.size(); ++i) {
    const qint64 start = spans[i].start;
    if (start > reach && start - reach >= minimumMs) {
      add(reach + kSilencePaddingMs, start - kSilencePaddingMs);
    }
    reach = std::max(reach, spans[i].end);
  }
  if (edges && durationMs - reach >= minimumMs) add(reach + kSilencePaddingMs, durationMs);
  return normalizeCuts(silences, durationMs);
}

qint64 cutTotalMs(const Cuts &cuts) {
  qint64 total = 0;
  for (const Cut &cut : cuts) total += cut.end - cut.start;
  return total;
}

std::optional<Cut> cutAt(const Cuts &cuts, qint64 timeMs) {
  for (const Cut &cut : cuts) {
    // Relies on cuts sorted by start to stop early. A cut holds times from its start up to, but
    // not including, its end.
    if (cut.start > timeMs) break;
    if (timeMs < cut.end) return cut;
  }
  return std::nullopt;
}

qint64 mapTime(qint64 timeMs, const Cuts &cuts) {
  qint64 removed = 0;
  for (const Cut &cut : cuts) {
    if (cut.start >= timeMs) break;
    // A time inside a cut loses only the part of that cut before it. Example: cuts [1000,2000] and
    // [3000,3500] map 3200 to 3200 − 1000 − 200 = 2000, and map 1500 to 1000.
    removed += std::min<qint64>(timeMs, cut.end) - cut.start;
  }
  return timeMs - removed;
}

std::optional<std::pair<qint64, qint64>> mapSpan(qint64 startMs, qint64 endMs, const Cuts &cuts) {
  const qint64 start = mapTime(startMs, cuts);
  const qint64 end = mapTime(endMs, cuts);
  if (start >= end) return std::nullopt;
  return std::pair{start, end};
}

Segments mapSegments(const Segments &cues, const Cuts &cuts) {
  Segments mapped;
  mapped.reserve(cues.size());
  for (const Segment &cue : cues) {
    const auto span = mapSpan(cue.startMs, cue.endMs, cuts);
    if (!span) continue;
    Segment moved = cue;
    moved.startMs = span->first;
    moved.endMs = span->second;
    mapped.append(moved);
  }
  return mapped;
}

QList<KeptRange> keptRanges(const Cuts &cuts, qint64 durationMs) {
  QList<KeptRange> kept;
  qint64 cursor = 0;
  for (const Cut &cut : cuts) {
    if (cursor < cut.start) kept.append({cursor, cut.start});
    cursor = cut.end;
  }
  if (cursor < durationMs) kept.append({cursor, durationMs});
  return kept;
}

}  // namespace vexila
