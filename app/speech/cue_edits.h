#pragma once

// The edits the subtitle editor makes to a cue list. Every edit returns a new list and leaves
// the given one untouched; cues that do not change are shared, and an edit with nothing to do
// returns the given list itself.

#include "speech/transcript.h"

#include <optional>
#include <utility>

namespace vexila {

// A split unit of a cue text: its offset in the text and its text.
struct Unit {
  qsizetype at = 0;
  QString label;
  bool operator==(const Unit &) const = default;
};

// Find text to replacement, applied in order.
using Replacements = QList<std::pair<QString, QString>>;

// Every Han character is a unit of its own, every space-separated token is a unit, and
// punctuation sticks to the unit before it.
QList<Unit> splitUnits(const QString &text);

// Splits cue i before unit u, at the recognised time of the word there when one is known.
Segments splitAtUnit(const Segments &cues, qsizetype i, qsizetype u, const Segments &words);

// Splits cue i at a character offset; the split time is used when it lies well inside the cue,
// else the cue's time is shared in proportion to the lengths of the two texts.
Segments splitAt(const Segments &cues, qsizetype i, qsizetype offset, std::optional<qint64> timeMs = {});

Segments mergeWithNext(const Segments &cues, qsizetype i);
Segments removeAt(const Segments &cues, qsizetype i);
Segments setText(const Segments &cues, qsizetype i, const QString &text);

// Retimes cue i within its neighbours (the video duration bounds the last cue), keeping it at
// least 200 ms long where there is room.
Segments setTimes(const Segments &cues, qsizetype i, qint64 startMs, qint64 endMs, qint64 durationMs);

Segments toggleKeyword(const Segments &cues, qsizetype i, const QString &word);

// Whole-word, case-insensitive replacement over all cue texts; gives the new list and the
// number of replacements. A match that begins with a capital gets a capitalised replacement.
std::pair<Segments, int> replaceWords(const Segments &cues, const QString &find, const QString &replacement);

Segments applyDictionary(const Segments &cues, const Replacements &entries);

// Number of whole-word, case-insensitive matches over all cue texts.
int countMatches(const Segments &cues, const QString &find);

}  // namespace vexila
