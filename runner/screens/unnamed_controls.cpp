#include "unnamed_controls.h"

#include <QAccessible>
#include <QWidget>

namespace vexila {

namespace {
bool reachableByTab(const QWidget *widget, const QWidget *root) {
  return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(root);
}

QString accessibleName(QWidget *widget) {
  QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
  return interface ? interface->text(QAccessible::Name).trimmed() : QString();
}
}  // namespace

QStringList unnamedControls(QWidget *root) {
  QStringList unnamed;
  for (QWidget *widget : root->findChildren<QWidget *>()) {
    // A widget that hands its focus to another (a spin box's editor, a combo box's line) is
    // named through the one it belongs to.
    if (widget->focusProxy() || !reachableByTab(widget, root)) continue;
    if (!accessibleName(widget).isEmpty()) continue;
    const QString objectName = widget->objectName();
    unnamed << (objectName.isEmpty() ? widget->metaObject()->className()
                                     : QString("%1 \"%2\"").arg(widget->metaObject()->className(), objectName));
  }
  return unnamed;
}

}  // namespace vexila
