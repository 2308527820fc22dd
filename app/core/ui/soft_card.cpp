/*
 * Paints a rounded `surface` card over a shadow built from stacked translucent rings. The
 * constructor widens the layout margins by kShadowRoom so that children sit inside the card, and
 * paintEvent draws the shadow and then the card in the rect inset by that margin.
 */
#include "core/ui/soft_card.h"

#include "core/ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vexila {

void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, qreal dy, qreal blur) {
  // A blur is approximated by rings of falling opacity; the palette's shadow gives the total.
  const QColor shadow = appColors().shadow;
  const int rings = 8;
  painter.save();
  painter.setPen(Qt::NoPen);
  for (int i = rings; i >= 1; --i) {
    const qreal grow = blur * 0.6 * i / rings;
    QColor ring = shadow;
    // Each of the 8 rings gets 1.3/8 of the shadow's alpha, for example 0.0325 for an alpha of
    // 0.2; where rings overlap the opacity adds up, so the shadow is darkest under the card and
    // fades outwards.
    ring.setAlphaF(std::min(1.0, shadow.alphaF() * 1.3 / rings));
    painter.setBrush(ring);
    painter.drawRoundedRect(box.translated(0, dy).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
  }
  painter.restore();
}

SoftCard::SoftCard(QMargins padding, QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  // The extra kShadowRoom on each side keeps children off the strip that paintEvent leaves for the
  // shadow.
  layout->setContentsMargins(padding + QMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom));
  layout->setSpacing(0);
}

void SoftCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
  paintSoftShadow(painter, box, 32, 2, 12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColors().surface);
  painter.drawRoundedRect(box, 32, 32);
}

}  // namespace vexila
