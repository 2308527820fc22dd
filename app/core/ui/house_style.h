#pragma once

#include "core/ui/app_colors.h"

#include <QProxyStyle>

class QPainter;

namespace vexila {

// The colour of the keyboard focus ring in a palette.
QColor focusRing(const AppColors &colors);
// The soft highlight of a list row under the mouse or with the keyboard's focus (then with the
// focus ring), within `rect` of the row; nothing otherwise.
void paintRowHighlight(QPainter &painter, const QWidget *row, const QRectF &rect, qreal radius);

// The painted parts the style sheet cannot give: check box and radio indicators with their
// focus ring, and the chevron of drop-downs. Enter presses a focused button, as Space does;
// a field without a name is named by its hint.
class HouseStyle : public QProxyStyle {
  Q_OBJECT

 public:
  HouseStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
  using QProxyStyle::polish;
  void polish(QWidget *widget) override;
  int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr) const override;
};

}  // namespace vexila
