#pragma once

#include "subtitles/reframe.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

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

}  // namespace vexila
