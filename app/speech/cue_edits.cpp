/*
 * Implements the subtitle editor's cue edits as pure functions over a Segments list. Each one
 * checks its index and copies the list only when something changes, and keywordsIn keeps a cue's
 * keywords in step with its new text. Splitting prefers a recognised word time, else shares the
 * time by text length. Find-and-replace, the dictionary and the match count share one whole-word
 * pattern, so counts and replacements agree.
 */
#include "speech/cue_edits.h"

#include <QRegularExpression>

#include <algorithm>

namespace vexila {

namespace {

// A split time closer than this to either end of the cue would leave a sliver.
constexpr qint64 kSplitGuardMs = 200;
// The shortest cue setTimes produces when the neighbours leave room. The ceiling below caps any
// end it may choose.
constexpr qint64 kMinEditedCueMs = 200;
constexpr qint64 kRetimeCeilingMs = 2147483648LL;

// Clamp that never asserts: when the bounds cross, the lower one wins.
qint64 limit(qint64 value, qint64 lo, qint64 hi) { return std::max(lo, std::min(value, hi)); }

bool validIndex(const Segments &cues, qsizetype i) { return i >= 0 && i < cues.size(); }

// The list with cue i replaced; the given list itself when the cue is unchanged.
Segments withCue(const Segments &cues, qsizetype i, const Segment &cue) {
  if (cues[i] == cue) return cues;
  Segments out = cues;
  out[i] = cue;
  return out;
}

const QRegularExpression &unitPattern() {
  static const QRegularExpression re(
      QStringLiteral(u"[\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}]"
                     u"|[^\\s\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}]+"),
      QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

bool hasLetterOrDigit(const QString &text) {
  // Steps by whole code points, so a character outside the basic plane is tested once rather than
  // as two halves.
  for (qsizetype i = 0; i < text.size(); i += codePointWidth(text, i)) {
    if (QChar::isLetterOrNumber(codePointAt(text, i))) return true;
  }
  return false;
}

// The find text as a whole word: not preceded or followed by a letter or digit.
QRegularExpression wholeWord(const QString &find) {
  // The find text is trimmed and escaped, so "." or "+" match literally. The lookarounds keep "an"
  // from matching inside "bank".
  return QRegularExpression(QStringLiteral(u"(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(find.trimmed()) +
                                QStringLiteral(u"(?![\\p{L}\\p{N}])"),
                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Replaces every match in one text, counting the replacements.
QString replaceIn(const QString &text, const QRegularExpression &pattern, const QString &replacement, int &count) {
  auto it = pattern.globalMatch(text);
  if (!it.hasNext()) return text;
  const QString capitalized = capitalizeFirst(replacement);
  QString out;
  qsizetype copied = 0;
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(text).mid(copied, match.capturedStart() - copied);
    // The capitalised form is used only for matches that start with a capital. count grows for
    // every match, even when the replacement equals the matched text.
    out += startsUpperCase(match.captured()) ? capitalized : replacement;
    copied = match.capturedEnd();
    ++count;
  }
  out += QStringView(text).mid(copied);
  return out;
}

}  // namespace

QList<Unit> splitUnits(const QString &text) {
  QList<Unit> units;
  for (auto it = unitPattern().globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString piece = match.captured();
    // A piece with no letter or digit, such as "," or "...", is glued to the previous label
    // without the space. So "chào ," gives the label "chào,", and a leading piece of that kind
    // becomes a unit itself.
    if (!units.isEmpty() && !hasLetterOrDigit(piece)) {
      units.last().label += piece;
    } else {
      units.append({match.capturedStart(), piece});
    }
  }
  return units;
}

Segments splitAtUnit(const Segments &cues, qsizetype i, qsizetype u, const Segments &words) {
  if (!validIndex(cues, i)) return cues;
  const QList<Unit> units = splitUnits(cues[i].text);
  if (u < 1 || u >= units.size()) return cues;
  const qsizetype offset = units[u].at;
  const QString head = cues[i].text.left(offset);
  // Between two Han characters (or inside a run without spaces) no word time applies.
  if (!head.isEmpty() && !head.back().isSpace()) return splitAt(cues, i, offset);
  const qsizetype wordsBefore = displayWords(head).size();
  const QList<WordTime> times = cueWordTimes(cues[i], words);
  std::optional<qint64> time;
  // Word times are indexed by the number of display words before the split. When there are fewer
  // times than that, no time is passed.
  if (wordsBefore < times.size()) time = times[wordsBefore].start;
  return splitAt(cues, i, offset, time);
}

Segments splitAt(const Segments &cues, qsizetype i, qsizetype offset, std::optional<qint64> timeMs) {
  if (!validIndex(cues, i)) return cues;
  const Segment &cue = cues[i];
  // Offsets beyond the text are clamped. A split that leaves either trimmed half empty changes
  // nothing.
  offset = limit(offset, 0, cue.text.size());
  const QString left = cue.text.left(offset).trimmed();
  const QString right = cue.text.mid(offset).trimmed();
  if (left.isEmpty() || right.isEmpty()) return cues;
  const qint64 start = cue.startMs;
  const qint64 end = cue.endMs;
  qint64 cut;
  // A given time is used only when it lies more than 200 ms inside both ends. Otherwise, for a cue
  // of 0–3000 ms with 10 trimmed characters on the left and 20 on the right, the cut is 3000×10/30
  // = 1000 ms.
  if (timeMs && *timeMs > start + kSplitGuardMs && *timeMs < end - kSplitGuardMs) {
    cut = *timeMs;
  } else {
    cut = start + ((end - start) * left.size()) / (left.size() + right.size());
  }
  Segment first = cue;
  first.endMs = cut;
  first.text = left;
  first.keywords = keywordsIn(cue.keywords, left);
  Segment second = cue;
  second.startMs = cut;
  second.text = right;
  second.keywords = keywordsIn(cue.keywords, right);
  // Only the second half drops its translation; the first half keeps the whole cue's translation.
  second.translation.reset();
  Segments out = cues;
  out[i] = first;
  out.insert(i + 1, second);
  return out;
}

Segments mergeWithNext(const Segments &cues, qsizetype i) {
  if (i < 0 || i + 1 >= cues.size()) return cues;
  const Segment &a = cues[i];
  const Segment &b = cues[i + 1];
  Segment merged = a;
  merged.endMs = b.endMs;
  // The merged cue runs from a's start to b's end, with the texts joined by one space. Keywords of
  // b that are not yet present are appended in order.
  merged.text = a.text + u' ' + b.text;
  for (const QString &keyword : b.keywords) {
    if (!merged.keywords.contains(keyword)) merged.keywords.append(keyword);
  }
  QStringList translations;
  for (const auto &t : {a.translation, b.translation}) {
    if (t && !t->isEmpty()) translations.append(*t);
  }
  const QString translation = translations.join(u' ');
  merged.translation.reset();
  // Empty translations are skipped; when both are missing or blank, the merged cue has none.
  if (!translation.trimmed().isEmpty()) merged.translation = translation;
  Segments out = cues;
  out[i] = merged;
  out.removeAt(i + 1);
  return out;
}

Segments removeAt(const Segments &cues, qsizetype i) {
  if (!validIndex(cues, i)) return cues;
  Segments out = cues;
  out.removeAt(i);
  return out;
}

Segments setText(const Segments &cues, qsizetype i, const QString &text) {
  if (!validIndex(cues, i)) return cues;
  Segment cue = cues[i];
  cue.text = text.trimmed();
  cue.keywords = keywordsIn(cue.keywords, cue.text);
  return withCue(cues, i, cue);
}

Segments setTimes(const Segments &cues, qsizetype i, qint64 startMs, qint64 endMs, qint64 durationMs) {
  if (!validIndex(cues, i)) return cues;
  const qint64 lo = i > 0 ? cues[i - 1].endMs : 0;
  const qint64 hi = i + 1 < cues.size() ? cues[i + 1].startMs : durationMs;
  // When the neighbours cross (lo > hi) the cue is put right after the previous one.
  const qint64 latestStart = limit(hi - kMinEditedCueMs, lo, hi);
  const qint64 start = limit(startMs, lo, latestStart);
  const qint64 earliestEnd = start + kMinEditedCueMs;
  const qint64 latestEnd = std::min(std::max(hi, earliestEnd), kRetimeCeilingMs);
  const qint64 end = limit(endMs, earliestEnd, latestEnd);
  Segment cue = cues[i];
  cue.startMs = start;
  cue.endMs = end;
  return withCue(cues, i, cue);
}

Segments toggleKeyword(const Segments &cues, qsizetype i, const QString &word) {
  // The keyword is compared and stored in its normWord form; one that normalises to empty changes
  // nothing.
  const QString keyword = normWord(word);
  if (keyword.isEmpty() || !validIndex(cues, i)) return cues;
  Segment cue = cues[i];
  if (cue.keywords.contains(keyword)) {
    cue.keywords.removeAll(keyword);
  } else {
    cue.keywords.append(keyword);
  }
  return withCue(cues, i, cue);
}

std::pair<Segments, int> replaceWords(const Segments &cues, const QString &find, const QString &replacement) {
  if (find.trimmed().isEmpty()) return {cues, 0};
  const QRegularExpression pattern = wholeWord(find);
  Segments out = cues;
  int count = 0;
  for (qsizetype i = 0; i < cues.size(); ++i) {
    const int before = count;
    const QString text = replaceIn(cues[i].text, pattern, replacement, count);
    if (count == before || text == cues[i].text) continue;
    Segment cue = cues[i];
    cue.text = text;
    cue.keywords = keywordsIn(cue.keywords, text);
    out[i] = cue;
  }
  return {out, count};
}

Segments applyDictionary(const Segments &cues, const Replacements &entries) {
  Segments out = cues;
  // Each entry runs over the result of the earlier ones, so a later entry can rewrite what an
  // earlier one produced.
  for (const auto &[find, replacement] : entries) out = replaceWords(out, find, replacement).first;
  return out;
}

int countMatches(const Segments &cues, const QString &find) {
  if (find.trimmed().isEmpty()) return 0;
  const QRegularExpression pattern = wholeWord(find);
  int count = 0;
  for (const Segment &cue : cues) {
    // Uses the same pattern as replaceWords, so this number equals the count that function reports
    // for the same find text.
    for (auto it = pattern.globalMatch(cue.text); it.hasNext(); it.next()) ++count;
  }
  return count;
}

}  // namespace vexila
