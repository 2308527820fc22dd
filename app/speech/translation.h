#pragma once

// Attaching the English lines of a second, translating recognition pass to the existing cues.

#include "speech/transcript.h"

namespace vexila {

// Each translated segment goes to the cue it overlaps most (the nearest cue when it overlaps
// none); a cue's texts are joined with single spaces. Segments that receive nothing lose their
// translation. Times, texts and keywords are kept.
Segments attachTranslations(const Segments &cues, const Segments &translated);

}  // namespace vexila
