#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPen>

namespace vexila {

// Strokes the contours of every glyph of `runs`, drawn at `offset`, with `pen` (the
// subtitle outline: round joins, centred on the contours).
//
// Antialiased stroking of glyph contours is the costliest step of drawing a subtitle, and
// an export draws the same letters again and again, so each glyph's stroke is kept as a
// small image per (font, glyph, pen, quarter-pixel position) and reused. Under a painter
// that scales or rotates, the contours are stroked directly.
void strokeGlyphOutlines(QPainter &painter, const QList<QGlyphRun> &runs, QPointF offset, const QPen &pen);

// Fills the glyphs of `runs`, drawn at `offset`, with `color`, through the same cache. Qt draws
// large text (past 64 pixels) as paths on every call, which a full-size overlay pays for on
// every change.
void fillGlyphs(QPainter &painter, const QList<QGlyphRun> &runs, QPointF offset, const QColor &color);

}  // namespace vexila
