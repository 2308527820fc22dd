#include "core/ui/download_bar.h"

#include "core/ui/circle_button.h"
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
  if (fraction == _target) return;
  _target = fraction;
  _animation->stop();
  _animation->setStartValue(_shown);
  _animation->setEndValue(fraction);
  _animation->start();
  setAccessibleName(text());
  update();
}

void DownloadBar::resizeEvent(QResizeEvent *) {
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
  painter.save();
  painter.setClipRect(QRectF(0, 0, track.width() * _shown, track.height()));
  painter.setBrush(colors.accent);
  painter.drawRoundedRect(track, 24, 24);
  painter.restore();
  QFont font = textFont(TextRole::label);
  painter.setFont(font);
  painter.setPen(colors.dark && _shown < 0.5 ? colors.ink : onAccent());
  painter.drawText(rect().adjusted(16, 0, -48, 0), Qt::AlignCenter, text());
}

}  // namespace vexila
