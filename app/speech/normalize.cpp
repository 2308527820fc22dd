#include "speech/normalize.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace vexila {

namespace {

constexpr qint64 kMinCueMs = 800;
constexpr qsizetype kMaxMergedChars = 84;
// Stands for a missing neighbour when the gaps on both sides are compared.
constexpr qint64 kNoNeighbourGap = 1073741824;

struct Triple {
  qint64 start;
  qint64 end;
  QString text;
};

// A whole segment that is a sound tag: [Âm nhạc], (cười), ♪ la la ♪, *vỗ tay*.
const QRegularExpression &nonSpeech() {
  static const QRegularExpression re(QStringLiteral(u"^[\\[\\(♪*].*[\\]\\)♪*]$"));
  return re;
}

// Credit lines and channel slogans the recogniser produces over silence and music.
const QRegularExpression &hallucinations() {
  static const QStringList patterns = {
      QStringLiteral(u"ghiền\\s*mì\\s*gõ"),
      QStringLiteral(u"không\\s+bỏ\\s+lỡ\\s+những\\s+video\\s+hấp\\s+dẫn"),
      QStringLiteral(u"subtitles?\\s+by\\s+the\\s+amara"),
      QStringLiteral(u"amara\\.org"),
      QStringLiteral(u"字幕由"),
      QStringLiteral(u"请不吝点赞"),
  };
  static const QRegularExpression re(patterns.join(u'|'), QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

bool keep(const Segment &segment, const QString &trimmed) {
  return !trimmed.isEmpty() && !nonSpeech().match(trimmed).hasMatch() && !isHallucination(segment.text) &&
         segment.startMs < segment.endMs;
}

std::vector<Triple> filterAndSort(const Segments &raw) {
  std::vector<Triple> kept;
  kept.reserve(raw.size());
  for (const Segment &segment : raw) {
    const QString trimmed = segment.text.trimmed();
    if (keep(segment, trimmed)) kept.push_back({segment.startMs, segment.endMs, trimmed});
  }
  // Stable, so segments with equal starts keep the engine's order.
  std::stable_sort(kept.begin(), kept.end(), [](const Triple &a, const Triple &b) { return a.start < b.start; });
  return kept;
}

void trimOverlaps(std::vector<Triple> &triples) {
  for (size_t i = 1; i < triples.size(); ++i) {
    if (triples[i].start < triples[i - 1].end) triples[i - 1].end = triples[i].start;
  }
  std::erase_if(triples, [](const Triple &t) { return t.start >= t.end; });
}

bool fitsJoined(const Triple &a, const Triple &b) { return a.text.size() + 1 + b.text.size() <= kMaxMergedChars; }

Triple joined(const Triple &a, const Triple &b) { return {a.start, b.end, a.text + u' ' + b.text}; }

// Merges every cue shorter than the minimum into the neighbour across the smaller gap,
// as long as the joined text stays short enough for the screen.
void mergeShort(std::vector<Triple> &triples) {
  size_t j = 0;
  while (j < triples.size()) {
    const Triple &cue = triples[j];
    if (cue.end - cue.start >= kMinCueMs || triples.size() == 1) {
      ++j;
      continue;
    }
    const bool hasPrev = j > 0;
    const bool hasNext = j + 1 < triples.size();
    const qint64 gapBefore = hasPrev ? cue.start - triples[j - 1].end : kNoNeighbourGap;
    const qint64 gapAfter = hasNext ? triples[j + 1].start - cue.end : kNoNeighbourGap;
    const bool backward = hasPrev && fitsJoined(triples[j - 1], cue);
    const bool forward = hasNext && fitsJoined(cue, triples[j + 1]);
    if (backward && (!forward || gapBefore <= gapAfter)) {
      triples[j - 1] = joined(triples[j - 1], cue);
      triples.erase(triples.begin() + j);
    } else if (forward) {
      triples[j] = joined(cue, triples[j + 1]);
      triples.erase(triples.begin() + j + 1);
    } else {
      ++j;
    }
  }
}

void stretchShort(std::vector<Triple> &triples) {
  for (size_t i = 0; i < triples.size(); ++i) {
    Triple &cue = triples[i];
    if (cue.end - cue.start >= kMinCueMs) continue;
    qint64 end = cue.start + kMinCueMs;
    if (i + 1 < triples.size()) end = std::min(end, triples[i + 1].start);
    cue.end = std::max(end, cue.end);
  }
}

}  // namespace

bool isHallucination(const QString &text) { return hallucinations().match(text.toLower()).hasMatch(); }

Segments normalizeSegments(const Segments &raw) {
  std::vector<Triple> triples = filterAndSort(raw);
  trimOverlaps(triples);
  mergeShort(triples);
  stretchShort(triples);
  Segments cues;
  cues.reserve(qsizetype(triples.size()));
  for (Triple &t : triples) {
    Segment cue;
    cue.startMs = t.start;
    cue.endMs = t.end;
    cue.text = std::move(t.text);
    cues.append(std::move(cue));
  }
  return cues;
}

}  // namespace vexila
