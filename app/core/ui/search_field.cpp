#include "core/ui/search_field.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace vexila {

namespace {

constexpr int kGlassSize = 18;
constexpr int kGlassLeft = 16;  // from the field's edge, clear of its round end
constexpr int kTextGap = 8;     // between the glass and the text
constexpr int kEdge = 4;        // the field's border and the line edit's own margin before the text

}  // namespace

SearchField::SearchField(const QString &placeholder, QWidget *parent) : QLineEdit(parent) {
  setPlaceholderText(placeholder);
  setAccessibleName(placeholder);
  setClearButtonEnabled(true);
  // The house sheet takes away this field's left padding ("glass"): the glass and its gap make it.
  setProperty("glass", true);
  setTextMargins(kGlassLeft + kGlassSize + kTextGap - kEdge, 0, 0, 0);
  _paintGlass();
}

void SearchField::changeEvent(QEvent *event) {
  // A theme change reaches every widget as a new application palette.
  if (event->type() == QEvent::PaletteChange) _paintGlass();
  QLineEdit::changeEvent(event);
}

void SearchField::paintEvent(QPaintEvent *event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  painter.drawPixmap(kGlassLeft, (height() - kGlassSize) / 2, _glass);
}

void SearchField::_paintGlass() {
  _glass = iconImage("magnifying-glass", kGlassSize, appColors().muted)
               .pixmap(QSize(kGlassSize, kGlassSize), devicePixelRatioF());
  update();
}

}  // namespace vexila
