#include "core/ui/readable_width.h"

#include <QHBoxLayout>

namespace vexila {

ReadableWidth::ReadableWidth(QWidget *child, int maxWidth, QWidget *parent) : QWidget(parent) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  child->setMaximumWidth(maxWidth);
  // The child takes the width first; the spacers share what is left beyond `maxWidth`.
  row->addStretch(0);
  row->addWidget(child, 1);
  row->addStretch(0);
}

}  // namespace vexila
