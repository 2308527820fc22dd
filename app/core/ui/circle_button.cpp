/*
 * A round icon button drawn with a soft shadow. The widget is larger than the circle by
 * kShadowRoom on each side, so the shadow is not clipped. The _active flag is separate from being
 * enabled: an inactive button still takes focus but ignores clicks and Enter, shows an arrow
 * cursor, and draws its glyph muted.
 */
#include "core/ui/circle_button.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/soft_card.h"
#include "core/ui/theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace vexila {

namespace {
// The space on each side for the shadow and the focus ring; sizeHint adds it twice to the
// diameter.
constexpr int kShadowRoom = 6;
}

CircleButton::CircleButton(const QString &icon, bool filled, int size, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _filled(filled), _size(size) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (!tooltip.isEmpty()) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
  }
}

void CircleButton::setActive(bool active) {
  _active = active;
  setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void CircleButton::setIconName(const QString &icon, const QString &tooltip) {
  _icon = icon;
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  update();
}

QSize CircleButton::sizeHint() const { return QSize(_size + 2 * kShadowRoom, _size + 2 * kShadowRoom); }

bool CircleButton::hitButton(const QPoint &pos) const {
  // Clicks count only inside the circle's bounding square (corners included) and only while the
  // button is active.
  return _active && QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom).contains(pos);
}

void CircleButton::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _active) return click();
  QAbstractButton::keyPressEvent(event);
}

void CircleButton::paintEvent(QPaintEvent *) {
  const AppColors &c = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(kShadowRoom, kShadowRoom, _size, _size);
  paintSoftShadow(painter, circle, _size / 2.0, 2, 12);
  painter.setPen(Qt::NoPen);
  QColor fill = _filled ? c.ink : c.surface;
  // QColor::darker with a factor under 100 lightens, so in the dark palette a press lightens the
  // fill by 1.25 times, and lighter(90) likewise darkens the hover fill. Unfilled buttons hover
  // with the soft fill.
  if (isDown())
    fill = fill.darker(c.dark ? 80 : 110);
  else if (underMouse() && _active)
    fill = _filled ? fill.lighter(c.dark ? 90 : 140) : c.soft;
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  if (hasFocus()) {
    painter.setPen(QPen(focusRing(c), 2));
    painter.setBrush(Qt::NoBrush);
    // The focus ring lies 3 px outside the circle, within the 6 px shadow margin.
    painter.drawEllipse(circle.adjusted(-3, -3, 3, 3));
  }
  const bool enabledLook = _active && isEnabled();
  painter.setPen(!enabledLook ? c.muted : (_filled ? c.onInk : c.ink));
  // The glyph is 42% of the diameter; for example, a 40 px button gets a font size of 16.8.
  painter.setFont(iconFont(_size * 0.42));
  painter.drawText(circle, Qt::AlignCenter, iconGlyph(_icon));
}

}  // namespace vexila
