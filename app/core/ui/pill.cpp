/*
 * Sizes a label to its text plus padding and paints it as a capsule, looking up its optional theme
 * colour roles at every paint.
 */
#include "core/ui/pill.h"

#include "core/ui/theme.h"

#include <QPainter>

namespace vexila {

namespace {
constexpr QMargins kPadding(10, 3, 10, 3);
}

Pill::Pill(const QString &text, std::optional<Role> color, std::optional<Role> textColor, QWidget *parent)
    : QWidget(parent), _color(color), _textColor(textColor) {
  setFont(textFont(TextRole::label));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setText(text);
}

void Pill::setText(const QString &text) {
  _text = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

QSize Pill::sizeHint() const {
  const QFontMetrics metrics(font());
  // E.g. text 40 wide in a font 16 high gives a pill of 60 × 22.
  return QSize(metrics.horizontalAdvance(_text), metrics.height()).grownBy(kPadding);
}

void Pill::paintEvent(QPaintEvent *) {
  const AppColors &c = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // A pointer to member picks the fill from the current theme; with no fill given, the accent is
  // used.
  painter.setBrush(_color ? c.**_color : c.accent);
  painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
  // The text falls back to `body` on a custom fill and to `onAccent()` on the accent.
  painter.setPen(_textColor ? c.**_textColor : _color ? c.body : onAccent());
  painter.drawText(rect(), Qt::AlignCenter, _text);
}

}  // namespace vexila
