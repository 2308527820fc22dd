#include "core/ui/search_field.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QAction>
#include <QEvent>

namespace vexila {

SearchField::SearchField(const QString &placeholder, QWidget *parent) : QLineEdit(parent), _glass(new QAction(this)) {
  setPlaceholderText(placeholder);
  setAccessibleName(placeholder);
  setClearButtonEnabled(true);
  addAction(_glass, QLineEdit::LeadingPosition);
  _paintGlass();
}

void SearchField::changeEvent(QEvent *event) {
  // A theme change reaches every widget as a new application palette.
  if (event->type() == QEvent::PaletteChange) _paintGlass();
  QLineEdit::changeEvent(event);
}

void SearchField::_paintGlass() { _glass->setIcon(iconImage("magnifying-glass", 18, appColors().muted)); }

}  // namespace vexila
