#include "subtitles/ui/framed_video.h"

#include "subtitles/image_blur.h"

#include <algorithm>
#include <cmath>

namespace vexila {

namespace {

// The picture stretched over the box and blurred. The blur works on a copy shrunk so that
// sigma is a few pixels: a Gaussian of that width has no detail the shrinking would lose,
// and a live player stays fast.
QImage blurredBackdrop(const QImage &picture, QSizeF boxPixels) {
  const double sigma = 0.025 * std::min(boxPixels.width(), boxPixels.height());
  const double shrink = std::max(1.0, sigma / 4);
  const QSize small = (boxPixels / shrink).toSize().expandedTo(QSize(1, 1));
  const QImage stretched = picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return gaussianBlur(stretched, sigma / shrink);
}

}  // namespace

QRectF fittedRect(QSizeF pictureSize, const QRectF &box, bool cover) {
  if (pictureSize.isEmpty()) return box;
  const double sx = box.width() / pictureSize.width(), sy = box.height() / pictureSize.height();
  const double scale = cover ? std::max(sx, sy) : std::min(sx, sy);
  QRectF rect(QPointF(0, 0), pictureSize * scale);
  rect.moveCenter(box.center());
  return rect;
}

void paintFramedVideo(QPainter &painter, const QRectF &box, const QImage &picture, const QString &frame,
                      FrameFill fill) {
  if (picture.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!ratioOf(frame)) {
    painter.drawImage(fittedRect(picture.size(), box, false), picture);
    painter.restore();
    return;
  }
  painter.setClipRect(box, Qt::IntersectClip);
  painter.fillRect(box, Qt::black);
  if (fill == FrameFill::blur) {
    const double dpr = std::max(1.0, painter.device()->devicePixelRatioF());
    painter.drawImage(box, blurredBackdrop(picture, box.size() * dpr));
  }
  painter.drawImage(fittedRect(picture.size(), box, fill == FrameFill::crop), picture);
  painter.restore();
}

}  // namespace vexila
