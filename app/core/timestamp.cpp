/*
 * Converts between microsecond Timestamps, millisecond QDateTime values and ISO 8601 text. Writing
 * splits the microseconds into the milliseconds QDateTime can show plus a three-digit tail.
 * Reading matches one regular expression, builds a whole-second QDateTime in the stated offset (or
 * in local time when there is none), and then adds the fraction back in microseconds.
 */
#include "core/timestamp.h"

#include "core/json_read.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace vexila {

namespace {

constexpr qint64 kMicrosPerMs = 1000;

// Rounds toward negative infinity rather than toward zero: -1500 µs divided by 1000 gives -2, not
// -1, so times before the epoch still leave a non-negative remainder in isoLocalText.
qint64 floorDiv(qint64 value, qint64 divisor) {
  const qint64 quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

[[noreturn]] void formatError(const QString &text) {
  throw JsonFormatError("not an ISO 8601 date-time: " + text.toStdString());
}

// Fraction digits of a second as microseconds; digits past the sixth are dropped.
qint64 fractionMicros(const QString &digits) {
  // The digits are padded or cut to exactly six: "5" becomes "500000", which is 500000 µs, and
  // "1234567" becomes 123456.
  return digits.isEmpty() ? 0 : digits.left(6).leftJustified(6, '0').toLongLong();
}

// The zone's offset from UTC in seconds, from "Z", "+07", "+0700" or "+07:00".
int zoneOffsetSeconds(const QString &zone) {
  const QString trimmed = zone.trimmed();
  if (trimmed.compare("Z", Qt::CaseInsensitive) == 0) return 0;
  const int sign = trimmed.startsWith('-') ? -1 : 1;
  // The zone capture may begin with a space, which is why the text is trimmed first; "+07:00"
  // becomes "0700", giving 7 hours, 0 minutes and an offset of 25200 seconds.
  const QString digits = trimmed.mid(1).remove(':');
  const int hours = digits.left(2).toInt();
  const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
  return sign * (hours * 3600 + minutes * 60);
}

}  // namespace

Timestamp currentTimestamp() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

qint64 microsecondsSinceEpoch(Timestamp time) { return time.time_since_epoch().count(); }

qint64 millisecondsSinceEpoch(Timestamp time) { return floorDiv(microsecondsSinceEpoch(time), kMicrosPerMs); }

QDateTime toLocalDateTime(Timestamp time) {
  return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(time), Qt::LocalTime);
}

QString isoLocalText(Timestamp time) {
  QString text = toLocalDateTime(time).toString("yyyy-MM-ddTHH:mm:ss.zzz");
  // This is the remainder left below the millisecond. For example, 1.123456 s gives 456, which is
  // appended as "456", and a remainder of 7 is padded to "007".
  const qint64 micros = microsecondsSinceEpoch(time) - millisecondsSinceEpoch(time) * kMicrosPerMs;
  if (micros != 0) text += QString::number(micros).rightJustified(3, '0');
  return text;
}

Timestamp parseIsoDateTime(const QString &text) {
  static const QRegularExpression pattern(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(( ?[zZ]| ?[+-]\d\d(?::?\d\d)?)?)?$)");
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) formatError(text);
  // Groups that did not match read as 0, so "20240501" becomes midnight. Out-of-range parts, such
  // as month 13, make an invalid date and are rejected below.
  const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
  const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
  if (!date.isValid() || !time.isValid()) formatError(text);

  const QString zone = match.captured(8);
  const QDateTime wholeSeconds =
      zone.isEmpty() ? QDateTime(date, time, Qt::LocalTime) : QDateTime(date, time, QTimeZone(zoneOffsetSeconds(zone)));
  if (!wholeSeconds.isValid()) formatError(text);
  // wholeSeconds carries no milliseconds of its own, so the whole fraction, down to the
  // microsecond, comes from group 7.
  const qint64 micros = wholeSeconds.toMSecsSinceEpoch() * kMicrosPerMs + fractionMicros(match.captured(7));
  return Timestamp(std::chrono::microseconds(micros));
}

}  // namespace vexila
