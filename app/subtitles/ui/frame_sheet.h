#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;

namespace vexila {

class EditorSession;

// The "Khung hình" sheet: the output frame as chips (leaving out those that would not change
// the video's shape), the fill of the empty part while the frame reframes the video, and a
// footer with the output size. Every choice goes to the session at once, so the player
// follows live; the session saves it.
class FrameSheet : public QWidget {
  Q_OBJECT

 public:
  explicit FrameSheet(EditorSession &session, QWidget *parent = nullptr);

 private:
  void _refresh();

  EditorSession &_session;
  QButtonGroup *_frames;
  QButtonGroup *_fills;
  QWidget *_fillRow;
  QLabel *_footer;
};

}  // namespace vexila
