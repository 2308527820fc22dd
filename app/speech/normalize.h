#pragma once

// Turns the raw segments of the speech engine into clean subtitle cues.

#include "speech/transcript.h"

namespace vexila {

// Drops sound tags, known recognition hallucinations and empty or reversed segments, sorts by
// start, removes overlaps, merges cues shorter than 800 ms into a neighbour where the joined text
// stays within 84 characters, and stretches the remaining short cues towards 800 ms.
Segments normalizeSegments(const Segments &raw);

// True when the text holds one of the phrases the recogniser invents on silence or music.
bool isHallucination(const QString &text);

}  // namespace vexila
