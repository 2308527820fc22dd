/*
 * Draws glyph strokes and fills from a per-thread cache of small antialiased images. `drawCached`
 * maps each glyph's position through the painter's transform and splits it into a whole pixel and
 * a quarter-pixel fraction. It then builds a GlyphKey from font, size, scale, glyph, pen and
 * device pixel ratio. `cachedGlyph` returns the stored image or has `renderGlyph` draw one, and
 * that image is drawn untransformed at the whole pixel plus its origin. Transforms the key cannot
 * describe go to `drawDirectly`, which builds one path on every call.
 */
#include "subtitles/glyph_outlines.h"

#include <QHash>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>

namespace vexila {

namespace {

constexpr int kSubpixel = 4;  // positions are kept to a quarter pixel
constexpr qsizetype kMaxCachedGlyphs = 4096;

// Every field that affects the rendered pixels is part of the key, so two draws share an image
// only when all of them match.
struct GlyphKey {
  QString font;  // family and style of the raw font
  double pixelSize;
  double scale;  // of the painter
  quint32 glyph;
  double width;  // of the stroke; 0 for a fill
  QRgb color;
  int fractionX, fractionY;  // quarter pixels
  double dpr;
  bool operator==(const GlyphKey &) const = default;
};

size_t qHash(const GlyphKey &key, size_t seed = 0) {
  return qHashMulti(seed, key.font, key.pixelSize, key.scale, key.glyph, key.width, key.color, key.fractionX,
                    key.fractionY, key.dpr);
}

// A glyph's stroke or fill, and where its top-left lies from the glyph's whole-pixel position.
struct Stroke {
  QImage image;
  QPoint origin;
};

Stroke renderGlyph(const QRawFont &font, const GlyphKey &key, const QPen &pen) {
  // The outline is scaled by the painter's scale and shifted by the quarter-pixel fraction, so the
  // fraction is baked into the image.
  const QPainterPath contours =
      QTransform(key.scale, 0, 0, key.scale, double(key.fractionX) / kSubpixel, double(key.fractionY) / kSubpixel)
          .map(font.pathForGlyph(key.glyph));
  if (contours.isEmpty()) return {};
  QPen scaled = pen;
  scaled.setWidthF(pen.widthF() * key.scale);
  // The margin covers half the stroke plus one pixel of antialiasing. For example, a pen of width
  // 4 at scale 1.5 strokes 6 pixels wide, so reach is 4.
  const double reach = key.width > 0 ? scaled.widthF() / 2 + 1 : 1;
  const QRectF bounds = contours.boundingRect().adjusted(-reach, -reach, reach, reach);
  const QPoint origin(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
  const QSize size(int(std::ceil(bounds.right())) - origin.x(), int(std::ceil(bounds.bottom())) - origin.y());
  // The image is allocated in device pixels but painted in logical ones through its device pixel
  // ratio.
  QImage image((QSizeF(size) * key.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(key.dpr);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(-origin);
  if (key.width > 0)
    painter.strokePath(contours, scaled);
  else
    painter.fillPath(contours, QColor::fromRgba(key.color));
  return {image, origin};
}

const Stroke &cachedGlyph(const QRawFont &font, const GlyphKey &key, const QPen &pen) {
  // One cache per thread: the export renders on a worker while the editor paints.
  thread_local QHash<GlyphKey, Stroke> cache;
  if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
  // A full cache is emptied whole, which bounds it at kMaxCachedGlyphs images per thread.
  if (cache.size() >= kMaxCachedGlyphs) cache.clear();
  return *cache.insert(key, renderGlyph(font, key, pen));
}

// `pen` strokes the glyphs; a pen of width 0 stands for a fill in its colour.
void drawDirectly(QPainter &painter, const QList<QGlyphRun> &runs, QPointF offset, const QPen &pen) {
  QPainterPath contours;
  for (const QGlyphRun &run : runs) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i)
      contours.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i] + offset));
  }
  painter.save();
  if (pen.widthF() > 0) {
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(contours, pen);
  } else {
    painter.fillPath(contours, pen.color());
  }
  painter.restore();
}

void drawCached(QPainter &painter, const QList<QGlyphRun> &runs, QPointF offset, const QPen &pen) {
  const QTransform transform = painter.transform();
  // A uniform scale (the pop animation) takes a few fixed values, so it is cached too.
  if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22()) {
    drawDirectly(painter, runs, offset, pen);
    return;
  }
  const double dpr = std::max(1.0, painter.device()->devicePixelRatioF());
  painter.save();
  // Positions are already mapped by hand, so the images are drawn without the painter's transform.
  painter.resetTransform();
  for (const QGlyphRun &run : runs) {
    const QRawFont font = run.rawFont();
    const QString fontName = font.familyName() + QLatin1Char('/') + font.styleName();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      const QPointF at = transform.map(positions[i] + offset);
      const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
      // Example: x = 10.9 splits into whole 10 and fraction lround(3.6) = 4, which wraps to
      // fraction 0 in cell 11; x = 10.3 gives fraction 1 in cell 10.
      QPoint fraction(int(std::lround((at.x() - whole.x()) * kSubpixel)),
                      int(std::lround((at.y() - whole.y()) * kSubpixel)));
      QPoint cell = whole;
      if (fraction.x() == kSubpixel) fraction.rx() = 0, cell.rx() += 1;
      if (fraction.y() == kSubpixel) fraction.ry() = 0, cell.ry() += 1;
      const GlyphKey key{fontName,           font.pixelSize(), transform.m11(), glyphs[i], pen.widthF(),
                         pen.color().rgba(), fraction.x(),     fraction.y(),    dpr};
      const Stroke &stroke = cachedGlyph(font, key, pen);
      // A glyph with no contours renders to a null image and is skipped.
      if (!stroke.image.isNull()) painter.drawImage(QPointF(cell + stroke.origin), stroke.image);
    }
  }
  painter.restore();
}

}  // namespace

void strokeGlyphOutlines(QPainter &painter, const QList<QGlyphRun> &runs, QPointF offset, const QPen &pen) {
  // A pen of width 0 draws no outline here at all.
  if (pen.widthF() > 0) drawCached(painter, runs, offset, pen);
}

void fillGlyphs(QPainter &painter, const QList<QGlyphRun> &runs, QPointF offset, const QColor &color) {
  // For the cache and `drawDirectly`, a width of 0 marks a fill.
  drawCached(painter, runs, offset, QPen(color, 0));
}

}  // namespace vexila
