/*
 * Tracks the application's model downloads for the screens. start marks a download as running and
 * either fetches it or queues it behind one shared fetch of the voice-activity model. The store
 * then calls back with progress and an outcome. finish clears the running state and records an
 * error, unless the user cancelled.
 */
#include "speech/downloads.h"

#include <atomic>
#include <memory>
#include <utility>

namespace vexila {

namespace {

// Reports closer together than half a percent would only make screens rebuild.
constexpr double kReportStep = 0.005;

}  // namespace

Downloads::Downloads(ModelStore store, OnDone onDone, QObject *parent)
    : QObject(parent), _store(std::move(store)), _onDone(std::move(onDone)) {}

void Downloads::start(const ModelInfo &model) {
  if (isDownloading(model)) return;
  // An entry in _progress is what marks the model as running until finish removes it.
  _progress.insert(model.file, 0.0);
  _lastReported.insert(model.file, 0.0);
  _errors.remove(model.file);
  _cancelled.remove(model.file);
  _cancelFlags.insert(model.file, std::make_shared<std::atomic<bool>>(false));
  emit changed();

  const ModelInfo &voiceActivity = _store.catalogue().voiceActivity;
  // The voice-activity model itself, or any model once that file is present, skips the wait.
  if (model.file == voiceActivity.file || _store.has(voiceActivity)) {
    fetch(model);
    return;
  }
  afterVoiceActivityModel([this, model](std::optional<DownloadError> error) {
    if (error)
      finish(model, error);
    else
      fetch(model);
  });
}

void Downloads::cancel(const ModelInfo &model) {
  _cancelled.insert(model.file);
  if (const CancelFlag flag = _cancelFlags.value(model.file)) *flag = true;
}

bool Downloads::isDownloading(const ModelInfo &model) const { return _progress.contains(model.file); }

double Downloads::overall() const {
  if (_progress.isEmpty()) return 0.0;
  double sum = 0.0;
  for (double fraction : _progress) sum += fraction;
  return sum / double(_progress.size());
}

// Two downloads that both miss the voice-activity model share one fetch of it, since
// both would write the same part file.
void Downloads::afterVoiceActivityModel(Continue next) {
  if (_voiceActivityWaiters) {
    _voiceActivityWaiters->append(std::move(next));
    return;
  }
  _voiceActivityWaiters = QList<Continue>{std::move(next)};
  ModelDownloadCallbacks callbacks;
  callbacks.done = [this](std::optional<DownloadError> error) {
    // The waiter list is cleared before the waiters run, so a call made from a waiter finds no
    // shared fetch running.
    const QList<Continue> waiters = *std::exchange(_voiceActivityWaiters, std::nullopt);
    for (const Continue &waiter : waiters) waiter(error);
  };
  // This shared fetch gets no cancel flag or progress callback, so only its outcome reaches the
  // waiters.
  _store.download(_store.catalogue().voiceActivity, this, std::move(callbacks));
}

void Downloads::fetch(const ModelInfo &model) {
  ModelDownloadCallbacks callbacks;
  callbacks.cancelled = _cancelFlags.value(model.file);
  callbacks.onProgress = [this, model](qint64 have, qint64 total) { report(model, have, total); };
  callbacks.done = [this, model](std::optional<DownloadError> error) { finish(model, error); };
  _store.download(model, this, std::move(callbacks));
}

void Downloads::report(const ModelInfo &model, qint64 have, qint64 total) {
  if (total <= 0) return;
  const double fraction = double(have) / double(total);
  // Drops reports less than half a percent apart but always lets 1.0 through. Example: after 0.10,
  // a report of 0.103 is dropped and 0.106 is shown.
  if (fraction - _lastReported.value(model.file) < kReportStep && fraction < 1.0) return;
  _lastReported.insert(model.file, fraction);
  _progress.insert(model.file, fraction);
  emit changed();
}

void Downloads::finish(const ModelInfo &model, const std::optional<DownloadError> &error) {
  if (!error) {
    if (_onDone) _onDone(model);
  } else if (error->kind == DownloadError::Kind::Network || !_cancelled.contains(model.file)) {
    _errors.insert(model.file, error->message);
  }
  _progress.remove(model.file);
  _lastReported.remove(model.file);
  _cancelFlags.remove(model.file);
  emit changed();
}

}  // namespace vexila
