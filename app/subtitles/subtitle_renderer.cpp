#include "subtitles/subtitle_renderer.h"

#include "core/run_async.h"
#include "core/user_error.h"
#include "speech/pinyin.h"
#include "speech/transcript.h"
#include "subtitles/glyph_outlines.h"
#include "subtitles/image_blur.h"
#include "subtitles/png_encoder.h"
#include "subtitles/subtitle_fonts.h"

#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vexila {

namespace {

constexpr double kLineHeight = 1.25;
constexpr QRgb kBarTrackColor = 0x33000000;
constexpr int kMainLineLimit = 3;
constexpr int kExtraLineLimit = 2;

QColor colorOf(Argb argb) { return QColor::fromRgba(argb); }

bool isBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

double shortSideOf(QSizeF size) { return std::min(size.width(), size.height()); }

// Text is laid out against a 72-dpi device, so a font's point size is its size in pixels
// whatever screen or image the text is later drawn on.
QPaintDevice *layoutDevice() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(2835);  // 72 dpi
    image.setDotsPerMeterY(2835);
    return image;
  }();
  return &device;
}

// The soft drop shadow under a fill pass: offset down by 0.06 F, blur radius 0.25 F.
struct Shadow {
  QPointF offset;
  double sigma = 0;
};

Shadow shadowFor(double mainFontSize) {
  // A blur radius r is drawn as a Gaussian of sigma 0.57735 r + 0.5.
  return {QPointF(0, kShadowOffsetFactor * mainFontSize), 0.25 * mainFontSize * 0.57735 + 0.5};
}

QFont fontFor(const SubtitleStyle &style, double pixelSize) {
  const SubtitleFont &entry = SubtitleFont::of(style.font);
  QFont font = subtitleFont(style.font, std::clamp(style.weight, entry.minWeight, entry.maxWeight));
  font.setPointSizeF(pixelSize);
  return font;
}

// One laid-out text: centred lines 1.25 × the font size apart, at most `lineLimit` of them
// (0: no limit), the last one ending in "…" when text was left out.
class TextBlock {
 public:
  TextBlock(const QStringList &words, const SubtitleStyle &style, double shortSide, double maxWidth, int activeWord,
            const QStringList &keywords, int lineLimit);

  double fontSize() const { return _fontSize; }
  int lineCount() const { return int(_lines.size()); }
  QSizeF size() const { return _size; }
  bool isEmpty() const { return _lines.empty(); }
  QStringList lineTexts() const;

  void paintBox(QPainter &painter, QPointF offset, const SubtitleStyle &style) const;
  void paintOutline(QPainter &painter, QPointF offset, const SubtitleStyle &style) const;
  void paintFill(QPainter &painter, QPointF offset, const std::optional<Shadow> &shadow) const;
  // Every point the three passes above may touch when the block is drawn at `offset`.
  QRectF reach(QPointF offset, const SubtitleStyle &style, const std::optional<Shadow> &shadow) const;

 private:
  struct Line {
    double left, width, baseline, ascent, descent;
  };

  void buildText(const QStringList &words, const SubtitleStyle &style, int activeWord, const QStringList &keywords);
  bool layOut(const QString &text, const QList<QTextLayout::FormatRange> &formats, int lineLimit);
  void ellipsize(int lineLimit);
  void placeLines();
  void paintShadow(QPainter &painter, QPointF offset, const Shadow &shadow) const;
  QRectF shadowLayerArea(const Shadow &shadow) const;
  QRectF inkRect() const;

  double _fontSize;
  double _maxWidth;
  QFont _font;
  QColor _color;
  QString _text;
  QList<QTextLayout::FormatRange> _formats;
  std::unique_ptr<QTextLayout> _layout;
  std::vector<Line> _lines;
  QSizeF _size;
};

TextBlock::TextBlock(const QStringList &words, const SubtitleStyle &style, double shortSide, double maxWidth,
                     int activeWord, const QStringList &keywords, int lineLimit)
    : _fontSize(shortSide * style.fontSizeRatio),
      _maxWidth(maxWidth),
      _font(fontFor(style, _fontSize)),
      _color(colorOf(style.color)) {
  if (words.isEmpty()) return;
  buildText(words, style, activeWord, keywords);
  if (!layOut(_text, _formats, lineLimit)) ellipsize(lineLimit);
  placeLines();
}

// The words joined by single spaces, each in its colour: karaoke for the active word, else
// the keyword colour for a keyword (tested on the word as written), else the text colour.
void TextBlock::buildText(const QStringList &words, const SubtitleStyle &style, int activeWord,
                          const QStringList &keywords) {
  for (int i = 0; i < words.size(); ++i) {
    if (i > 0) _text += QLatin1Char(' ');
    const QString shown = style.uppercase ? words[i].toUpper() : words[i];
    std::optional<Argb> color;
    if (i == activeWord)
      color = style.karaokeColor;
    else if (!keywords.isEmpty() && keywords.contains(normWord(words[i])))
      color = style.keywordColor;
    if (color) {
      QTextCharFormat format;
      format.setForeground(colorOf(*color));
      _formats.append({int(_text.size()), int(shown.size()), format});
    }
    _text += shown;
  }
}

// Lays the text out; false when it needs more than `lineLimit` lines (then only the first
// `lineLimit` lines are kept).
bool TextBlock::layOut(const QString &text, const QList<QTextLayout::FormatRange> &formats, int lineLimit) {
  _layout = std::make_unique<QTextLayout>(text, _font, layoutDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  _layout->setTextOption(option);
  _layout->setFormats(formats);
  _layout->setCacheEnabled(true);
  _layout->beginLayout();
  bool fits = true;
  for (int count = 0;; ++count) {
    QTextLine line = _layout->createLine();
    if (!line.isValid()) break;
    if (lineLimit > 0 && count == lineLimit) {
      fits = false;
      break;
    }
    line.setLineWidth(_maxWidth);
  }
  _layout->endLayout();
  return fits;
}

// Shortens the text after the last allowed line's end, one character at a time, until the
// text with "…" appended fits in `lineLimit` lines.
void TextBlock::ellipsize(int lineLimit) {
  const QTextLine last = _layout->lineAt(lineLimit - 1);
  const QString full = _text;
  const QList<QTextLayout::FormatRange> fullFormats = _formats;
  QTextLayout cursor(full, _font, layoutDevice());
  for (int end = last.textStart() + last.textLength();; end = cursor.previousCursorPosition(end)) {
    const QString kept = full.left(end).trimmed();
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange range : fullFormats) {
      if (range.start >= kept.size()) continue;
      range.length = std::min<int>(range.length, int(kept.size()) - range.start);
      formats.append(range);
    }
    _text = kept + QStringLiteral("…");
    _formats = formats;
    if (layOut(_text, _formats, lineLimit) || end == 0) return;
  }
}

// Lines 1.25 × the font size apart, the glyphs' ascent and descent stretched in proportion
// to fill that height, every line centred in the block's width.
void TextBlock::placeLines() {
  const double lineHeight = kLineHeight * _fontSize;
  double width = 0;
  for (int i = 0; i < _layout->lineCount(); ++i) width = std::max(width, _layout->lineAt(i).naturalTextWidth());
  for (int i = 0; i < _layout->lineCount(); ++i) {
    QTextLine line = _layout->lineAt(i);
    const double natural = line.naturalTextWidth();
    const double glyphHeight = std::max(line.ascent() + line.descent(), 1e-6);
    const double ascent = line.ascent() * lineHeight / glyphHeight;
    const double baseline = i * lineHeight + ascent;
    const double left = (width - natural) / 2;
    line.setPosition(QPointF(left, baseline - line.ascent()));
    _lines.push_back({left, natural, baseline, ascent, lineHeight - ascent});
  }
  _size = QSizeF(width, _lines.size() * lineHeight);
}

QStringList TextBlock::lineTexts() const {
  QStringList texts;
  for (int i = 0; i < lineCount(); ++i) {
    const QTextLine line = _layout->lineAt(i);
    texts.append(_text.mid(line.textStart(), line.textLength()).trimmed());
  }
  return texts;
}

void TextBlock::paintBox(QPainter &painter, QPointF offset, const SubtitleStyle &style) const {
  if (style.box == BoxMode::none || isEmpty()) return;
  const double padX = kBoxPaddingXFactor * _fontSize, padY = kBoxPaddingYFactor * _fontSize, radius = 0.3 * _fontSize;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colorOf(style.boxColor));
  if (style.box == BoxMode::block) {
    painter.drawRoundedRect(QRectF(offset, _size).adjusted(-padX, -padY, padX, padY), radius, radius);
  } else {
    for (const Line &line : _lines) {
      const QRectF rect(
          QPointF(offset.x() + line.left - padX, offset.y() + line.baseline - line.ascent - padY),
          QPointF(offset.x() + line.left + line.width + padX, offset.y() + line.baseline + line.descent + padY));
      painter.drawRoundedRect(rect, radius, radius);
    }
  }
  painter.restore();
}

// The stroke pass under the fill: the glyph contours stroked with round joins.
void TextBlock::paintOutline(QPainter &painter, QPointF offset, const SubtitleStyle &style) const {
  if (style.outlineRatio <= 0 || isEmpty()) return;
  const QPen pen(colorOf(style.outline), _fontSize * style.outlineRatio, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  strokeGlyphOutlines(painter, _layout->glyphRuns(), offset, pen);
}

// The glyphs drawn in the shadow colour on a layer of their own, blurred, and laid under
// the fill. The layer is drawn smaller, so that sigma is a few of its pixels: a blur that
// wide keeps no detail the smaller layer would lose, and it costs a fraction.
void TextBlock::paintShadow(QPainter &painter, QPointF offset, const Shadow &shadow) const {
  const QRectF area = shadowLayerArea(shadow);
  const double dpr = std::max(1.0, painter.device()->devicePixelRatioF());
  const double scale = dpr / std::max(1.0, shadow.sigma * dpr / 3);
  QImage layer((area.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter glyphs(&layer);
    glyphs.setRenderHint(QPainter::Antialiasing);
    glyphs.scale(scale, scale);
    glyphs.setPen(QColor::fromRgba(kShadowColor));
    for (const QGlyphRun &run : _layout->glyphRuns()) glyphs.drawGlyphRun(-area.topLeft(), run);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(area.translated(offset + shadow.offset), gaussianBlur(layer, shadow.sigma * scale));
  painter.restore();
}

// The block's own coordinates the shadow layer covers: the text with room for the blur.
QRectF TextBlock::shadowLayerArea(const Shadow &shadow) const {
  const double margin = 3 * shadow.sigma + 2;
  return _layout->boundingRect().united(QRectF(QPointF(0, 0), _size)).adjusted(-margin, -margin, margin, margin);
}

// The block's lines united with the glyphs' own bounds: stacked accents and overhanging
// letters reach beyond the lines.
QRectF TextBlock::inkRect() const {
  QRectF ink(QPointF(0, 0), _size);
  for (const QGlyphRun &run : _layout->glyphRuns()) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
  }
  return ink;
}

QRectF TextBlock::reach(QPointF offset, const SubtitleStyle &style, const std::optional<Shadow> &shadow) const {
  if (isEmpty()) return {};
  const double stroke = style.outlineRatio > 0 ? _fontSize * style.outlineRatio / 2 : 0;
  QRectF reach = inkRect().adjusted(-stroke, -stroke, stroke, stroke);
  if (style.box != BoxMode::none) {
    const double padX = kBoxPaddingXFactor * _fontSize, padY = kBoxPaddingYFactor * _fontSize;
    reach |= QRectF(QPointF(0, 0), _size).adjusted(-padX, -padY, padX, padY);
  }
  if (shadow) reach |= shadowLayerArea(*shadow).translated(shadow->offset);
  return reach.translated(offset);
}

void TextBlock::paintFill(QPainter &painter, QPointF offset, const std::optional<Shadow> &shadow) const {
  if (isEmpty()) return;
  if (shadow) paintShadow(painter, offset, *shadow);
  // The text colour between the coloured words, each stretch drawn with its glyphs.
  int from = 0;
  for (const QTextLayout::FormatRange &range : _formats) {
    if (range.start > from) fillGlyphs(painter, _layout->glyphRuns(from, range.start - from), offset, _color);
    fillGlyphs(painter, _layout->glyphRuns(range.start, range.length), offset, range.format.foreground().color());
    from = range.start + range.length;
  }
  if (from < _text.size()) fillGlyphs(painter, _layout->glyphRuns(from, int(_text.size()) - from), offset, _color);
}

// A block with its place on the canvas.
struct PlacedBlock {
  std::unique_ptr<TextBlock> block;
  QPointF offset;
};

double easeOutBack(double t) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
  return curve.valueForProgress(t);
}

double easeOutCubic(double t) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
  return curve.valueForProgress(t);
}

void drawBlocks(QPainter &painter, const std::vector<PlacedBlock> &blocks, const SubtitleStyle &style,
                const std::optional<Shadow> &shadow) {
  for (const PlacedBlock &placed : blocks) {
    placed.block->paintBox(painter, placed.offset, style);
    placed.block->paintOutline(painter, placed.offset, style);
    placed.block->paintFill(painter, placed.offset, shadow);
  }
}

void prepare(QPainter &painter) {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

// Draws through `transform`; with an opacity below 1 the drawing goes to a layer over
// `area` first, so overlapping parts (outline under fill) fade as one picture.
void drawAnimated(QPainter &painter, const QRect &area, double opacity, const QTransform &transform,
                  const std::function<void(QPainter &)> &draw) {
  if (opacity >= 1) {
    painter.save();
    painter.setTransform(transform, true);
    draw(painter);
    painter.restore();
    return;
  }
  if (area.isEmpty()) return;
  const double dpr = std::max(1.0, painter.device()->devicePixelRatioF());
  QImage layer((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter layerPainter(&layer);
    prepare(layerPainter);
    layerPainter.translate(-area.topLeft());
    layerPainter.setTransform(transform, true);
    draw(layerPainter);
  }
  painter.save();
  painter.setOpacity(painter.opacity() * opacity);
  painter.drawImage(QPointF(area.topLeft()), layer);
  painter.restore();
}

// The entry animation of a cue at progress `t`: its opacity, and its movement around the
// main block.
struct Motion {
  double opacity = 1;
  QTransform transform;
};

Motion motionOf(const SubtitleStyle &style, double t, const QRectF &mainBlock, double mainSize) {
  Motion motion;
  if (style.animation == CueAnimation::none || t >= 1) return motion;
  motion.opacity = style.animation == CueAnimation::pop ? std::min(1.0, 3 * t) : t;
  if (style.animation == CueAnimation::pop) {
    const QPointF centre = mainBlock.center();
    const double scale = 0.6 + 0.4 * easeOutBack(t);
    motion.transform.translate(centre.x(), centre.y());
    motion.transform.scale(scale, scale);
    motion.transform.translate(-centre.x(), -centre.y());
  } else if (style.animation == CueAnimation::slide) {
    motion.transform.translate(0, (1 - easeOutCubic(t)) * mainSize);
  }
  return motion;
}

// `reach` in whole pixels of the canvas, with a pixel to spare for antialiasing.
QRect canvasPixels(const QRectF &reach, QSizeF size) {
  return reach.adjusted(-1, -1, 1, 1).toAlignedRect() & QRectF(QPointF(0, 0), size).toAlignedRect();
}

}  // namespace

namespace {

// The style an extra line (pinyin, translation) is laid out with.
SubtitleStyle extraLineStyle(const SubtitleStyle &style, const QString &family, double factor) {
  SubtitleStyle line = style;
  line.font = family;
  line.fontSizeRatio = style.fontSizeRatio * factor;
  line.weight = 600;
  line.shadow = false;
  line.uppercase = false;
  line.karaoke = false;
  return line;
}

}  // namespace

SubtitleStyle pinyinLineStyle(const SubtitleStyle &style) {
  const QString family = SubtitleFont::of(style.font).pinyinGlyphs ? style.font : QStringLiteral("Montserrat");
  return extraLineStyle(style, family, kPinyinSizeFactor);
}

SubtitleStyle secondLineStyle(const SubtitleStyle &style) {
  return extraLineStyle(style, style.font, kSecondSizeFactor);
}

double subtitleBottomRatio(QSizeF size, const SubtitleStyle &style) {
  if (style.position) return *style.position;
  return size.height() > size.width() ? 0.22 : 0.08;
}

namespace {

std::vector<PlacedBlock> placeBlocks(QSizeF size, const QString &text, const SubtitleStyle &style,
                                     const SubtitleExtras &extras) {
  const double shortSide = shortSideOf(size);
  const double mainSize = shortSide * style.fontSizeRatio;
  const double maxWidth = size.width() * style.maxWidthRatio;
  std::vector<PlacedBlock> blocks;
  blocks.push_back(
      {std::make_unique<TextBlock>(displayWords(text), style, shortSide, maxWidth,
                                   style.karaoke ? extras.activeWord : -1, extras.keywords, kMainLineLimit),
       QPointF()});
  auto addExtra = [&](const std::optional<QString> &line, const SubtitleStyle &lineStyle) {
    if (isBlank(line)) return;
    blocks.push_back({std::make_unique<TextBlock>(displayWords(*line), lineStyle, shortSide, maxWidth, -1,
                                                  QStringList(), kExtraLineLimit),
                      QPointF()});
  };
  addExtra(extras.pinyin, pinyinLineStyle(style));
  addExtra(extras.second, secondLineStyle(style));

  // Stack the blocks so that the last one's bottom sits on the bottom line.
  const double bottomLine = size.height() * (1 - subtitleBottomRatio(size, style));
  const double gap = (style.box == BoxMode::none ? 0.15 : 0.4) * mainSize;
  double below = 0;
  for (size_t i = 1; i < blocks.size(); ++i) below += gap + blocks[i].block->size().height();
  double top = bottomLine - blocks[0].block->size().height() - below;
  for (PlacedBlock &placed : blocks) {
    placed.offset = QPointF((size.width() - placed.block->size().width()) / 2, top);
    top += placed.block->size().height() + gap;
  }
  return blocks;
}

}  // namespace

std::vector<SubtitleBlock> subtitleBlocks(QSizeF size, const QString &text, const SubtitleStyle &style,
                                          const SubtitleExtras &extras) {
  std::vector<SubtitleBlock> result;
  for (const PlacedBlock &placed : placeBlocks(size, text, style, extras))
    result.push_back(
        {QRectF(placed.offset, placed.block->size()), placed.block->lineTexts(), placed.block->fontSize()});
  return result;
}

namespace {

FramePart subtitlePart(QSizeF size, const QString &text, const SubtitleStyle &style, const SubtitleExtras &extras) {
  if (extras.progress <= 0 && style.animation != CueAnimation::none) return {};
  const double mainSize = shortSideOf(size) * style.fontSizeRatio;
  const std::optional<Shadow> shadow = style.shadow ? std::optional<Shadow>(shadowFor(mainSize)) : std::nullopt;
  auto blocks = std::make_shared<const std::vector<PlacedBlock>>(placeBlocks(size, text, style, extras));
  const PlacedBlock &main = blocks->front();
  const Motion motion =
      motionOf(style, std::clamp(extras.progress, 0.0, 1.0), QRectF(main.offset, main.block->size()), mainSize);
  QRectF reach;
  for (const PlacedBlock &placed : *blocks) reach |= placed.block->reach(placed.offset, style, shadow);
  if (reach.isEmpty()) return {};
  const QRect area = canvasPixels(motion.transform.mapRect(reach), size);
  if (area.isEmpty()) return {};
  return {area, [blocks, style, shadow, motion, area](QPainter &painter) {
            drawAnimated(painter, area, motion.opacity, motion.transform,
                         [&](QPainter &target) { drawBlocks(target, *blocks, style, shadow); });
          }};
}

}  // namespace

void paintSubtitle(QPainter &painter, QSizeF size, const QString &text, const SubtitleStyle &style,
                   const SubtitleExtras &extras) {
  if (const FramePart part = subtitlePart(size, text, style, extras); part.paint) part.paint(painter);
}

namespace {

// The bar's track along the top or bottom edge.
QRectF barTrack(QSizeF size, const SubtitleStyle &style) {
  const double thickness = std::clamp(shortSideOf(size) * 0.012, 3.0, 24.0);
  return QRectF(0, style.bar == BarPos::top ? 0 : size.height() - thickness, size.width(), thickness);
}

}  // namespace

void paintBar(QPainter &painter, QSizeF size, const SubtitleStyle &style, double value) {
  if (style.bar == BarPos::none) return;
  const QRectF track = barTrack(size, style);
  painter.fillRect(track, QColor::fromRgba(kBarTrackColor));
  painter.fillRect(QRectF(track.topLeft(), QSizeF(size.width() * std::clamp(value, 0.0, 1.0), track.height())),
                   colorOf(style.barColor));
}

std::vector<FramePart> frameParts(QSizeF size, const FrameState &state, const Segments &segments,
                                  const SubtitleStyle &style, const std::optional<QString> &hook,
                                  const PinyinOf &pinyinOf) {
  std::vector<FramePart> parts;
  if (state.bar >= 0 && style.bar != BarPos::none) {
    const double value = state.bar / 80.0;
    parts.push_back({canvasPixels(barTrack(size, style), size),
                     [size, style, value](QPainter &painter) { paintBar(painter, size, style, value); }});
  }
  if (state.hook >= 0 && hook && !hook->isEmpty()) {
    SubtitleExtras extras;
    extras.progress = state.hook;
    parts.push_back(subtitlePart(size, *hook, hookStyle(style), extras));
  }
  if (state.cue >= 0 && state.cue < segments.size()) {
    const Segment &cue = segments[state.cue];
    SubtitleExtras extras;
    extras.activeWord = state.word;
    extras.keywords = cue.keywords;
    extras.progress = state.progress;
    if (style.pinyin && pinyinOf && hasHan(cue.text)) extras.pinyin = pinyinOf(cue.text);
    if (style.bilingual) extras.second = cue.translation;
    parts.push_back(subtitlePart(size, cue.text, style, extras));
  }
  std::erase_if(parts, [](const FramePart &part) { return !part.paint; });
  return parts;
}

void paintFrame(QPainter &painter, QSizeF size, const FrameState &state, const Segments &segments,
                const SubtitleStyle &style, const std::optional<QString> &hook, const PinyinOf &pinyinOf) {
  for (const FramePart &part : frameParts(size, state, segments, style, hook, pinyinOf)) part.paint(painter);
}

int subtitleLines(QSizeF size, const QString &text, const SubtitleStyle &style) {
  const TextBlock block(displayWords(text), style, shortSideOf(size), size.width() * style.maxWidthRatio, -1,
                        QStringList(), 0);
  return block.lineCount();
}

Json CueImage::toJson() const { return Json{{"path", path.toStdString()}, {"startMs", startMs}, {"endMs", endMs}}; }

namespace {

QImage renderCueImage(const CueFrame &frame, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  prepare(painter);
  if (frame.paint) frame.paint(painter, QSizeF(width, height));
  return image;
}

// Cue images are working files of one export, which clears their folder before and after,
// so they are written in place without the cost of a synced rename.
void writePng(const QImage &image, const QString &path) {
  const QByteArray png = encodeFastPng(image);
  QFile file(path);
  if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush())
    throw UserError(QStringLiteral("Không ghi được ảnh phụ đề %1: %2").arg(path, file.errorString()));
}

}  // namespace

std::vector<CueImage> renderCuePngs(const QString &directory, const std::vector<CueFrame> &frames, int width,
                                    int height, const std::function<bool()> &cancelled) {
  std::vector<CueImage> images;
  if (frames.empty()) return images;
  if (width < 1 || height < 1)
    throw UserError(QStringLiteral("Kích thước ảnh phụ đề không hợp lệ: %1×%2").arg(width).arg(height));
  if (!QDir().mkpath(directory)) throw UserError(QStringLiteral("Không tạo được thư mục ảnh phụ đề %1").arg(directory));
  for (size_t i = 0; i < frames.size(); ++i) {
    if (cancelled && cancelled()) break;
    const QString path = QDir(directory).filePath(QStringLiteral("cue_%1.png").arg(i, 4, 10, QLatin1Char('0')));
    writePng(renderCueImage(frames[i], width, height), path);
    images.push_back({path, frames[i].startMs, frames[i].endMs});
  }
  return images;
}

QFuture<std::vector<CueImage>> renderCuePngsAsync(const QString &directory, std::vector<CueFrame> frames, int width,
                                                  int height, std::function<bool()> cancelled) {
  // The font database may only be filled from the application's thread.
  registerSubtitleFonts();
  return runAsync([directory, frames = std::move(frames), width, height, cancelled = std::move(cancelled)] {
    return renderCuePngs(directory, frames, width, height, cancelled);
  });
}

}  // namespace vexila
