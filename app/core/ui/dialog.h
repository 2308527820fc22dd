#pragma once

#include "core/ui/overlay.h"

#include <QList>
#include <QString>

namespace vexila {

// One button of a dialog and the value the dialog closes with when it is pressed.
struct DialogAction {
  QString label;
  QVariant value;
  const char *variant = "text";  // a button variant of the theme; "" for the filled default
};

struct DialogSpec {
  QString title;
  QString text;
  QList<DialogAction> actions;  // left to right; Enter presses the last one
  QWidget *body = nullptr;      // under the text, e.g. a field; it gets the keyboard at once
};

// A centred card rounded 28 on a dimming barrier. Enter presses the last action, Esc and a
// click outside dismiss it (no value).
class Dialog : public Overlay {
  Q_OBJECT

 public:
  Dialog(QWidget *window, const DialogSpec &spec);

 protected:
  QRect cardRect() const override;
  QPointF cardOffset(double progress) const override;
  void paintCard(QPainter &painter, const QRect &card) const override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  QVariant _enterValue;
};

Dialog *showDialog(QWidget *context, const DialogSpec &spec);

}  // namespace vexila
