#pragma once

// Decides whether a chosen video can become a project: reasons to refuse it and warnings.

#include "core/video_info.h"

#include <QList>
#include <QString>

namespace vexila {

struct InputIssue {
  QString message;  // shown to the user word for word
  bool blocking = false;
  bool operator==(const InputIssue &) const = default;
};

// Issues of the video on a volume with `freeBytes` free: blocking ones first, then warnings,
// each group in the order of the checks (picture, sound, length, space, HDR).
QList<InputIssue> checkInput(const VideoInfo &info, qint64 freeBytes);

// M:SS below an hour (minutes may pass 59 only there), H:MM:SS from an hour on.
QString formatDuration(qint64 ms);

// "1.1 GB" from 10^9 bytes on, else "5.3 MB" below 10^7 bytes and "190 MB" above.
QString formatBytes(qint64 bytes);

// Space the project needs for a video: its copy, the raw audio and a safety margin.
qint64 neededBytes(qint64 fileBytes, qint64 durationMs);

}  // namespace vexila
