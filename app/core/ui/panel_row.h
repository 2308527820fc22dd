#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace vexila {

// One row of a panel's list: an optional icon, a title, an optional second line in `muted`
// and an optional check mark at the right. The whole row is the button: a click, Space or
// Enter presses it. Its accessible name is the title, its description the second line.
class PanelRow : public QAbstractButton {
  Q_OBJECT

 public:
  PanelRow(const QString &icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

  QString title() const { return text(); }
  QString subtitle() const { return _subtitle; }
  void setSubtitle(const QString &subtitle);
  void setChecked(bool checked);  // the check mark (not a toggle)
  bool isMarked() const { return _marked; }
  // Title and icon in this colour (the danger colour for destructive rows).
  void setTint(const QColor &tint);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  QString _icon;
  QString _subtitle;
  bool _marked = false;
  bool _hovered = false;
  std::optional<QColor> _tint;
};

}  // namespace vexila
