#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace vexila {

// A short label in a fully rounded box (13, weight 600, padding 10 × 3): on the accent with
// its dark ink unless a fill is given, then in `body` unless a text colour is given.
class Pill : public QWidget {
  Q_OBJECT

 public:
  explicit Pill(const QString &text, std::optional<QColor> color = {}, std::optional<QColor> textColor = {},
                QWidget *parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString &text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString _text;
  std::optional<QColor> _color, _textColor;
};

}  // namespace vexila
