/*
 * Draws a download progress pill whose fill animates toward the latest fraction, with the
 * percentage and megabytes centred on it and a stop button at its right. setFraction stores the
 * target and restarts a 300 ms animation from the fill currently shown. The animation's values
 * drive repainting, while the text always reflects the target rather than the animated value.
 */
#include "core/ui/download_bar.h"

#include "core/ui/circle_button.h"
#include "core/ui/tabular_figures.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace vexila {

DownloadBar::DownloadBar(qint64 totalBytes, QWidget *parent)
    : QWidget(parent),
      _totalMb(std::llround(totalBytes / 1e6)),
      _animation(new QVariantAnimation(this)),
      _stop(new CircleButton("stop", false, 36, QStringLiteral("Dừng tải"), this)) {
  setFixedHeight(48);
  _stop->resize(_stop->sizeHint());  // placed by hand, outside any layout
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _animation->setDuration(300);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
    _shown = value.toDouble();
    update();
  });
}

QString DownloadBar::text() const {
  return QStringLiteral("Đang tải %1% · %2/%3 MB")
      .arg(std::lround(_target * 100))
      .arg(std::llround(_target * _totalMb))
      .arg(_totalMb);
}

void DownloadBar::setFraction(double fraction) {
  // An unchanged fraction neither restarts the animation nor repaints.
  if (fraction == _target) return;
  _target = fraction;
  _animation->stop();
  // Starting from the shown value, not the old target, keeps the fill continuous when an update
  // arrives mid-animation.
  _animation->setStartValue(_shown);
  _animation->setEndValue(fraction);
  _animation->start();
  setAccessibleName(text());
  update();
}

void DownloadBar::resizeEvent(QResizeEvent *) {
  // The stop button sits 6 pixels from the right edge and is centred vertically. It belongs to no
  // layout, so each resize moves it again.
  _stop->move(width() - _stop->width() - 6, (height() - _stop->height()) / 2);
}

void DownloadBar::paintEvent(QPaintEvent *) {
  const AppColors &colors = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.soft);
  painter.drawRoundedRect(track, 24, 24);
  // The fill clips the full rounded track, so its left end keeps the track's rounding while its
  // right edge is straight.
  const QRectF filled(0, 0, track.width() * _shown, track.height());
  painter.save();
  painter.setClipRect(filled);
  painter.setBrush(colors.accent);
  painter.drawRoundedRect(track, 24, 24);
  painter.restore();
  // The text takes the colour that reads on what lies under each part of it: the filled part
  // of the bar, or the track still empty.
  painter.setFont(textFont(TextRole::label));
  const QRect textBox = rect().adjusted(16, 0, -48, 0);
  for (const bool onFill : {true, false}) {
    painter.save();
    // The two clip rectangles meet at the fill's right edge, so together the two passes draw every
    // part of the text exactly once.
    painter.setClipRect(onFill ? filled : QRectF(filled.topRight(), track.bottomRight()));
    painter.setPen(onFill ? onAccent() : colors.ink);
    drawFigures(painter, textBox, Qt::AlignCenter, text());
    painter.restore();
  }
}

}  // namespace vexila
