/*
 * Runs the long jobs of one shared project: transcription, transcription again in another
 * language, translation to English and MP4 export, plus the synchronous subtitle file export. Each
 * of the first three and export enter through `_start`, which ignores a request while a job runs,
 * and `_run`, which resets the progress state, takes the project's job lock, keeps the screen on,
 * awaits the job's coroutine and turns any exception into one sentence for the user. A timer polls
 * progress from the recognition job or else the media engine. A shared cancelled flag is read
 * between awaits and by worker lambdas, and `RemoveOnExit` locals delete working files when each
 * step's scope closes.
 */
#include "core/project_jobs.h"

#include "core/app_settings.h"
#include "core/atomic_file.h"
#include "core/background_work.h"
#include "core/input_check.h"
#include "core/project_leftovers.h"
#include "core/project_subtitles.h"
#include "core/raw_audio.h"
#include "core/run_async.h"
#include "core/user_error.h"
#include "core/video_engine_client.h"
#include "core/write_failure.h"
#include "speech/cue_edits.h"
#include "speech/cuts.h"
#include "speech/dictionary.h"
#include "speech/languages.h"
#include "speech/model_store.h"
#include "speech/normalize.h"
#include "speech/transcribe_job.h"
#include "speech/translation.h"
#include "subtitles/subtitle_renderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace vexila {

namespace {

constexpr int kPollMs = 400;
constexpr qint64 kAudioBytesPerMs = 64;
// Added to every space estimate in `_ensureSpace`, so a job never plans to fill the disk to the
// last byte.
constexpr qint64 kSpaceMarginBytes = 100'000'000;

const QString kSourceFile = QStringLiteral("source.mp4");
const QString kExportFile = QStringLiteral("subtitled.mp4");
// Shown both for the engine's "cancelled" code and for any failure that follows a stop, since
// stopping the workers makes them fail.
const QString kCancelledText = QStringLiteral("Đã hủy");

// One sentence per media engine error code.
QString friendly(const ChannelError &error) {
  // Built once, on the first call.
  static const QHash<QString, QString> messages = {
      {"cancelled", kCancelledText},
      {"no_audio", "Video không có âm thanh nên không tạo được phụ đề."},
      {"unsupported_input", "Máy chưa đọc được định dạng video này. Hãy thử video MP4 (H.264/HEVC) khác."},
      {"encoder_failed", "Máy không xuất được video ở độ phân giải này. Hãy thử 720p."},
      {"no_space", noSpaceText()},
  };
  const QString code = QString::fromStdString(error.code());
  // An unknown code shows the engine's own message when it sent one, else the bare code.
  if (messages.contains(code)) return messages.value(code);
  return error.message() ? QString::fromStdString(*error.message()) : code;
}

const QString kModelMemoryText =
    QStringLiteral("Không mở được model, có thể máy thiếu RAM. Hãy tải model \"Nhẹ\" trong mục Model.");

// A number of seconds in its shortest decimal form: 2.5, 13.042, 2.
QString shortestSeconds(qint64 ms) {
  char buffer[32];
  // `to_chars` for a double with no format gives the shortest text that reads back to the same
  // value: 2500 ms gives "2.5", 2000 ms gives "2".
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(ms) / 1000.0).ptr;
  return QString::fromLatin1(buffer, end - buffer);
}

// Deletes a working file or folder when the step that made it is over, whatever its outcome;
// also when the job is abandoned with its owner, once the work it awaited has finished.
struct RemoveOnExit {
  QString path;
  // Runs when the owning scope closes: on a normal return, on an exception, or when the coroutine
  // frame holding it is destroyed.
  ~RemoveOnExit() {
    if (QFileInfo(path).isDir()) {
      QDir(path).removeRecursively();
    } else {
      QFile::remove(path);
    }
  }
};

// Stops the recognition `job`, if any, and the media engine's running job.
void stopWorkers(TranscribeJob *job) {
  if (job) job->cancel();
  VideoEngineClient::cancel();
}

}  // namespace

ProjectJobs::ProjectJobs(ProjectPtr project, const ModelStore &models, QString dataDir, QObject *parent)
    : QObject(parent), _project(std::move(project)), _models(models), _dataDir(std::move(dataDir)) {
  _poll.setInterval(kPollMs);
  connect(&_poll, &QTimer::timeout, this, [this] {
    // While recognition runs, its progress is read directly; otherwise the media engine is asked,
    // and its answer comes back later.
    if (_job) {
      _showPercent(_job->progress());
      return;
    }
    VideoEngineClient::progress().then(this, [this](qint64 percent) {
      // Checked again on arrival: the job may have ended, or a recognition job may have started,
      // since the request was sent.
      if (running() && !_job) _showPercent(static_cast<int>(percent));
    });
  });
}

ProjectJobs::~ProjectJobs() {
  if (!running()) return;
  // The running job ends with this object. Its coroutines belong to this object (see
  // AsyncTask): none resumes from here on, each is destroyed when what it awaits completes, and
  // its locals then remove the working files its workers wrote. The stop reaches the workers
  // once this object is gone, so that no completion it causes meets the object half destroyed.
  *_cancelled = true;
  // The job is moved into the queued call, so the recognition job stays alive until `stopWorkers`
  // reaches it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [job = std::move(_job)] { stopWorkers(job.get()); }, Qt::QueuedConnection);
  VideoEngineClient::keepScreenOn(false);
  background_work::end(std::nullopt, std::nullopt);
}

void ProjectJobs::clearError() {
  _error.reset();
  emit changed();
}

QString ProjectJobs::_file(const QString &name) const { return QDir(_project->dir).filePath(name); }

void ProjectJobs::cleanTemp() { removeLeftovers(_project->dir); }

void ProjectJobs::cancel() {
  *_cancelled = true;
  // The flag is set before the workers are stopped, so the failure their stop causes is reported
  // by `_run` as cancelled rather than as an error.
  stopWorkers(_job.get());
}

void ProjectJobs::_step(int index) {
  _stepIndex = index;
  _stepLabel = _steps.value(index);
  // -1 means no percentage is known yet for the new step.
  _percent = -1;
  emit changed();
}

void ProjectJobs::_showPercent(int percent) {
  _percent = percent;
  // A negative percent updates the screen but not the background notice.
  if (percent >= 0) {
    background_work::update("project:" + _project->id,
                            _stepLabel.value_or(QString()) + " · " + QString::number(percent) + "%");
  }
  emit changed();
}

void ProjectJobs::_pollNative() {
  // Restarting puts the first poll a full interval after the job starts.
  _poll.stop();
  _poll.start();
}

void ProjectJobs::_throwIfCancelled() const {
  if (*_cancelled) throw TranscribeCancelled();
}

QFuture<void> ProjectJobs::_start(QStringList steps, Work work, QString subtitle, QString done) {
  // A second job while one runs is ignored; the caller gets a finished future either way.
  if (running()) return QtFuture::makeReadyFuture();
  return _run(std::move(steps), std::move(work), std::move(subtitle), std::move(done)).future;
}

AsyncTask ProjectJobs::_run(QStringList steps, Work work, QString subtitle, QString done) {
  _subtitle = subtitle;
  _steps = steps;
  _stepIndex = 0;
  _stepLabel = steps.value(0);
  _percent = -1;
  _error.reset();
  _stats.reset();
  // A fresh flag each run, so a stop of an earlier run cannot carry over; workers of that run keep
  // the flag they captured.
  _cancelled = std::make_shared<std::atomic_bool>(false);
  // Held for the whole coroutine body, until it returns or its frame is destroyed.
  const ProjectJobLock lock(_project->dir);
  emit changed();

  _pollNative();
  VideoEngineClient::keepScreenOn(true);
  background_work::begin("project:" + _project->id, _project->title());

  std::optional<QString> error;
  try {
    const AsyncTask running = work();
    // Any exception thrown inside the job surfaces here, at the await.
    co_await running;
  } catch (const ChannelError &e) {
    error = *_cancelled ? kCancelledText : friendly(e);
  } catch (const UserError &e) {
    // A `UserError` keeps its own sentence even after a stop, unlike the handlers below.
    error = e.message();
  } catch (const std::system_error &e) {
    error = *_cancelled ? kCancelledText : writeFailureText(e, QStringLiteral("dự án"));
  } catch (const std::exception &e) {
    error = *_cancelled ? kCancelledText : QString::fromUtf8(e.what());
  } catch (...) {
    error = *_cancelled ? kCancelledText : QStringLiteral("Đã có lỗi không xác định.");
  }

  _poll.stop();
  // Drops the recognition job, so the poll timer and `_showPercent` treat the media engine as the
  // source again.
  _job.reset();
  VideoEngineClient::keepScreenOn(false);
  if (*_cancelled) {
    background_work::end(std::nullopt, std::nullopt);
    // A stopped job ends with no error and no finished notice.
    error.reset();
  } else {
    // Without a stop, the notice carries the error text or the project title, and either "Chưa
    // xong: " with the title or the `done` text.
    background_work::end(error.value_or(_project->title()), error ? "Chưa xong: " + _project->title() : done);
  }
  _error = error;
  _stepLabel.reset();
  emit changed();
  // Only a project that still has cues gets the toast; a stopped first transcription leaves the
  // screen to show the empty project.
  if (*_cancelled && _project->transcribed()) emit toast(QStringLiteral("Đã dừng"));
}

AsyncTask ProjectJobs::_ensureSpace(qint64 bytes, QString what) {
  const auto measured = VideoEngineClient::freeBytes(_project->dir);
  const qint64 free = co_await measured;
  // For example, an export estimated at 500 MB needs 600 MB free.
  const qint64 need = bytes + kSpaceMarginBytes;
  if (free < need) {
    throw UserError("Không đủ bộ nhớ để " + what + ": cần khoảng " + formatBytes(need) + ", máy còn " +
                    formatBytes(free) + ". Hãy xóa bớt dữ liệu rồi thử lại.");
  }
}

AsyncTask ProjectJobs::_extractAudio(std::vector<float> &samples, qint64 &elapsedMs) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  const auto extracted = VideoEngineClient::extractAudio(_file(kSourceFile), _file(kAudioFile));
  co_await extracted;
  // Timed over the engine's extraction only, not the reading of the raw file below.
  elapsedMs = stopwatch.elapsed();
  _throwIfCancelled();
  // The raw file is read on a worker thread, with the path copied into the lambda.
  const QFuture<std::vector<float>> read = runAsync([path = _file(kAudioFile)] { return readRawAudio(path); });
  samples = co_await read;
}

AsyncTask ProjectJobs::_recognise(ModelInfo model, std::vector<float> samples, bool translate,
                                  TranscribeResult &result) {
  const ModelInfo &vad = _models.catalogue().voiceActivity;
  _job = std::make_shared<TranscribeJob>(kLongestSegmentChars, _models.path(model), std::move(samples),
                                         transcribeThreadCount(), _models.has(vad) ? _models.path(vad) : QString(),
                                         _project->language, translate);
  const QFuture<TranscribeResult> recognised = _job->result();
  bool damaged = false;
  try {
    result = co_await recognised;
  } catch (const ModelLoadError &e) {
    if (e.outOfMemory()) throw UserError(kModelMemoryText);
    // Only a flag is set here: C++ forbids `co_await` inside a catch handler, so the awaited check
    // happens after it.
    damaged = true;
  }
  if (damaged) {
    const AsyncTask refused = _refuseDamagedModel(model);
    co_await refused;
  }
}

// The engine refused a model of the catalogue's size. One that is not the catalogue's file
// is removed, so that it is offered for download again; one that is, is kept.
AsyncTask ProjectJobs::_refuseDamagedModel(ModelInfo model) {
  // Runs on a worker: the lambda captures copies of the store, model and flag, and the check can
  // stop early once a stop is requested.
  const QFuture<bool> checked = runAsync([store = _models, model, cancelled = _cancelled] {
    return store.intact(model, [cancelled] { return cancelled->load(); });
  });
  const bool intact = co_await checked;
  // A stop during the check ends as cancelled, not with a verdict on the model.
  _throwIfCancelled();
  const QString name = "\"" + model.label + "\"";
  if (intact) throw UserError("Không mở được model " + name + ". Hãy chọn model khác trong mục Model.");
  QFile::remove(_models.path(model));
  throw UserError("Model " + name + " bị hỏng nên đã được xóa khỏi máy. Hãy tải lại model này trong mục Model.");
}

QFuture<void> ProjectJobs::transcribe() {
  return _start(
      {"Đọc video", "Tách âm thanh", "Nhận diện giọng nói"}, [this] { return _transcribeWork(); },
      languageName(_project->language));
}

AsyncTask ProjectJobs::_transcribeWork() {
  Project &project = *_project;
  // Size and duration are saved before the long steps, so they reach the file even if recognition
  // fails.
  const QFuture<ProbeResult> probed = VideoEngineClient::probe(_file(kSourceFile));
  const ProbeResult probe = co_await probed;
  project.width = static_cast<int>(probe.width);
  project.height = static_cast<int>(probe.height);
  project.durationMs = probe.durationMs;
  const QFuture<void> probeSaved = project.save();
  co_await probeSaved;
  _throwIfCancelled();

  // For a 60 s video: 60 000 × 64 = 3 840 000 bytes, plus the margin, so about 103.8 MB must be
  // free.
  const AsyncTask space = _ensureSpace(project.durationMs * kAudioBytesPerMs, QStringLiteral("tách âm thanh"));
  co_await space;

  _step(1);
  // Declared after the space check and before extraction, so the audio file is deleted once this
  // coroutine ends, after recognition has used it.
  const RemoveOnExit audio{_file(kAudioFile)};
  std::vector<float> samples;
  qint64 extractMs = 0;
  const AsyncTask extraction = _extractAudio(samples, extractMs);
  co_await extraction;

  const std::optional<ModelInfo> model = _models.preferred();
  if (!model) throw UserError(QStringLiteral("Chưa có model nhận diện giọng nói. Hãy tải một model trong mục Model."));
  _throwIfCancelled();

  _step(2);
  TranscribeResult result;
  // The samples move into the recognition job, not copied.
  const AsyncTask recognised = _recognise(*model, std::move(samples), false, result);
  co_await recognised;

  const QString nothingHeard = "Không nghe thấy lời nói nào trong video. Nếu video có người nói bằng ngôn ngữ khác " +
                               languageName(project.language) + ", hãy đổi ngôn ngữ khi tạo dự án.";
  // Normalized first, then corrected with the user's dictionary from the data folder.
  Segments cues = applyDictionary(normalizeSegments(result.segments), Dictionary(_dataDir).load());
  // A run that hears nothing never replaces cues the project already has.
  if (cues.isEmpty() && project.transcribed()) throw UserError(nothingHeard);
  project.segments = std::move(cues);
  project.words = result.words;
  // An empty language from the recogniser is stored as absent.
  project.detectedLanguage = result.lang.isEmpty() ? std::nullopt : std::optional(result.lang);
  project.model = model->file;
  // The last export no longer matches the new cues.
  project.exportPath.reset();
  const QFuture<void> saved = project.save();
  try {
    co_await saved;
  } catch (const std::system_error &e) {
    // The cues stay on the project in memory: the next save, after any edit, writes them.
    throw UserError(writeFailureText(e, QStringLiteral("phụ đề vừa nhận diện")));
  }

  // Reached when the project had no cues and this run heard none: the empty result is saved, then
  // reported.
  if (!project.transcribed()) throw UserError(nothingHeard);
  // For example, 30 000 ms of recognition on a 60 000 ms video gives RTF 0.50; a zero duration
  // gives 0.
  const double rtf = project.durationMs > 0 ? static_cast<double>(result.runMs) / project.durationMs : 0.0;
  _stats = "Tách audio " + shortestSeconds(extractMs) + "s · nhận diện " + shortestSeconds(result.runMs) + "s (RTF " +
           QString::number(rtf, 'f', 2) + ") · " + model->label;
}

QFuture<void> ProjectJobs::retranscribe(const QString &language) {
  if (running()) return QtFuture::makeReadyFuture();
  // Not through `_start`: the job it starts is the one `transcribe` starts, and this coroutine
  // only wraps it.
  return _retranscribeWork(language).future;
}

AsyncTask ProjectJobs::_retranscribeWork(QString language) {
  Project &project = *_project;
  // Snapshot of what a failed run must put back.
  const Segments segments = project.segments;
  const Segments words = project.words;
  const QString previousLanguage = project.language;
  const std::optional<QString> detected = project.detectedLanguage;
  const std::optional<QString> model = project.model;

  project.language = language;
  // Stored as the new default language even if the run fails.
  settings().setLanguage(language);
  const QFuture<void> transcribed = transcribe();
  // Completes after `_run` has finished, so `_error` already holds the outcome.
  co_await transcribed;

  // The earlier cues are still there (the run failed or heard nothing): so is their language.
  if (_error && project.segments == segments) {
    // Also reached when a project with no cues fails, which puts back its earlier language.
    project.segments = segments;
    project.words = words;
    project.language = previousLanguage;
    project.detectedLanguage = detected;
    project.model = model;
    const QFuture<void> restored = project.save();
    co_await restored;
    emit changed();
  }
}

QFuture<void> ProjectJobs::translate() {
  if (running()) return QtFuture::makeReadyFuture();
  const Project &project = *_project;
  // The project's language, unless it is "auto"; then the detected one, else "auto". Only
  // Vietnamese speech is accepted.
  const QString spoken = project.language != "auto" ? project.language : project.detectedLanguage.value_or("auto");
  if (spoken != "vi") {
    emit toast("Chưa hỗ trợ dịch " + languageName(spoken) + " sang tiếng Việt.");
    return QtFuture::makeReadyFuture();
  }

  const std::optional<ModelInfo> preferred = _models.preferred();
  std::optional<ModelInfo> model = preferred;
  // The preferred model when it can translate; otherwise the first downloaded model of the
  // catalogue that can, in catalogue order.
  if (!model || !canTranslate(model->file)) {
    model.reset();
    for (const ModelInfo &candidate : _models.catalogue().models) {
      if (canTranslate(candidate.file) && _models.has(candidate)) {
        model = candidate;
        break;
      }
    }
  }
  if (!model) {
    // With no preferred model, the label part is empty.
    emit toast("Model " + (preferred ? preferred->label : QString()) +
               " không dịch được. Hãy tải model Chuẩn, Nhẹ hoặc Large-v3 trong Cài đặt.");
    return QtFuture::makeReadyFuture();
  }
  return _start(
      {"Tách âm thanh", "Dịch sang tiếng Anh"}, [this, file = model->file] { return _translateAudioWork(file); },
      "Model " + model->label);
}

AsyncTask ProjectJobs::_translateAudioWork(QString modelFile) {
  Project &project = *_project;
  // Looked up again by file name, the only part of the model the job's lambda carries.
  const ModelInfo model = *_models.catalogue().find(modelFile);
  const AsyncTask space = _ensureSpace(project.durationMs * kAudioBytesPerMs, QStringLiteral("tách âm thanh"));
  co_await space;

  const RemoveOnExit audio{_file(kAudioFile)};
  std::vector<float> samples;
  qint64 extractMs = 0;
  const AsyncTask extraction = _extractAudio(samples, extractMs);
  co_await extraction;

  _step(1);
  TranscribeResult result;
  const AsyncTask recognised = _recognise(model, std::move(samples), true, result);
  co_await recognised;
  // The English lines are attached to the present cues instead of replacing them; the result is
  // kept only if at least one cue received a translation.
  const Segments list = attachTranslations(project.segments, normalizeSegments(result.segments));
  const bool anyTranslated =
      std::any_of(list.begin(), list.end(), [](const Segment &cue) { return cue.translation.has_value(); });
  if (!anyTranslated) throw UserError(QStringLiteral("Chưa dịch được câu nào. Hãy thử model Chuẩn nếu đang dùng Nhẹ."));

  project.segments = list;
  project.translationEngine = QStringLiteral("whisper");
  // Turns on the two-line style so the translations show.
  project.style = project.style.copyWith({.bilingual = true});
  project.exportPath.reset();
  const QFuture<void> saved = project.save();
  co_await saved;
}

QFuture<void> ProjectJobs::exportMp4(const ExportOption &option) {
  return _start(
      {"Vẽ phụ đề", "Xuất video"}, [this, option] { return _exportMp4Work(option); }, option.label.section(' ', 0, 0),
      QStringLiteral("Video đã xuất xong"));
}

AsyncTask ProjectJobs::_exportMp4Work(ExportOption option) {
  Project &project = *_project;
  const AsyncTask space =
      _ensureSpace(option.estimateBytes(project.durationMs - cutTotalMs(project.cuts)), QStringLiteral("xuất video"));
  co_await space;
  // Images left by an earlier export are cleared first so none mix into this one; the folder is
  // removed again when this coroutine ends.
  QDir(_file(kCuesFolder)).removeRecursively();
  const RemoveOnExit cueImages{_file(kCuesFolder)};
  const RemoveOnExit unfinishedVideo{_file(kExportTmpFile)};

  // The paint routines run on a worker thread: each holds copies of what it draws, the pinyin
  // lines included, worked out here once per cue text.
  QHash<QString, QString> pinyinLines;
  if (project.style.pinyin) {
    // Computed on this thread, once per distinct cue text, because the paint routines run on a
    // worker.
    for (const Segment &cue : project.segments) pinyinLines.insert(cue.text, project.pinyinOf(cue.text));
  }
  const PinyinOf pinyinOf = [pinyinLines](const QString &text) { return pinyinLines.value(text); };
  std::vector<CueFrame> frames;
  for (const TimelineFrame &interval : project.timeline().frames()) {
    // Intervals are in source time and are mapped to output time; one that keeps no length after
    // mapping is skipped.
    const qint64 start = mapTime(interval.startMs, project.cuts);
    const qint64 end = mapTime(interval.endMs, project.cuts);
    if (start >= end) continue;
    frames.push_back(
        {start, end,
         [state = interval.state, segments = project.segments, style = project.style, hook = project.hook, pinyinOf](
             QPainter &painter, QSizeF size) { paintFrame(painter, size, state, segments, style, hook, pinyinOf); }});
  }
  const QFuture<std::vector<CueImage>> rendered =
      renderCuePngsAsync(_file(kCuesFolder), std::move(frames), option.width, option.height,
                         [cancelled = _cancelled] { return cancelled->load(); });
  const std::vector<CueImage> images = co_await rendered;
  _throwIfCancelled();

  _step(1);
  ChannelValue cues = ChannelValue::array();
  for (const CueImage &image : images) cues.push_back(image.toJson());
  // Kept ranges are sent only when there are cuts; no value means the whole video is kept.
  std::optional<std::vector<KeepRange>> keep;
  if (!project.cuts.isEmpty()) {
    keep.emplace();
    for (const KeptRange &range : keptRanges(project.cuts, project.durationMs))
      keep->push_back({range.start, range.end});
  }
  std::optional<BurnInFrame> frame;
  // A fill and target size are sent only when the output shape differs from the source's.
  if (project.reframed()) frame = BurnInFrame{fillName(project.fill), option.width, option.height};
  const std::optional<int64_t> shortSide = option.shortSide ? std::optional<int64_t>(*option.shortSide) : std::nullopt;
  const QFuture<ChannelValue> burnt =
      VideoEngineClient::burnIn(_file(kSourceFile), _file(kExportTmpFile), cues, shortSide, keep, frame);
  const ChannelValue reply = co_await burnt;
  _throwIfCancelled();  // a stop that came as the last frames were written still stops

  // The final name is taken only after a finished, unstopped burn; a failed rename throws
  // `std::filesystem::filesystem_error`, a `std::system_error`, which `_run` reports as a write
  // failure.
  std::filesystem::rename(_file(kExportTmpFile).toStdString(), _file(kExportFile).toStdString());
  project.exportPath = _file(kExportFile);
  const QFuture<void> saved = project.save();
  co_await saved;
  // Elapsed time is rounded to whole seconds: 12 600 ms gives 13.
  _stats = "Xuất xong trong " + QString::number(std::llround(reply.value("elapsedMs", 0.0) / 1000.0)) + " giây · " +
           formatBytes(reply.value("fileSizeBytes", qint64{0}));
}

QString ProjectJobs::exportSubtitles(SubtitleFormat format, const QString &target) {
  // With no target, "subtitles." plus the format's name, in the project folder.
  const QString path = target.isEmpty() ? _file("subtitles." + subtitleFormatName(format)) : target;
  try {
    // Runs on the calling thread, outside the job machinery, so it can run even while a job runs.
    writeFileAtomically(path, subtitleDocument(*_project, format).toUtf8());
  } catch (const std::system_error &e) {
    throw UserError(writeFailureText(e, "tệp phụ đề " + subtitleFormatName(format).toUpper()));
  }
  return path;
}

}  // namespace vexila
