/*
 * Builds a header row of a back button and a title label that takes the remaining width. The full
 * title stays in `_title`, and the label shows it elided to the label's own width, redone on
 * `setTitle` and on every resize of the label.
 */
#include "core/ui/page_header.h"

#include "core/ui/circle_button.h"
#include "core/ui/navigator.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace vexila {

PageHeader::PageHeader(const QString &title, QWidget *parent)
    : QWidget(parent), _title(title), _back(new CircleButton("arrow-left", false, 44, "Quay lại")), _label(new QLabel) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(_back);
  setTextRole(_label, TextRole::titleLarge);
  _label->setAccessibleName(title);
  _label->setMinimumWidth(40);
  // An ignored width lets the row shrink the label below the title's length, so a long title is
  // elided instead of widening the header.
  _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _label->setText(title);
  _label->installEventFilter(this);
  row->addWidget(_label, 1);
  connect(_back, &CircleButton::clicked, this, [this] {
    if (Navigator *navigator = navigatorOf(this)) navigator->pop();
  });
}

void PageHeader::setTitle(const QString &title) {
  _title = title;
  _label->setAccessibleName(title);
  _label->setText(_label->fontMetrics().elidedText(_title, Qt::ElideRight, _label->width()));
}

bool PageHeader::eventFilter(QObject *watched, QEvent *event) {
  if (watched == _label && event->type() == QEvent::Resize)
    _label->setText(_label->fontMetrics().elidedText(_title, Qt::ElideRight, _label->width()));
  // Returning false lets the label still handle its resize as usual.
  return false;
}

}  // namespace vexila
