#pragma once

#include <QStringList>

class QWidget;

namespace vexila {

// The controls under `root` that a person can reach with Tab but that tell assistive
// technology no name (their accessible interface's name is empty): one line each, with the
// class and, where set, the object name.
QStringList unnamedControls(QWidget *root);

}  // namespace vexila
