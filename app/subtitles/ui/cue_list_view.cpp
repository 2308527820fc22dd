#include "subtitles/ui/cue_list_view.h"

#include "subtitles/cue_list_model.h"
#include "subtitles/ui/cue_tile_delegate.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

namespace vexila {

namespace {

constexpr double kFollowAlignment = 0.3;
constexpr int kFollowMs = 250;
constexpr int kLayoutBatch = 40;

}  // namespace

CueListView::CueListView(CueListModel *model, QWidget *parent)
    : QListView(parent), _model(model), _scroll(new QVariantAnimation(this)) {
  setModel(model);
  setItemDelegate(new CueTileDelegate(model, this));
  // A long list is laid out a batch of tiles at a time between events: the first tiles are
  // drawn at once and the rest measured while the editor is already in use.
  setLayoutMode(QListView::Batched);
  setBatchSize(kLayoutBatch);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  // The editor's keys (Up, Down, Enter) step through the cues; the list takes no focus of its
  // own so that they reach the editor.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  setAccessibleName(QStringLiteral(u"Phụ đề"));
  verticalScrollBar()->setSingleStep(24);

  _scroll->setDuration(kFollowMs);
  _scroll->setEasingCurve(QEasingCurve::OutCubic);
  connect(_scroll, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
  // Actions come from the user only (the wheel, the bar's arrows and handle), never from
  // setValue.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { _userScrolled(); });
}

std::optional<qint64> CueListView::sinceUserScroll() const {
  if (!_lastUserScroll.isValid()) return std::nullopt;
  return _lastUserScroll.elapsed();
}

void CueListView::_userScrolled() {
  _lastUserScroll.start();
  _scroll->stop();
  // The action is reported before the bar moves: read the offset once it has.
  QMetaObject::invokeMethod(
      this, [this] { emit userScrolled(verticalScrollBar()->value()); }, Qt::QueuedConnection);
}

void CueListView::follow(int cue) {
  if (const auto since = sinceUserScroll(); since && *since < kFollowPauseMs) return;
  const QModelIndex index = _model->index(_model->rowOfCue(cue));
  if (!index.isValid()) return;
  const QRect tile = visualRect(index);
  if (!tile.isValid()) return;  // not laid out yet
  QScrollBar *bar = verticalScrollBar();
  const int top = tile.top() + bar->value();
  const int target =
      std::clamp(top - int(kFollowAlignment * (viewport()->height() - tile.height())), 0, bar->maximum());
  if (target == bar->value()) return;
  _scroll->stop();
  _scroll->setStartValue(bar->value());
  _scroll->setEndValue(target);
  _scroll->start();
}

void CueListView::mousePressEvent(QMouseEvent *event) {
  // Clicks are handled on release; the view's own selection and dragging are not used.
  event->accept();
}

void CueListView::mouseReleaseEvent(QMouseEvent *event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  const int cue = _model->cueOfRow(index.row());
  if (cue < 0) {
    emit hookEditRequested();
  } else if (event->button() == Qt::RightButton ||
             CueTileDelegate::editButtonRect(visualRect(index)).contains(event->position().toPoint())) {
    emit editRequested(cue);
  } else if (event->button() == Qt::LeftButton) {
    emit cueClicked(cue);
  }
}

void CueListView::mouseDoubleClickEvent(QMouseEvent *event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const int cue = index.isValid() ? _model->cueOfRow(index.row()) : -1;
  if (cue >= 0 && event->button() == Qt::LeftButton) emit editRequested(cue);
}

void CueListView::wheelEvent(QWheelEvent *event) {
  QListView::wheelEvent(event);
  _userScrolled();
}

void CueListView::resizeEvent(QResizeEvent *event) {
  QListView::resizeEvent(event);
  // The tiles' heights depend on the width.
  scheduleDelayedItemsLayout();
}

}  // namespace vexila
