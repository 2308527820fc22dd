/*
 * Keeps a stack of pages in one widget and animates each change of top page with pictures rather
 * than live widgets. `push` and `pop` first complete any running transition, then grab the page
 * below and the page above into pixmaps, hide every real page and let a TransitionLayer draw the
 * move. When the animation ends, `_finishAnimation` removes the layer, deletes the popped page and
 * shows only the top one. Esc, Alt+Left and the mouse's back button all lead to `pop`.
 */
#include "core/ui/navigator.h"

#include "core/ui/theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace vexila {

namespace {

// Draws a transition: `under` still, `over` sliding from 15 % to the right and fading in as
// `progress` goes from 0 to 1 (a page leaving runs the same drawing backwards).
class TransitionLayer : public QWidget {
 public:
  TransitionLayer(QWidget *parent, QPixmap under, QPixmap over)
      : QWidget(parent), _under(std::move(under)), _over(std::move(over)) {
    // `paintEvent` fills the whole rect, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setProgress(double progress) {
    _progress = progress;
    update();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), appColors().bg);
    painter.drawPixmap(0, 0, _under);
    painter.setOpacity(_progress);
    // E.g. progress 0.5 on a 400-wide layer: `over` is drawn at x = round(0.5 × 0.15 × 400) = 30,
    // half opaque.
    painter.drawPixmap(qRound((1 - _progress) * 0.15 * width()), 0, _over);
  }

 private:
  QPixmap _under, _over;
  double _progress = 0;
};

}  // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
  setAccessibleName("Vexila");
  // Installed on the whole application so that back-button presses on any child reach
  // `eventFilter` before the child handles them.
  qApp->installEventFilter(this);
}

Page *Navigator::current() const { return _pages.isEmpty() ? nullptr : _pages.last(); }

bool Navigator::isAnimating() const { return _animation != nullptr; }

void Navigator::push(Page *page) {
  // A running transition is completed first, so the previous popped page is deleted and its layer
  // removed before new pictures are taken.
  _finishAnimation();
  Page *below = current();
  page->setParent(this);
  page->setGeometry(rect());
  _pages.append(page);
  // With no page below, or while hidden, nothing is grabbed and the page simply appears.
  if (below && isVisible()) {
    _animate(below->grab(), page->grab(), true);
  } else {
    _showOnly(page);
  }
  emit currentChanged(page);
}

bool Navigator::pop() {
  _finishAnimation();
  Page *top = current();
  // With two or more pages `top` is never null; the first page always stays.
  if (_pages.size() < 2 || !top->canLeave()) return false;
  _pages.removeLast();
  // Kept alive until its exit is drawn; the QPointer turns null if the page is deleted elsewhere.
  _leaving = top;
  Page *below = current();
  below->setGeometry(rect());
  if (isVisible()) {
    _animate(below->grab(), top->grab(), false);
  } else {
    // Hidden: the popped page is deleted at once and the new top shown.
    _finishAnimation();
  }
  emit currentChanged(below);
  return true;
}

void Navigator::_animate(const QPixmap &under, const QPixmap &over, bool entering) {
  auto *layer = new TransitionLayer(this, under, over);
  layer->setGeometry(rect());
  // Leaving runs the entering drawing backwards, from 1 to 0, so the popped page slides right and
  // fades out.
  layer->setProgress(entering ? 0 : 1);
  layer->show();
  layer->raise();
  _layer = layer;
  // Only the layer paints during the move.
  for (Page *page : _pages) page->hide();
  if (_leaving) _leaving->hide();
  _animation = new QVariantAnimation(this);
  _animation->setDuration(kTransitionMs);
  _animation->setStartValue(entering ? 0.0 : 1.0);
  _animation->setEndValue(entering ? 1.0 : 0.0);
  _animation->setEasingCurve(entering ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  connect(_animation, &QVariantAnimation::valueChanged, layer,
          [layer](const QVariant &value) { layer->setProgress(value.toDouble()); });
  connect(_animation, &QVariantAnimation::finished, this, &Navigator::_finishAnimation);
  _animation->start();
}

void Navigator::_finishAnimation() {
  if (_animation) {
    // `deleteLater` rather than `delete`, because this slot may be running inside the animation's
    // own `finished` signal.
    _animation->disconnect(this);
    _animation->stop();
    _animation->deleteLater();
    _animation = nullptr;
  }
  delete _layer;
  _layer = nullptr;
  delete _leaving.data();
  if (current()) _showOnly(current());
}

void Navigator::_showOnly(Page *page) {
  for (Page *other : _pages)
    if (other != page) other->hide();
  page->setGeometry(rect());
  page->show();
  // The page takes the keys (Esc goes back) and Tab enters it; no control shows a focus ring
  // until the keyboard moves there.
  // The window's focus widget, not the application's: a window not yet active (the first page
  // of a starting program) has no application focus, but a page may already have taken its own.
  QWidget *focus = window()->focusWidget();
  // Focus goes to the navigator so Esc and Alt+Left reach `keyPressEvent`, unless the page already
  // holds focus.
  if (focus != page && !page->isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
}

void Navigator::keyPressEvent(QKeyEvent *event) {
  const bool back = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                    (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
  if (!back) return QWidget::keyPressEvent(event);
  event->accept();
  pop();
}

void Navigator::resizeEvent(QResizeEvent *) {
  // The pictures were taken at the old size, so the transition jumps to its end.
  if (_layer) _finishAnimation();
  if (current()) current()->setGeometry(rect());
}

bool Navigator::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  auto *mouse = static_cast<QMouseEvent *>(event);
  auto *target = qobject_cast<QWidget *>(watched);
  // Returning true consumes the press, so the widget under the mouse never sees it.
  if (mouse->button() != Qt::BackButton || !target || !isAncestorOf(target)) return false;
  pop();
  return true;
}

Navigator *navigatorOf(QWidget *widget) {
  for (QWidget *w = widget; w; w = w->parentWidget())
    if (auto *navigator = qobject_cast<Navigator *>(w)) return navigator;
  return nullptr;
}

}  // namespace vexila
