#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace vexila {

class Pill;

// One row of a panel's list: an optional icon, a title, an optional second line in `muted`
// (wrapped when it is long), and at the right an optional pill and an optional check mark.
// The whole row is the button: a click, Space or Enter presses it. Its accessible name is
// the title, its description the second line and the pill.
class PanelRow : public QAbstractButton {
  Q_OBJECT

 public:
  PanelRow(const QString &icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

  QString title() const { return text(); }
  QString subtitle() const { return _subtitle; }
  void setSubtitle(const QString &subtitle);
  // A short label at the right, e.g. an estimated size; none when empty.
  void setPill(const QString &text);
  QString pillText() const;
  void setChecked(bool checked);  // the check mark (not a toggle)
  bool isMarked() const { return _marked; }
  // Title and icon in this colour (the danger colour for destructive rows).
  void setTint(const QColor &tint);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  // The column of the title and the second line in a row `width` wide.
  QRect _textColumn(int width) const;
  int _subtitleHeight(int textWidth) const;
  void _describe();

  QString _icon;
  QString _subtitle;
  bool _marked = false;
  std::optional<QColor> _tint;
  Pill *_pill = nullptr;
};

}  // namespace vexila
