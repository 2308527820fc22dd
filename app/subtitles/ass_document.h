#pragma once

// An Advanced SubStation (ASS) file of a cue list that carries the subtitle style as far as ASS
// can, so that players and subtitle editors show the look without burning it in.

#include "core/segment.h"
#include "speech/srt.h"
#include "subtitles/subtitle_style.h"

#include <QSize>
#include <QString>

namespace vexila {

// The script is laid out on `frame` (PlayResX/PlayResY), the output frame. Font, size, colours,
// outline, shadow, box (an opaque box border style), position (the bottom margin) and line width
// (the side margins) come from `style`; the pinyin line (when a pinyin function is given) and the
// translation (when the style is bilingual) follow on smaller lines of their own styles; keywords
// take the keyword colour; with karaoke, \k tags time each display word from `words` (on the same
// time line as the cues): ASS keeps a sung word in the karaoke colour where the burned-in video
// colours only the word being spoken. Font sizes are measured on the registered subtitle fonts:
// needs a QGuiApplication.
QString toAss(const Segments &cues, const Segments &words, const SubtitleStyle &style, QSize frame,
              const PinyinFunction &pinyin = {});

// A time as H:MM:SS.cc, rounded to the nearest hundredth.
QString assTime(qint64 ms);

}  // namespace vexila
