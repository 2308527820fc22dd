/*
 * Builds the MP4 export size choices and their bitrate and file-size estimates; scaled choices
 * keep the frame's aspect ratio with even sides.
 */
#include "core/export_options.h"

#include <algorithm>
#include <cmath>

namespace vexila {

namespace {

// The even integer nearest to x (halves away from zero).
int nearestEven(double x) { return static_cast<int>(std::round(x / 2.0)) * 2; }

ExportOption scaled(const QString &label, int shortSide, int width, int height) {
  const double s = std::min(width, height);
  // Example: 1920×1080 scaled to a short side of 720 gives 1920·720/1080 = 1280 and 720, both
  // already even.
  return {label, shortSide, nearestEven(width * shortSide / s), nearestEven(height * shortSide / s)};
}

}  // namespace

qint64 ExportOption::videoBitrate() const {
  // Example: 1280×720 gives 2 027 520 bit/s, while 640×360 gives 506 880 and is raised to the 1
  // 000 000 floor.
  const auto bits = static_cast<qint64>(std::llround(static_cast<double>(width) * height * 2.2));
  return std::clamp<qint64>(bits, 1'000'000, 12'000'000);
}

qint64 ExportOption::estimateBytes(qint64 ms) const {
  // Picture and sound bits per second, divided by 8 for bytes, times the length in seconds.
  return std::llround((videoBitrate() + 128'000) / 8.0 * static_cast<double>(ms) / 1000.0);
}

QList<ExportOption> exportOptions(int width, int height) {
  const int s = std::min(width, height);
  QList<ExportOption> options;
  if (s > 720) options.append(scaled(QStringLiteral("720p · nhẹ"), 720, width, height));
  if (s > 1080) options.append(scaled(QStringLiteral("1080p · nét"), 1080, width, height));
  const QString fullLabel = s < 1080 ? QStringLiteral("Gốc (%1p)").arg(s) : QStringLiteral("%1p · gốc").arg(s);
  options.append({fullLabel, std::nullopt, width, height});
  return options;
}

}  // namespace vexila
