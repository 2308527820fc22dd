/*
 * Names a page by its title and finds the first Tab stop inside a widget.
 */
#include "core/ui/page.h"

namespace vexila {

Page::Page(const QString &title, QWidget *parent) : QWidget(parent) {
  setAccessibleName(title);
  setWindowTitle(title);
}

QWidget *firstTabStop(QWidget *root) {
  // Walks the window's focus chain once round, stopping when it comes back to `root`; widgets
  // outside `root` are skipped.
  for (QWidget *widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain()) {
    if (!root->isAncestorOf(widget)) continue;
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(root)) return widget;
  }
  return nullptr;
}

}  // namespace vexila
