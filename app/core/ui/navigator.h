#pragma once

#include "core/ui/page.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace vexila {

// The page stack of the window. `push` shows a new page sliding in from the right while it
// fades in; `pop` slides the top page out (240 ms, ease-out). Esc, Alt+Left and the mouse's
// back button go back, unless the top page refuses (`Page::canLeave`) or it is the first page.
class Navigator : public QWidget {
  Q_OBJECT

 public:
  explicit Navigator(QWidget *parent = nullptr);

  void push(Page *page);  // takes ownership
  // Removes the top page; false when it refuses to be left or is the only page.
  bool pop();
  Page *current() const;
  QList<Page *> pages() const { return _pages; }
  bool isAnimating() const;

  static constexpr int kTransitionMs = 240;

 signals:
  void currentChanged(Page *page);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void _animate(const QPixmap &under, const QPixmap &over, bool entering);
  void _finishAnimation();
  void _showOnly(Page *page);

  QList<Page *> _pages;
  QPointer<Page> _leaving;  // popped, deleted once its exit has been drawn
  QWidget *_layer = nullptr;
  QVariantAnimation *_animation = nullptr;
};

// The navigator that shows `widget`, or none.
Navigator *navigatorOf(QWidget *widget);

}  // namespace vexila
