/*
 * Builds modal dialogs on top of Overlay. dialogContent assembles the title, optional text,
 * optional body widget and a right-aligned row of action buttons. Dialog supplies the card
 * geometry, the slide-in offset, the rounded surface and Enter handling. Each button closes the
 * overlay with its action's value, and showDialog creates and opens a dialog in one call.
 */
#include "core/ui/dialog.h"

#include "core/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

namespace {

constexpr int kWidth = 440;

QWidget *dialogContent(const DialogSpec &spec) {
  auto *content = new QWidget;
  content->setAccessibleName(spec.title);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(28, 26, 24, 20);
  column->setSpacing(12);
  auto *title = new QLabel(spec.title);
  setTextRole(title, TextRole::titleLarge);
  title->setWordWrap(true);
  column->addWidget(title);
  if (!spec.text.isEmpty()) {
    auto *text = new QLabel(spec.text);
    text->setWordWrap(true);
    column->addWidget(text);
  }
  if (spec.body) {
    column->addWidget(spec.body);
    // With the body as focus proxy, focus given to the content goes straight to the body.
    content->setFocusProxy(spec.body);
  }
  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch();
  for (const DialogAction &action : spec.actions) {
    auto *button = new QPushButton(action.label);
    // The theme variant is applied only when the string is non-empty; otherwise the button keeps
    // its default style.
    if (*action.variant) setButtonVariant(button, action.variant);
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, value = action.value] { closeOverlay(button, value); });
    buttons->addWidget(button);
  }
  column->addSpacing(8);
  column->addLayout(buttons);
  return content;
}

}  // namespace

Dialog::Dialog(QWidget *window, const DialogSpec &spec) : Overlay(window, dialogContent(spec)) {
  setAccessibleName(spec.title);
  // Enter falls back to the last action's value. With no actions, _enterValue stays invalid and
  // Enter closes the dialog without a value.
  if (!spec.actions.isEmpty()) _enterValue = spec.actions.last().value;
}

QRect Dialog::cardRect() const {
  // The card is 440 wide, or the overlay width minus 48 when that is smaller. For example, a
  // 360-wide window gives a 312-wide card.
  const int width = std::min(kWidth, this->width() - 48);
  content()->setFixedWidth(width);
  // The width is fixed first so that height-for-width content, such as wrapped labels, can report
  // its real height. When it reports none, the size hint height is used.
  const int height =
      content()->heightForWidth(width) > 0 ? content()->heightForWidth(width) : content()->sizeHint().height();
  return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// The card rises 16 pixels as progress goes from 0 to 1; at half way it sits 8 pixels below its
// final place.
QPointF Dialog::cardOffset(double progress) const { return {0, (1 - progress) * 16}; }

void Dialog::paintCard(QPainter &painter, const QRect &card) const {
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColors().surface);
  painter.drawRoundedRect(card, 28, 28);
}

void Dialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter presses the focused button, else the last one.
    auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
    // Only a push button inside this dialog's content is clicked. Focus anywhere else falls back
    // to the Enter value.
    if (focused && content()->isAncestorOf(focused))
      focused->click();
    else
      close(_enterValue);
    return event->accept();
  }
  Overlay::keyPressEvent(event);
}

Dialog *showDialog(QWidget *context, const DialogSpec &spec) {
  auto *dialog = new Dialog(context, spec);
  dialog->open();
  return dialog;
}

}  // namespace vexila
