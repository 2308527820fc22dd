#pragma once

#include <QFont>
#include <QLabel>
#include <QRectF>
#include <QString>

class QPainter;

namespace vexila {

// Text whose digits all take the width of the widest one, so that a figure which counts (a
// percentage, a size downloaded, a clock) does not shift the text around it at every step.
// The interface font has proportional digits only and the Qt in use cannot ask a font for
// its tabular ones, so each digit is drawn centred in a cell of that width; the rest of the
// text is drawn as usual.

// The width of `text` in `font` with equal-width digits.
qreal figuresWidth(const QFont &font, const QString &text);

// `text` shortened with an ellipsis so that it fits `width` with equal-width digits.
QString elidedFigures(const QFont &font, const QString &text, qreal width);

// Draws `text` with the painter's font and pen in `box`, placed by `alignment` (left, right or
// centred; vertically centred).
void drawFigures(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text);

// A one-line label of plain text drawn with equal-width digits, for a figure that counts.
class FiguresLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
};

}  // namespace vexila
