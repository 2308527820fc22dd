#pragma once

#include "subtitles/reframe.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace vexila {

// The picture of a player: a black box with rounded corners that shows the framed video
// and, over it, the subtitle overlay. Until the video is ready it shows a spinner.
//
// The overlay is drawn by its owner into a cached image, only when `refreshOverlay` is
// called (a new frame state, cues, style, hook or pinyin corrections) or the box changes
// size; a new video frame only composites that image.
class PlayerView : public QWidget {
  Q_OBJECT

 public:
  // Draws what is visible over a frame of `size` (in pixels of the box's own coordinates);
  // returns false when nothing is visible, so that no overlay is kept.
  using OverlayPainter = std::function<bool(QPainter &painter, QSizeF size)>;

  explicit PlayerView(QWidget *parent = nullptr);

  void setCornerRadius(qreal radius);
  void setLoading(bool loading);
  bool loading() const { return _loading; }
  void setFraming(const QString &frame, FrameFill fill);
  void setPicture(const QImage &picture);
  void setOverlayPainter(OverlayPainter painter);
  void refreshOverlay();
  // Whether an overlay is kept (something is visible).
  bool hasOverlay() const { return !_overlay.isNull(); }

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
  void _paintCorners(QPainter &painter);

  qreal _radius = 0;
  bool _loading = true;
  QString _frame = QStringLiteral("source");
  FrameFill _fill = FrameFill::blur;
  QImage _picture;
  QImage _overlay;
  OverlayPainter _overlayPainter;
  QVariantAnimation *_spin;
};

}  // namespace vexila
