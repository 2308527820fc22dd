#include "core/relative_time.h"

#include <QHash>
#include <QMutex>

#include <cmath>
#include <memory>
#include <optional>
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

// The locale's date-format pattern for a skeleton, or none when ICU has none. Making a pattern
// generator loads the locale's data, far dearer than formatting: a list of hundreds of cards
// asks for the same two patterns, so each is made once.
std::optional<icu::UnicodeString> patternFor(const QString &locale, const char *skeleton) {
  static QMutex guard;
  static QHash<QString, icu::UnicodeString> patterns;
  const QString key = locale + '|' + QLatin1String(skeleton);
  const QMutexLocker lock(&guard);
  if (const auto known = patterns.constFind(key); known != patterns.cend()) return *known;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.toUtf8().constData()), status));
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  if (U_FAILURE(status)) return std::nullopt;
  patterns.insert(key, pattern);
  return pattern;
}

// `time` in the locale's form of a date-format skeleton; Qt's own short form when ICU fails.
QString formatted(const QDateTime &time, const QString &locale, const char *skeleton) {
  const std::optional<icu::UnicodeString> pattern = patternFor(locale, skeleton);
  if (!pattern) return time.toString("HH:mm");
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(locale.toUtf8().constData());
  icu::SimpleDateFormat format(*pattern, icuLocale, status);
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
