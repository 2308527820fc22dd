#pragma once

#include "core/async_task.h"
#include "core/project.h"
#include "speech/model_store.h"
#include "speech/subtitle_formats.h"
#include "terminal_progress.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexila {

class InterruptWatcher;
class ProjectJobs;

// The commands of vexila-cli over the application's own data folder, project store, model
// store, media engine and speech engine. Each prints its result on standard output and its
// progress on standard error, and fails with UserError; its kind gives the exit status.
class CliCommands : public QObject {
  Q_OBJECT

 public:
  CliCommands(QString dataDir, InterruptWatcher &interrupts, const ModelCatalogue &catalogue);

  // Runs the command line `args` (without the program name); `status` receives the exit status.
  AsyncTask run(QStringList args, int &status);

  static QString usage();

 private:
  AsyncTask _dispatch(QStringList args);
  AsyncTask _listModels();
  AsyncTask _download(QString name);
  AsyncTask _list();
  AsyncTask _inspect(QString path);
  // What the one-shot `subtitle` command was asked for, every option checked.
  struct SubtitleRequest {
    std::optional<QString> language;
    std::optional<QString> name;
    std::optional<QString> size;
    std::optional<SubtitleFormat> format;  // a subtitle file instead of the MP4
    std::optional<QString> output;
    bool srt = false;  // an SRT besides the MP4
  };

  AsyncTask _new(QString path, std::optional<QString> language, std::optional<QString> name, ProjectPtr &created);
  AsyncTask _transcribe(ProjectPtr project, std::optional<QString> language);
  AsyncTask _translate(ProjectPtr project);
  AsyncTask _export(ProjectPtr project, std::optional<QString> size, std::optional<QString> output);
  AsyncTask _delete(ProjectPtr project);
  AsyncTask _subtitle(QString path, SubtitleRequest request);
  // `subtitle` for a YouTube link: the link's project, its audio recognised, the subtitle file.
  AsyncTask _subtitleYoutube(QString videoId, SubtitleRequest request);
  AsyncTask _runJob(ProjectPtr project, const std::function<QFuture<void>(ProjectJobs &)> &start);
  QString _subs(ProjectPtr project, SubtitleFormat format, std::optional<QString> output);

  // Ends the command with "Đã dừng." when Ctrl-C was pressed during a phase that cannot stop.
  void _stopIfInterrupted() const;
  ProjectPtr _project(const QString &id) const;
  const ModelInfo &_model(const QString &name) const;
  // Fails with the command that fetches a model when none is present.
  void _requireModel() const;

  QString _dataDir;
  InterruptWatcher &_interrupts;
  ModelStore _models;
  TerminalProgress _progress;
};

}  // namespace vexila
