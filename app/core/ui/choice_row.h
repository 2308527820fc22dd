#pragma once

#include <QAbstractButton>

namespace vexila {

class Pill;

// One tappable choice of a panel: an icon in a soft circle, a title, a muted second line and
// an optional pill on the right. Its accessible name is the title, its description the second
// line and the pill; Space and Enter press it.
class ChoiceRow : public QAbstractButton {
  Q_OBJECT

 public:
  ChoiceRow(const QString &icon, const QString &title, const QString &detail, const QString &pill = {},
            QWidget *parent = nullptr);

  QString title() const { return text(); }
  QString detail() const { return _detail; }
  QString pillText() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  QRect _textRect(int width) const;

  QString _icon;
  QString _detail;
  Pill *_pill = nullptr;
};

}  // namespace vexila
