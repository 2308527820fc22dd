#pragma once

// Word-level view of a cue list: the words a cue shows, their comparable form,
// and where each shown word sits in time.

#include "core/segment.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vexila {

// Start and end of one shown word, in source milliseconds.
struct WordTime {
  qint64 start = 0;
  qint64 end = 0;
  bool operator==(const WordTime &) const = default;
};

// Lower-cased word with every character that is not a letter or digit removed (may be empty).
QString normWord(const QString &word);

// The words shown on screen: the text split at runs of white space, empty pieces dropped.
QStringList displayWords(const QString &text);

// Normalized forms of the display words of a text (keyword tests use these).
QStringList normalizedWords(const QString &text);

// The keywords of `keywords` that still occur among the normalized display words of `text`.
QStringList keywordsIn(const QStringList &keywords, const QString &text);

// Width in UTF-16 units (1 or 2) of the code point at `i`, and that code point.
qsizetype codePointWidth(const QString &text, qsizetype i);
char32_t codePointAt(const QString &text, qsizetype i);

// The text with its first character upper-cased.
QString capitalizeFirst(const QString &text);

// True when the text begins with an upper-case letter (one that differs from its lower case).
bool startsUpperCase(const QString &text);

// One (start, end) pair per display word of the cue, aligned with the recognised words
// where they agree and spread by length where they do not.
QList<WordTime> cueWordTimes(const Segment &cue, const Segments &words);

// Index of the first cue with startMs <= timeMs < endMs, or -1.
int cueAt(const Segments &cues, qint64 timeMs);

// Index of the first word time with start <= timeMs < end, or -1.
int activeWordAt(const QList<WordTime> &times, qint64 timeMs);

}  // namespace vexila
