/*
 * Paints the video surface: black, then a failure message, a spinner, or the framed picture with
 * overlay images, then the rounded corners. Overlay parts come from a callback called with the
 * view size; refreshOverlay renders them once into images, one per group of overlapping parts, and
 * paintEvent only draws those images. It runs again on resize and on setOverlay. pictureSizeFor
 * gives callers the pixel size at which the picture fills the view as paintFramedVideo draws it.
 */
#include "subtitles/ui/player_view.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "subtitles/ui/framed_video.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace vexila {

// A 0 to 360 degree turn each second, looping forever, each step repainting; it runs until
// setLoading(false) stops it.
PlayerView::PlayerView(QWidget *parent) : QWidget(parent), _spin(new QVariantAnimation(this)) {
  // paintEvent fills every pixel black first, so Qt need not clear the background.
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

void PlayerView::setFailure(const QString &message) {
  _failure = message;
  setAccessibleDescription(message);
  // A failure stops the spinner, and a non-empty message outranks loading in paintEvent.
  setLoading(false);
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

void PlayerView::setOverlay(OverlayParts parts) {
  _overlayParts = std::move(parts);
  refreshOverlay();
}

namespace {

// The parts gathered into groups whose areas do not overlap, each group's parts in drawing
// order: a group is drawn into one image, so overlapping parts blend exactly as on one canvas.
std::vector<std::vector<const FramePart *>> separateGroups(const std::vector<FramePart> &parts) {
  // Each group carries the union of its parts' areas alongside the parts.
  std::vector<std::pair<QRect, std::vector<const FramePart *>>> groups;
  for (const FramePart &part : parts) {
    std::pair<QRect, std::vector<const FramePart *>> group{part.area, {&part}};
    for (auto other = groups.begin(); other != groups.end();) {
      // A new part merges with every group whose area meets the growing union, taking that group's
      // parts along.
      if (!other->first.intersects(group.first)) {
        ++other;
        continue;
      }
      group.first |= other->first;
      group.second.insert(group.second.begin(), other->second.begin(), other->second.end());
      groups.erase(other);
      other = groups.begin();  // the grown area may now meet a group passed over
    }
    // All pointers point into one vector, so sorting them restores drawing order: A at
    // (0,0,10,10), B at (50,0,10,10), C at (5,0,50,5) join into {B,A,C}, sorted to {A,B,C}.
    std::sort(group.second.begin(), group.second.end());
    groups.push_back(std::move(group));
  }
  std::vector<std::vector<const FramePart *>> result;
  for (auto &group : groups) result.push_back(std::move(group.second));
  return result;
}

}  // namespace

void PlayerView::refreshOverlay() {
  _overlay.clear();
  // With no callback or a zero size, the overlay stays empty.
  if (_overlayParts && !size().isEmpty()) {
    const qreal dpr = devicePixelRatioF();
    const std::vector<FramePart> parts = _overlayParts(QSizeF(size()));
    for (const std::vector<const FramePart *> &group : separateGroups(parts)) {
      QRectF area;
      for (const FramePart *part : group) area |= QRectF(part->area);
      // Whole device pixels, so that the drawing lands on the same pixels as on a full canvas.
      const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
      const QPointF at = QPointF(pixels.topLeft()) / dpr;
      QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(dpr);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      // Moves view coordinates into the image, so parts paint at their own areas.
      painter.translate(-at);
      for (const FramePart *part : group) part->paint(painter);
      painter.end();
      _overlay.push_back({at, std::move(image)});
    }
  }
  update();
}

QSize PlayerView::pictureSizeFor(QSize videoSize) const {
  if (videoSize.isEmpty()) return {};
  // The picture covers the box only with a ratio and crop, as paintFramedVideo draws it.
  const bool cover = ratioOf(_frame) && _fill == FrameFill::crop;
  const QRectF box(QPointF(0, 0), QSizeF(size()) * devicePixelRatioF());
  // In device pixels and at least 2×2: a 400×300 view at dpr 2 gives an 800×600 box, into which
  // 1920×1080 fits as 800×450.
  return fittedRect(QSizeF(videoSize), box, cover).size().toSize().expandedTo(QSize(2, 2));
}

void PlayerView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // A failure outranks loading, and both replace the picture.
  if (!_failure.isEmpty()) {
    _paintFailure(painter);
  } else if (_loading) {
    _paintSpinner(painter);
  } else {
    paintFramedVideo(painter, rect(), _picture, _frame, _fill);
    for (const OverlayPiece &piece : _overlay) painter.drawImage(piece.at, piece.image);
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
  // Qt angles are in 1/16 degree and positive counter-clockwise, so the negated value turns the
  // 100-degree arc clockwise.
  const int start = int(-_spin->currentValue().toDouble() * 16);
  painter.drawArc(ring, start, 100 * 16);
  painter.restore();
}

// A warning sign over the sentence, centred, the sentence wrapped to the box.
void PlayerView::_paintFailure(QPainter &painter) {
  painter.save();
  const QRect text = rect().adjusted(24, 0, -24, 0);
  const QFont font = textFont(TextRole::body);
  const QRect needed = QFontMetrics(font).boundingRect(QRect(text.topLeft(), QSize(text.width(), height())),
                                                       Qt::TextWordWrap | Qt::AlignHCenter, _failure);
  const int iconSide = 32, gap = 12;
  // Centres the icon, the gap and the wrapped text as one block.
  const int top = (height() - iconSide - gap - needed.height()) / 2;
  painter.setPen(QColor(255, 255, 255, 200));
  painter.setFont(iconFont(iconSide));
  painter.drawText(QRect(0, top, width(), iconSide), Qt::AlignCenter, iconGlyph(QStringLiteral("warning-circle")));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(text.left(), top + iconSide + gap, text.width(), needed.height()),
                   Qt::TextWordWrap | Qt::AlignHCenter, _failure);
  painter.restore();
}

// The corners are covered with the page's background rather than clipped: a clip path
// would cost more than the picture on every frame.
void PlayerView::_paintCorners(QPainter &painter) {
  // Radius 0 or less draws square corners and skips the path work.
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
  // A release outside the view does not click, so dragging off cancels.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void PlayerView::mouseDoubleClickEvent(QMouseEvent *event) {
  // Only the left button double-clicks; the click signal takes left releases only.
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

}  // namespace vexila
