#pragma once

#include "core/ui/app_colors.h"

#include <QProxyStyle>

class QAbstractButton;

namespace vexila {

// The colour of the keyboard focus ring in a palette.
QColor focusRing(const AppColors &colors);

// The highlight of a tappable row within `box`: the quiet fill while it is under the pointer,
// pressed or focused, and the focus ring while it has the keyboard. The row needs
// Qt::WA_Hover to be drawn again when the pointer comes and goes.
void paintRowHighlight(QPainter &painter, const QAbstractButton &row, const QRectF &box, qreal radius);

// The painted parts the style sheet cannot give: check box and radio indicators with their
// focus ring, and the chevron of drop-downs. Enter presses a focused button, as Space does;
// a field without a name is named by its hint.
//
// A styled drop-down hands its arrow to nobody (the style sheet draws the filled field and an
// empty arrow area), so each drop-down gets its chevron as a child label the style sheet colours.
class HouseStyle : public QProxyStyle {
  Q_OBJECT

 public:
  HouseStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
  using QProxyStyle::polish;
  void polish(QWidget *widget) override;
  using QProxyStyle::unpolish;
  void unpolish(QWidget *widget) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr) const override;
};

}  // namespace vexila
