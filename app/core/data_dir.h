#pragma once

#include <QString>

// The folder that holds settings, projects, models, the dictionary and saved styles:
// $XDG_DATA_HOME/Vexila (~/.local/share/Vexila), created with its parents.
QString resolveDataDir();
