/*
 * Shows queued messages one at a time as a rounded bar near the bottom of a top-level window.
 * showToast finds or creates the window's Toaster and posts to it. post queues the text and calls
 * _next only when nothing is on screen. _next takes the first queued message, sizes it with
 * _place, announces it to accessibility, fades it in and schedules itself again after kShownMs, so
 * the queue drains by timer until an empty queue hides the bar. The event filter on the window
 * re-places the bar on resize while a message shows.
 */
#include "core/ui/toast.h"

#include "core/ui/theme.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace vexila {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kBottom = 24;
constexpr int kFadeMs = 180;
constexpr QMargins kPadding(20, 14, 20, 14);
}  // namespace

// Parents itself to the top-level window of the given widget and filters that window's events to
// follow its size; it starts hidden until a message arrives.
Toaster::Toaster(QWidget *window) : QWidget(window->window()) {
  setObjectName("vexila-toaster");
  // Clicks pass through to whatever lies under the floating bar.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(textFont(TextRole::body));
  parentWidget()->installEventFilter(this);
  hide();
}

void Toaster::post(const QString &message) {
  _queue.append(message);
  if (_message.isEmpty()) _next();
}

void Toaster::_next() {
  // End of the chain: clearing _message marks the toaster idle, so the next post restarts it.
  if (_queue.isEmpty()) {
    _message.clear();
    hide();
    return;
  }
  _message = _queue.takeFirst();
  setAccessibleName(_message);
  _place();
  // raise keeps the bar above sibling widgets added after it.
  QWidget::show();
  raise();
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
  // A fresh fade-in per message, from transparent to opaque over kFadeMs, deleting itself when
  // done; there is no fade-out, so the next message or hide replaces the bar at once.
  auto *fade = new QVariantAnimation(this);
  fade->setDuration(kFadeMs);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    _opacity = v.toDouble();
    update();
  });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  // Each shown message schedules exactly one _next, so messages appear for kShownMs each, in
  // posting order.
  QTimer::singleShot(kShownMs, this, &Toaster::_next);
}

void Toaster::_place() {
  const QWidget *window = parentWidget();
  // Leaves 16 px on each side, up to kMaxWidth: a 400 px window gives 368, a 1000 px window gives
  // 560.
  const int width = std::min(kMaxWidth, window->width() - 32);
  // Measures the word-wrapped text inside the padded width; the height of 1000 only seeds the
  // measuring rectangle.
  const QRect text = fontMetrics().boundingRect(QRect(0, 0, width - kPadding.left() - kPadding.right(), 1000),
                                                Qt::TextWordWrap, _message);
  const int height = text.height() + kPadding.top() + kPadding.bottom();
  // Centred horizontally, with its bottom edge kBottom above the window's bottom.
  setGeometry((window->width() - width) / 2, window->height() - kBottom - height, width, height);
}

void Toaster::paintEvent(QPaintEvent *) {
  const AppColors &c = appColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The fade's opacity applies to both the rounded shape and the text.
  painter.setOpacity(_opacity);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.ink);
  painter.drawRoundedRect(rect(), 18, 18);
  painter.setPen(c.onInk);
  painter.drawText(rect().marginsRemoved(kPadding), Qt::AlignVCenter | Qt::TextWordWrap, _message);
}

bool Toaster::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && !_message.isEmpty()) _place();
  // Never consumes the event, so the window still handles its own resize.
  return false;
}

void showToast(QWidget *context, const QString &message) {
  QWidget *window = context->window();
  // Looks up by object name among direct children only; a new toaster is made only when none is
  // found.
  auto *toaster = window->findChild<Toaster *>("vexila-toaster", Qt::FindDirectChildrenOnly);
  if (!toaster) toaster = new Toaster(window);
  toaster->post(message);
}

}  // namespace vexila
