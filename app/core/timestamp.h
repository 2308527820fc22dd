#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace vexila {

// An instant to the microsecond (QDateTime keeps only milliseconds, and project files
// written from a microsecond clock reading carry all six digits).
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

Timestamp currentTimestamp();
qint64 millisecondsSinceEpoch(Timestamp time);
qint64 microsecondsSinceEpoch(Timestamp time);
QDateTime toLocalDateTime(Timestamp time);

// ISO 8601 local date-time without a zone: "2024-05-01T10:20:30.123", followed by three more
// digits when the microseconds are not zero.
QString isoLocalText(Timestamp time);

// Reads an ISO 8601 date-time ("2024-05-01T10:20:30.123456", "2024-05-01 10:20", "20240501",
// with or without "Z" or an offset such as "+07:00"); without a zone the time is local.
// Throws JsonFormatError when the text is no such date-time.
Timestamp parseIsoDateTime(const QString &text);

}  // namespace vexila
