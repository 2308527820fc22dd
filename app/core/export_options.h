#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vexila {

// One output size offered for the MP4 export.
struct ExportOption {
  QString label;                 // "720p · nhẹ", "1080p · nét" or the full size's label
  std::optional<int> shortSide;  // 720 or 1080 when scaled; none for the full size
  int width = 0;
  int height = 0;

  // Bits per second of the picture: width × height × 2.2, held to 1 … 12 Mbit/s.
  qint64 videoBitrate() const;
  // Expected file size of `ms` milliseconds of output, with 128 kbit/s of sound.
  qint64 estimateBytes(qint64 ms) const;

  bool operator==(const ExportOption &other) const = default;
};

// The sizes offered for an output frame of width × height: 720p and 1080p when the frame's
// shorter side is larger than that, then always the full size.
QList<ExportOption> exportOptions(int width, int height);

}  // namespace vexila
