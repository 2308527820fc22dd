#pragma once

#include <QAbstractButton>

class QLabel;

namespace vexila {

class SwitchButton;

// A tile of the tools sheet: a round icon, a bold title and a grey line of up to two lines.
// The title is its accessible name.
class ToolTile : public QAbstractButton {
  Q_OBJECT

 public:
  ToolTile(const QString &icon, const QString &title, const QString &line, QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
};

// A row of the tools sheet's language card: an icon, a bold title, an optional grey line, and
// at the right a chevron (the row is an action) or a switch (the row is checkable and shows
// its state there). The title is its accessible name.
class ToolRow : public QAbstractButton {
  Q_OBJECT

 public:
  enum Kind { chevron, toggle };
  ToolRow(const QString &icon, const QString &title, const QString &line, Kind kind, QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  SwitchButton *_switch = nullptr;
};

}  // namespace vexila
