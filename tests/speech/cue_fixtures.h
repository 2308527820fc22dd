/*
 * Builds cues and word timings for the transcript tests with short calls. Also supplies PrintTo
 * overloads so that googletest shows failed QString, Segment and WordTime values in a readable
 * form instead of raw bytes.
 */
#pragma once

// Small builders and printers shared by the transcript tests.

#include "speech/transcript.h"

#include <QString>

#include <optional>
#include <ostream>

// Kept at global scope beside QString, so that argument-dependent lookup finds it when googletest
// prints a value.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace vexila {

inline Segment cue(int startMs, int endMs, const QString &text, const QStringList &keywords = {},
                   std::optional<QString> translation = std::nullopt) {
  Segment s;
  s.startMs = startMs;
  s.endMs = endMs;
  s.text = text;
  s.keywords = keywords;
  s.translation = translation;
  return s;
}

// A word is a cue with only times and text, with no keywords and no translation.
inline Segment word(int startMs, int endMs, const QString &text) { return cue(startMs, endMs, text); }

inline void PrintTo(const Segment &s, std::ostream *os) {
  *os << "{" << s.startMs << "-" << s.endMs << " \"" << s.text.toStdString() << "\" kw["
      << s.keywords.join(u',').toStdString() << "]";
  if (s.translation) *os << " tr\"" << s.translation->toStdString() << "\"";
  *os << "}";
}

inline void PrintTo(const WordTime &t, std::ostream *os) { *os << "(" << t.start << "," << t.end << ")"; }

}  // namespace vexila

// A text of exactly `length` UTF-16 units.
inline QString textOfLength(qsizetype length, QChar fill = u'a') { return QString(length, fill); }
