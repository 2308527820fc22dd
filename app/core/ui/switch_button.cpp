/*
 * A label-left on/off switch built on QAbstractButton, which supplies the checked state, toggling
 * and clicks. paintEvent draws the text, a focus ring when focused, the track and a knob whose
 * size, side and colour follow isChecked().
 */
#include "core/ui/switch_button.h"

#include "core/ui/house_style.h"
#include "core/ui/theme.h"

#include <QPainter>

namespace vexila {

namespace {
constexpr QSize kTrack(46, 28);
constexpr int kGap = 14;
}  // namespace

SwitchButton::SwitchButton(const QString &label, QWidget *parent) : QAbstractButton(parent) {
  setCheckable(true);
  setText(label);
  setAccessibleName(label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(textFont(TextRole::body));
}

QSize SwitchButton::sizeHint() const {
  const QFontMetrics metrics(font());
  // The 6 extra pixels give 3 on each side for the focus ring, which is drawn 3 pixels outside the
  // track. Example: text 100 px wide gives 100 + 14 + 46 + 6 = 166.
  return QSize(metrics.horizontalAdvance(text()) + kGap + kTrack.width() + 6,
               std::max(metrics.height(), kTrack.height()) + 6);
}

void SwitchButton::paintEvent(QPaintEvent *) {
  const AppColors &c = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  painter.setPen(enabled ? c.body : c.muted);
  // The text is confined to the area left of the track and the gap.
  painter.drawText(rect().adjusted(0, 0, -(kTrack.width() + kGap), 0), Qt::AlignLeft | Qt::AlignVCenter, text());
  const QRectF track(width() - kTrack.width() - 3, (height() - kTrack.height()) / 2.0, kTrack.width(), kTrack.height());
  if (hasFocus()) {
    painter.setPen(QPen(focusRing(c), 2));
    painter.setBrush(Qt::NoBrush);
    // The ring's radius is the track's half-height plus 3, so it stays concentric with the pill.
    painter.drawRoundedRect(track.adjusted(-3, -3, 3, 3), kTrack.height() / 2.0 + 3, kTrack.height() / 2.0 + 3);
  }
  painter.setPen(Qt::NoPen);
  QColor trackColor = isChecked() ? c.ink : c.line;
  // When disabled, the track is drawn at 45% opacity.
  if (!enabled) trackColor.setAlphaF(0.45);
  painter.setBrush(trackColor);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const qreal knob = isChecked() ? 22 : 16;
  // On, a 22-pixel knob sits 3 pixels from the right end, 3 from the top. Off, a 16-pixel knob
  // sits 6 from the left end, 6 from the top. Either way its inset from the near end equals its
  // inset from the top.
  const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 6;
  painter.setBrush(isChecked() ? c.onInk : c.muted);
  painter.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
}

}  // namespace vexila
