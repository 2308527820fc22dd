#pragma once

#include <QDateTime>
#include <QString>

namespace vexila {

// When something happened, as a project card says it: within the hour a Vietnamese relative
// phrase ("vài giây trước", "10 phút trước", "khoảng 1 tiếng trước"), earlier the same day
// the clock time, else the month and day, both in the locale's own forms (ICU skeletons "Hm"
// and "MMMd"). A time in the future counts as now.
QString relativeTime(const QDateTime &time, const QString &locale = "vi",
                     const QDateTime &now = QDateTime::currentDateTime());

}  // namespace vexila
