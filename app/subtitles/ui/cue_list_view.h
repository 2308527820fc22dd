#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QListView>

class QVariantAnimation;

namespace vexila {

class CueListModel;

// The editor's list of cue tiles over a CueListModel.
//
// A click on a tile seeks to its cue; the edit button, a double click or a right click asks
// for the cue's edit sheet; any click on the hook tile asks for the hook sheet. While the
// player plays, `follow` scrolls the playing cue to 30 % of the list's height (250 ms,
// easing out), unless the user scrolled the list in the last 3 seconds.
class CueListView : public QListView {
  Q_OBJECT

 public:
  static constexpr qint64 kFollowPauseMs = 3000;

  explicit CueListView(CueListModel *model, QWidget *parent = nullptr);

  void follow(int cue);
  // Milliseconds since the user last scrolled the list; none when they never did.
  std::optional<qint64> sinceUserScroll() const;

 signals:
  void cueClicked(int cue);
  void editRequested(int cue);
  void hookEditRequested();
  // The user scrolled the list (not the program); `offset` is the new scroll offset.
  void userScrolled(int offset);

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void _userScrolled();

  CueListModel *_model;
  QVariantAnimation *_scroll;
  QElapsedTimer _lastUserScroll;
};

}  // namespace vexila
