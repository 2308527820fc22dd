#include "speech/cue_edits.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// A split time closer than this to either end of the cue would leave a sliver.
constexpr qint64 kSplitGuardMs = 200;
constexpr qint64 kMinEditedCueMs = 200;
constexpr qint64 kRetimeCeilingMs = 2147483648LL;

// Clamp that never asserts: when the bounds cross, the lower one wins.
qint64 limit(qint64 value, qint64 lo, qint64 hi) { return std::max(lo, std::min(value, hi)); }

int toMs(qint64 ms) { return int(std::min<qint64>(ms, std::numeric_limits<int>::max())); }

bool validIndex(const Cues& cues, qsizetype i) { return i >= 0 && i < cues.size(); }

// The list with cue i replaced; the given list itself when the cue is unchanged.
Cues withCue(const Cues& cues, qsizetype i, const Segment& cue) {
  if (cues[i] == cue) return cues;
  Cues out = cues;
  out[i] = cue;
  return out;
}

const QRegularExpression& unitPattern() {
  static const QRegularExpression re(QStringLiteral(
      u"[\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}]"
      u"|[^\\s\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}]+"),
      QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

bool hasLetterOrDigit(const QString& text) {
  for (qsizetype i = 0; i < text.size(); i += codePointWidth(text, i)) {
    if (QChar::isLetterOrNumber(codePointAt(text, i))) return true;
  }
  return false;
}

// The find text as a whole word: not preceded or followed by a letter or digit.
QRegularExpression wholeWord(const QString& find) {
  return QRegularExpression(
      QStringLiteral(u"(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(find.trimmed()) +
          QStringLiteral(u"(?![\\p{L}\\p{N}])"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Replaces every match in one text, counting the replacements.
QString replaceIn(const QString& text, const QRegularExpression& pattern,
                  const QString& replacement, int& count) {
  auto it = pattern.globalMatch(text);
  if (!it.hasNext()) return text;
  const QString capitalized = capitalizeFirst(replacement);
  QString out;
  qsizetype copied = 0;
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(text).mid(copied, match.capturedStart() - copied);
    out += startsUpperCase(match.captured()) ? capitalized : replacement;
    copied = match.capturedEnd();
    ++count;
  }
  out += QStringView(text).mid(copied);
  return out;
}

}  // namespace

QList<Unit> splitUnits(const QString& text) {
  QList<Unit> units;
  for (auto it = unitPattern().globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString piece = match.captured();
    if (!units.isEmpty() && !hasLetterOrDigit(piece)) {
      units.last().label += piece;
    } else {
      units.append({match.capturedStart(), piece});
    }
  }
  return units;
}

Cues splitAtUnit(const Cues& cues, qsizetype i, qsizetype u, const Cues& words) {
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
  if (wordsBefore < times.size()) time = times[wordsBefore].start;
  return splitAt(cues, i, offset, time);
}

Cues splitAt(const Cues& cues, qsizetype i, qsizetype offset, std::optional<qint64> timeMs) {
  if (!validIndex(cues, i)) return cues;
  const Segment& cue = cues[i];
  offset = limit(offset, 0, cue.text.size());
  const QString left = cue.text.left(offset).trimmed();
  const QString right = cue.text.mid(offset).trimmed();
  if (left.isEmpty() || right.isEmpty()) return cues;
  const qint64 start = cue.startMs;
  const qint64 end = cue.endMs;
  qint64 cut;
  if (timeMs && *timeMs > start + kSplitGuardMs && *timeMs < end - kSplitGuardMs) {
    cut = *timeMs;
  } else {
    cut = start + ((end - start) * left.size()) / (left.size() + right.size());
  }
  Segment first = cue;
  first.endMs = int(cut);
  first.text = left;
  first.keywords = keywordsIn(cue.keywords, left);
  Segment second = cue;
  second.startMs = int(cut);
  second.text = right;
  second.keywords = keywordsIn(cue.keywords, right);
  second.translation.reset();
  Cues out = cues;
  out[i] = first;
  out.insert(i + 1, second);
  return out;
}

Cues mergeWithNext(const Cues& cues, qsizetype i) {
  if (i < 0 || i + 1 >= cues.size()) return cues;
  const Segment& a = cues[i];
  const Segment& b = cues[i + 1];
  Segment merged = a;
  merged.endMs = b.endMs;
  merged.text = a.text + u' ' + b.text;
  for (const QString& keyword : b.keywords) {
    if (!merged.keywords.contains(keyword)) merged.keywords.append(keyword);
  }
  QStringList translations;
  for (const auto& t : {a.translation, b.translation}) {
    if (t && !t->isEmpty()) translations.append(*t);
  }
  const QString translation = translations.join(u' ');
  merged.translation.reset();
  if (!translation.trimmed().isEmpty()) merged.translation = translation;
  Cues out = cues;
  out[i] = merged;
  out.removeAt(i + 1);
  return out;
}

Cues removeAt(const Cues& cues, qsizetype i) {
  if (!validIndex(cues, i)) return cues;
  Cues out = cues;
  out.removeAt(i);
  return out;
}

Cues setText(const Cues& cues, qsizetype i, const QString& text) {
  if (!validIndex(cues, i)) return cues;
  Segment cue = cues[i];
  cue.text = text.trimmed();
  cue.keywords = keywordsIn(cue.keywords, cue.text);
  return withCue(cues, i, cue);
}

Cues setTimes(const Cues& cues, qsizetype i, qint64 startMs, qint64 endMs, qint64 durationMs) {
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
  cue.startMs = toMs(start);
  cue.endMs = toMs(end);
  return withCue(cues, i, cue);
}

Cues toggleKeyword(const Cues& cues, qsizetype i, const QString& word) {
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

std::pair<Cues, int> replaceWords(const Cues& cues, const QString& find,
                                  const QString& replacement) {
  if (find.trimmed().isEmpty()) return {cues, 0};
  const QRegularExpression pattern = wholeWord(find);
  Cues out = cues;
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

Cues applyDictionary(const Cues& cues, const Replacements& entries) {
  Cues out = cues;
  for (const auto& [find, replacement] : entries) out = replaceWords(out, find, replacement).first;
  return out;
}

int countMatches(const Cues& cues, const QString& find) {
  if (find.trimmed().isEmpty()) return 0;
  const QRegularExpression pattern = wholeWord(find);
  int count = 0;
  for (const Segment& cue : cues) {
    for (auto it = pattern.globalMatch(cue.text); it.hasNext(); it.next()) ++count;
  }
  return count;
}
