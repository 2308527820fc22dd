#include "core/ui/overlay.h"

#include "core/ui/page.h"
#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVariantAnimation>

namespace vexila {

Overlay::Overlay(QWidget *window, QWidget *content)
    : QWidget(window->window()), _card(new QScrollArea(this)), _content(content) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::NoFocus);
  _card->setObjectName(QStringLiteral("overlay-card"));
  _card->setFrameShape(QFrame::NoFrame);
  _card->setFocusPolicy(Qt::NoFocus);
  _card->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _card->setWidgetResizable(true);
  _card->setAttribute(Qt::WA_TranslucentBackground);
  // The card is painted by the overlay under the content.
  _card->setStyleSheet(
      QStringLiteral("#overlay-card, #overlay-card > QWidget, #overlay-card > QWidget > QWidget { background: "
                     "transparent; }"));
  _card->setWidget(content);
  content->setAutoFillBackground(false);
  content->setAttribute(Qt::WA_TranslucentBackground);
  parentWidget()->installEventFilter(this);
  setGeometry(parentWidget()->rect());
}

void Overlay::open() {
  _focusBefore = QApplication::focusWidget();
  setGeometry(parentWidget()->rect());
  placeContent();
  _under = _grabUnder();
  show();
  raise();
  _animateTo(1);
  setFocus(Qt::PopupFocusReason);  // Esc and Enter work at once; Tab enters the card
}

void Overlay::close(const QVariant &value) {
  if (_closing) return;
  _closing = true;
  _value = value;
  _animateTo(0);
}

void Overlay::_animateTo(double end) {
  if (_animation) _animation->stop();
  delete _animation;
  freeze();
  _animation = new QVariantAnimation(this);
  _animation->setDuration(end > 0 ? kEnterMs : kEnterMs * 4 / 5);
  _animation->setStartValue(_progress);
  _animation->setEndValue(end);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toDouble()); });
  connect(_animation, &QVariantAnimation::finished, this, [this, end] {
    if (end > 0) return thaw();
    hide();
    if (_focusBefore) _focusBefore->setFocus(Qt::PopupFocusReason);
    emit closed(_value);
    deleteLater();
  });
  _animation->start();
}

QPixmap Overlay::_grabUnder() const {
  QWidget *window = parentWidget();
  QPixmap picture(window->size() * window->devicePixelRatio());
  picture.setDevicePixelRatio(window->devicePixelRatio());
  picture.fill(appColors().bg);
  QPainter painter(&picture);
  for (QObject *child : window->children()) {
    auto *widget = qobject_cast<QWidget *>(child);
    if (!widget || widget == this || !widget->isVisible() || widget->isWindow()) continue;
    widget->render(&painter, widget->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  return picture;
}

void Overlay::setProgress(double progress) {
  _progress = progress;
  update();
}

// While the card moves, the overlay draws the window under it from a picture too and is
// opaque, so that the page is not drawn again for every frame.
void Overlay::freeze() {
  _picture = _card->grab();
  _card->hide();
  if (_under.isNull()) _under = _grabUnder();
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void Overlay::thaw() {
  _under = QPixmap();
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  _card->show();
  // A card that names where typing starts (its focus proxy) gets the keyboard there.
  if (QWidget *start = _content->focusProxy()) start->setFocus(Qt::PopupFocusReason);
  update();
}

void Overlay::placeContent() { _card->setGeometry(cardRect()); }

QColor Overlay::barrierColor() const { return QColor(0, 0, 0, appColors().dark ? 150 : 90); }

void Overlay::paintCard(QPainter &painter, const QRect &card) const {
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColors().surface);
  painter.drawRoundedRect(card, 32, 32);
}

void Overlay::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!_under.isNull()) painter.drawPixmap(0, 0, _under);
  QColor barrier = barrierColor();
  barrier.setAlphaF(barrier.alphaF() * _progress);
  painter.fillRect(rect(), barrier);
  const QPointF offset = cardOffset(_progress);
  const QRect card = cardRect().translated(offset.toPoint());
  painter.setOpacity(std::clamp(_progress * 1.4, 0.0, 1.0));
  paintCard(painter, card);
  if (!_card->isVisible()) painter.drawPixmap(card.topLeft(), _picture);
}

void Overlay::mousePressEvent(QMouseEvent *event) {
  if (!cardRect().contains(event->position().toPoint())) close();
  event->accept();
}

void Overlay::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return event->accept();
  }
  // Until the keyboard has moved into the card, the arrows enter it as Tab does, so that a
  // list of rows can be walked with them from the moment it opens.
  if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && QApplication::focusWidget() == this) {
    focusNextPrevChild(event->key() == Qt::Key_Down);
    return event->accept();
  }
  // Enter presses the focused button, as Space does (buttons outside dialogs ignore Enter).
  auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focused && focused->isEnabled() &&
      _content->isAncestorOf(focused))
    focused->click();
  event->accept();  // nothing reaches the page under the barrier
}

namespace {

// A group of exclusive choices is one stop, its chosen button (the first while none is); the
// arrow keys move among them. (Qt itself leaves the stop on whichever button changed last.)
bool isTabStop(QWidget *w) {
  auto *button = qobject_cast<QAbstractButton *>(w);
  QButtonGroup *group = button && button->isCheckable() ? button->group() : nullptr;
  if (!group || !group->exclusive() || w->focusPolicy() == Qt::NoFocus) return w->focusPolicy() & Qt::TabFocus;
  return button == (group->checkedButton() ? group->checkedButton() : group->buttons().value(0));
}

}  // namespace

bool Overlay::focusNextPrevChild(bool next) {
  QList<QWidget *> stops;
  for (QWidget *w = firstTabStop(_content); w && !stops.contains(w); w = w->nextInFocusChain())
    if (_content->isAncestorOf(w) && isTabStop(w) && w->isEnabled() && w->isVisibleTo(_content)) stops.append(w);
  if (stops.isEmpty()) return true;
  const qsizetype at = stops.indexOf(QApplication::focusWidget());
  const qsizetype count = stops.size();
  const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
  stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // Into view in every scrolled part that holds it, the innermost first.
  for (QWidget *up = stops[to]->parentWidget(); up && up != this; up = up->parentWidget())
    if (auto *area = qobject_cast<QScrollArea *>(up)) area->ensureWidgetVisible(stops[to], 8, 8);
  return true;
}

bool Overlay::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    placeContent();
    if (!_card->isVisible()) _picture = _card->grab();
    if (!_under.isNull()) _under = QPixmap();  // drawn live again; the next frame shows it
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
  return false;
}

bool closeOverlay(QWidget *widget, const QVariant &value) {
  for (QWidget *w = widget; w; w = w->parentWidget()) {
    if (auto *overlay = qobject_cast<Overlay *>(w)) {
      overlay->close(value);
      return true;
    }
  }
  return false;
}

Overlay *openOverlay(QWidget *widget) {
  const auto overlays = widget->window()->findChildren<Overlay *>(Qt::FindDirectChildrenOnly);
  for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
    if ((*it)->isVisible() && !(*it)->isClosing()) return *it;
  return nullptr;
}

}  // namespace vexila
