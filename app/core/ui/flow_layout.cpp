/*
 * Lays out items left to right and starts a new line when the next item would overflow the width,
 * with a fixed spacing between items and between lines. setGeometry places the items through
 * _arrange, which can also run without applying anything, only to measure the height the items
 * need.
 */
#include "core/ui/flow_layout.h"

#include <QWidget>

namespace vexila {

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), _spacing(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items the layout owns; the widgets inside them are not deleted here.
FlowLayout::~FlowLayout() {
  while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { _items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index) {
  return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  // The minimum is the largest single item minimum, since any item may end up alone on a line.
  for (const QLayoutItem *item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  _arrange(rect, true);
}

int FlowLayout::_arrange(const QRect &rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem *item : _items) {
    // Items whose widgets are hidden take no space.
    if (item->widget() && !item->widget()->isVisibleTo(parentWidget())) continue;
    const QSize hint = item->sizeHint();
    // A line wraps only when it already holds an item, so an item wider than the area sits alone
    // on its line instead of leaving an empty line before it.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + _spacing;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + _spacing;
    lineHeight = std::max(lineHeight, hint.height());
  }
  const QMargins margins = contentsMargins();
  // Returns the height used from rect's top, including margins. For example, two 30-high lines
  // with spacing 8 and no margins give 68.
  return y + lineHeight - rect.y() + margins.bottom();
}

}  // namespace vexila
