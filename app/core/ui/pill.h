#pragma once

#include "core/ui/app_colors.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace vexila {

// A short label in a fully rounded box (13, weight 600, padding 10 × 3): on the accent with
// its dark ink unless a fill is given, then in `body` unless a text colour is given. Fill and
// text are colours of the theme, taken from the one in use at every paint.
class Pill : public QWidget {
  Q_OBJECT

 public:
  using Role = QColor AppColors::*;
  explicit Pill(const QString &text, std::optional<Role> color = {}, std::optional<Role> textColor = {},
                QWidget *parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString &text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString _text;
  std::optional<Role> _color, _textColor;
};

}  // namespace vexila
