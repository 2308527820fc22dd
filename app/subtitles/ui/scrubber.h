#pragma once

#include "speech/cuts.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vexila {

// The seek bar of the players: a thin track with the played part, the cuts marked on it,
// and a round thumb. A press seeks at once; a drag seeks at most once per 120 ms and the
// release always sends the final position, so dragging never floods the player.
//
// It knows the player only through the values it is given: the length, the position (while
// not dragging) and the cuts. `dark` colours it for use over video; `showTimes` adds the
// position and length under the bar.
class Scrubber : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBarHeight = 24;
  static constexpr qint64 kSeekIntervalMs = 120;

  Scrubber(bool dark, bool showTimes, QWidget *parent = nullptr);

  void setDuration(qint64 ms);
  void setPosition(qint64 ms);
  void setCuts(const Cuts &cuts);
  bool dragging() const { return _drag.has_value(); }
  // The played fraction as drawn, 0…1.
  double fraction() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // Seek to this time, in ms.
  void seekRequested(qint64 ms);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void _seekTo(double x, bool final);
  QRectF _track() const;

  bool _dark;
  bool _showTimes;
  qint64 _duration = 0;
  qint64 _position = 0;
  Cuts _cuts;
  bool _pressed = false;
  std::optional<double> _drag;  // the fraction under the pointer while dragging
  QElapsedTimer _lastSeek;      // invalid until the first seek
};

// The playback time of a player: position and length as "0:07 / 1:15", the position bold,
// figures of equal width.
QString playbackTimeHtml(qint64 positionMs, qint64 durationMs);

}  // namespace vexila
