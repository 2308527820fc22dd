#pragma once

#include <QListView>
#include <QTimer>

namespace vexila {

class YoutubeCueModel;

// The watch page's cue list: each row the cue's start and text, the current cue highlighted.
// A click (or Enter) asks to seek to the cue; a long press, a right click, F2 or the menu key
// asks to edit it. The list is as tall as its rows: the page scrolls, not the list.
class YoutubeCueList : public QListView {
  Q_OBJECT

 public:
  static constexpr int kLongPressMs = 500;

  explicit YoutubeCueList(YoutubeCueModel *model, QWidget *parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void seekRequested(int row);
  void editRequested(int row);

 protected:
  bool viewportEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void _fitHeight();

  QTimer _press;
  int _pressedRow = -1;
  bool _longPressed = false;
};

}  // namespace vexila
