/*
 * Turns a step's progress and elapsed times into the status line, showing a remaining-time
 * estimate when one is given and otherwise the job's total running time.
 */
#include "core/processing_clock.h"

#include "subtitles/time_texts.h"

#include <cmath>

namespace vexila {

namespace {
constexpr qint64 kSettleMs = 2000;  // of a step before its pace says anything
}

std::optional<qint64> remainingEstimateMs(int percent, qint64 stepElapsedMs) {
  if (percent < 3 || percent > 99 || stepElapsedMs < kSettleMs) return std::nullopt;
  // A linear pace: 25 % done after 4000 ms gives 4000 × 75 / 25 = 12000 ms; percent is at least 3
  // here, so there is no division by zero.
  return std::llround(static_cast<double>(stepElapsedMs) * (100 - percent) / percent);
}

QString processingTimeLine(const std::optional<QString> &subtitle, int percent, qint64 stepElapsedMs,
                           qint64 totalElapsedMs) {
  const std::optional<qint64> remaining = remainingEstimateMs(percent, stepElapsedMs);
  const QString clock = remaining ? QStringLiteral("còn khoảng ") + clockText(*remaining)
                                  : QStringLiteral("đã chạy ") + clockText(totalElapsedMs);
  // An empty subtitle is treated as no subtitle.
  return subtitle && !subtitle->isEmpty() ? *subtitle + QStringLiteral(" · ") + clock : clock;
}

}  // namespace vexila
