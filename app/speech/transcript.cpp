/*
 * Splits cue text into display words, reduces them to a comparable form, and estimates when each
 * shown word is spoken. cueWordTimes takes the recognised words whose midpoints fall inside the
 * cue and aligns their normalized forms with the cue's display words by longest common
 * subsequence. Matched words keep their recognised times, clamped into the cue. Each run of
 * unmatched words is spread by length between its neighbours. Starts are then made non-decreasing,
 * and every word ends where the next begins. cueAt and activeWordAt are linear scans that return
 * the first hit.
 */
#include "speech/transcript.h"

#include <QStringView>

#include <algorithm>
#include <vector>

namespace vexila {

namespace {

// Length-proportional weight of an unaligned word; the +1 keeps one-letter words visible.
qint64 wordWeight(const QString &word) { return word.size() + 1; }

// Clamp that never asserts: when the bounds cross, the lower one wins.
qint64 limit(qint64 value, qint64 lo, qint64 hi) { return std::max(lo, std::min(value, hi)); }

// The recognised words whose midpoint falls inside the cue, normalized.
QStringList candidateWords(const Segment &cue, const Segments &words, QList<const Segment *> &picked) {
  QStringList normalized;
  for (const Segment &word : words) {
    // Cues are half-open, so a word that straddles a boundary goes to exactly one cue. A word at
    // 900–1100 has midpoint 1000 and belongs to the cue starting at 1000, not the one ending
    // there.
    const qint64 mid = (word.startMs + word.endMs) / 2;
    if (mid >= cue.startMs && mid < cue.endMs) {
      // `picked` runs index-parallel to the returned list, so an index that alignWords gives into
      // `heard` also indexes `picked`. Its pointers point into `words`.
      picked.append(&word);
      normalized.append(normWord(word.text));
    }
  }
  return normalized;
}

// For each display word, the index of the recognised word it is aligned with, or -1.
// The alignment is a longest common subsequence of the normalized forms.
std::vector<int> alignWords(const QStringList &shown, const QStringList &heard) {
  const qsizetype rows = shown.size();
  const qsizetype cols = heard.size();
  // An empty normalized word, such as a bare dash, never matches, so it can never anchor a
  // recognised time.
  auto matches = [&](qsizetype k, qsizetype l) { return !shown[k].isEmpty() && shown[k] == heard[l]; };
  // The extra last row and last column stay zero. at(k, l) is the length of the common subsequence
  // of shown[k..] and heard[l..].
  std::vector<int> table((rows + 1) * (cols + 1), 0);
  auto at = [&](qsizetype k, qsizetype l) -> int & { return table[k * (cols + 1) + l]; };
  // The table is filled from the ends backwards, so at(k+1, ·) and at(k, l+1) are ready before
  // at(k, l) reads them.
  for (qsizetype k = rows - 1; k >= 0; --k) {
    for (qsizetype l = cols - 1; l >= 0; --l) {
      at(k, l) = matches(k, l) ? at(k + 1, l + 1) + 1 : std::max(at(k + 1, l), at(k, l + 1));
    }
  }
  std::vector<int> aligned(rows, -1);
  qsizetype k = 0;
  qsizetype l = 0;
  while (k < rows && l < cols) {
    if (matches(k, l)) {
      aligned[k++] = int(l++);
    } else if (at(k + 1, l) < at(k, l + 1)) {
      ++l;
    } else {
      ++k;
    }
  }
  return aligned;
}

// Spreads the unaligned display words [from, to) between the neighbouring aligned words,
// in proportion to their lengths.
void spreadRun(const Segment &cue, const QStringList &shown, std::vector<qint64> &starts, std::vector<qint64> &ends,
               qsizetype from, qsizetype to) {
  // Runs are maximal, so the word at `to` is aligned and its start is the right anchor. A run at
  // the end of the cue is anchored on the cue's end instead.
  const qint64 right = to < shown.size() ? starts[to] : cue.endMs;
  const qint64 prevEnd = from == 0 ? cue.startMs : ends[from - 1];
  // Without an earlier neighbour, the run starts at the cue start. Otherwise it starts no earlier
  // than the previous word's end and at least 1 ms after that word's start.
  const qint64 lowest = from == 0 ? cue.startMs : starts[from - 1] + 1;
  // When the lowest allowed anchor lies past the right anchor, start the run at the right anchor.
  const qint64 left = std::min(std::max(prevEnd, lowest), right);
  qint64 total = 0;
  for (qsizetype i = from; i < to; ++i) total += wordWeight(shown[i]);
  if (total == 0) total = 1;
  qint64 before = 0;
  for (qsizetype i = from; i < to; ++i) {
    // Only starts are set here; each end is taken from the next start later. Example: left 1000,
    // right 2000, words "a" and "bcd" with weights 2 and 4 (total 6) start at 1000 and 1000 +
    // 2·1000/6 = 1333.
    starts[i] = left + (before * (right - left)) / total;
    before += wordWeight(shown[i]);
  }
}

}  // namespace

qsizetype codePointWidth(const QString &text, qsizetype i) {
  // A lone surrogate counts as width 1, so every loop over the text still advances.
  return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

char32_t codePointAt(const QString &text, qsizetype i) {
  if (codePointWidth(text, i) == 2) return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
  return text.at(i).unicode();
}

QString normWord(const QString &word) {
  const QString lower = word.toLower();
  QString out;
  out.reserve(lower.size());
  for (qsizetype i = 0; i < lower.size();) {
    const qsizetype width = codePointWidth(lower, i);
    // Both UTF-16 units of a surrogate pair are copied together, so letters outside the Basic
    // Multilingual Plane survive normalization.
    if (QChar::isLetterOrNumber(codePointAt(lower, i))) out.append(QStringView(lower).mid(i, width));
    i += width;
  }
  return out;
}

// simplified() turns every white-space run, newlines included, into one space before the split.
QStringList displayWords(const QString &text) { return text.simplified().split(u' ', Qt::SkipEmptyParts); }

QStringList normalizedWords(const QString &text) {
  QStringList out;
  for (const QString &word : displayWords(text)) out.append(normWord(word));
  return out;
}

QStringList keywordsIn(const QStringList &keywords, const QString &text) {
  if (keywords.isEmpty()) return keywords;
  const QStringList present = normalizedWords(text);
  QStringList kept;
  for (const QString &keyword : keywords) {
    // Keywords keep their given order and duplicates; a keyword is kept only if it equals a whole
    // normalized word.
    if (present.contains(keyword)) kept.append(keyword);
  }
  return kept;
}

QString capitalizeFirst(const QString &text) {
  if (text.isEmpty()) return text;
  const qsizetype width = codePointWidth(text, 0);
  return text.left(width).toUpper() + text.mid(width);
}

bool startsUpperCase(const QString &text) {
  if (text.isEmpty()) return false;
  const QString first = text.left(codePointWidth(text, 0));
  // Characters without case, such as digits or Han, equal their lower case, so the result is false
  // for them.
  return first != first.toLower();
}

QList<WordTime> cueWordTimes(const Segment &cue, const Segments &words) {
  const QStringList shown = displayWords(cue.text);
  if (shown.isEmpty()) return {};
  QStringList shownNorm;
  shownNorm.reserve(shown.size());
  for (const QString &word : shown) shownNorm.append(normWord(word));
  QList<const Segment *> picked;
  const QStringList heard = candidateWords(cue, words, picked);
  const std::vector<int> aligned = alignWords(shownNorm, heard);

  const qsizetype count = shown.size();
  std::vector<qint64> starts(count, 0);
  std::vector<qint64> ends(count, 0);
  for (qsizetype i = 0; i < count; ++i) {
    // Unaligned words stay at 0 here until spreadRun fills them in.
    if (aligned[i] < 0) continue;
    const Segment &word = *picked[aligned[i]];
    // When the cue's bounds cross, limit lets the cue start win.
    starts[i] = limit(word.startMs, cue.startMs, cue.endMs);
    ends[i] = limit(word.endMs, cue.startMs, cue.endMs);
  }
  for (qsizetype m = 0; m < count;) {
    if (aligned[m] >= 0) {
      ++m;
      continue;
    }
    qsizetype d = m;
    while (d < count && aligned[d] < 0) ++d;
    spreadRun(cue, shown, starts, ends, m, d);
    m = d;
  }
  // Clamped or out-of-order recognised times can run backwards. Example: starts 1200 and 1100
  // become 1200 and 1200, which gives the first word zero length.
  for (qsizetype i = 1; i < count; ++i) starts[i] = std::max(starts[i], starts[i - 1]);

  QList<WordTime> times;
  times.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    // The recognised `ends` serve only as spreadRun anchors. Here each word ends at the next
    // start, and the last word ends at the cue end.
    const qint64 end = i + 1 < count ? starts[i + 1] : cue.endMs;
    times.append({starts[i], end});
  }
  return times;
}

int cueAt(const Segments &cues, qint64 timeMs) {
  for (qsizetype i = 0; i < cues.size(); ++i) {
    // With overlapping cues, the lowest index wins.
    if (cues[i].startMs <= timeMs && timeMs < cues[i].endMs) return int(i);
  }
  return -1;
}

int activeWordAt(const QList<WordTime> &times, qint64 timeMs) {
  for (qsizetype i = 0; i < times.size(); ++i) {
    if (times[i].start <= timeMs && timeMs < times[i].end) return int(i);
  }
  return -1;
}

}  // namespace vexila
