#include "core/relative_time.h"

#include <cmath>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace vexila {

namespace {

QString phraseFor(qint64 seconds) {
  const double minutes = seconds / 60.0;
  if (seconds < 45) return "vài giây";
  if (seconds < 90) return "khoảng một phút";
  if (minutes < 45) return QString("%1 phút").arg(std::lround(minutes));
  return "khoảng 1 tiếng";
}

// `time` in the locale's form of a date-format skeleton; Qt's own short form when ICU fails.
QString formatted(const QDateTime &time, const QString &locale, const char *skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(locale.toUtf8().constData());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status)) return time.toString("HH:mm");
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  icu::SimpleDateFormat format(pattern, icuLocale, status);
  if (U_FAILURE(status)) return time.toString("HH:mm");
  icu::UnicodeString out;
  format.format(static_cast<UDate>(time.toMSecsSinceEpoch()), out);
  return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

}  // namespace

QString relativeTime(const QDateTime &time, const QString &locale, const QDateTime &now) {
  const QDateTime when = std::min(time, now);
  const qint64 seconds = when.secsTo(now);
  if (seconds < 3600) return phraseFor(seconds) + " trước";
  if (when.toLocalTime().date() == now.toLocalTime().date()) return formatted(when, locale, "Hm");
  return formatted(when, locale, "MMMd");
}

}  // namespace vexila
