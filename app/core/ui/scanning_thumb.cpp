/*
 * Draws a video thumbnail with a sweeping scan line and a progress bar, driven by three animations
 * made in the constructor. The sweep and the stripe loop until stopped; setPercent restarts the
 * bar animation whenever its target changes, starting from the bar's present value. Every value
 * change repaints, and paintEvent draws over the base picture, clipped to its rounded corners,
 * reading each animation's current value.
 */
#include "core/ui/scanning_thumb.h"

#include "core/ui/theme.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vexila {

namespace {

constexpr int kBandHeight = 56;
constexpr int kLineWidth = 2;
constexpr int kBarHeight = 6;
constexpr int kStripeMs = 1300;

QVariantAnimation *looping(QObject *owner, int durationMs, double end) {
  auto *animation = new QVariantAnimation(owner);
  animation->setStartValue(0.0);
  animation->setEndValue(end);
  animation->setDuration(durationMs);
  // A loop count of -1 repeats the animation until it is stopped.
  animation->setLoopCount(-1);
  return animation;
}

}  // namespace

ScanningThumb::ScanningThumb(const QString &path, double aspect, int maxHeight, QWidget *parent)
    : VideoThumb(path, aspect, maxHeight, false, parent),
      _sweep(looping(this, 2 * kSweepMs, 2.0)),
      _bar(new QVariantAnimation(this)),
      _stripe(looping(this, kStripeMs, 1.0)) {
  _bar->setDuration(kBarMs);
  _bar->setStartValue(0.0);
  // The bar starts still (0 to 0) and does not run until setPercent starts it.
  _bar->setEndValue(0.0);
  for (QVariantAnimation *animation : {_sweep, _bar, _stripe})
    connect(animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  _sweep->start();
  _stripe->start();
}

void ScanningThumb::setPercent(int percent) {
  const bool known = percent >= 0;
  // Clamps and scales: 150 gives 1.0 and 40 gives 0.4.
  const double target = std::clamp(percent, 0, 100) / 100.0;
  // A repeated known value leaves the running animation alone; adding 1 to both sides keeps
  // qFuzzyCompare usable at zero, where it cannot match an exact 0.
  if (known && _known && qFuzzyCompare(_bar->endValue().toDouble() + 1, target + 1)) return;
  // Between two known values the bar starts from where it is drawn: at 0.3 on its way to 0.5, a
  // call with 80 animates from 0.3 to 0.8 over 400 ms. Otherwise it starts from empty.
  const double from = known && _known ? _bar->currentValue().toDouble() : 0.0;
  _known = known;
  _bar->stop();
  _bar->setStartValue(from);
  _bar->setEndValue(known ? target : 0.0);
  _bar->start();
  // The stripe runs only while the percentage is unknown.
  if (known) {
    _stripe->stop();
  } else if (_stripe->state() != QAbstractAnimation::Running) {
    _stripe->start();
  }
}

std::optional<double> ScanningThumb::barFraction() const {
  if (!_known) return std::nullopt;
  return _bar->currentValue().toDouble();
}

void ScanningThumb::paintEvent(QPaintEvent *event) {
  VideoThumb::paintEvent(event);
  const QRect picture = pictureRect();
  const AppColors &colors = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(picture, 32, 32);
  painter.setClipPath(clip);

  // Each half of the sweep eases in and out on its own.
  const double phase = _sweep->currentValue().toDouble();
  const QEasingCurve ease(QEasingCurve::InOutCubic);
  // Phases 0 to 1 are the eased way down and 1 to 2 the way up; phase 1.5 gives 1 - ease(0.5) =
  // 0.5, mid-picture on the way up.
  const double down = phase <= 1.0 ? ease.valueForProgress(phase) : 1.0 - ease.valueForProgress(phase - 1.0);
  const double lineY = picture.top() + down * picture.height();
  const QRectF band(picture.left(), lineY - kBandHeight / 2.0, picture.width(), kBandHeight);
  QColor glow = colors.accent;
  // The band is transparent at both edges and 0.45 opaque at the middle, so the glow fades away
  // from the line.
  QLinearGradient fade(band.topLeft(), band.bottomLeft());
  glow.setAlphaF(0.0);
  fade.setColorAt(0, glow);
  glow.setAlphaF(0.45);
  fade.setColorAt(0.5, glow);
  glow.setAlphaF(0.0);
  fade.setColorAt(1, glow);
  painter.fillRect(band, fade);
  painter.fillRect(QRectF(picture.left(), lineY - kLineWidth / 2.0, picture.width(), kLineWidth), colors.accent);

  // picture.bottom() + 1 is the outer bottom edge, because QRect::bottom is one pixel inside it.
  const QRectF track(picture.left(), picture.bottom() + 1 - kBarHeight, picture.width(), kBarHeight);
  painter.fillRect(track, QColor(0, 0, 0, 90));
  if (_known) {
    painter.fillRect(QRectF(track.topLeft(), QSizeF(track.width() * _bar->currentValue().toDouble(), kBarHeight)),
                     colors.accent);
  } else {
    const double stripe = track.width() * 0.3;
    // The stripe is 30% of the track wide and travels from just outside the left end (value 0) to
    // just outside the right end (value 1); the intersection keeps it within the track.
    const double x = track.left() - stripe + _stripe->currentValue().toDouble() * (track.width() + stripe);
    painter.fillRect(QRectF(x, track.top(), stripe, kBarHeight).intersected(track), colors.accent);
  }
}

}  // namespace vexila
