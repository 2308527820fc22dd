/*
 * Draws a row of checkable colour circles and reports the one clicked through `picked`. Clicking a
 * circle never checks it: the check marks come only from `setCurrent`, which checks every button
 * whose colour equals the given one. Each circle paints its own fill, a border that is thicker
 * when checked, and a ring when it has keyboard focus. `swatchName` gives each circle its
 * accessible name and tooltip.
 */
#include "subtitles/ui/color_swatches.h"

#include "core/ui/house_style.h"
#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace vexila {

namespace {

constexpr int kDiameter = 30;

class Swatch : public QAbstractButton {
 public:
  Swatch(Argb color, QWidget *parent) : QAbstractButton(parent), _color(color) {
    setCheckable(true);
    // The button is 34 px square. The circle sits 2 px inside each edge, which leaves room for the
    // focus ring drawn at the button's outer edge.
    setFixedSize(kDiameter + 4, kDiameter + 4);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(swatchName(color));
    setToolTip(accessibleName());
  }
  Argb color() const { return _color; }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColors &colors = appColors();
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setBrush(QColor::fromRgba(_color));
    if (isChecked())
      painter.setPen(QPen(colors.dark ? colors.accent : colors.ink, 3));
    else
      painter.setPen(QPen(colors.line, 1.5));
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (hasFocus()) {
      painter.setPen(QPen(focusRing(colors), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
  }
  // Empty on purpose, so that a click only emits `clicked` and `setCurrent` alone moves the check
  // mark.
  void nextCheckState() override {}  // the row decides which one is current

 private:
  Argb _color;
};

}  // namespace

QString swatchName(Argb color) {
  // Masking with 0xFFFFFF drops the alpha byte. For example, 0x80FF0000 gives "#FF0000" here.
  const QString rgb = QStringLiteral("#%1").arg(color & 0xFFFFFF, 6, 16, QChar('0')).toUpper();
  const int alpha = int(color >> 24);
  if (alpha == 255) return QStringLiteral("Màu ") + rgb;
  // Alpha becomes a rounded percentage. For example, alpha 128 gives 128 * 100 / 255 = 50.2, which
  // rounds to 50.
  return QStringLiteral("Màu %1, đậm %2%").arg(rgb).arg(qRound(alpha * 100 / 255.0));
}

ColorSwatches::ColorSwatches(const QList<Argb> &colors, QWidget *parent) : QWidget(parent) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);  // 8 between the circles, each drawn 2 inside its button
  for (Argb color : colors) {
    auto *swatch = new Swatch(color, this);
    connect(swatch, &QAbstractButton::clicked, this, [this, color] { emit picked(color); });
    row->addWidget(swatch);
  }
  row->addStretch();
}

void ColorSwatches::setCurrent(Argb color) {
  // The cast treats every button child as a Swatch; the constructor adds no other buttons.
  for (QAbstractButton *button : findChildren<QAbstractButton *>())
    button->setChecked(static_cast<Swatch *>(button)->color() == color);
}

}  // namespace vexila
