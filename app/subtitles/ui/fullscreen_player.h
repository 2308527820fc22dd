#pragma once

#include "subtitles/ui/player_view.h"

#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace vexila {

class EditorScreen;
class RoundIcon;
class Scrubber;

// The editor's video on the whole screen, in a window of its own: the framed video with the
// live subtitles, and over it a layer of controls (leave, play or pause, the scrubber with
// times, "Thu nhỏ") that fades out 3 seconds after the last touch while the video plays.
// A click shows or hides the controls, a double click plays or pauses, Esc leaves.
// It plays through the editor, so the editor's position, cut skipping and overlay stay the
// only ones.
class FullscreenPlayer : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHideAfterMs = 3000;

  FullscreenPlayer(EditorScreen &editor, PlayerView::OverlayParts overlay, QWidget *parent = nullptr);
  ~FullscreenPlayer() override;

  // Shows the player full screen; it deletes itself when closed.
  void open();
  bool controlsShown() const { return _shown; }
  PlayerView *view() const { return _view; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  void _poke();
  void _showControls(bool shown);
  void _onPlaying(bool playing);
  void _sync();

  EditorScreen &_editor;
  PlayerView *_view;
  QWidget *_controls;
  QGraphicsOpacityEffect *_fade;
  QVariantAnimation *_fadeAnimation;
  RoundIcon *_leave;
  RoundIcon *_play;
  RoundIcon *_shrink;
  Scrubber *_scrubber;
  QTimer _hide;
  QTimer _singleClick;  // a click counts once no second one follows
  bool _endsDoubleClick = false;
  bool _shown = true;
};

}  // namespace vexila
