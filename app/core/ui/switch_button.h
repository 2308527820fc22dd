#pragma once

#include <QAbstractButton>

namespace vexila {

// An on/off switch with its label on the left: track `ink` and thumb `onInk` when on,
// track `line` and thumb `muted` when off. Space toggles it; the label is its accessible name.
class SwitchButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SwitchButton(const QString &label, QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

}  // namespace vexila
