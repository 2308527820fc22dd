#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace vexila {

// Pages in a row, one shown at a time. Moving to another page slides the row sideways
// (280 ms, ease-out cubic); a sideways drag with the mouse (a swipe) moves the row by hand,
// and on release it settles on the next page when dragged past a fifth of the width, else
// back. Only the pages in view are shown, so Tab never reaches a page out of sight.
class PageSlider : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSlideMs = 280;

  explicit PageSlider(QWidget *parent = nullptr);

  void addPage(QWidget *page);  // takes ownership
  int count() const { return static_cast<int>(_pages.size()); }
  // The page shown, or being slid to.
  int currentIndex() const { return _current; }
  // Slides to `index`, held to the pages there are.
  void slideTo(int index);
  bool isSliding() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void currentChanged(int index);

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void _setOffset(double offset);
  void _place();

  QList<QWidget *> _pages;
  int _current = 0;
  double _offset = 0;  // the page at the left edge; between two pages while sliding
  QVariantAnimation *_slide;
  std::optional<QPoint> _pressedAt;
  double _pressedOffset = 0;
  bool _dragging = false;
};

}  // namespace vexila
