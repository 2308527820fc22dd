/*
 * Shows project cards in a grid of equal-width cards inside a custom `QAbstractItemView`, painting
 * each card through `ProjectCardDelegate`. No geometry is stored. `_cardRect` derives a row's
 * rectangle from the current width, and `visualRect`, `indexAt`, `scrollTo`, painting and the
 * scroll range all go through it, so a resize only needs the scroll range refreshed. A press on a
 * card starts a long-press timer. A release on the same card without a long press opens the card,
 * or asks for its actions when the release falls on its "Thao tác" button. The context menu, the
 * Menu key and Shift+F10 also ask for actions.
 */
#include "core/ui/project_grid_view.h"

#include "core/project_list_model.h"
#include "core/ui/project_card_delegate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vexila {

namespace {

constexpr int kTopRoom = 8;  // the first row's shadow
constexpr int kLongPressMs = 500;

const ProjectCard *cardOf(const QModelIndex &index) {
  return index.data(ProjectListModel::CardRole).value<const ProjectCard *>();
}

}  // namespace

ProjectGridView::ProjectGridView(QWidget *parent) : QAbstractItemView(parent) {
  setItemDelegate(new ProjectCardDelegate(this));
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setFrameShape(NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(ScrollPerPixel);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setAccessibleName(QStringLiteral("Dự án"));
  _longPress.setSingleShot(true);
  _longPress.setInterval(kLongPressMs);
  // If the press is still held when the timer fires, the flag is set so that the coming release
  // neither opens the card nor asks for actions a second time.
  connect(&_longPress, &QTimer::timeout, this, [this] {
    if (!_pressed.isValid()) return;
    _longPressFired = true;
    emit actionsRequested(_pressed);
  });
}

// There are always at least two columns, so below two minimum widths the cards become narrower
// than `kMinCardWidth`. There are never more than eight.
int ProjectGridView::columnsFor(int width) { return std::clamp(width / kMinCardWidth, 2, 8); }

double ProjectGridView::cardWidthFor(int width) {
  const int columns = columnsFor(width);
  // The width left after the gaps is shared equally and kept fractional. Rounding happens only
  // when cards are placed.
  return (width - (columns - 1) * kColumnGap) / static_cast<double>(columns);
}

// A view narrower than its side margins counts as zero width instead of a negative one.
int ProjectGridView::_cardsWidth() const { return std::max(0, width() - 2 * kSideRoom); }

int ProjectGridView::columns() const { return columnsFor(_cardsWidth()); }

double ProjectGridView::cardWidth() const { return cardWidthFor(_cardsWidth()); }

QRect ProjectGridView::_cardRect(int row) const {
  const int columns = this->columns();
  const double width = cardWidth();
  const int height = ProjectCardDelegate::cardHeight(static_cast<int>(width));
  const int column = row % columns;
  const int line = row / columns;
  // Every card is as wide as the others (the picture's height follows the width, and titles
  // of one row must line up); only the places are rounded.
  const int left = kSideRoom + static_cast<int>(std::lround(column * (width + kColumnGap)));
  return QRect(left, kTopRoom + line * (height + kRowGap), static_cast<int>(width), height);
}

int ProjectGridView::_contentHeight() const {
  if (!model() || model()->rowCount() == 0) return 0;
  // The content height is the bottom of the last card plus `kTopRoom` and 16 px of bottom room.
  return _cardRect(model()->rowCount() - 1).bottom() + kTopRoom + 16;
}

void ProjectGridView::setModel(QAbstractItemModel *model) {
  QAbstractItemView::setModel(model);
  // Rows come and go one by one, or a search filters them: the content height follows.
  const auto relayout = [this] {
    updateGeometries();
    viewport()->update();
  };
  for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, relayout);
  connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
  connect(model, &QAbstractItemModel::modelReset, this, relayout);
}

// With per-pixel scrolling, the scroll bar value is the content offset in pixels.
int ProjectGridView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect ProjectGridView::visualRect(const QModelIndex &index) const {
  if (!index.isValid()) return {};
  return _cardRect(index.row()).translated(0, -verticalOffset());
}

void ProjectGridView::scrollTo(const QModelIndex &index, ScrollHint) {
  const QRect card = visualRect(index);
  // The scroll hint is ignored. The view scrolls just far enough to show the whole card with a
  // `kTopRoom` margin, and does not move when the card is already visible.
  if (card.top() < 0) {
    verticalScrollBar()->setValue(verticalOffset() + card.top() - kTopRoom);
  } else if (card.bottom() > viewport()->height()) {
    verticalScrollBar()->setValue(verticalOffset() + card.bottom() - viewport()->height() + kTopRoom);
  }
}

QModelIndex ProjectGridView::indexAt(const QPoint &point) const {
  if (!model()) return {};
  const QPoint content = point + QPoint(0, verticalOffset());
  const double width = cardWidth();
  const int height = ProjectCardDelegate::cardHeight(static_cast<int>(width));
  // Integer division truncates toward zero, so a point just above `kTopRoom` or left of
  // `kSideRoom` would land in line or column 0. The explicit check below rejects those points.
  const int line = (content.y() - kTopRoom) / (height + kRowGap);
  const int column = static_cast<int>((content.x() - kSideRoom) / (width + kColumnGap));
  if (content.y() < kTopRoom || content.x() < kSideRoom || column >= columns()) return {};
  const int row = line * columns() + column;
  // The final `contains` test rejects points that fall in the gaps between cards.
  if (row >= model()->rowCount() || !_cardRect(row).contains(content)) return {};
  return model()->index(row, 0, rootIndex());
}

QModelIndex ProjectGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  if (!model() || model()->rowCount() == 0) return {};
  const int last = model()->rowCount() - 1;
  // Moves are clamped to the first and last rows, not kept within the column. For example, with 4
  // columns, Up from row 2 gives −2 and lands on row 0.
  int row = currentIndex().isValid() ? currentIndex().row() : 0;
  switch (action) {
    case MoveLeft:
    case MovePrevious:
      row -= 1;
      break;
    case MoveRight:
    case MoveNext:
      row += 1;
      break;
    case MoveUp:
      row -= columns();
      break;
    case MoveDown:
      row += columns();
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = last;
      break;
    case MovePageUp:
    // Page moves keep the current card.
    case MovePageDown:
      return currentIndex();
  }
  return model()->index(std::clamp(row, 0, last), 0, rootIndex());
}

void ProjectGridView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
  // Only the centre of the rubber band counts, which is enough for single selection.
  const QModelIndex index = indexAt(rect.center());
  if (index.isValid()) selectionModel()->select(index, command);
}

QRegion ProjectGridView::visualRegionForSelection(const QItemSelection &selection) const {
  QRegion region;
  for (const QModelIndex &index : selection.indexes()) region += visualRect(index);
  return region;
}

void ProjectGridView::updateGeometries() {
  QAbstractItemView::updateGeometries();
  verticalScrollBar()->setSingleStep(40);
  verticalScrollBar()->setPageStep(viewport()->height());
  // The range stops at the content height minus one viewport, and one page is a viewport's height.
  verticalScrollBar()->setRange(0, std::max(0, _contentHeight() - viewport()->height()));
}

void ProjectGridView::resizeEvent(QResizeEvent *event) {
  QAbstractItemView::resizeEvent(event);
  updateGeometries();
}

void ProjectGridView::paintEvent(QPaintEvent *event) {
  if (!model()) return;
  QPainter painter(viewport());
  const QRect dirty = event->rect();
  const int rows = model()->rowCount(rootIndex());
  for (int row = 0; row < rows; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    const QRect card = visualRect(index);
    // Rows run top to bottom, so once a card starts more than 24 px below the dirty area no later
    // card can reach it. The 24 px margin lets shadows that spill outside a card be repainted.
    if (card.top() > dirty.bottom() + 24) break;
    if (!card.adjusted(-24, -24, 24, 24).intersects(dirty)) continue;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = card;
    if (index == currentIndex() && hasFocus()) option.state |= QStyle::State_HasFocus;
    // Hover is read from the cursor position at paint time. `mouseMoveEvent` repaints the whole
    // viewport on each move, so the hover follows the cursor.
    if (card.contains(viewport()->mapFromGlobal(QCursor::pos()))) option.state |= QStyle::State_MouseOver;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

void ProjectGridView::mousePressEvent(QMouseEvent *event) {
  // The base class runs first so that current index and selection are updated. Only a left-button
  // press arms the long press.
  QAbstractItemView::mousePressEvent(event);
  _longPressFired = false;
  _pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
  if (_pressed.isValid()) _longPress.start();
}

void ProjectGridView::mouseMoveEvent(QMouseEvent *event) {
  QAbstractItemView::mouseMoveEvent(event);
  viewport()->update();
}

void ProjectGridView::mouseReleaseEvent(QMouseEvent *event) {
  QAbstractItemView::mouseReleaseEvent(event);
  _longPress.stop();
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool same = index.isValid() && index == _pressed;
  _pressed = QModelIndex();
  // Nothing is emitted when the release is off the pressed card, when the long press already asked
  // for actions, or when the release is not a left-button one.
  if (!same || _longPressFired || event->button() != Qt::LeftButton) return;
  const ProjectCard *card = cardOf(index);
  // The button rectangle is taken in viewport coordinates from `visualRect`, the same space as the
  // event position.
  const QRect actions = card ? ProjectCardDelegate::actionsButtonRect(visualRect(index), *card) : QRect();
  if (actions.contains(event->position().toPoint())) {
    emit actionsRequested(index);
  } else {
    emit openRequested(index);
  }
}

void ProjectGridView::contextMenuEvent(QContextMenuEvent *event) {
  // A keyboard-triggered context menu acts on the current card instead of the point under the
  // cursor.
  const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
  if (index.isValid()) emit actionsRequested(index);
}

void ProjectGridView::keyPressEvent(QKeyEvent *event) {
  const QModelIndex index = currentIndex();
  if (index.isValid()) {
    const bool menu =
        event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier);
    // The Menu key or Shift+F10 asks for actions, and Return, Enter or Space opens the card. Every
    // other key goes to the base class, which navigates through `moveCursor`.
    if (menu) return emit actionsRequested(index);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
      return emit openRequested(index);
  }
  QAbstractItemView::keyPressEvent(event);
}

}  // namespace vexila
