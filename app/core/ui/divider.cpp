/*
 * Creates a 1-pixel-high frame tagged with the "divider" role property for styling.
 */
#include "core/ui/divider.h"

namespace vexila {

QFrame *makeDivider(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setProperty("role", "divider");
  line->setFixedHeight(1);
  return line;
}

}  // namespace vexila
