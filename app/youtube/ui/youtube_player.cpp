/*
 * Plays a YouTube video inside the app. The constructor asks the stream client for the video, and
 * only when a playback URL comes back does _open build the QMediaPlayer, its optional audio output
 * and a video sink. Each decoded frame is kept as an image and repainted inside a rounded box,
 * with the poster standing in until the first frame. Failures from the client and from the player
 * both go through _failWith, which stores the sentence and emits errorChanged. Every playback call
 * is a no-op until _player exists.
 */
#include "youtube/ui/youtube_player.h"

#include "core/ui/app_colors.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "subtitles/ui/framed_video.h"
#include "youtube/youtube_audio_job.h"
#include "youtube/youtube_errors.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QVideoFrame>
#include <QVideoSink>

namespace vexila {

QString youtubePlaybackErrorText(int code) {
  return "YouTube không cho phát video này trong app (mã " + QString::number(code) +
         "). Video có thể bị giới hạn nhúng hoặc truy cập.";
}

YoutubePlayer::YoutubePlayer(const QString &videoId, std::shared_ptr<YoutubeStreamClient> client, QWidget *parent)
    : QWidget(parent), _client(std::move(client)) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  _name();
  _client->video(videoId, YoutubeAudioJob::kVideoTimeoutMs)
      .then(this,
            [this](const YoutubeVideo &video) {
              // A resolved video without a URL is reported like a player resource error.
              if (video.playbackUrl.isEmpty()) return _fail(QMediaPlayer::ResourceError);
              _open(video.playbackUrl);
            })
      .onFailed(this, [this] {
        // Rethrowing the current exception lets the catch clauses sort it by type. A closed client
        // ends quietly, user errors keep their message, network errors get the shared failure
        // text, and anything else becomes a resource-error sentence.
        try {
          throw;
        } catch (const YoutubeClientClosed &) {
        } catch (const UserError &e) {
          _failWith(e.message());
        } catch (const YoutubeNetworkError &) {
          _failWith(youtubeFailureText(std::current_exception()));
        } catch (...) {
          _fail(QMediaPlayer::ResourceError);
        }
      });
}

// Stops the stream requests and playback when the widget is destroyed.
YoutubePlayer::~YoutubePlayer() { close(); }

void YoutubePlayer::_open(const QUrl &url) {
  // The player is a child of this widget, and the audio output and sink are children of the
  // player, so all go with the widget.
  _player = new QMediaPlayer(this);
  // Qt's FFmpeg backend fails writing sound when the machine has no sound device at all.
  if (!QMediaDevices::audioOutputs().isEmpty()) _player->setAudioOutput(new QAudioOutput(_player));
  auto *sink = new QVideoSink(_player);
  _player->setVideoSink(sink);
  connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
    // The frame is converted to an image once here, so paintEvent only draws it.
    _frame = frame.toImage();
    update();
  });
  connect(_player, &QMediaPlayer::positionChanged, this, &YoutubePlayer::positionChanged);
  connect(_player, &QMediaPlayer::playbackStateChanged, this, [this] {
    _name();
    update();
  });
  connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
    // Only a real error fails the player; a NoError report is ignored.
    if (error != QMediaPlayer::NoError) _fail(error);
  });
  _player->setSource(url);
}

void YoutubePlayer::_fail(int code) { _failWith(youtubePlaybackErrorText(code)); }

void YoutubePlayer::_failWith(const QString &sentence) {
  _error = sentence;
  update();
  emit errorChanged();
}

// The accessible name and tooltip name the action a click would take, so they are refreshed on
// every playback state change.
void YoutubePlayer::_name() {
  setAccessibleName(isPlaying() ? QStringLiteral("Tạm dừng") : QStringLiteral("Phát"));
  setToolTip(accessibleName());
}

qint64 YoutubePlayer::positionMs() const { return _player ? _player->position() : 0; }

bool YoutubePlayer::isPlaying() const { return _player && _player->playbackState() == QMediaPlayer::PlayingState; }

void YoutubePlayer::seek(double seconds) {
  // Seconds become whole milliseconds by truncation: 12.3456 s seeks to 12345 ms.
  if (_player) _player->setPosition(static_cast<qint64>(seconds * 1000));
}

void YoutubePlayer::togglePlay() {
  if (!_player) return;
  if (isPlaying()) {
    _player->pause();
  } else {
    _player->play();
  }
}

void YoutubePlayer::close() {
  _client->close();
  if (_player) _player->stop();
}

// Height of a 16:9 box with integer division: width 500 gives 281.
int YoutubePlayer::heightForWidth(int width) const { return width * 9 / 16; }

void YoutubePlayer::setPoster(const QImage &picture) {
  _poster = picture;
  update();
}

void YoutubePlayer::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  QPainterPath clip;
  clip.addRoundedRect(box, 18, 18);
  painter.setClipPath(clip);
  painter.fillRect(box, Qt::black);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The poster is passed true, matching setPoster's note that it is drawn to cover the player.
  if (!_frame.isNull())
    painter.drawImage(fittedRect(_frame.size(), box, false), _frame);
  else if (!_poster.isNull())
    painter.drawImage(fittedRect(_poster.size(), box, true), _poster);
  // No play mark while playing or once an error is stored. The focus ring is drawn only together
  // with the mark, so it disappears in those cases too.
  if (isPlaying() || _error) return;
  // The play mark of a paused video.
  const QRectF mark(box.center() - QPointF(30, 30), QSizeF(60, 60));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 46));
  painter.drawEllipse(mark);
  QFont font = iconFont(28);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(mark, Qt::AlignCenter, iconGlyph("play"));
  if (hasFocus()) {
    // Clipping is turned off so the 3 px outline is not cut by the rounded clip path.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(appColors().accent, 3));
    painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 17, 17);
  }
}

// Any mouse button focuses the player and toggles playback.
void YoutubePlayer::mousePressEvent(QMouseEvent *event) {
  setFocus(Qt::MouseFocusReason);
  togglePlay();
  event->accept();
}

void YoutubePlayer::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_K) {
    togglePlay();
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vexila
