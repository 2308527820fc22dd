#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace vexila {

class FrameScaler;

// Makes Qt Multimedia decode with FFmpeg, the library the rest of the program reads media
// with. Call before the application object exists.
void chooseVideoBackend();

// The editor's player of one video file: Qt Multimedia decodes it, and every frame is
// converted and scaled to the size it is shown at on the decoding thread, so the main thread
// only draws ready pictures. Sound goes out only when the system has an audio output.
//
// `ready` turns true once the file is open and its length known (then the first picture is
// shown, paused). The position reports are the player's own, coarse; the editor smooths them
// with its PlaybackClock.
class VideoFeed : public QObject {
  Q_OBJECT

 public:
  explicit VideoFeed(const QString &file, QObject *parent = nullptr);
  ~VideoFeed() override;

  bool ready() const { return _ready; }
  // Why the file cannot be played, as a sentence for the user; empty while nothing failed.
  // A file that cannot be opened fails while the feed is being made, before anyone listens
  // to `failed`: read this after connecting.
  const QString &failure() const { return _failure; }
  bool playing() const;
  qint64 durationMs() const;
  qint64 positionMs() const;

  void play();
  void pause();
  void seek(qint64 ms);

  // The size pictures are delivered at, in pixels; the source's own size while empty.
  void setPictureSize(QSize size);
  // The latest picture (null before the first frame).
  QImage picture() const;
  // The source's frame size, once a frame was decoded.
  QSize videoSize() const;

 signals:
  void readyChanged();
  void playingChanged(bool playing);
  // The player's position report, in ms.
  void positionReported(qint64 ms);
  void pictureChanged();
  // The file cannot be played; `message` is a sentence for the user.
  void failed(const QString &message);

 private:
  void _onFrame(const QVideoFrame &frame);  // on the decoding thread
  void _onStatus();
  void _fail();

  QMediaPlayer *_player;
  QVideoSink *_sink;
  QAudioOutput *_audio = nullptr;
  bool _ready = false;
  QString _failure;

  mutable QMutex _lock;  // guards what the decoding thread shares with the main thread
  QSize _pictureSize;
  QSize _videoSize;
  QImage _picture;
  bool _announced = false;  // a pictureChanged is on its way to the main thread
  QMutex _scaling;          // held while `_scaler` works
  std::unique_ptr<FrameScaler> _scaler;
};

}  // namespace vexila
