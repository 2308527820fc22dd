/*
 * Finds filler sounds among recognised words and cue texts by reducing each word to a key (NFC,
 * then normWord) and looking it up in a fixed set. The code then reports fillers as cuts taken
 * from word timings, counts them per filler, or removes them from cue text. stripFillers drops
 * each filler and hands any sentence-ending mark it carried to the kept word before it. It also
 * capitalises the next kept word when the dropped filler opened a sentence with a capital.
 * removeFillers applies this to each cue and drops cues left empty.
 */
#include "speech/fillers.h"

#include <QSet>

namespace vexila {

namespace {

const QSet<QString> &fillerSet() {
  // Built once on first use; entries are stored in NFC, the same form fillerKey starts from before
  // normWord.
  static const QSet<QString> set = [] {
    const QStringList words = {u"ờ"_qs,   u"ơ"_qs,   u"ừ"_qs,  u"ừm"_qs,  u"ờm"_qs, u"ưm"_qs, u"hừm"_qs, u"ừa"_qs,
                               u"à"_qs,   u"ầ"_qs,   u"ậm"_qs, u"ừmm"_qs, u"ờờ"_qs, u"um"_qs, u"uh"_qs,  u"uhm"_qs,
                               u"umm"_qs, u"hmm"_qs, u"ah"_qs, u"eh"_qs,  u"er"_qs, u"erm"_qs};
    QSet<QString> out;
    for (const QString &word : words) out.insert(word.normalized(QString::NormalizationForm_C));
    return out;
  }();
  return set;
}

QString fillerKey(const QString &word) { return normWord(word.normalized(QString::NormalizationForm_C)); }

bool isSentenceEnd(QChar c) { return c == u'.' || c == u'?' || c == u'!' || c == u'…'; }

// The run of characters at the end of a word that are neither letters nor digits.
QString trailingPunctuation(const QString &word) {
  qsizetype start = word.size();
  while (start > 0) {
    // Steps back one code point at a time: a low surrogate preceded by another unit moves two
    // units, so a character outside the BMP is tested whole. "ừm." stops at 'm' and yields ".".
    const qsizetype prev = word.at(start - 1).isLowSurrogate() && start > 1 ? start - 2 : start - 1;
    if (QChar::isLetterOrNumber(codePointAt(word, prev))) break;
    start = prev;
  }
  return word.mid(start);
}

// A dropped filler that closed a sentence hands its full stop to the word before it:
// "chào, ừm." becomes "chào.".
void moveSentenceEnd(const QString &filler, QStringList &kept) {
  const QString tail = trailingPunctuation(filler);
  // Only a tail containing . ? ! or … is moved; a filler's lone comma is simply lost, and with
  // nothing kept there is no word to receive it.
  if (kept.isEmpty() || !std::any_of(tail.begin(), tail.end(), isSentenceEnd)) return;
  QString &last = kept.last();
  // One trailing separator is replaced, not doubled: "chào," followed by the dropped "ừm." becomes
  // "chào.".
  if (last.endsWith(u',') || last.endsWith(u';') || last.endsWith(u':')) last.chop(1);
  last += tail;
}

}  // namespace

bool isFiller(const QString &word) { return fillerSet().contains(fillerKey(word)); }

Cuts fillerCuts(const Segments &words) {
  Cuts cuts;
  for (const Segment &word : words) {
    if (isFiller(word.text)) cuts.append({word.startMs, word.endMs});
  }
  return cuts;
}

QList<std::pair<QString, int>> countFillers(const Segments &cues) {
  QList<std::pair<QString, int>> counts;
  for (const Segment &cue : cues) {
    for (const QString &word : displayWords(cue.text)) {
      const QString key = fillerKey(word);
      if (!fillerSet().contains(key)) continue;
      // A linear search keeps each filler in the order it was first met; the stable sort below
      // preserves that order among equal counts.
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &entry) { return entry.first == key; });
      if (it == counts.end()) {
        counts.append({key, 1});
      } else {
        ++it->second;
      }
    }
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
  return counts;
}

QString stripFillers(const QString &text) {
  const QStringList words = displayWords(text);
  // Returns the input untouched, spacing included, so removeFillers can detect "no change" by
  // plain equality.
  if (std::none_of(words.begin(), words.end(), isFiller)) return text;
  QStringList kept;
  bool capitalizeNext = false;
  for (const QString &word : words) {
    if (!isFiller(word)) {
      kept.append(capitalizeNext ? capitalizeFirst(word) : word);
      capitalizeNext = false;
      continue;
    }
    moveSentenceEnd(word, kept);
    // Tested after moveSentenceEnd, so a full stop just moved onto the previous word counts. In
    // "Ừm, xin chào" nothing is kept yet, the filler is capitalised, and "xin" becomes "Xin".
    const bool sentenceStart = kept.isEmpty() || isSentenceEnd(kept.last().back());
    if (sentenceStart && startsUpperCase(word)) capitalizeNext = true;
  }
  // Kept words are re-joined with single spaces, so the original spacing between words is not
  // preserved.
  return kept.join(u' ').trimmed();
}

Segments removeFillers(const Segments &cues) {
  Segments out;
  out.reserve(cues.size());
  bool changed = false;
  for (const Segment &cue : cues) {
    const QString text = stripFillers(cue.text);
    if (text == cue.text) {
      out.append(cue);
      continue;
    }
    changed = true;
    // A cue emptied completely is left out but still marks the list as changed.
    if (text.isEmpty()) continue;
    Segment stripped = cue;
    stripped.text = text;
    out.append(stripped);
  }
  // When no cue changed, the input list is returned rather than the rebuilt one.
  return changed ? out : cues;
}

}  // namespace vexila
