/*
 * Draws a picture box whose size follows its width at a clamped aspect ratio, capped at a clamped
 * maximum height, with kShadowRoom of margin on every side for the shadow. pictureSize is the
 * core: heightForWidth and pictureRect derive from it, and resizeEvent centres the optional child
 * inside pictureRect. The setters clamp, skip unchanged values, then tell the layout, re-place the
 * child and repaint, in that order.
 */
#include "core/ui/video_thumb.h"

#include "core/ui/soft_card.h"
#include "core/ui/theme.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vexila {

namespace {
constexpr int kRadius = 32;
}

VideoThumb::VideoThumb(const QString &path, double aspect, int maxHeight, bool dim, QWidget *parent)
    : QWidget(parent), _aspect(shownAspect(aspect)), _maxHeight(shownMaxHeight(maxHeight)), _dim(dim) {
  // A missing or non-file path leaves _image null, which paintEvent draws as a plain ink box.
  if (!path.isEmpty() && QFileInfo(path).isFile()) _image.load(path);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Height-for-width lets layouts ask heightForWidth, so the box keeps its aspect as its width
  // changes.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// For example 2.0 shows as 1.78, 0.3 as 0.56, and 0 or a negative value as 1.0.
double VideoThumb::shownAspect(double aspect) { return aspect > 0 ? std::clamp(aspect, 0.56, 1.78) : 1.0; }

int VideoThumb::shownMaxHeight(int maxHeight) { return std::clamp(maxHeight, 220, 420); }

QSize VideoThumb::pictureSize(int width) const {
  const int room = std::max(0, width - 2 * kShadowRoom);
  // Width 520 gives room 500; at aspect 1.78 the height is round(500 / 1.78) = 281, under the cap,
  // and the width round(281 × 1.78) = 500. At aspect 0.56 the 420 cap wins and the width is
  // round(420 × 0.56) = 235.
  const int height = std::min<int>(_maxHeight, qRound(room / _aspect));
  return QSize(qRound(height * _aspect), height);
}

void VideoThumb::setChild(QWidget *child) {
  _child = child;
  child->setParent(this);
  child->show();
  // Calls resizeEvent directly with null, which it does not read, to place the child now rather
  // than on the next resize.
  resizeEvent(nullptr);
}

void VideoThumb::setAspect(double aspect) {
  const double shown = shownAspect(aspect);
  if (shown == _aspect) return;
  _aspect = shown;
  // updateGeometry first so layouts re-query the size; resizeEvent then fits the child to the new
  // picture rectangle.
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

void VideoThumb::setMaxHeight(int maxHeight) {
  const int shown = shownMaxHeight(maxHeight);
  if (shown == _maxHeight) return;
  _maxHeight = shown;
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

QSize VideoThumb::sizeHint() const {
  const int height = _maxHeight;
  // The preferred size is the picture at its full capped height, not the height a given width
  // allows.
  return QSize(qRound(height * _aspect) + 2 * kShadowRoom, height + 2 * kShadowRoom);
}

int VideoThumb::heightForWidth(int width) const { return pictureSize(width).height() + 2 * kShadowRoom; }

QRect VideoThumb::pictureRect() const {
  const QSize size = pictureSize(width());
  // Centred horizontally; the top sits kShadowRoom down, leaving the shadow margin above.
  return QRect((width() - size.width()) / 2, kShadowRoom, size.width(), size.height());
}

void VideoThumb::resizeEvent(QResizeEvent *) {
  if (!_child) return;
  // The child keeps its preferred size, shrunk to the picture when larger, and is centred on the
  // picture.
  QRect box = QRect(QPoint(), _child->sizeHint().boundedTo(pictureRect().size()));
  box.moveCenter(pictureRect().center());
  _child->setGeometry(box);
}

void VideoThumb::paintEvent(QPaintEvent *) {
  const QRect picture = pictureRect();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The shadow is painted before the clip is set, as the clip would hide everything outside the
  // picture.
  paintSoftShadow(painter, picture, kRadius, 4, 16);
  QPainterPath clip;
  clip.addRoundedRect(picture, kRadius, kRadius);
  painter.setClipPath(clip);
  if (_image.isNull()) {
    painter.fillRect(picture, appColors().ink);
  } else {
    // Cover the box, cropping what sticks out.
    const QSize scaled = _image.size().scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
    QRect target(QPoint(), scaled);
    // Centring the oversized target on the picture splits the crop evenly between opposite sides;
    // the clip path trims it to the rounded box.
    target.moveCenter(picture.center());
    painter.drawPixmap(target, _image);
  }
  if (_dim) {
    QLinearGradient shade(picture.topLeft(), picture.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 102));
    shade.setColorAt(1, QColor(0, 0, 0, 179));
    painter.fillRect(picture, shade);
  }
}

}  // namespace vexila
