#pragma once

// SRT document of a cue list.

#include "speech/transcript.h"

#include <functional>

namespace vexila {

// Cue text to its pinyin line.
using PinyinFunction = std::function<QString(const QString &)>;

// The lines every text format writes for a cue: its text, then its pinyin line when a pinyin
// function is given and the text has Han characters, then its translation when `bilingual` is
// set and the cue has one. Line breaks inside each split it into lines; blank lines are left out,
// since a blank line ends a cue in SRT and WebVTT.
QStringList cueLines(const Segment &cue, bool bilingual, const PinyinFunction &pinyin);

// Numbered cues with HH:MM:SS,mmm times and CRLF line breaks. The pinyin line is added to cues
// with Han characters when a pinyin function is given; the translation line when `bilingual`
// is set and the cue has one. The caller writes the text as UTF-8 without a byte-order mark.
QString toSrt(const Segments &cues, bool bilingual, const PinyinFunction &pinyin = {});

// A time as HH:MM:SS,mmm (hours may have more than two digits).
QString srtTime(qint64 ms);

}  // namespace vexila
