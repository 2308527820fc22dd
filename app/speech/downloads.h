#pragma once

#include "speech/model_store.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vexila {

// The model downloads of the application, running in the background while screens watch
// them: `changed` is emitted whenever progress, errors or the running set change. All
// members are used on the main thread only.
class Downloads : public QObject {
  Q_OBJECT

 public:
  // Called with a model whose download completed; the application makes it the chosen one.
  using OnDone = std::function<void(const ModelInfo &)>;

  Downloads(ModelStore store, OnDone onDone, QObject *parent = nullptr);

  const ModelStore &store() const { return _store; }
  // Fraction 0.0–1.0 of each running download, by file name.
  const QMap<QString, double> &progress() const { return _progress; }
  // Message of the last failed download, by file name.
  const QMap<QString, QString> &errors() const { return _errors; }
  // File names whose download the user cancelled.
  const QSet<QString> &cancelled() const { return _cancelled; }

  // Starts downloading `model` unless it is already running; never fails towards the
  // caller: the outcome shows in the maps. The voice-activity model is fetched first when
  // it is missing, once for all downloads that wait for it.
  void start(const ModelInfo &model);
  // The running download stops before its next chunk; its part file stays for a resume.
  void cancel(const ModelInfo &model);
  bool isDownloading(const ModelInfo &model) const;
  // Mean fraction of the running downloads, 0 when none runs.
  double overall() const;

 signals:
  void changed();

 private:
  using Continue = std::function<void(std::optional<DownloadError>)>;

  void afterVoiceActivityModel(Continue next);
  void fetch(const ModelInfo &model);
  void report(const ModelInfo &model, qint64 have, qint64 total);
  void finish(const ModelInfo &model, const std::optional<DownloadError> &error);

  ModelStore _store;
  OnDone _onDone;
  QMap<QString, double> _progress;
  QMap<QString, QString> _errors;
  QSet<QString> _cancelled;
  QHash<QString, CancelFlag> _cancelFlags;               // of the running downloads
  QHash<QString, double> _lastReported;                  // fraction of each download's last report
  std::optional<QList<Continue>> _voiceActivityWaiters;  // set while its fetch runs
};

}  // namespace vexila
