/*
 * Ties a VideoFeed, a PlaybackClock and the EditorSession to the player, controls, scrubber and
 * cue card. The feed's position reports go to the clock; `_tick` runs every 16 ms while playing
 * and after each report while paused, each seek and each session change. It skips cuts, updates
 * the time and scrubber, and asks the session's timeline for the frame state. Only a changed state
 * redraws the overlay, moves the list highlight and emits `shownStateChanged`. Geometry comes from
 * `editorLayout`, with player moves animated, and every sheet pauses first and edits through the
 * session.
 */
#include "subtitles/ui/editor_screen.h"

#include "core/project_jobs.h"
#include "core/ui/panel.h"
#include "core/ui/retranscribe_dialog.h"
#include "core/ui/theme.h"
#include "speech/cue_edits.h"
#include "subtitles/cue_list_model.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/ui/cue_edit_sheet.h"
#include "subtitles/ui/cue_list_card.h"
#include "subtitles/ui/cue_list_view.h"
#include "subtitles/ui/editor_controls.h"
#include "subtitles/ui/editor_layout.h"
#include "subtitles/ui/frame_sheet.h"
#include "subtitles/ui/fullscreen_player.h"
#include "subtitles/ui/hook_sheet.h"
#include "subtitles/ui/player_view.h"
#include "subtitles/ui/scrubber.h"
#include "subtitles/ui/style_sheet.h"
#include "subtitles/ui/tools_sheet.h"
#include "subtitles/ui/video_feed.h"

#include <QDir>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vexila {

namespace {

// A tick of 16 ms is about one per display frame at 60 Hz; `kCompactFrom` is the list scroll
// offset past which the narrow layout goes compact.
constexpr int kTickMs = 16;
constexpr int kPlayerMoveMs = 220;
constexpr int kCompactFrom = 24;
// Corner radii of the player in the normal and the compact layout.
constexpr qreal kRadius = 22, kCompactRadius = 16;

}  // namespace

EditorScreen::EditorScreen(EditorSession &session, ProjectJobs &jobs, QWidget *parent)
    : QWidget(parent),
      _session(session),
      _jobs(jobs),
      _model(new CueListModel(&session, this)),
      _feed(new VideoFeed(QDir(session.project().dir).filePath(QStringLiteral("source.mp4")), this)),
      _player(new PlayerView(this)),
      _controls(new EditorControls(this)),
      _scrubber(new Scrubber(false, false, this)),
      _card(new CueListCard(session, _model, this)),
      _playerMove(new QVariantAnimation(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral(u"Trình sửa phụ đề"));
  _player->setAccessibleName(QStringLiteral(u"Video"));
  // The player asks for the overlay at its own size; the parts come from `_shown`, so they only
  // change after `_tick` updates it.
  _player->setOverlay([this](QSizeF size) { return overlayParts(size); });
  _player->setFraming(session.project().frame, session.project().fill);
  _scrubber->setEnabled(false);
  _scrubber->setCuts(session.cuts());

  _ticker.setTimerType(Qt::PreciseTimer);
  _ticker.setInterval(kTickMs);
  connect(&_ticker, &QTimer::timeout, this, &EditorScreen::_tick);
  _playerMove->setDuration(kPlayerMoveMs);
  _playerMove->setEasingCurve(QEasingCurve::OutCubic);
  connect(_playerMove, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &value) { _player->setGeometry(value.toRect()); });

  connect(_feed, &VideoFeed::readyChanged, this, &EditorScreen::_onReady);
  connect(_feed, &VideoFeed::playingChanged, this, &EditorScreen::_onPlaying);
  connect(_feed, &VideoFeed::failed, this, &EditorScreen::_onVideoFailed);
  // A failure the feed already reported before this connect would not reach the slot, so it is
  // checked here directly.
  if (!_feed->failure().isEmpty()) _onVideoFailed(_feed->failure());
  connect(_feed, &VideoFeed::positionReported, this, [this](qint64 ms) {
    _clock.report(ms);
    // While playing the ticker drives the display; while paused each report is shown at once.
    if (!_clock.playing()) _tick();
  });
  connect(_feed, &VideoFeed::pictureChanged, this, [this] {
    _player->setPicture(_feed->picture());
    // The full-screen player sets its own picture size while it is open; otherwise the editor's
    // player size is asked for again.
    if (!_fullscreen) reclaimPicture();
  });

  // Tapping a compact player expands it instead of toggling playback.
  connect(_player, &PlayerView::clicked, this, [this] { _compact ? _setCompact(false) : togglePlay(); });
  connect(_controls, &EditorControls::playToggled, this, &EditorScreen::togglePlay);
  connect(_controls, &EditorControls::undoRequested, &_session, &EditorSession::undo);
  connect(_controls, &EditorControls::frameRequested, this, &EditorScreen::_openFrameSheet);
  connect(_controls, &EditorControls::styleRequested, this, &EditorScreen::_openStyleSheet);
  connect(_controls, &EditorControls::fullscreenRequested, this, &EditorScreen::_openFullscreen);
  connect(_scrubber, &Scrubber::seekRequested, this, &EditorScreen::seek);

  connect(_card, &CueListCard::toolsRequested, this, &EditorScreen::_openTools);
  CueListView *list = _card->list();
  connect(list, &CueListView::cueClicked, this, [this](int cue) { seek(_session.cues()[cue].startMs); });
  connect(list, &CueListView::editRequested, this, &EditorScreen::_openCueSheet);
  connect(list, &CueListView::hookEditRequested, this, &EditorScreen::_openHookSheet);
  connect(list, &CueListView::userScrolled, this, [this](int offset) {
    // Only the narrow layout compacts: it becomes compact when scrolled past 24 and expands again
    // when scrolled back.
    if (!isWide(this)) _setCompact(offset > kCompactFrom);
  });

  connect(&_session, &EditorSession::changed, this, &EditorScreen::_onSessionChanged);
  // `WidgetWithChildrenShortcut` makes undo and redo active while focus is in this screen or any
  // of its children.
  auto *undo = new QShortcut(QKeySequence::Undo, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(undo, &QShortcut::activated, &_session, &EditorSession::undo);
  auto *redo = new QShortcut(this);
  redo->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redo->setContext(Qt::WidgetWithChildrenShortcut);
  connect(redo, &QShortcut::activated, &_session, &EditorSession::redo);
  // Draws the state at the clock's starting position before any report arrives.
  _tick();
}

EditorScreen::~EditorScreen() {
  _ticker.stop();
  // The feed is a child deleted after this body, so it is disconnected first to keep its signals
  // from reaching this half-destroyed screen.
  _feed->disconnect(this);
  // `_fullscreen` is a QPointer, so this deletes nothing if the full-screen player is already
  // gone.
  delete _fullscreen;
}

double EditorScreen::_aspect() const {
  const Project &project = _session.project();
  // The project's stored size is used when known; otherwise the feed's video size is used.
  const QSize video = project.width > 0 ? QSize(project.width, project.height) : _feed->videoSize();
  return playerAspect(_feed->ready(), video.width(), video.height(), project.reframed(),
                      ratioOf(project.frame).value_or(1));
}

void EditorScreen::_layout(bool animate) {
  // Compact only applies to the narrow layout.
  const EditorLayout layout = editorLayout(size(), _aspect(), isWide(this), _compact && !isWide(this));
  // Stopping a running move first means a new move starts from wherever the player currently is.
  _playerMove->stop();
  // Animates only a visible player that actually moves; otherwise it jumps, as on resize.
  if (animate && isVisible() && _player->geometry() != layout.player) {
    _playerMove->setStartValue(_player->geometry());
    _playerMove->setEndValue(layout.player);
    _playerMove->start();
  } else {
    _player->setGeometry(layout.player);
  }
  _player->setCornerRadius(_compact ? kCompactRadius : kRadius);
  _controls->setGeometry(layout.controls);
  _scrubber->setGeometry(layout.scrubber);
  _card->setGeometry(layout.card);
  if (!_fullscreen) reclaimPicture();
}

void EditorScreen::reclaimPicture() {
  const QSize picture = _player->pictureSizeFor(_feed->videoSize());
  // An empty size, as before the video's size is known, leaves the feed's picture size alone.
  if (!picture.isEmpty()) _feed->setPictureSize(picture);
}

void EditorScreen::_setCompact(bool compact) {
  if (compact == _compact) return;
  _compact = compact;
  _layout(true);
}

void EditorScreen::resizeEvent(QResizeEvent *) { _layout(false); }

void EditorScreen::showEvent(QShowEvent *) { setFocus(); }

void EditorScreen::_onReady() {
  _player->setLoading(false);
  _controls->setReady(true);
  _scrubber->setEnabled(true);
  _scrubber->setDuration(_feed->durationMs());
  // A seek asked for while the video was opening.
  if (_clock.position() > 0) _feed->seek(_clock.position());
  _layout(true);
  _tick();
}

// The rest of the editor (the list, the sheets, the export) works without the video.
void EditorScreen::_onVideoFailed(const QString &message) {
  _player->setFailure(message);
  _controls->setVideoFailed();
  _scrubber->setEnabled(false);
}

void EditorScreen::_onPlaying(bool playing) {
  _clock.setPlaying(playing);
  _controls->setPlaying(playing);
  // The ticker runs only while playing; paused updates come from position reports and seeks.
  if (playing)
    _ticker.start();
  else
    _ticker.stop();
  _tick();
}

void EditorScreen::togglePlay() {
  // Does nothing until the video is ready, which also stops `_playFrom` from starting playback
  // early.
  if (!_feed->ready()) return;
  _feed->playing() ? _feed->pause() : _feed->play();
}

void EditorScreen::pause() { _feed->pause(); }

void EditorScreen::seek(qint64 ms) {
  _feed->seek(ms);
  // The clock is moved as well, so the new position shows at once without waiting for the feed's
  // report.
  _clock.seek(ms);
  _tick();
}

void EditorScreen::stepCue(int step) {
  // `stepTarget` may give no position, and then nothing happens.
  if (const auto target = _session.stepTarget(_shown.cue, _clock.position(), step)) seek(*target);
}

void EditorScreen::_tick() {
  // When the clock is inside a cut, the feed jumps to the cut's end; the clock follows on the next
  // report.
  if (const auto end = _clock.skipTarget(_session.cuts())) _feed->seek(*end);
  const qint64 position = _clock.position();
  _controls->setTime(position, _feed->durationMs());
  _scrubber->setPosition(position);
  emit ticked();
  const FrameState state = _session.timeline().stateAt(position, !_clock.playing());
  // Comparing states keeps the overlay, model and list from being redrawn on ticks where nothing
  // visible changed.
  if (state == _shown) return;
  const bool newCue = state.cue != _shown.cue;
  _shown = state;
  _player->refreshOverlay();
  _model->setCurrentCue(state.cue);
  emit shownStateChanged();
  // The list scrolls to follow only when a new real cue starts during playback, not on seeks while
  // paused.
  if (newCue && state.cue >= 0 && _clock.playing()) _card->list()->follow(state.cue);
}

std::vector<FramePart> EditorScreen::overlayParts(QSizeF size) const {
  // A hidden state draws no subtitles.
  if (!_shown.visible()) return {};
  const Project &project = _session.project();
  return frameParts(size, _shown, project.segments, project.style, project.hook,
                    [&project](const QString &text) { return project.pinyinOf(text); });
}

void EditorScreen::_onSessionChanged(EditorSession::Changes what) {
  using Change = EditorSession::Change;
  _controls->setCanUndo(_session.canUndo());
  // `what` is a set of flags; cuts are reloaded only for a cut-list change or a reload.
  if (what & (Change::CutList | Change::Reload)) _scrubber->setCuts(_session.cuts());
  if (what & (Change::Frame | Change::Reload)) {
    _player->setFraming(_session.project().frame, _session.project().fill);
    _layout(true);
  }
  // Whatever else changed is drawn by the overlay: the next state always differs.
  _shown.cue = -2;
  _tick();
}

void EditorScreen::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Space:
      return togglePlay();
    case Qt::Key_Up:
      return stepCue(-1);
    case Qt::Key_Down:
      return stepCue(+1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter edits only when a cue is shown (`cue >= 0`).
      if (_shown.cue >= 0) _openCueSheet(_shown.cue);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void EditorScreen::_openCueSheet(int cue) {
  // Pauses and shows the cue's start so the video behind the sheet matches the cue being edited.
  pause();
  seek(_session.cues()[cue].startMs);
  openCueEditSheet(this, _session, cue,
                   {.positionMs = [this] { return _clock.position(); },
                    .playSpan = [this](qint64 startMs, qint64 lengthMs) { _playSpan(startMs, lengthMs); }});
}

void EditorScreen::_playFrom(qint64 ms) {
  seek(ms);
  // `togglePlay` would pause a playing video, so it is only called when the clock is stopped.
  if (!_clock.playing()) togglePlay();
}

// "Nghe câu này": plays the cue once and stops at its end.
void EditorScreen::_playSpan(qint64 startMs, qint64 lengthMs) {
  _playFrom(startMs);
  // The stop is timed by a timer of `lengthMs` started now, not by the playback position.
  QTimer::singleShot(lengthMs, this, &EditorScreen::pause);
}

void EditorScreen::_openHookSheet() {
  pause();
  seek(0);
  openHookSheet(this, _session);
}

void EditorScreen::_openStyleSheet() {
  pause();
  // With no cue shown, jumps to the first cue so the style sheet has subtitles to preview.
  if (_shown.cue < 0 && !_session.cues().isEmpty()) seek(_session.cues().first().startMs);
  openStyleSheet(this, _session, _jobs.dataDir());
}

void EditorScreen::_openTools() {
  pause();
  openTools(this, _session,
            {.dataDir = _jobs.dataDir(),
             .playFromStart = [this] { _playFrom(0); },
             .editHook = [this] { _openHookSheet(); },
             .retranscribe = [this] { askToRetranscribe(this, _jobs); },
             .translate = [this] { _jobs.translate(); }});
}

void EditorScreen::_openFrameSheet() {
  pause();
  showPanel(this, new FrameSheet(_session));
}

void EditorScreen::_openFullscreen() {
  // Only one full-screen player at a time; the QPointer becomes null when it is destroyed, which
  // lets a new one open.
  if (_fullscreen) return;
  _fullscreen = new FullscreenPlayer(
      *this, [this](QSizeF size) { return overlayParts(size); }, this);
  _fullscreen->open();
}

}  // namespace vexila
