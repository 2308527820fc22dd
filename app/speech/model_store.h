#pragma once

#include "speech/download_error.h"
#include "speech/model_catalogue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vexila {

struct ModelDownloadCallbacks {
  std::function<void(qint64 have, qint64 total)> onProgress;  // may be empty
  CancelFlag cancelled;                                       // may be null: never cancelled
  std::function<void(std::optional<DownloadError>)> done;     // none: the model is in place
};

// The model files in the data directory: where each lives, which are there, which one
// recognition uses, and their downloads. A download in progress is kept beside the model
// as its part file (the model's name + ".part"); only a complete part file whose digest
// matches becomes the model. A model file of another size than the catalogue's (empty,
// cut short, or anything else put there) does not count as present: it is offered for
// download again, and the download replaces it.
class ModelStore {
 public:
  // Returns the file name of the model the user chose, if any.
  using ChosenModel = std::function<std::optional<QString>()>;

  ModelStore(QString directory, ChosenModel chosen, ModelCatalogue catalogue = modelCatalogue());

  const ModelCatalogue &catalogue() const { return _catalogue; }
  QString path(const ModelInfo &model) const;
  QString partPath(const ModelInfo &model) const;
  // Whether the model's file is there with the catalogue's size.
  bool has(const ModelInfo &model) const;
  // Whether the model's file holds the catalogue's digest (true where the catalogue has none).
  // Reads the whole file: call it on a worker thread; false when `shouldStop` says yes first.
  bool intact(const ModelInfo &model, const std::function<bool()> &shouldStop = {}) const;

  // The chosen model when it is in the catalogue and present, else the first present
  // model in catalogue order, else none.
  std::optional<ModelInfo> preferred() const;

  // Fetches the model (resuming its part file), checks its digest and moves it in place.
  // Network and disk work run on worker threads; the callbacks run on the main thread as
  // long as `owner` lives (destroying `owner` stops the download silently).
  void download(const ModelInfo &model, QObject *owner, ModelDownloadCallbacks callbacks) const;

  // Removes the model file and its part file where they exist.
  void deleteModel(const ModelInfo &model) const;

  // Removes the models of earlier releases and their part files; errors are ignored.
  void removeRetiredPhoWhisper() const;

 private:
  QString _directory;
  ChosenModel _chosen;
  ModelCatalogue _catalogue;
};

}  // namespace vexila
