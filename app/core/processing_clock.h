#pragma once

#include <QString>

#include <optional>

namespace vexila {

// The time line under a running job's activity: how long the current step still needs, or
// how long the job has run.

// The time left in the current step, from its pace so far: only once 3 … 99 % of it is done
// and it has run at least two seconds (earlier figures swing too much to be worth showing).
std::optional<qint64> remainingEstimateMs(int percent, qint64 stepElapsedMs);

// "còn khoảng 0:10" while there is an estimate, else "đã chạy 1:05" (the whole job's time),
// after the subtitle and " · " when there is one.
QString processingTimeLine(const std::optional<QString> &subtitle, int percent, qint64 stepElapsedMs,
                           qint64 totalElapsedMs);

}  // namespace vexila
