#pragma once

#include "youtube/youtube_stream_client.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QMediaPlayer;

namespace vexila {

// The embedded player of a YouTube video: the stream with picture and sound that yt-dlp
// resolves for the id (MP4, at most 720p), played with Qt Multimedia and drawn at 16:9. A
// click, Space or K plays and pauses. When YouTube's stream cannot be had or played, the player
// keeps its error: the player's code and the sentence for the user.
class YoutubePlayer : public QWidget {
  Q_OBJECT

 public:
  YoutubePlayer(const QString &videoId, std::shared_ptr<YoutubeStreamClient> client, QWidget *parent = nullptr);
  ~YoutubePlayer() override;

  qint64 positionMs() const;
  bool isPlaying() const;
  // The sentence about why the video does not play here, or none.
  const std::optional<QString> &error() const { return _error; }
  void seek(double seconds);
  // The video's picture, shown until the first frame arrives (YouTube's pictures are 4:3 with
  // the 16:9 picture between black bars: it is drawn to cover the player).
  void setPoster(const QImage &picture);
  void togglePlay();
  // Stops playback and every request for the stream, for good.
  void close();

  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

 signals:
  void positionChanged(qint64 ms);
  void errorChanged();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void _open(const QUrl &url);
  void _fail(int code);
  void _failWith(const QString &sentence);
  void _name();

  std::shared_ptr<YoutubeStreamClient> _client;
  QMediaPlayer *_player = nullptr;
  QImage _frame;
  QImage _poster;
  std::optional<QString> _error;
};

// The line shown when YouTube's video does not play in the application, with the player's code.
QString youtubePlaybackErrorText(int code);

}  // namespace vexila
