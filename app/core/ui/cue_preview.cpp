/*
 * Shows the session's cues as a read-only list. CueListModel supplies each cue's text as the
 * display data and its time span under SpanRole. CueRowDelegate measures and paints each row as a
 * small muted span line above word-wrapped body text. Row heights depend on the text and the view
 * width, so the view uses non-uniform item sizes and lays its items out again on resize.
 */
#include "core/ui/cue_preview.h"

#include "core/ui/theme.h"
#include "subtitles/cue_list_model.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace vexila {

namespace {

constexpr int kPadding = 14;

// A row: the span in small muted figures, the text below it wrapped to the row's width.
class CueRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // The wrap width is the row width minus padding on both sides, but never below 120. For
    // example, a 400-wide row wraps its text at 372.
    const int width = std::max(120, option.rect.width() - 2 * kPadding);
    const QFontMetrics text(textFont(TextRole::body));
    // The 10000-high rectangle is only a bound tall enough for the text to wrap into. The returned
    // height is that of the wrapped text.
    const QRect wrapped = text.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, index.data().toString());
    // The height is top padding, one label line for the span, a 4-pixel gap, the wrapped body,
    // then bottom padding. paint uses the same offsets, so the two must change together.
    return QSize(width, kPadding + QFontMetrics(textFont(TextRole::label)).height() + 4 + wrapped.height() + kPadding);
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const AppColors &c = appColors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Selected or focused rows get a soft rounded highlight inset 2 pixels from the row edges.
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(c.soft);
      painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 2, -2, -2), 14, 14);
    }
    const QRect inner = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFont span = textFont(TextRole::label);
    painter->setFont(span);
    painter->setPen(c.muted);
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop, index.data(CueListModel::SpanRole).toString());
    painter->setFont(textFont(TextRole::body));
    painter->setPen(c.body);
    // The body starts one label-font line plus 4 pixels below the span, matching sizeHint.
    painter->drawText(inner.adjusted(0, QFontMetrics(span).height() + 4, 0, 0), Qt::AlignLeft | Qt::TextWordWrap,
                      index.data().toString());
    painter->restore();
  }
};

}  // namespace

CuePreview::CuePreview(const EditorSession &session, QWidget *parent) : QListView(parent) {
  setModel(new CueListModel(&session, this));
  setItemDelegate(new CueRowDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Adjust lays the items out again when the view resizes, so the width-dependent row heights are
  // recomputed.
  setResizeMode(QListView::Adjust);
  setWordWrap(true);
  setUniformItemSizes(false);
  setAccessibleName(QStringLiteral("Phụ đề"));
}

}  // namespace vexila
