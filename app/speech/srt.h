#pragma once

// SRT document of a cue list.

#include "speech/transcript.h"

#include <functional>

namespace vexila {

// Cue text to its pinyin line.
using PinyinFunction = std::function<QString(const QString &)>;

// Numbered cues with HH:MM:SS,mmm times and CRLF line breaks. The pinyin line is added to cues
// with Han characters when a pinyin function is given; the translation line when `bilingual`
// is set and the cue has one. The caller writes the text as UTF-8 without a byte-order mark.
QString toSrt(const Segments &cues, bool bilingual, const PinyinFunction &pinyin = {});

// A time as HH:MM:SS,mmm (hours may have more than two digits).
QString srtTime(qint64 ms);

}  // namespace vexila
