#pragma once

#include <QFrame>

namespace vexila {

// A 1-pixel `line` rule between rows.
QFrame *makeDivider(QWidget *parent = nullptr);

}  // namespace vexila
