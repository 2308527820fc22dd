#pragma once

// The edits the subtitle editor makes to a cue list. Every edit returns a new list and leaves
// the given one untouched; cues that do not change are shared, and an edit with nothing to do
// returns the given list itself.

#include "speech/transcript.h"

#include <optional>
#include <utility>

// A split unit of a cue text: its offset in the text and its text.
struct Unit {
  qsizetype at = 0;
  QString label;
  bool operator==(const Unit&) const = default;
};

// Find text to replacement, applied in order.
using Replacements = QList<std::pair<QString, QString>>;

// Every Han character is a unit of its own, every space-separated token is a unit, and
// punctuation sticks to the unit before it.
QList<Unit> splitUnits(const QString& text);

// Splits cue i before unit u, at the recognised time of the word there when one is known.
Cues splitAtUnit(const Cues& cues, qsizetype i, qsizetype u, const Cues& words);

// Splits cue i at a character offset; the split time is used when it lies well inside the cue,
// else the cue's time is shared in proportion to the lengths of the two texts.
Cues splitAt(const Cues& cues, qsizetype i, qsizetype offset, std::optional<qint64> timeMs = {});

Cues mergeWithNext(const Cues& cues, qsizetype i);
Cues removeAt(const Cues& cues, qsizetype i);
Cues setText(const Cues& cues, qsizetype i, const QString& text);

// Retimes cue i within its neighbours (the video duration bounds the last cue), keeping it at
// least 200 ms long where there is room.
Cues setTimes(const Cues& cues, qsizetype i, qint64 startMs, qint64 endMs, qint64 durationMs);

Cues toggleKeyword(const Cues& cues, qsizetype i, const QString& word);

// Whole-word, case-insensitive replacement over all cue texts; gives the new list and the
// number of replacements. A match that begins with a capital gets a capitalised replacement.
std::pair<Cues, int> replaceWords(const Cues& cues, const QString& find, const QString& replacement);

Cues applyDictionary(const Cues& cues, const Replacements& entries);

// Number of whole-word, case-insensitive matches over all cue texts.
int countMatches(const Cues& cues, const QString& find);
