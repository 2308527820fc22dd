#pragma once

#include "subtitles/reframe.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace vexila {

// Paints one video frame into `box` (which already has the output frame's aspect) as the
// players show a reframed project: with no ratio, or no picture yet, the plain video fitted
// in the box; otherwise a clipped stack of black, then for `blur` the picture stretched over
// the whole box and blurred (sigma 0.025 × the box's shorter side), then the picture itself,
// covering the box for `crop` or fitted inside it for `blur` and `black`.
void paintFramedVideo(QPainter &painter, const QRectF &box, const QImage &picture, const QString &frame,
                      FrameFill fill);

// The rectangle of a picture of `pictureSize` scaled to fit inside `box`, or to cover it,
// centred.
QRectF fittedRect(QSizeF pictureSize, const QRectF &box, bool cover);

// A widget that shows the latest frame handed to it through paintFramedVideo; the players
// place it in a box of the frame's aspect and feed it frames.
class FramedVideo : public QWidget {
  Q_OBJECT
 public:
  explicit FramedVideo(QWidget *parent = nullptr);

  void setFraming(const QString &frame, FrameFill fill);
  void setPicture(const QImage &picture);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QImage _picture;
  QString _frame = "source";
  FrameFill _fill = FrameFill::blur;
};

}  // namespace vexila
