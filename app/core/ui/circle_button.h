#pragma once

#include <QAbstractButton>

namespace vexila {

// A round icon button of diameter `size` with an icon of 0.42 × size: filled = `ink` with an
// `onInk` icon, else `surface` with an `ink` icon; the soft shadow. Without an action (see
// `setActive(false)`) the icon is `muted` and clicks do nothing. The tooltip is its
// accessible name; Space and Enter press it.
class CircleButton : public QAbstractButton {
  Q_OBJECT

 public:
  CircleButton(const QString &icon, bool filled, int size, const QString &tooltip = {}, QWidget *parent = nullptr);

  // Whether the button has an action; a button without one stays in the tab order but is
  // shown muted and ignores clicks.
  void setActive(bool active);
  bool isActive() const { return _active; }
  // Another icon and tooltip, for a button whose action flips (play and pause).
  void setIconName(const QString &icon, const QString &tooltip);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  bool hitButton(const QPoint &pos) const override;
  void keyPressEvent(QKeyEvent *event) override;
  void nextCheckState() override {}

 private:
  QString _icon;
  bool _filled;
  int _size;
  bool _active = true;
};

}  // namespace vexila
