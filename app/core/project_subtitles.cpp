/*
 * Maps the project's cues, and the words for JSON and ASS, onto the output time line with cut time
 * removed, then hands them to the formatter of the chosen format with a pinyin function only when
 * the style asks for one.
 */
#include "core/project_subtitles.h"

#include "speech/cuts.h"
#include "subtitles/ass_document.h"

namespace vexila {

QString subtitleDocument(const Project &project, SubtitleFormat format) {
  const Segments cues = mapSegments(project.segments, project.cuts);
  const bool bilingual = project.style.bilingual;
  PinyinFunction pinyin;
  // The lambda holds the project by reference, so it is valid only during this call.
  if (project.style.pinyin) pinyin = [&project](const QString &text) { return project.pinyinOf(text); };
  switch (format) {
    case SubtitleFormat::srt:
      return toSrt(cues, bilingual, pinyin);
    case SubtitleFormat::vtt:
      return toVtt(cues, bilingual, pinyin);
    case SubtitleFormat::txt:
      return toPlainText(cues, bilingual, pinyin);
    case SubtitleFormat::json:
      return toSubtitleJson(cues, mapSegments(project.words, project.cuts), bilingual, pinyin);
    case SubtitleFormat::ass:
      return toAss(cues, mapSegments(project.words, project.cuts), project.style, project.outFrame(), pinyin);
  }
  return {};
}

}  // namespace vexila
