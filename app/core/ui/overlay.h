#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;

namespace vexila {

// A modal layer over the whole window: a dimming barrier and one rounded card holding the
// content. Clicking the barrier or pressing Esc closes it with no value; the content closes
// it with a value through `closeOverlay`. Tab stays inside the card while it is open and the
// focus returns where it was afterwards. Content taller than the card scrolls, and the keyboard's
// focus is always scrolled into view. The card enters and leaves as a drawn picture, so
// the animation costs one picture per frame whatever the content. When the content has a
// focus proxy, that widget gets the keyboard as soon as the card is open.
class Overlay : public QWidget {
  Q_OBJECT

 public:
  Overlay(QWidget *window, QWidget *content);

  QWidget *content() const { return _content; }
  void open();
  void close(const QVariant &value = {});
  bool isClosing() const { return _closing; }
  static constexpr int kEnterMs = 250;

 signals:
  // The value the overlay was closed with (invalid for a dismissal); emitted once.
  void closed(const QVariant &value);

 protected:
  // Where the card lies when fully open, in this widget's coordinates.
  virtual QRect cardRect() const = 0;
  // The card's offset and opacity at `progress` (0 closed … 1 open).
  virtual QPointF cardOffset(double progress) const = 0;
  virtual void paintCard(QPainter &painter, const QRect &card) const;
  virtual QColor barrierColor() const;

  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void placeContent();
  // Draws the card as a still picture (while it moves) or shows the live content again.
  void freeze();
  void thaw();
  double progress() const { return _progress; }
  void setProgress(double progress);

 private:
  void _animateTo(double end);
  QPixmap _grabUnder() const;  // the window's other widgets as they are drawn now

  QScrollArea *_card;  // holds the content where the card lies
  QWidget *_content;
  QPointer<QWidget> _focusBefore;
  QPixmap _picture;  // the card while it moves
  QPixmap _under;    // the window under the overlay while the card moves
  QVariantAnimation *_animation = nullptr;
  double _progress = 0;
  bool _closing = false;
  QVariant _value;
};

// Closes the overlay that holds `widget` with `value`; false when it is in none.
bool closeOverlay(QWidget *widget, const QVariant &value);
// The overlay open in the window of `widget` (the top one), or none.
Overlay *openOverlay(QWidget *widget);

}  // namespace vexila
