/*
 * Measures and paints the cue list's tiles from the model's roles. `_tile` does both jobs: given a
 * null painter it only returns the height, so measuring and drawing follow the same layout.
 * Heights are cached per row for one width, and the model's signals reset or shift that cache. A
 * tile has a span line with optional pills, then the hook's title or the flowed words with keyword
 * highlights, then optional pinyin and translation lines. A pencil sits at the right, centred on
 * the card.
 */
#include "subtitles/ui/cue_tile_delegate.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "subtitles/cue_list_model.h"

#include <QPainter>

#include <algorithm>

namespace vexila {

namespace {

// The gap is part of each row's height, below the card.
constexpr int kGap = 6;  // between tiles
constexpr int kPadX = 14, kPadY = 12;
// The edit button is square. The text width leaves room for it.
constexpr int kEditSide = 34;
constexpr qreal kTileRadius = 16;
constexpr int kLineGap = 4;

QFont sized(TextRole role, int pixels, bool bold = false, bool italic = false) {
  QFont font = textFont(role);
  font.setPixelSize(pixels);
  if (bold) font.setWeight(QFont::Bold);
  font.setItalic(italic);
  return font;
}

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(alpha);
  return color;
}

// A small rounded label; returns its width.
int paintPill(QPainter *painter, QPoint at, const QString &text, const QColor &fill, const QColor &ink) {
  const QFont font = sized(TextRole::label, 11);
  const QFontMetrics metrics(font);
  // The pill has 7 px of padding on each side and 2 px above and below the text.
  const QRect box(at, QSize(metrics.horizontalAdvance(text) + 14, metrics.height() + 4));
  if (painter) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    painter->setFont(font);
    painter->setPen(ink);
    painter->drawText(box, Qt::AlignCenter, text);
  }
  return box.width();
}

// Lays words out left to right, wrapping at `width`; paints them when `painter` is given.
// Returns the height used.
int flowWords(QPainter *painter, QPoint origin, int width, const QStringList &words, const QList<bool> &keywords,
              bool bold) {
  const QFont plain = sized(TextRole::body, 15, bold), strong = sized(TextRole::body, 15, true);
  const QFontMetrics plainMetrics(plain), strongMetrics(strong);
  // Line height uses the bold metrics, so a line does not grow when a keyword appears on it.
  const int lineHeight = strongMetrics.height() + 2;
  const int space = plainMetrics.horizontalAdvance(QLatin1Char(' '));
  const AppColors &c = appColors();
  int x = 0, y = 0;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const bool keyword = keywords.value(i);
    const QFontMetrics &metrics = keyword ? strongMetrics : plainMetrics;
    // Keywords are 8 px wider, to pad their highlight box.
    const int advance = metrics.horizontalAdvance(words[i]) + (keyword ? 8 : 0);
    // Wrapping needs x > 0, so a word wider than the whole width sits alone on its line. For
    // example, width 100, x 60 and advance 50 wraps to a new line.
    if (x > 0 && x + advance > width) {
      x = 0;
      y += lineHeight;
    }
    if (painter) {
      const QRect box(origin.x() + x, origin.y() + y, advance, lineHeight);
      if (keyword) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(c.accent, c.dark ? 0.35 : 0.55));
        painter->drawRoundedRect(box.adjusted(0, 1, 0, -1), 6, 6);
      }
      painter->setFont(keyword || bold ? strong : plain);
      painter->setPen(c.body);
      painter->drawText(box, Qt::AlignCenter, words[i]);
    }
    x += advance + space;
  }
  // An empty word list still takes one line.
  return words.isEmpty() ? lineHeight : y + lineHeight;
}

// One extra line (pinyin or translation) under the text, wrapped; returns its height.
int paintLine(QPainter *painter, QRect area, const QString &text, const QFont &font, const QColor &color) {
  // The 10000 px height lets only the width limit wrapping. The height returned is what the
  // wrapped text needs.
  const QRect needed =
      QFontMetrics(font).boundingRect(QRect(area.topLeft(), QSize(area.width(), 10000)), Qt::TextWordWrap, text);
  if (painter) {
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(needed, Qt::TextWordWrap, text);
  }
  return needed.height();
}

}  // namespace

QRect CueTileDelegate::editButtonRect(const QRect &tile) {
  // The tile's rect includes the gap below the card. The pencil is centred on the card part, 7 px
  // in from its right edge.
  const QRect inner = tile.adjusted(0, 0, 0, -kGap);
  return QRect(inner.right() - kPadX / 2 - kEditSide, inner.center().y() - kEditSide / 2, kEditSide, kEditSide);
}

CueTileDelegate::CueTileDelegate(QAbstractItemModel *model, QObject *parent) : QStyledItemDelegate(parent) {
  // Zero marks a row to be measured again. Only cached rows are touched.
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &first, const QModelIndex &last) { _forget(first.row(), last.row()); });
  connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
    // New rows get zeros when they fall within the cache. Rows beyond it are measured when
    // `sizeHint` grows the cache.
    if (first <= int(_heights.size())) _heights.insert(_heights.begin() + first, last - first + 1, 0);
  });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
    // Removal is clamped to the cache's length.
    if (first < int(_heights.size()))
      _heights.erase(_heights.begin() + first, _heights.begin() + std::min(last + 1, int(_heights.size())));
  });
  // Moves and layout changes reorder rows, so the whole cache is dropped instead of permuted.
  auto forgetAll = [this] { _heights.clear(); };
  connect(model, &QAbstractItemModel::modelReset, this, forgetAll);
  connect(model, &QAbstractItemModel::rowsMoved, this, forgetAll);
  connect(model, &QAbstractItemModel::layoutChanged, this, forgetAll);
}

void CueTileDelegate::_forget(int first, int last) {
  for (int row = std::max(first, 0); row <= last && row < int(_heights.size()); ++row) _heights[size_t(row)] = 0;
}

QSize CueTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  // The floor of 120 keeps a text width of 120 - 28 - 34 - 4 = 54 px.
  const int width = std::max(120, option.rect.width());
  // Heights depend on the width, so a new width invalidates every cached height.
  if (width != _measuredWidth) {
    _heights.clear();
    _measuredWidth = width;
  }
  const size_t row = size_t(index.row());
  if (row >= _heights.size()) _heights.resize(size_t(index.model()->rowCount()), 0);
  // A zero in the cache means "not measured yet".
  if (row < _heights.size() && _heights[row] > 0) return QSize(width, _heights[row]);
  const int height = _tile(nullptr, QRect(0, 0, width, 0), index);
  if (row < _heights.size()) _heights[row] = height;
  return QSize(width, height);
}

void CueTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  _tile(painter, option.rect, index);
  painter->restore();
}

int CueTileDelegate::_tile(QPainter *painter, const QRect &tile, const QModelIndex &index) const {
  const AppColors &c = appColors();
  const bool hook = index.data(CueListModel::KindRole).toInt() == int(CueListModel::Kind::Hook);
  const bool current = index.data(CueListModel::CurrentRole).toBool();
  // The text width is the tile minus both paddings, the edit button and 4 px. For example, width
  // 400 gives 334.
  const int textWidth = tile.width() - 2 * kPadX - kEditSide - 4;
  QPoint at(tile.left() + kPadX, tile.top() + kPadY);

  // Rows inside cuts are drawn at 40 % opacity. The restore in `paint` ends this.
  if (painter && index.data(CueListModel::InsideCutsRole).toBool()) painter->setOpacity(0.4);
  // The background is drawn once the height is known: lay out first, paint after.
  auto content = [&](QPainter *p) {
    int y = at.y();
    const QFont spanFont = sized(TextRole::bodySmall, 12);
    const int spanHeight = QFontMetrics(spanFont).height() + 4;
    int x = at.x();
    if (hook) x += paintPill(p, QPoint(x, y), QStringLiteral(u"TIÊU ĐỀ"), c.accent, onAccent()) + 8;
    const QString span = index.data(CueListModel::SpanRole).toString();
    if (p) {
      p->setFont(spanFont);
      p->setPen(c.muted);
      p->drawText(QRect(x, y, textWidth, spanHeight), Qt::AlignLeft | Qt::AlignVCenter, span);
    }
    x += QFontMetrics(spanFont).horizontalAdvance(span) + 8;
    // Whether the cue is long does not change the height: only measured when painted.
    if (p && index.data(CueListModel::LongRole).toBool())
      paintPill(p, QPoint(x, y), QStringLiteral(u"Câu dài · nên tách"), withAlpha(c.danger, 0.16), c.danger);
    y += spanHeight + kLineGap;
    if (hook) {
      y += paintLine(p, QRect(at.x(), y, textWidth, 0), index.data().toString(), sized(TextRole::body, 15, true),
                     c.body);
      // A hook tile ends after its title: no words, pinyin or translation.
      return y - at.y();
    }
    y += flowWords(p, QPoint(at.x(), y), textWidth, index.data(CueListModel::WordsRole).toStringList(),
                   index.data(CueListModel::KeywordMaskRole).value<QList<bool>>(), current);
    const QString pinyin = index.data(CueListModel::PinyinRole).toString();
    if (!pinyin.isEmpty())
      y += kLineGap +
           paintLine(p, QRect(at.x(), y + kLineGap, textWidth, 0), pinyin, sized(TextRole::bodySmall, 12), c.muted);
    const QString translation = index.data(CueListModel::TranslationRole).toString();
    if (!translation.isEmpty())
      y += kLineGap + paintLine(p, QRect(at.x(), y + kLineGap, textWidth, 0), translation,
                                sized(TextRole::bodySmall, 12, false, true), c.muted);
    return y - at.y();
  };
  // The height is at least the edit button, plus both paddings and the gap. For example, content
  // of 60 gives 60 + 24 + 6 = 90.
  const int height = std::max(content(nullptr), kEditSide) + 2 * kPadY + kGap;
  if (!painter) return height;

  // The card leaves out the gap, which stays empty between tiles.
  const QRectF card(tile.left(), tile.top(), tile.width(), height - kGap);
  painter->setPen(Qt::NoPen);
  painter->setBrush(current ? withAlpha(c.accent, c.dark ? 0.22 : 0.30) : c.soft);
  painter->drawRoundedRect(card, kTileRadius, kTileRadius);
  content(painter);
  // The full height, gap included, is passed here, because `editButtonRect` removes the gap
  // itself. This matches the list view's hit test with `visualRect`.
  const QRect edit = editButtonRect(QRect(tile.topLeft(), QSize(tile.width(), height)));
  painter->setPen(c.icon);
  painter->setFont(iconFont(18));
  painter->drawText(edit, Qt::AlignCenter, iconGlyph(QStringLiteral("pencil-simple")));
  return height;
}

}  // namespace vexila
