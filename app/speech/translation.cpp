/*
 * Attaches each non-blank translated segment to one cue. A segment goes to the cue it overlaps by
 * the most milliseconds, or to the nearest cue by midpoint when it overlaps none. The texts for
 * each cue are joined in arrival order. The result is a copy of the cues in which only the
 * translation changes.
 */
#include "speech/translation.h"

#include <limits>

namespace vexila {

namespace {

qint64 overlap(const Segment &a, const Segment &b) {
  // Negative for disjoint segments, zero for segments that merely touch.
  return std::min(a.endMs, b.endMs) - std::max(a.startMs, b.startMs);
}

qint64 distance(const Segment &cue, qint64 point) {
  if (point < cue.startMs) return cue.startMs - point;
  if (point > cue.endMs) return point - cue.endMs;
  return 0;
}

// The cue that overlaps the segment most; on equal overlap the earlier one.
qsizetype mostOverlapping(const Segments &cues, const Segment &segment) {
  qsizetype best = -1;
  // Starting at zero means only a strictly positive overlap counts; touching or disjoint cues
  // leave -1.
  qint64 bestOverlap = 0;
  for (qsizetype i = 0; i < cues.size(); ++i) {
    const qint64 shared = overlap(cues[i], segment);
    if (shared > bestOverlap) {
      best = i;
      bestOverlap = shared;
    }
  }
  return best;
}

// The cue nearest to the segment's midpoint; on equal distance the earlier one.
qsizetype nearest(const Segments &cues, const Segment &segment) {
  const qint64 mid = (segment.startMs + segment.endMs) / 2;
  qsizetype best = 0;
  // With no cues this returns 0, so callers must rule out an empty list first.
  qint64 bestDistance = std::numeric_limits<qint64>::max();
  for (qsizetype i = 0; i < cues.size(); ++i) {
    const qint64 d = distance(cues[i], mid);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

Segments attachTranslations(const Segments &cues, const Segments &translated) {
  QList<QStringList> buckets(cues.size());
  for (const Segment &segment : translated) {
    const QString text = segment.text.trimmed();
    // Checking for an empty cue list keeps `nearest` from returning 0 into an empty bucket list.
    if (text.isEmpty() || cues.isEmpty()) continue;
    qsizetype target = mostOverlapping(cues, segment);
    if (target < 0) target = nearest(cues, segment);
    buckets[target].append(text);
  }
  Segments out = cues;
  for (qsizetype i = 0; i < cues.size(); ++i) {
    std::optional<QString> translation;
    if (!buckets[i].isEmpty()) translation = buckets[i].join(u' ');
    // When the translation is unchanged, the copied cue is left as it is.
    if (cues[i].translation == translation) continue;
    out[i].translation = translation;
  }
  return out;
}

}  // namespace vexila
