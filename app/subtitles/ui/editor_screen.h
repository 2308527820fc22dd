#pragma once

#include "subtitles/editor_session.h"
#include "subtitles/playback_clock.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/timeline.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace vexila {

class CueListCard;
class CueListModel;
class EditorControls;
class FullscreenPlayer;
class PlayerView;
class ProjectJobs;
class Scrubber;
class VideoFeed;

// The working screen of a project that has cues: the player with the subtitles drawn live
// over it, the controls row, the scrubber and the list of cues. Every change goes through
// the session; the screen only shows it and plays the project's "source.mp4".
//
// `jobs` are the project page's: the tools sheet runs recognition and translation again
// through them; the page reloads the session when a job leaves new cues.
//
// Keys while it has focus: Space plays or pauses, Up and Down go to the start of the
// previous and next cue, Enter edits the cue being shown, Ctrl+Z undoes, Ctrl+Shift+Z and
// Ctrl+Y redo.
class EditorScreen : public QWidget {
  Q_OBJECT

 public:
  EditorScreen(EditorSession &session, ProjectJobs &jobs, QWidget *parent = nullptr);
  ~EditorScreen() override;

  EditorSession &session() const { return _session; }
  // The overlay's state, as last drawn.
  const FrameState &shownState() const { return _shown; }
  bool compact() const { return _compact; }
  VideoFeed &feed() const { return *_feed; }
  const PlaybackClock &clock() const { return _clock; }

  void seek(qint64 ms);
  void togglePlay();
  void pause();
  // To the start of the cue before (-1) or after (+1).
  void stepCue(int step);
  // The subtitles of the shown state over a frame of `size` (for the full-screen player too).
  std::vector<FramePart> overlayParts(QSizeF size) const;
  // The editor's player gets the frames at its own size again (after the full-screen player).
  void reclaimPicture();

 signals:
  // The overlay's state changed (the full-screen player follows it).
  void shownStateChanged();
  // The position was brought up to date (every display frame while playing, and after every
  // report and seek).
  void ticked();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void _tick();
  void _onSessionChanged(EditorSession::Changes what);
  void _onReady();
  void _onVideoFailed(const QString &message);
  void _onPlaying(bool playing);
  void _layout(bool animate);
  void _setCompact(bool compact);
  double _aspect() const;

  void _openCueSheet(int cue);
  void _openHookSheet();
  void _playFrom(qint64 ms);
  void _playSpan(qint64 startMs, qint64 lengthMs);
  void _openStyleSheet();
  void _openTools();
  void _openFrameSheet();
  void _openFullscreen();

  EditorSession &_session;
  ProjectJobs &_jobs;
  CueListModel *_model;
  VideoFeed *_feed;
  PlaybackClock _clock;
  QTimer _ticker;
  PlayerView *_player;
  EditorControls *_controls;
  Scrubber *_scrubber;
  CueListCard *_card;
  QVariantAnimation *_playerMove;
  QPointer<FullscreenPlayer> _fullscreen;
  FrameState _shown{.cue = -1, .word = -1, .progress = 1, .hook = -1, .bar = -1};
  bool _compact = false;
};

}  // namespace vexila
