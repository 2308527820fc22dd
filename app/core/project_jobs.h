#pragma once

#include "core/async_task.h"
#include "core/export_options.h"
#include "core/project.h"
#include "speech/engine_binding.h"
#include "speech/model_info.h"
#include "speech/subtitle_formats.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexila {

class ModelStore;
class TranscribeJob;

// The long jobs of one project and their visible state: recognition, recognition in another
// language, the translation line made from the audio, and the exports. One job runs at a
// time; each has named steps and a percentage, keeps the machine awake, ends every failure
// in one Vietnamese sentence and can be stopped, leaving no working file behind. The project
// page shows this state and the command line prints it; both only observe and drive it.
// Deleting the object mid-job stops the job as the stop button does; the work already handed
// to other threads finishes there and its working files are removed then (nothing touches
// this object again).
class ProjectJobs : public QObject {
  Q_OBJECT

 public:
  // `project` is the shared object of the page; `models` must outlive this object.
  ProjectJobs(ProjectPtr project, const ModelStore &models, QString dataDir, QObject *parent = nullptr);
  ~ProjectJobs() override;

  const ProjectPtr &project() const { return _project; }
  const QString &dataDir() const { return _dataDir; }
  const ModelStore &models() const { return _models; }

  bool running() const { return _stepLabel.has_value(); }
  const std::optional<QString> &stepLabel() const { return _stepLabel; }
  const QStringList &steps() const { return _steps; }
  int stepIndex() const { return _stepIndex; }
  int percent() const { return _percent; }  // negative while no percentage is known
  const std::optional<QString> &subtitle() const { return _subtitle; }
  const std::optional<QString> &error() const { return _error; }
  const std::optional<QString> &stats() const { return _stats; }
  // The running or last job was stopped by the stop button (it then ends without an error).
  bool stopped() const { return *_cancelled; }
  void clearError();

  // Removes what an interrupted job or write left in the project folder (removeLeftovers).
  void cleanTemp();

  // Each job's future completes when the job has ended, whatever its outcome (see error()).
  // A recognition that hears nothing leaves the cues the project has.
  QFuture<void> transcribe();
  // Recognition again in `language`; the earlier cues keep their language when the new run
  // fails or hears nothing.
  QFuture<void> retranscribe(const QString &language);
  // The English line from a second, translating run; only Vietnamese speech can be translated.
  // When nothing can start, the reason goes out as a toast.
  QFuture<void> translate();
  QFuture<void> exportMp4(const ExportOption &option);
  // Writes the subtitles as a file of `format` (see subtitleDocument), atomically, to `target`,
  // or to "subtitles.<format>" in the project folder; returns its path. Throws UserError with
  // its sentence when the file cannot be written.
  QString exportSubtitles(SubtitleFormat format, const QString &target = {});
  // The stop button: the running job ends at its next step, without an error.
  void cancel();

 signals:
  void changed();
  void toast(const QString &text);

 private:
  using Work = std::function<AsyncTask()>;
  AsyncTask _run(QStringList steps, Work work, QString subtitle, QString done);
  AsyncTask _transcribeWork();
  AsyncTask _translateAudioWork(QString modelFile);
  AsyncTask _exportMp4Work(ExportOption option);
  AsyncTask _retranscribeWork(QString language);
  AsyncTask _ensureSpace(qint64 bytes, QString what);
  AsyncTask _extractAudio(std::vector<float> &samples, qint64 &elapsedMs);
  // Runs the engine on `samples` with `model` into `result`. A model the engine refuses fails
  // with the memory advice or, when damaged, with the offer to download it again.
  AsyncTask _recognise(ModelInfo model, std::vector<float> samples, bool translate, TranscribeResult &result);
  AsyncTask _refuseDamagedModel(ModelInfo model);
  void _step(int index);
  void _pollNative();
  void _showPercent(int percent);
  void _throwIfCancelled() const;
  QString _file(const QString &name) const;
  QFuture<void> _start(QStringList steps, Work work, QString subtitle,
                       QString done = QStringLiteral("Phụ đề đã sẵn sàng"));

  ProjectPtr _project;
  const ModelStore &_models;
  QString _dataDir;

  std::optional<QString> _stepLabel;
  QStringList _steps;
  std::optional<QString> _subtitle;
  int _stepIndex = 0;
  int _percent = -1;
  std::optional<QString> _error;
  std::optional<QString> _stats;
  std::shared_ptr<TranscribeJob> _job;
  QTimer _poll;
  // Set by the stop button; a fresh flag per job, shared with work on other threads.
  std::shared_ptr<std::atomic_bool> _cancelled = std::make_shared<std::atomic_bool>(false);
};

}  // namespace vexila
