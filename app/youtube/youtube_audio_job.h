#pragma once

#include "core/async_task.h"
#include "speech/engine_binding.h"
#include "speech/model_info.h"
#include "youtube/youtube_stream_client.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vexila {

class ModelStore;
class TranscribeJob;
class Project;

// What one run found: the video's length and title, and the recognition result.
struct YoutubeAudioResult {
  qint64 durationMs = 0;
  QString title;
  TranscribeResult transcript;
};

// A status line and, when the step can be measured, how far it is (0..1).
using YoutubeStatus = std::function<void(const QString &status, std::optional<double> fraction)>;

// Subtitles for a YouTube video without its picture: the video's facts, its smallest AAC audio
// stream of the default track fetched into a folder "youtube_audio_…" of the system's temporary
// directory, turned into raw audio by the media engine and recognised. The folder is removed on
// every way out. Used once, on the main thread; `cancel` stops it at any moment, and the run then
// fails with TranscribeCancelled whatever failed underneath. Deleting the job stops it too.
class YoutubeAudioJob : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kShortestMs = 1000;
  static constexpr qint64 kLongestMs = 1'800'000;
  static constexpr int kVideoTimeoutMs = 45'000;
  static constexpr int kStreamsTimeoutMs = 60'000;

  // The job over `client`, or over yt-dlp when none is given.
  explicit YoutubeAudioJob(std::shared_ptr<YoutubeStreamClient> client = nullptr, QObject *parent = nullptr);
  ~YoutubeAudioJob() override;

  // Fails with YoutubeAudioException for a video that cannot be subtitled, TranscribeCancelled
  // after `cancel`, or the client's, the media engine's or recognition's own error.
  QFuture<YoutubeAudioResult> run(const QString &language, const ModelInfo &model, const ModelStore &models,
                                  YoutubeStatus status, const QString &videoId);
  void cancel();
  // The recognition's percentage while it runs.
  std::optional<int> recognitionProgress() const;

 private:
  // What the callbacks handed to the client and the queued stop may still read once the job is gone.
  struct Shared {
    bool cancelled = false;
    bool extracting = false;
  };

  AsyncTask _run(QString language, ModelInfo model, const ModelStore &models, YoutubeStatus status, QString videoId,
                 std::shared_ptr<YoutubeAudioResult> result);
  AsyncTask _fetchAndRecognise(QString language, ModelInfo model, const ModelStore &models, YoutubeStatus status,
                               QString videoId, QString folder, YoutubeAudioResult &result);
  AsyncTask _download(QString videoId, YoutubeAudioStream stream, QString file, YoutubeStatus status);
  void _throwIfCancelled() const;

  std::shared_ptr<YoutubeStreamClient> _client;
  std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
  std::shared_ptr<TranscribeJob> _job;
};

// Puts a run's result into a YouTube project: the cues (normalized, with the dictionary of
// `dataDir` applied), the video's title as its name, its length, the model and the language
// recognition reported. The word list stays as it is. Does not save.
void takeYoutubeResult(Project &project, const YoutubeAudioResult &result, const ModelInfo &model,
                       const QString &dataDir);

}  // namespace vexila
