#include "subtitles/time_texts.h"

#include <algorithm>

namespace vexila {

namespace {

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString clockText(qint64 ms) {
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
}

QString tenthsText(qint64 ms) {
  const qint64 tenths = std::max<qint64>(ms, 0) / 100;
  return clockText(tenths * 100) + u'.' + QString::number(tenths % 10);
}

QString spanText(qint64 startMs, qint64 endMs) {
  return tenthsText(startMs) + QStringLiteral(u" → ") + tenthsText(endMs);
}

QString secondsText(qint64 ms) {
  // Rounded half up in whole tenths, so that no binary fraction decides a half.
  const qint64 tenths = (std::max<qint64>(ms, 0) + 50) / 100;
  return QString::number(tenths / 10) + u',' + QString::number(tenths % 10) + QStringLiteral(u" giây");
}

}  // namespace vexila
