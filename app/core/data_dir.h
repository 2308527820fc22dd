#pragma once

#include <QString>

namespace vexila {

// The folder that holds the settings, the projects, the speech models, the dictionary and
// the saved styles: $XDG_DATA_HOME/Vexila (~/.local/share/Vexila), created with its parents.
QString resolveDataDir();

// The data folder of this process, set once by start-up ("dataDir").
const QString &dataDir();
void setDataDir(const QString &path);

}  // namespace vexila
