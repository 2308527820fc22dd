/*
 * Lays pages side by side and scrolls the row by a fractional offset counted in page widths.
 * `_offset` is the only placement state: `_place` puts page i at (i − offset) × width and hides
 * any page a full width or more away. `slideTo` animates the offset to an index and reports
 * `currentChanged`. Mouse press, move and release drag the offset by hand and then pass the
 * settled page to `slideTo`.
 */
#include "core/ui/page_slider.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vexila {

namespace {

constexpr int kDragStart = 8;         // pixels before a press becomes a drag
constexpr double kSettleShare = 0.2;  // of the width: a drag past it turns the page

}  // namespace

PageSlider::PageSlider(QWidget *parent) : QWidget(parent), _slide(new QVariantAnimation(this)) {
  _slide->setDuration(kSlideMs);
  _slide->setEasingCurve(QEasingCurve::OutCubic);
  connect(_slide, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &value) { _setOffset(value.toDouble()); });
}

void PageSlider::addPage(QWidget *page) {
  page->setParent(this);
  _pages.append(page);
  _place();
  updateGeometry();
}

bool PageSlider::isSliding() const { return _slide->state() == QAbstractAnimation::Running; }

void PageSlider::slideTo(int index) {
  // Clamped to 0…count−1; with no pages the range collapses to 0.
  index = std::clamp(index, 0, std::max(0, count() - 1));
  _slide->stop();
  const bool changed = index != _current;
  _current = index;
  // Animates only when visible; a hidden slider jumps straight to the page, so it is already in
  // place when shown.
  if (_offset != index) {
    if (isVisible()) {
      _slide->setStartValue(_offset);
      _slide->setEndValue(double(index));
      _slide->start();
    } else {
      _setOffset(index);
    }
  }
  if (changed) emit currentChanged(index);
}

QSize PageSlider::sizeHint() const {
  QSize size;
  for (const QWidget *page : _pages) size = size.expandedTo(page->sizeHint());
  return size;
}

QSize PageSlider::minimumSizeHint() const {
  QSize size;
  for (const QWidget *page : _pages) size = size.expandedTo(page->minimumSizeHint());
  return size;
}

void PageSlider::resizeEvent(QResizeEvent *) { _place(); }

void PageSlider::_setOffset(double offset) {
  _offset = offset;
  _place();
}

void PageSlider::_place() {
  for (int i = 0; i < count(); ++i) {
    const double shift = i - _offset;
    // E.g. width 400 and offset 0.5: page 0 sits at x −200 and page 1 at x 200, and both show
    // since |shift| is 0.5.
    _pages[i]->setGeometry(static_cast<int>(std::lround(shift * width())), 0, width(), height());
    _pages[i]->setVisible(std::abs(shift) < 1);
  }
}

void PageSlider::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressedAt = event->position().toPoint();
  _pressedOffset = _offset;
  _dragging = false;
}

void PageSlider::mouseMoveEvent(QMouseEvent *event) {
  if (!_pressedAt || width() == 0) return QWidget::mouseMoveEvent(event);
  const int moved = event->position().toPoint().x() - _pressedAt->x();
  // Movements under 8 pixels keep it a press, not a drag.
  if (!_dragging && std::abs(moved) < kDragStart) return;
  if (!_dragging) {
    _dragging = true;
    _slide->stop();
  }
  // Dragging left (negative `moved`) raises the offset; e.g. width 400, moved −100 from offset 1
  // gives 1.25, held between the first and last page.
  _setOffset(std::clamp(_pressedOffset - double(moved) / width(), 0.0, double(std::max(0, count() - 1))));
}

void PageSlider::mouseReleaseEvent(QMouseEvent *event) {
  if (!_pressedAt) return QWidget::mouseReleaseEvent(event);
  _pressedAt.reset();
  if (!_dragging) return;
  _dragging = false;
  const double moved = _offset - _current;
  int target = _current;
  // E.g. offset 1.25 with current page 1: moved is 0.25, above 0.2, so the target is page 2, which
  // `slideTo` clamps at the last page.
  if (moved > kSettleShare) target = _current + 1;
  if (moved < -kSettleShare) target = _current - 1;
  slideTo(target);  // also slides back when the drag was too short
}

}  // namespace vexila
