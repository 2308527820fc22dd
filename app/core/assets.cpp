/*
 * Finds an asset in the build-time assets folder when that exists, else under the installed share
 * folder.
 */
#include "core/assets.h"

#include <QCoreApplication>
#include <QDir>

namespace vexila {

QString assetPath(const QString &relative) {
  const QDir built(QStringLiteral(VEXILA_ASSETS_DIR));
  if (built.exists()) return built.filePath(relative);
  return QDir(QCoreApplication::applicationDirPath() + "/../share/vexila/assets").filePath(relative);
}

}  // namespace vexila
