/*
 * Splits text into runs of digits and runs of other characters, and gives every digit the advance
 * of the font's widest digit. figuresWidth and drawFigures walk the same runs with the same cell
 * width, so the measured width matches what is drawn. FiguresLabel uses both for its size and
 * painting, and elidedFigures shortens its elision width by the space equal-width digits add.
 */
#include "core/ui/tabular_figures.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vexila {

namespace {

// Only ASCII 0–9 get equal-width cells; other digits are drawn proportionally.
bool isFigure(QChar c) { return c >= u'0' && c <= u'9'; }

qreal figureCell(const QFontMetricsF &metrics) {
  qreal widest = 0;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(digit));
  return widest;
}

// Calls `run(text, isFigure)` for each stretch of digits and each stretch of other text.
template <typename Run>
void forEachRun(const QString &text, Run run) {
  qsizetype start = 0;
  // Empty text yields no runs, so its width is 0 and nothing is drawn.
  while (start < text.size()) {
    const bool figures = isFigure(text[start]);
    qsizetype end = start + 1;
    while (end < text.size() && isFigure(text[end]) == figures) ++end;
    run(QStringView(text).mid(start, end - start), figures);
    start = end;
  }
}

}  // namespace

qreal figuresWidth(const QFont &font, const QString &text) {
  const QFontMetricsF metrics(font);
  const qreal cell = figureCell(metrics);
  qreal width = 0;
  forEachRun(text, [&](QStringView run, bool figures) {
    width += figures ? cell * run.size() : metrics.horizontalAdvance(run.toString());
  });
  return width;
}

QString elidedFigures(const QFont &font, const QString &text, qreal width) {
  // Qt elides by proportional widths, so the target is reduced by how much wider equal-width
  // digits make the text. For example, a width of 100 with 6 extra becomes 94. A negative
  // difference is ignored.
  const qreal extra = figuresWidth(font, text) - QFontMetricsF(font).horizontalAdvance(text);
  return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width - std::max<qreal>(0, extra));
}

void drawFigures(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text) {
  const QFontMetricsF metrics(painter.font());
  const qreal cell = figureCell(metrics);
  const qreal width = figuresWidth(painter.font(), text);
  qreal x = box.left();
  // Left is the default; right or centre replace it, and centring wins when both flags are set
  // because it is checked last.
  if (alignment & Qt::AlignRight) x = box.right() - width;
  if (alignment & Qt::AlignHCenter) x = box.left() + (box.width() - width) / 2;
  // Centres the line box vertically: the baseline is the top, plus half the spare height, plus the
  // ascent.
  const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
  forEachRun(text, [&](QStringView run, bool figures) {
    if (!figures) {
      const QString part = run.toString();
      painter.drawText(QPointF(x, baseline), part);
      x += metrics.horizontalAdvance(part);
      return;
    }
    for (const QChar digit : run) {
      // Each digit is centred in its cell: a cell of 8 and an advance of 5 put the glyph 1.5 in.
      painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(digit)) / 2, baseline), QString(digit));
      x += cell;
    }
  });
}

QSize FiguresLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  const int width = static_cast<int>(std::ceil(figuresWidth(font(), text())));
  // QLabel's height is kept; the width is replaced by the equal-digit width plus the margins.
  return QSize(width + margins.left() + margins.right(), QLabel::sizeHint().height());
}

// The label cannot be squeezed below the width of its figures.
QSize FiguresLabel::minimumSizeHint() const { return sizeHint(); }

void FiguresLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setFont(font());
  // Uses the palette's Disabled group for the foreground role when the label is disabled.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  drawFigures(painter, contentsRect(), alignment(), text());
}

}  // namespace vexila
