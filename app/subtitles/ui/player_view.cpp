#include "subtitles/ui/player_view.h"

#include "core/ui/theme.h"
#include "subtitles/ui/framed_video.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vexila {

PlayerView::PlayerView(QWidget *parent) : QWidget(parent), _spin(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  _spin->setStartValue(0.0);
  _spin->setEndValue(360.0);
  _spin->setDuration(1000);
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  _spin->start();
}

void PlayerView::setCornerRadius(qreal radius) {
  _radius = radius;
  update();
}

void PlayerView::setLoading(bool loading) {
  if (loading == _loading) return;
  _loading = loading;
  if (loading)
    _spin->start();
  else
    _spin->stop();
  update();
}

void PlayerView::setFraming(const QString &frame, FrameFill fill) {
  _frame = frame;
  _fill = fill;
  update();
}

void PlayerView::setPicture(const QImage &picture) {
  _picture = picture;
  update();
}

void PlayerView::setOverlayPainter(OverlayPainter painter) {
  _overlayPainter = std::move(painter);
  refreshOverlay();
}

void PlayerView::refreshOverlay() {
  _overlay = QImage();
  if (_overlayPainter && !size().isEmpty()) {
    const qreal dpr = devicePixelRatioF();
    QImage image((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (_overlayPainter(painter, QSizeF(size()))) _overlay = std::move(image);
  }
  update();
}

QSize PlayerView::pictureSizeFor(QSize videoSize) const {
  if (videoSize.isEmpty()) return {};
  const bool cover = ratioOf(_frame) && _fill == FrameFill::crop;
  const QRectF box(QPointF(0, 0), QSizeF(size()) * devicePixelRatioF());
  return fittedRect(QSizeF(videoSize), box, cover).size().toSize().expandedTo(QSize(2, 2));
}

void PlayerView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (_loading) {
    _paintSpinner(painter);
  } else {
    paintFramedVideo(painter, rect(), _picture, _frame, _fill);
    if (!_overlay.isNull()) painter.drawImage(0, 0, _overlay);
  }
  _paintCorners(painter);
}

void PlayerView::_paintSpinner(QPainter &painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = 36;
  const QRectF ring(rect().center().x() - side / 2, rect().center().y() - side / 2, side, side);
  painter.setPen(QPen(QColor(255, 255, 255, 60), 3.5));
  painter.drawEllipse(ring);
  painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
  const int start = int(-_spin->currentValue().toDouble() * 16);
  painter.drawArc(ring, start, 100 * 16);
  painter.restore();
}

// The corners are covered with the page's background rather than clipped: a clip path
// would cost more than the picture on every frame.
void PlayerView::_paintCorners(QPainter &painter) {
  if (_radius <= 0) return;
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outside;
  outside.addRect(rect());
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), _radius, _radius);
  painter.fillPath(outside.subtracted(box), appColors().bg);
}

void PlayerView::resizeEvent(QResizeEvent *) { refreshOverlay(); }

void PlayerView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void PlayerView::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

}  // namespace vexila
