#pragma once

#include "core/project.h"
#include "speech/subtitle_formats.h"

#include <QString>

namespace vexila {

// The project's subtitles as a file of `format`: the cues and words on the output's time line
// (cut time removed), the pinyin line when the style has it (with the user's corrections), the
// translation when the style is bilingual. ASS also carries the style, laid out on the output
// frame; it needs a QGuiApplication.
QString subtitleDocument(const Project &project, SubtitleFormat format);

}  // namespace vexila
