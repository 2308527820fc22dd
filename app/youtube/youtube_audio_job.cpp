/*
 * Fetches a YouTube video's audio into a temporary folder and runs speech recognition on it to
 * make subtitles. `run` wraps `_run`, which creates the folder and awaits `_fetchAndRecognise`.
 * That coroutine asks the client for the video's facts and audio streams, checks free space,
 * awaits `_download`, has the media engine extract raw samples, reads them on a worker and awaits
 * a TranscribeJob. The `Shared` flags (`cancelled`, `extracting`) can be read by the client
 * callbacks and by the stop the destructor queues, even after the job is gone. `_throwIfCancelled`
 * after each await turns a stop into TranscribeCancelled. `takeYoutubeResult` copies a finished
 * result into a Project.
 */
#include "youtube/youtube_audio_job.h"

#include "core/project.h"
#include "core/raw_audio.h"
#include "core/run_async.h"
#include "core/video_engine_client.h"
#include "speech/dictionary.h"
#include "speech/model_store.h"
#include "speech/normalize.h"
#include "speech/transcribe_job.h"
#include "youtube/youtube_errors.h"
#include "youtube/yt_dlp_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace vexila {

namespace {

// Estimates the raw audio file's size from the video's length: a 600000 ms video reserves 600000 ×
// 64 = 38,400,000 bytes.
constexpr qint64 kAudioBytesPerMs = 64;
// Extra free space required on top of the download and the raw audio estimate.
constexpr qint64 kSpaceMarginBytes = 100'000'000;
const QString kFetchedFile = QStringLiteral("audio.m4a");
const QString kRawFile = QStringLiteral("audio.f32");

const QString kFetchingAudio = QStringLiteral("Đang lấy âm thanh tạm…");

// The smallest AAC stream of the default audio track, the one recognition is fed.
std::optional<YoutubeAudioStream> smallestUsable(const QList<YoutubeAudioStream> &streams) {
  std::optional<YoutubeAudioStream> best;
  for (const YoutubeAudioStream &stream : streams) {
    // Only streams whose codec starts with "mp4a" and that belong to the default track are
    // considered.
    if (!stream.codec.startsWith("mp4a") || !stream.defaultTrack) continue;
    // The strict comparison keeps the first of several streams with equal bitrate; a list with no
    // match gives nullopt.
    if (!best || stream.bitrate < best->bitrate) best = stream;
  }
  return best;
}

}  // namespace

// A null client falls back to a YtDlpClient.
YoutubeAudioJob::YoutubeAudioJob(std::shared_ptr<YoutubeStreamClient> client, QObject *parent)
    : QObject(parent), _client(client ? std::move(client) : std::make_shared<YtDlpClient>()) {}

YoutubeAudioJob::~YoutubeAudioJob() {
  // Once `cancel` has run, the stop has already reached the client, the job and the engine.
  if (_shared->cancelled) return;
  // The stop reaches the client and the workers once this object is gone, so that no failure
  // it causes resumes the run in an object half destroyed; the run's frame then removes its folder.
  _shared->cancelled = true;
  // The lambda holds its own shared pointers, so the client, the recognition job and the flags
  // outlive this object until the queued call runs on the application object.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [client = _client, job = _job, shared = _shared] {
        client->close();
        if (job) job->cancel();
        if (shared->extracting) VideoEngineClient::cancel();
      },
      Qt::QueuedConnection);
}

void YoutubeAudioJob::cancel() {
  // The flag is set before closing the client, so `_run` reports any failure the close causes as
  // TranscribeCancelled.
  _shared->cancelled = true;
  _client->close();
  if (_job) _job->cancel();
  // The media engine's stop is static, so it is sent only while this job's extraction is in
  // flight.
  if (_shared->extracting) VideoEngineClient::cancel();
}

std::optional<int> YoutubeAudioJob::recognitionProgress() const {
  // `_job` is set only during recognition, so this gives nullopt before and after that step.
  return _job ? std::optional(_job->progress()) : std::nullopt;
}

void YoutubeAudioJob::_throwIfCancelled() const {
  if (_shared->cancelled) throw TranscribeCancelled();
}

QFuture<YoutubeAudioResult> YoutubeAudioJob::run(const QString &language, const ModelInfo &model,
                                                 const ModelStore &models, YoutubeStatus status,
                                                 const QString &videoId) {
  // The coroutine fills the result through this pointer; the continuation copies it out only on
  // success, and a failure passes through `then` to the returned future.
  auto result = std::make_shared<YoutubeAudioResult>();
  AsyncTask task = _run(language, model, models, std::move(status), videoId, result);
  return task.future.then([result] { return *result; });
}

// The strings, the model and the status callback are taken by value, so the coroutine frame keeps
// its own copies after `run` has returned.
AsyncTask YoutubeAudioJob::_run(QString language, ModelInfo model, const ModelStore &models, YoutubeStatus status,
                                QString videoId, std::shared_ptr<YoutubeAudioResult> result) {
  // The exception is held rather than thrown at once, so the folder's block ends and the folder is
  // removed, and the client is closed, before the run fails.
  std::exception_ptr failure;
  {
    // Removed when this block ends, and with the run's frame when the job is deleted mid-run.
    std::optional<QTemporaryDir> folder;
    try {
      _throwIfCancelled();
      // QTemporaryDir replaces the trailing XXXXXX with unique characters.
      folder.emplace(QDir(QDir::tempPath()).filePath("youtube_audio_XXXXXX"));
      if (!folder->isValid()) throw std::runtime_error("cannot make a temporary folder");
      const AsyncTask work = _fetchAndRecognise(language, model, models, status, videoId, folder->path(), *result);
      co_await work;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Closing after every outcome ends any request or stream the client still has pending.
  _client->close();
  // After a stop, whatever failed underneath, YoutubeClientClosed included, is reported as
  // TranscribeCancelled.
  if (failure && _shared->cancelled) throw TranscribeCancelled();
  if (failure) std::rethrow_exception(failure);
}

AsyncTask YoutubeAudioJob::_fetchAndRecognise(QString language, ModelInfo model, const ModelStore &models,
                                              YoutubeStatus status, QString videoId, QString folder,
                                              YoutubeAudioResult &result) {
  status(QStringLiteral("Đang lấy thông tin video…"), std::nullopt);
  const QFuture<YoutubeVideo> asked = _client->video(videoId, kVideoTimeoutMs);
  const YoutubeVideo video = co_await asked;
  _throwIfCancelled();
  // Unknown lengths (durationMs 0) fail the range check below, as do videos shorter than 1000 ms
  // or longer than 1,800,000 ms.
  if (video.live) throw YoutubeAudioException(QStringLiteral("Chưa tạo phụ đề cho livestream đang phát."));
  if (video.durationMs < kShortestMs || video.durationMs > kLongestMs)
    throw YoutubeAudioException(QStringLiteral("Tạo phụ đề hỗ trợ video dài từ 1 giây đến 30 phút."));

  const QFuture<QList<YoutubeAudioStream>> listed = _client->audioStreams(videoId, kStreamsTimeoutMs);
  const QList<YoutubeAudioStream> streams = co_await listed;
  _throwIfCancelled();
  const std::optional<YoutubeAudioStream> stream = smallestUsable(streams);
  if (!stream) throw YoutubeAudioException(QStringLiteral("Không lấy được âm thanh phù hợp để nhận diện."));

  const QFuture<int64_t> measured = VideoEngineClient::freeBytes(folder);
  const qint64 free = co_await measured;
  _throwIfCancelled();
  // A stream size that is unknown (negative) counts as 0. For a 600000 ms video with a
  // 5,000,000-byte stream, this needs 5,000,000 + 38,400,000 + 100,000,000 = 143,400,000 bytes
  // free.
  if (free < std::max<qint64>(stream->size, 0) + video.durationMs * kAudioBytesPerMs + kSpaceMarginBytes)
    throw YoutubeAudioException(QStringLiteral("Không đủ bộ nhớ tạm để nhận diện âm thanh."));

  const QString fetched = QDir(folder).filePath(kFetchedFile);
  const AsyncTask download = _download(videoId, *stream, fetched, status);
  co_await download;

  status(QStringLiteral("Đang chuẩn bị âm thanh…"), std::nullopt);
  const QString raw = QDir(folder).filePath(kRawFile);
  // The flag is cleared on both the success and the failure path, so a later `cancel` never stops
  // an unrelated extraction.
  _shared->extracting = true;
  try {
    const QFuture<int64_t> extracted = VideoEngineClient::extractAudio(fetched, raw);
    co_await extracted;
  } catch (...) {
    _shared->extracting = false;
    throw;
  }
  _shared->extracting = false;
  _throwIfCancelled();
  // The raw file is read off the main thread.
  const QFuture<std::vector<float>> read = runAsync([raw] { return readRawAudio(raw); });
  std::vector<float> samples = co_await read;
  _throwIfCancelled();

  status(QStringLiteral("Đang nhận diện giọng nói…"), std::nullopt);
  // The voice activity model is passed only when it is installed; otherwise the path is empty.
  const ModelInfo &vad = models.catalogue().voiceActivity;
  // `_job` is kept while recognition runs so that `cancel` and `recognitionProgress` can reach it;
  // it is reset on both paths.
  _job = std::make_shared<TranscribeJob>(kLongestSegmentChars, models.path(model), std::move(samples),
                                         transcribeThreadCount(), models.has(vad) ? models.path(vad) : QString(),
                                         language);
  TranscribeResult transcript;
  try {
    const QFuture<TranscribeResult> recognised = _job->result();
    transcript = co_await recognised;
  } catch (...) {
    _job.reset();
    throw;
  }
  _job.reset();
  _throwIfCancelled();
  // Speech counts as found only if something survives normalization; the stored transcript stays
  // unnormalized, and `takeYoutubeResult` normalizes it again.
  if (normalizeSegments(transcript.segments).isEmpty())
    throw YoutubeAudioException(QStringLiteral("Chưa nhận diện được lời nói. Hãy kiểm tra ngôn ngữ rồi thử lại."));
  // The result is written only after every check has passed.
  result = {video.durationMs, video.title, std::move(transcript)};
}

AsyncTask YoutubeAudioJob::_download(QString videoId, YoutubeAudioStream stream, QString file, YoutubeStatus status) {
  status(kFetchingAudio, 0.0);
  // The file and the counter are shared with the chunk callback, which the client keeps and may
  // call after this point.
  auto output = std::make_shared<QFile>(file);
  if (!output->open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + file.toStdString());
  auto received = std::make_shared<qint64>(0);
  const auto chunk = [output, received, shared = _shared, status, size = stream.size](const QByteArray &bytes) {
    // Throwing here makes the client end the stream and fail its future with this exception.
    if (shared->cancelled) throw TranscribeCancelled();
    if (output->write(bytes) != bytes.size() || !output->flush())
      throw std::runtime_error("cannot write " + output->fileName().toStdString());
    *received += bytes.size();
    // Progress is received bytes over the known size, clamped to 0..1: 3,000,000 of 12,000,000
    // gives 0.25; with an unknown size (below 1) the fraction is nullopt.
    status(kFetchingAudio,
           size >= 1 ? std::optional(std::clamp(double(*received) / double(size), 0.0, 1.0)) : std::nullopt);
  };
  try {
    const QFuture<void> streamed = _client->streamBytes(videoId, stream.id, chunk);
    co_await streamed;
  } catch (...) {
    // The file is closed before the failure propagates; `_run` then removes its folder.
    output->close();
    throw;
  }
  output->close();
  _throwIfCancelled();
  // A download fails if nothing arrived, or if a known size is not matched exactly: a size of
  // 4,000,000 with 3,999,000 received fails.
  if (*received == 0 || (stream.size >= 1 && stream.size != *received))
    throw YoutubeAudioException(QStringLiteral("Âm thanh chưa lấy đủ. Hãy thử lại."));
}

void takeYoutubeResult(Project &project, const YoutubeAudioResult &result, const ModelInfo &model,
                       const QString &dataDir) {
  // The dictionary is loaded afresh from `dataDir` on each call and applied to the normalized
  // cues.
  project.segments = applyDictionary(normalizeSegments(result.transcript.segments), Dictionary(dataDir).load());
  project.name = result.title;
  project.durationMs = result.durationMs;
  project.model = model.file;
  project.detectedLanguage = result.transcript.lang;
}

}  // namespace vexila
