#pragma once

#include "youtube/youtube_stream_client.h"

#include <QHash>
#include <QObject>

#include <exception>
#include <functional>
#include <optional>

class QProcess;

namespace vexila {

// The YouTube stream client over the program yt-dlp, found on PATH (a newer one earlier on PATH
// wins over the system's). Each request is one child process started with an argument vector
// (no shell) that holds only the canonical link of a checked video id: `-J` for the facts and
// formats, `-f ID -o -` for the bytes of one stream on its standard output. The facts of the
// last video asked for are kept, so that its stream list needs no second request.
class YtDlpClient : public QObject, public YoutubeStreamClient {
  Q_OBJECT

 public:
  // A stream that delivers nothing for this long has stalled.
  static constexpr int kStreamIdleMs = 30'000;

  explicit YtDlpClient(QObject *parent = nullptr);
  ~YtDlpClient() override;

  QFuture<YoutubeVideo> video(const QString &videoId, int timeoutMs) override;
  QFuture<QList<YoutubeAudioStream>> audioStreams(const QString &videoId, int timeoutMs) override;
  QFuture<void> streamBytes(const QString &videoId, const QString &streamId,
                            std::function<void(const QByteArray &)> chunk) override;
  void close() override;

  // The sentence shown when yt-dlp is missing or cannot start.
  static QString missingProgramText();

 private:
  struct Info;
  using Failure = std::function<void(std::exception_ptr)>;

  QFuture<Info> _info(const QString &videoId, int timeoutMs);
  // Starts yt-dlp with `arguments`; none when it cannot start, `fail` then already called.
  QProcess *_spawn(const QStringList &arguments, Failure fail);
  void _fail(QProcess *process, std::exception_ptr error);
  void _forget(QProcess *process);

  QHash<QProcess *, Failure> _pending;
  std::optional<QString> _cachedId;
  std::shared_ptr<Info> _cached;
  bool _closed = false;
};

}  // namespace vexila
