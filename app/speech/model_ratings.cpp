/*
 * Rates a model by the first substring its file name holds, so check order decides overlaps, and
 * shows byte counts as rounded megabytes.
 */
#include "speech/model_ratings.h"

#include <cmath>

namespace vexila {

ModelRatings modelRatings(const QString &file) {
  if (file.contains(QStringLiteral("base"))) return {2, 4, {}};
  if (file.contains(QStringLiteral("small"))) return {3, 3, {}};
  if (file.contains(QStringLiteral("turbo"))) return {4, 2, QStringLiteral("Không dịch âm thanh sang tiếng Anh được")};
  if (file.contains(QStringLiteral("large-v3"))) return {4, 1, QStringLiteral("Nặng hơn Turbo · nên dùng máy mạnh")};
  return {};
}

// 1,500,000 bytes gives 1.5, which llround makes "2 MB".
QString megabytesText(qint64 bytes) { return QString::number(std::llround(bytes / 1e6)) + QStringLiteral(" MB"); }

}  // namespace vexila
