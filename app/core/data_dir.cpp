#include "core/data_dir.h"

#include <QDir>
#include <QProcessEnvironment>

QString resolveDataDir() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
  const QString dir = base + "/Vexila";
  QDir().mkpath(dir);
  return dir;
}
