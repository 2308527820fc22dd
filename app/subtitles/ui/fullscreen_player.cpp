/*
 * Shows the editor's video full screen: a PlayerView under a ControlsLayer holding round buttons
 * and a scrubber. Playing, seeking and the clock stay with the EditorScreen; this window forwards
 * clicks, keys and scrubber seeks to it and redraws on the feed's pictureChanged, the editor's
 * ticked and the session's changed signals. _poke shows the controls and restarts the hide timer,
 * whose timeout hides them only while the feed plays; _onPlaying shows them and stops the timer on
 * pause. Closing deletes the widget, and its destructor calls the editor's reclaimPicture.
 */
#include "subtitles/ui/fullscreen_player.h"

#include "core/ui/house_style.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "subtitles/editor_session.h"
#include "subtitles/ui/editor_layout.h"
#include "subtitles/ui/editor_screen.h"
#include "subtitles/ui/scrubber.h"
#include "subtitles/ui/video_feed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <utility>

namespace vexila {

namespace {

// kFadeMs is the opacity animation's length; the two sides, in pixels, size the round buttons and
// also place them in resizeEvent.
constexpr int kFadeMs = 200;
constexpr int kSmallSide = 44, kPlaySide = 64;

}  // namespace

// A round button for use over video: a translucent black disc with a white icon.
class RoundIcon : public QAbstractButton {
 public:
  RoundIcon(const QString &icon, int side, const QString &tooltip, QWidget *parent)
      : QAbstractButton(parent), _icon(icon) {
    setFixedSize(side, side);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setIconName(icon, tooltip);
  }
  void setIconName(const QString &icon, const QString &tooltip) {
    _icon = icon;
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    update();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Darker while pressed (alpha 150 against 97), the only pressed feedback.
    painter.setBrush(QColor(0, 0, 0, isDown() ? 150 : 97));
    painter.drawEllipse(rect());
    if (hasFocus()) {
      painter.setPen(QPen(focusRing(appColors()), 2));
      painter.setBrush(Qt::NoBrush);
      // Inset by 1 so the 2-pixel pen lies fully inside the widget instead of being cut at its
      // edge.
      painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    painter.setPen(Qt::white);
    // The glyph is 45% of the side: 19.8 for a 44-pixel button, 28.8 for the 64-pixel play button.
    painter.setFont(iconFont(width() * 0.45));
    painter.drawText(rect(), Qt::AlignCenter, iconGlyph(_icon));
  }

 private:
  QString _icon;
};

namespace {

// The layer of controls: the gradient that keeps them readable over any picture.
class ControlsLayer : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Dark at the top (first 20%) and bottom (last 30%), where the buttons and scrubber sit, and
  // clear in between so the picture stays unshaded.
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0x99));
    shade.setColorAt(0.2, Qt::transparent);
    shade.setColorAt(0.7, Qt::transparent);
    shade.setColorAt(1, QColor(0, 0, 0, 0xB3));
    painter.fillRect(rect(), shade);
  }
};

}  // namespace

FullscreenPlayer::FullscreenPlayer(EditorScreen &editor, PlayerView::OverlayParts overlay, QWidget *parent)
    : QWidget(parent),
      _editor(editor),
      _view(new PlayerView(this)),
      _controls(new ControlsLayer(this)),
      _fade(new QGraphicsOpacityEffect(_controls)),
      _fadeAnimation(new QVariantAnimation(this)) {
  // Esc and both leave buttons call close(), which therefore also destroys the player and runs the
  // destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral(u"Toàn màn hình"));
  setAccessibleName(QStringLiteral(u"Toàn màn hình"));
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent draws the spinner while loading, so this makes the first picture show at once.
  _view->setLoading(false);
  _view->setFraming(editor.session().project().frame, editor.session().project().fill);
  _view->setOverlay(std::move(overlay));
  // Clicks pass through the view to this widget's own mouse handlers, which drive show or hide and
  // play or pause.
  _view->setAttribute(Qt::WA_TransparentForMouseEvents);

  _controls->setGraphicsEffect(_fade);
  _fade->setOpacity(1);
  _fadeAnimation->setDuration(kFadeMs);
  // The animation only produces numbers; this applies each one to the controls' opacity effect.
  connect(_fadeAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &value) { _fade->setOpacity(value.toDouble()); });
  _leave = new RoundIcon(QStringLiteral("arrows-in"), kSmallSide, QStringLiteral(u"Thoát toàn màn hình"), _controls);
  _play = new RoundIcon(QStringLiteral("play"), kPlaySide, QStringLiteral(u"Phát"), _controls);
  _shrink = new RoundIcon(QStringLiteral("corners-in"), kSmallSide, QStringLiteral(u"Thu nhỏ"), _controls);
  _scrubber = new Scrubber(true, true, _controls);
  _scrubber->setDuration(editor.feed().durationMs());
  _scrubber->setCuts(editor.session().cuts());
  // Both buttons just close; the editor's own view keeps the playback state.
  connect(_leave, &QAbstractButton::clicked, this, &QWidget::close);
  connect(_shrink, &QAbstractButton::clicked, this, &QWidget::close);
  connect(_play, &QAbstractButton::clicked, this, [this] {
    _editor.togglePlay();
    _poke();
  });
  connect(_scrubber, &Scrubber::seekRequested, this, [this](qint64 ms) {
    _editor.seek(ms);
    _poke();
  });

  _hide.setSingleShot(true);
  _hide.setInterval(kHideAfterMs);
  // Fires kHideAfterMs after the last _poke; a paused video keeps its controls.
  connect(&_hide, &QTimer::timeout, this, [this] {
    if (_editor.feed().playing()) _showControls(false);
  });
  _singleClick.setSingleShot(true);
  // Waiting one double-click interval lets mouseDoubleClickEvent stop this timer, so a double
  // click never also toggles the controls.
  _singleClick.setInterval(QApplication::doubleClickInterval());
  connect(&_singleClick, &QTimer::timeout, this, [this] {
    _showControls(!_shown);
    // When a click just showed the controls, the hide countdown starts afresh.
    if (_shown) _poke();
  });

  VideoFeed &feed = editor.feed();
  connect(&feed, &VideoFeed::pictureChanged, this, [this] {
    _view->setPicture(_editor.feed().picture());
    // The feed is told the size this view needs for the current video, so it scales its pictures
    // for the full-screen box.
    _editor.feed().setPictureSize(_view->pictureSizeFor(_editor.feed().videoSize()));
  });
  connect(&feed, &VideoFeed::playingChanged, this, &FullscreenPlayer::_onPlaying);
  connect(&editor, &EditorScreen::shownStateChanged, _view, &PlayerView::refreshOverlay);
  connect(&editor, &EditorScreen::ticked, this, &FullscreenPlayer::_sync);
  connect(&editor.session(), &EditorSession::changed, this, [this] {
    _view->setFraming(_editor.session().project().frame, _editor.session().project().fill);
    _scrubber->setCuts(_editor.session().cuts());
  });
  // Starts from the editor's current picture, play state and position instead of waiting for the
  // first signals.
  _view->setPicture(feed.picture());
  _onPlaying(feed.playing());
  _sync();
}

FullscreenPlayer::~FullscreenPlayer() {
  // The hide timer is stopped before the members are torn down.
  _hide.stop();
  _editor.reclaimPicture();
}

void FullscreenPlayer::open() {
  // The Window flag makes this a top-level window even with a parent, which showFullScreen needs;
  // focus lets Esc and Space reach keyPressEvent.
  setWindowFlag(Qt::Window);
  showFullScreen();
  setFocus();
  _poke();
}

// Runs on every editor tick, so the scrubber tracks the editor's clock, not the feed.
void FullscreenPlayer::_sync() { _scrubber->setPosition(_editor.clock().position()); }

void FullscreenPlayer::_onPlaying(bool playing) {
  _play->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play"),
                     playing ? QStringLiteral(u"Dừng") : QStringLiteral(u"Phát"));
  // Pausing keeps the controls up until playing resumes; starting to play begins the hide
  // countdown.
  if (!playing) {
    _hide.stop();
    _showControls(true);
  } else {
    _poke();
  }
}

void FullscreenPlayer::_poke() {
  _showControls(true);
  _hide.start();
}

// Repeated calls with the same state do nothing, so the fade is not restarted.
void FullscreenPlayer::_showControls(bool shown) {
  if (shown == _shown) return;
  _shown = shown;
  // Hidden controls let clicks through, so a click over an invisible button reaches this widget
  // and shows them again.
  _controls->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  _fadeAnimation->stop();
  // Starting from the current opacity lets a reversal mid-fade turn back smoothly instead of
  // jumping.
  _fadeAnimation->setStartValue(_fade->opacity());
  _fadeAnimation->setEndValue(shown ? 1.0 : 0.0);
  _fadeAnimation->start();
}

void FullscreenPlayer::resizeEvent(QResizeEvent *) {
  const Project &project = _editor.session().project();
  // The project's own size when known, else the decoded video's.
  const QSize video = project.width > 0 ? QSize(project.width, project.height) : _editor.feed().videoSize();
  const double aspect =
      playerAspect(true, video.width(), video.height(), project.reframed(), ratioOf(project.frame).value_or(1));
  // The largest box of that aspect inside the window, centred: aspect 0.5625 in 1920×1080 gives
  // 607.5×1080, rounded to 608×1080, at x = 656.
  QSize box = QSizeF(aspect, 1).scaled(QSizeF(size()), Qt::KeepAspectRatio).toSize();
  _view->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
  _editor.feed().setPictureSize(_view->pictureSizeFor(_editor.feed().videoSize()));
  _controls->setGeometry(rect());
  _leave->move(20, 20);
  _play->move((width() - kPlaySide) / 2, (height() - kPlaySide) / 2);
  const int bottom = height() - 24;
  _shrink->move(width() - 20 - kSmallSide, bottom - kSmallSide);
  // The scrubber runs from x = 20 to 16 pixels short of the shrink button, which sits 20 from the
  // right edge.
  _scrubber->setGeometry(20, bottom - _scrubber->sizeHint().height() - 2, width() - 40 - kSmallSide - 16,
                         _scrubber->sizeHint().height());
}

void FullscreenPlayer::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), Qt::black); }

void FullscreenPlayer::keyPressEvent(QKeyEvent *event) {
  // void(...) turns close()'s bool into a return from this void handler.
  if (event->key() == Qt::Key_Escape) return void(close());
  if (event->key() == Qt::Key_Space) {
    _editor.togglePlay();
    return _poke();
  }
  QWidget::keyPressEvent(event);
}

void FullscreenPlayer::mouseReleaseEvent(QMouseEvent *) {
  // The release that ends a double click is no click of its own.
  if (!std::exchange(_endsDoubleClick, false)) _singleClick.start();
}

void FullscreenPlayer::mouseDoubleClickEvent(QMouseEvent *) {
  // Cancels the single click started by the first release, so a double click does not also toggle
  // the controls.
  _singleClick.stop();
  _endsDoubleClick = true;
  _editor.togglePlay();
  _poke();
}

}  // namespace vexila
