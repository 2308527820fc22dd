#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace vexila {

// What YouTube tells about one video.
struct YoutubeVideo {
  QString title;
  qint64 durationMs = 0;
  bool live = false;
  // A stream with picture and sound that a local player can open (MP4, at most 720p); empty
  // when YouTube offers none.
  QUrl playbackUrl;
};

// One audio-only stream of a video.
struct YoutubeAudioStream {
  QString id;
  QString codec;  // as YouTube names it: "mp4a.40.2", "opus"
  double bitrate = 0;
  qint64 size = -1;  // bytes; below 1 when unknown
  bool defaultTrack = true;
};

// The way to YouTube: a video's facts, its audio streams and the bytes of one of them. Every
// operation is called on the main thread and completes there. `close` makes every pending
// request and stream fail at once (with YoutubeClientClosed) and every later one too. Time-outs
// and network failures fail with YoutubeNetworkError; a missing helper program with UserError.
class YoutubeStreamClient {
 public:
  virtual ~YoutubeStreamClient() = default;

  virtual QFuture<YoutubeVideo> video(const QString &videoId, int timeoutMs) = 0;
  virtual QFuture<QList<YoutubeAudioStream>> audioStreams(const QString &videoId, int timeoutMs) = 0;
  // Hands the stream's bytes to `chunk` as they arrive; completes when the stream has ended. An
  // exception thrown by `chunk` ends the stream and fails the future with it.
  virtual QFuture<void> streamBytes(const QString &videoId, const QString &streamId,
                                    std::function<void(const QByteArray &)> chunk) = 0;
  virtual void close() = 0;
};

}  // namespace vexila
