#include "core/data_dir.h"

#include "core/set_once.h"

#include <QDir>
#include <QStandardPaths>

namespace vexila {

namespace {
SetOnce<QString> processDataDir("dataDir");
}

QString resolveDataDir() {
  // The generic location rather than AppDataLocation, so that the path does not depend on
  // the application name of whichever program (window or command line) asks.
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Vexila";
  QDir().mkpath(dir);
  return dir;
}

const QString &dataDir() { return processDataDir.get(); }

void setDataDir(const QString &path) { processDataDir.set(path); }

}  // namespace vexila
