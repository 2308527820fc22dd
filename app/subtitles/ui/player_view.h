#pragma once

#include "subtitles/reframe.h"
#include "subtitles/subtitle_renderer.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace vexila {

// The picture of a player: a black box with rounded corners that shows the framed video
// and, over it, the subtitle overlay. Until the video is ready it shows a spinner; when the
// video cannot be played, a sentence saying so.
//
// The overlay is drawn by its owner into cached images, only when `refreshOverlay` is
// called (a new frame state, cues, style, hook or pinyin corrections) or the box changes
// size; a new video frame only composites those images. Each image covers just the area
// its part of the drawing touches (parts that overlap share one), so a new state costs
// the text, not the whole box.
class PlayerView : public QWidget {
  Q_OBJECT

 public:
  // What is visible over a frame of `size` (in pixels of the box's own coordinates), in
  // the order it is drawn; none when nothing is visible.
  using OverlayParts = std::function<std::vector<FramePart>(QSizeF size)>;

  explicit PlayerView(QWidget *parent = nullptr);

  void setCornerRadius(qreal radius);
  void setLoading(bool loading);
  bool loading() const { return _loading; }
  // Shows `message` in place of the video (and stops the spinner).
  void setFailure(const QString &message);
  const QString &failure() const { return _failure; }
  void setFraming(const QString &frame, FrameFill fill);
  void setPicture(const QImage &picture);
  void setOverlay(OverlayParts parts);
  void refreshOverlay();
  // Whether an overlay is kept (something is visible).
  bool hasOverlay() const { return !_overlay.empty(); }

  // The pixel size a frame of `videoSize` is drawn at in this box, for the player to deliver
  // pictures ready to draw.
  QSize pictureSizeFor(QSize videoSize) const;

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  void _paintSpinner(QPainter &painter);
  void _paintFailure(QPainter &painter);
  void _paintCorners(QPainter &painter);

  qreal _radius = 0;
  bool _loading = true;
  QString _failure;
  QString _frame = QStringLiteral("source");
  FrameFill _fill = FrameFill::blur;
  QImage _picture;
  // A cached piece of the overlay and where it goes, in the box's coordinates.
  struct OverlayPiece {
    QPointF at;
    QImage image;
  };
  std::vector<OverlayPiece> _overlay;
  OverlayParts _overlayParts;
  QVariantAnimation *_spin;
};

}  // namespace vexila
