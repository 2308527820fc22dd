#pragma once

// Stretches of the source video left out of the output, and the mapping between source time
// and output time.

#include "core/project.h"
#include "speech/transcript.h"

#include <optional>

namespace vexila {

using Cuts = QList<Cut>;
// A range of the source video that the output keeps: a gap between cuts.
using KeptRange = Cut;

// Cuts inside [0, duration], sorted, joined when less than 250 ms apart, none shorter than 100 ms.
Cuts normalizeCuts(const Cuts &cuts, qint64 durationMs);

// Quiet stretches of at least `minimumMs` between the timed items (words, or cues when there are
// no words), leaving 150 ms of quiet next to speech; with `edges` also before the first and after
// the last item.
Cuts findSilences(const Segments &items, qint64 durationMs, bool edges, qint64 minimumMs);

qint64 cutTotalMs(const Cuts &cuts);

// The cut that holds the source time, if any.
std::optional<Cut> cutAt(const Cuts &cuts, qint64 timeMs);

// Output time of a source time: the source time less everything cut before it.
qint64 mapTime(qint64 timeMs, const Cuts &cuts);

// Output span of a source span; none when it lies wholly inside cuts.
std::optional<std::pair<qint64, qint64>> mapSpan(qint64 startMs, qint64 endMs, const Cuts &cuts);

// Segments in output time; cues that lie wholly inside cuts are dropped.
Segments mapSegments(const Segments &cues, const Cuts &cuts);

QList<KeptRange> keptRanges(const Cuts &cuts, qint64 durationMs);

}  // namespace vexila
