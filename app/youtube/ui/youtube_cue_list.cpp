/*
 * Draws and drives the watch page's cue list. A private delegate lays out each row as a
 * fixed-width start label beside word-wrapped text, and the view turns mouse and key input into
 * seek and edit requests. Row heights depend on the view's width, so every model change and every
 * resize re-runs the layout and pins the widget's height to the sum of its rows. That leaves
 * scrolling to the enclosing page. A single-shot timer tells a long press from a click: its
 * timeout emits the edit request, and a release seeks only when the timer was still running and
 * the pointer is still over the pressed row.
 */
#include "youtube/ui/youtube_cue_list.h"

#include "core/ui/app_colors.h"
#include "core/ui/theme.h"
#include "youtube/youtube_cue_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace vexila {

namespace {

// Space around a row's contents on every side. The text starts after this padding plus the
// kTimeWidth column kept for the start label.
constexpr int kPadding = 12;
constexpr int kTimeWidth = 56;

// A row: the start in muted tabular digits, then the text wrapped; the current cue on a soft
// fill with its text bold.
class CueRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Measures the wrapped text against the row width, which falls back to 480 before the view has a
  // width and is never below 120. At width 480 the text gets 480 − 12 − 56 − 12 = 400 px, and a
  // three-line wrap of 20 px lines gives a hint of 60 + 24 = 84. One line's height is the floor,
  // so empty text still gets a row.
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const int width = std::max(120, option.rect.width() > 0 ? option.rect.width() : 480);
    // The 10000-pixel height only keeps the bounding box from being clipped; just the width limits
    // wrapping.
    const QRect text = textRect(QRect(0, 0, width, 10000));
    const QFontMetrics metrics(textFont(TextRole::body));
    const QRect bounds = metrics.boundingRect(text, Qt::TextWordWrap, index.data().toString());
    return {width, std::max(bounds.height(), metrics.height()) + 2 * kPadding};
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const AppColors &colors = appColors();
    const bool current = index.data(YoutubeCueModel::CurrentRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Inset 2 px top and bottom so the fills of neighbouring rows keep a gap between them.
    const QRectF row = QRectF(option.rect).adjusted(0, 2, 0, -2);
    // The rounded box is filled for the current cue and outlined in the accent colour for a
    // focused row, or both; other rows get no background.
    if (current || (option.state & QStyle::State_HasFocus)) {
      painter->setPen(option.state & QStyle::State_HasFocus ? QPen(colors.accent, 2) : Qt::NoPen);
      painter->setBrush(current ? colors.soft : Qt::transparent);
      painter->drawRoundedRect(row.adjusted(1, 1, -1, -1), 14, 14);
    }
    QFont time = textFont(TextRole::bodySmall);
    painter->setFont(time);
    painter->setPen(colors.muted);
    // The label box is one body-font line tall, so the start time sits centred on the text's first
    // line rather than on the whole row.
    painter->drawText(QRect(option.rect.left() + kPadding, option.rect.top() + kPadding, kTimeWidth,
                            QFontMetrics(textFont(TextRole::body)).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(YoutubeCueModel::StartLabelRole).toString());
    QFont body = textFont(TextRole::body);
    body.setBold(current);
    painter->setFont(body);
    painter->setPen(colors.body);
    painter->drawText(textRect(option.rect), Qt::TextWordWrap, index.data().toString());
    painter->restore();
  }

 private:
  // Shared by sizeHint and paint so the measured and the painted text areas agree.
  static QRect textRect(const QRect &row) {
    return row.adjusted(kPadding + kTimeWidth, kPadding, -kPadding, -kPadding);
  }
};

}  // namespace

// Selection is off and both scroll bars hidden because the list grows to show every row. The
// long-press timer is single-shot, so it fires at most once per press.
YoutubeCueList::YoutubeCueList(YoutubeCueModel *model, QWidget *parent) : QListView(parent) {
  setModel(model);
  setItemDelegate(new CueRowDelegate(this));
  setAccessibleName(QStringLiteral("Phụ đề"));
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(false);
  setWordWrap(true);
  viewport()->setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _press.setSingleShot(true);
  _press.setInterval(kLongPressMs);
  // Firing marks the press as long so the following release does not also seek; a press outside
  // any row (-1) edits nothing.
  connect(&_press, &QTimer::timeout, this, [this] {
    _longPressed = true;
    if (_pressedRow >= 0) emit editRequested(_pressedRow);
  });
  // Inserted, removed or changed rows can change the wrapped heights, so each of these refits the
  // list.
  for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, &YoutubeCueList::_fitHeight);
  connect(model, &QAbstractItemModel::modelReset, this, &YoutubeCueList::_fitHeight);
  connect(model, &QAbstractItemModel::dataChanged, this, &YoutubeCueList::_fitHeight);
}

// Sums every row's delegate hint, so the hint is the full content height; the width stays
// QListView's own.
QSize YoutubeCueList::sizeHint() const {
  int height = 0;
  for (int row = 0; row < model()->rowCount(); ++row) height += sizeHintForRow(row);
  return {QListView::sizeHint().width(), height};
}

// doItemsLayout runs first so the rows are measured at the current width before the height is
// read.
void YoutubeCueList::_fitHeight() {
  doItemsLayout();
  setFixedHeight(sizeHint().height());
}

// A new width rewraps the text, so the height is refitted after the base class has handled the
// resize.
void YoutubeCueList::resizeEvent(QResizeEvent *event) {
  QListView::resizeEvent(event);
  _fitHeight();
}

// Looks at events before QListView; presses and releases still reach the base view, and only the
// context menu is consumed here.
bool YoutubeCueList::viewportEvent(QEvent *event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      // The row is recorded for any button, but only the left button starts the long-press timer.
      _pressedRow = indexAt(mouse->position().toPoint()).row();
      _longPressed = false;
      if (mouse->button() == Qt::LeftButton) _press.start();
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      // A timer that is no longer active either fired (a long press) or was never started; neither
      // case counts as a click.
      const bool wasLong = _longPressed || !_press.isActive();
      _press.stop();
      // Seeks only when the release lands on the same row as the press, so dragging off a row
      // cancels the click.
      if (mouse->button() == Qt::LeftButton && !wasLong && _pressedRow >= 0 &&
          indexAt(mouse->position().toPoint()).row() == _pressedRow)
        emit seekRequested(_pressedRow);
      break;
    }
    case QEvent::ContextMenu: {
      // A right click edits the row under the pointer; returning true keeps the event from
      // QListView.
      const int row = indexAt(static_cast<QContextMenuEvent *>(event)->pos()).row();
      if (row >= 0) emit editRequested(row);
      return true;
    }
    default:
      break;
  }
  return QListView::viewportEvent(event);
}

// Keys act on the current index; with no current row (-1) they fall through to QListView's own
// handling.
void YoutubeCueList::keyPressEvent(QKeyEvent *event) {
  const int row = currentIndex().row();
  if (row >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    emit seekRequested(row);
    return event->accept();
  }
  if (row >= 0 && (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Menu)) {
    emit editRequested(row);
    return event->accept();
  }
  QListView::keyPressEvent(event);
}

}  // namespace vexila
