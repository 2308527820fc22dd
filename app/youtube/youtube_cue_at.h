#pragma once

#include "core/segment.h"

#include <QtGlobal>

namespace vexila {

// The index of the cue of `cues` (in time order) that holds the moment `positionMs`: the last
// one starting at or before it, when it has not ended yet; −1 when there is none. A cue's end
// belongs to it no more: at that moment the next cue is current if it starts then.
int youtubeCueAt(const Segments &cues, qint64 positionMs);

}  // namespace vexila
