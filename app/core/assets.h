#pragma once

#include <QString>

namespace vexila {

// The path of an application asset such as "fonts/OFL.txt": the source tree's assets folder
// for a build, else "../share/vexila/assets" next to the installed program.
QString assetPath(const QString &relative);

}  // namespace vexila
