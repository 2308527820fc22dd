#pragma once

#include <QWidget>

class QLabel;

namespace vexila {

class CircleButton;

// The editor's row under the player: the playback time on the left, the round play button
// in the middle, and on the right "Hoàn tác", "Khung hình", "Kiểu chữ" and "Toàn màn hình".
// Until the video is ready the time is hidden and every control but "Hoàn tác" is disabled;
// when it cannot be played, the controls that work on the project alone come back.
class EditorControls : public QWidget {
  Q_OBJECT

 public:
  explicit EditorControls(QWidget *parent = nullptr);

  void setReady(bool ready);
  void setVideoFailed();
  void setPlaying(bool playing);
  void setCanUndo(bool canUndo);
  void setTime(qint64 positionMs, qint64 durationMs);

  CircleButton *playButton() const { return _play; }

 signals:
  void playToggled();
  void undoRequested();
  void frameRequested();
  void styleRequested();
  void fullscreenRequested();

 private:
  QLabel *_time;
  CircleButton *_play;
  CircleButton *_undo;
  CircleButton *_fullscreen;
  QList<CircleButton *> _needVideo;
};

}  // namespace vexila
