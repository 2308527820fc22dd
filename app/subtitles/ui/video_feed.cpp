#include "subtitles/ui/video_feed.h"

#include "subtitles/ui/frame_scaler.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMutexLocker>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <utility>

namespace vexila {

void chooseVideoBackend() { qputenv("QT_MEDIA_BACKEND", "ffmpeg"); }

VideoFeed::VideoFeed(const QString &file, QObject *parent)
    : QObject(parent),
      _player(new QMediaPlayer(this)),
      _sink(new QVideoSink(this)),
      _scaler(std::make_unique<FrameScaler>()) {
  // Writing sound with no device to write to brings the player down, so only attach an
  // output when there is one.
  if (!QMediaDevices::audioOutputs().isEmpty()) {
    _audio = new QAudioOutput(this);
    _player->setAudioOutput(_audio);
  }
  _player->setVideoSink(_sink);
  // Frames arrive on the decoding thread; they are scaled there.
  connect(
      _sink, &QVideoSink::videoFrameChanged, _sink, [this](const QVideoFrame &frame) { _onFrame(frame); },
      Qt::DirectConnection);
  connect(_player, &QMediaPlayer::mediaStatusChanged, this, &VideoFeed::_onStatus);
  connect(_player, &QMediaPlayer::positionChanged, this, &VideoFeed::positionReported);
  connect(_player, &QMediaPlayer::playbackStateChanged, this,
          [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
  connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
    if (error != QMediaPlayer::NoError) _fail();
  });
  _player->setSource(QUrl::fromLocalFile(file));
}

VideoFeed::~VideoFeed() {
  // No frame may reach this object once it is gone: the sink is let go while the player
  // still lives, and the player stops its decoding thread before the members go.
  disconnect(_sink, nullptr, _sink, nullptr);
  // Stopping reports a last position and state: nobody listens any more.
  _player->disconnect(this);
  blockSignals(true);
  _player->stop();
  _player->setVideoSink(nullptr);
  delete _player;
}

bool VideoFeed::playing() const { return _player->playbackState() == QMediaPlayer::PlayingState; }
qint64 VideoFeed::durationMs() const { return _player->duration(); }
qint64 VideoFeed::positionMs() const { return _player->position(); }

void VideoFeed::play() {
  if (_ready) _player->play();
}

void VideoFeed::pause() { _player->pause(); }

void VideoFeed::seek(qint64 ms) { _player->setPosition(std::max<qint64>(0, ms)); }

void VideoFeed::setPictureSize(QSize size) {
  QMutexLocker locker(&_lock);
  _pictureSize = size;
}

QImage VideoFeed::picture() const {
  QMutexLocker locker(&_lock);
  return _picture;
}

QSize VideoFeed::videoSize() const {
  QMutexLocker locker(&_lock);
  return _videoSize;
}

void VideoFeed::_onFrame(const QVideoFrame &frame) {
  QSize size;
  {
    QMutexLocker locker(&_lock);
    size = _pictureSize;
  }
  QImage picture;
  {
    // Frames may come from more than one thread (the renderer, a seek); one scaler works at a time.
    QMutexLocker scaling(&_scaling);
    picture = _scaler->scaled(frame, size);
  }
  if (picture.isNull()) return;
  QMutexLocker locker(&_lock);
  _picture = picture;
  _videoSize = frame.size();
  // One announcement at a time: a main thread that falls behind skips frames rather than
  // queueing them.
  if (std::exchange(_announced, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        {
          QMutexLocker relock(&_lock);
          _announced = false;
        }
        emit pictureChanged();
      },
      Qt::QueuedConnection);
}

void VideoFeed::_fail() {
  if (!_failure.isEmpty()) return;
  _failure = QStringLiteral(u"Không phát được video của dự án. Tệp có thể đã bị hỏng hoặc bị xoá.");
  emit failed(_failure);
}

void VideoFeed::_onStatus() {
  const QMediaPlayer::MediaStatus status = _player->mediaStatus();
  if (status == QMediaPlayer::InvalidMedia) return _fail();
  if (_ready || (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia)) return;
  _ready = true;
  // Paused, the player decodes the first frame, so the screen shows a picture at once.
  _player->pause();
  emit readyChanged();
}

}  // namespace vexila
