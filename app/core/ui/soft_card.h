#pragma once

#include <QMargins>
#include <QWidget>

namespace vexila {

// A `surface` card rounded 32 with a soft shadow (offset 0, 2; blur 12). Lay children out
// in it as in any widget; the padding is its layout's margins.
class SoftCard : public QWidget {
  Q_OBJECT

 public:
  explicit SoftCard(QMargins padding = QMargins(20, 20, 20, 20), QWidget *parent = nullptr);

  static constexpr int kShadowRoom = 8;  // the margin the shadow is drawn in

 protected:
  void paintEvent(QPaintEvent *event) override;
};

// Paints the house's soft shadow under a rounded rectangle.
void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, qreal dy, qreal blur);

}  // namespace vexila
