#pragma once

// The subtitle files people exchange, besides SRT (speech/srt.h) and ASS
// (subtitles/ass_document.h): WebVTT, plain text and JSON. Each writer takes cues on the
// output's time line; the caller writes the text as UTF-8 without a byte-order mark.

#include "core/segment.h"
#include "speech/srt.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vexila {

enum class SubtitleFormat { srt, vtt, ass, txt, json };

// The format's name on the command line, which is also its file extension.
QString subtitleFormatName(SubtitleFormat format);
// The format of a name ("srt", "vtt", "ass", "txt", "json"); none for any other.
std::optional<SubtitleFormat> subtitleFormatNamed(const QString &name);
// Every name, in the order above.
QStringList subtitleFormatNames();

// "WEBVTT", then one block per cue: its number, HH:MM:SS.mmm times and the lines of cueLines,
// with "&", "<" and ">" written as character references.
QString toVtt(const Segments &cues, bool bilingual, const PinyinFunction &pinyin = {});

// The lines of cueLines, one cue after the other. When some cue has more than its own line
// (pinyin or translation), an empty line separates the cues so that each line stays with its cue.
QString toPlainText(const Segments &cues, bool bilingual, const PinyinFunction &pinyin = {});

// {"cues": [{"startMs", "endMs", "text", "pinyin"?, "translation"?, "words": [{"startMs",
// "endMs", "text"}]}]}: every cue with its display words and their times (cueWordTimes over
// `words`, which must be on the same time line as the cues).
QString toSubtitleJson(const Segments &cues, const Segments &words, bool bilingual, const PinyinFunction &pinyin = {});

}  // namespace vexila
