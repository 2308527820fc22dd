/*
 * Runs speech recognition jobs one at a time, each in a detached thread. Each constructor chains
 * onto the static _idle future, so a job starts only after the previous job's finished promise
 * completes. Its worker calls runTranscription with pointers into the shared EngineCells, then
 * queues settle and finish back onto the application object's thread. cancel raises the engine's
 * flag and fails the result at once, while the serial chain still waits for the engine to return.
 */
#include "speech/transcribe_job.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vexila {

namespace {

// Shared with the engine; both sides read and write them through std::atomic_ref.
struct EngineCells {
  // alignas(4) gives the alignment std::atomic_ref<int32_t> needs; the engine receives raw
  // pointers to these two fields.
  alignas(4) int32_t progress = 0;
  alignas(4) int32_t cancel = 0;
};

}  // namespace

int transcribeThreadCount() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

// Starts ready, so the first job made runs without waiting.
QFuture<void> TranscribeJob::_idle = QtFuture::makeReadyFuture();

// Touched on the main thread only, apart from the cells.
struct TranscribeJob::State {
  std::shared_ptr<EngineCells> cells = std::make_shared<EngineCells>();
  QPromise<TranscribeResult> promise;
  bool settled = false;
  bool cancelSignalled = false;

  // The first outcome wins; later ones are dropped.
  void settle(const TranscribeResult *value, std::exception_ptr error) {
    // cancel can settle before the worker returns; the worker's later outcome then finds settled
    // set and is dropped, so the promise gets exactly one result or exception.
    if (settled) return;
    settled = true;
    if (error) {
      promise.setException(error);
    } else {
      promise.addResult(*value);
    }
    promise.finish();
  }
};

namespace {

bool cancelRequested(EngineCells &cells) {
  return std::atomic_ref<int32_t>(cells.cancel).load(std::memory_order_relaxed) != 0;
}

}  // namespace

TranscribeJob::TranscribeJob(int maxSegmentChars, const QString &modelPath, std::vector<float> samples, int threads,
                             const QString &vadModelPath, const QString &language, bool translate)
    : _state(std::make_shared<State>()) {
  _state->promise.start();
  auto request = std::make_shared<TranscribeRequest>();
  request->engineLibrary = speechEngineLibrary();
  request->maxSegmentChars = maxSegmentChars;
  request->modelPath = modelPath.toStdString();
  request->samples = std::move(samples);
  request->threads = threads;
  request->vadModelPath = vadModelPath.toStdString();
  request->language = language.toStdString();
  request->translate = translate;

  auto finished = std::make_shared<QPromise<void>>();
  finished->start();
  QFuture<void> previous = _idle;
  _idle = finished->future();

  // The continuation runs on the application object's thread. A job cancelled while waiting
  // settles without starting the engine, and it still finishes its promise so that later jobs
  // proceed.
  previous.then(QCoreApplication::instance(), [state = _state, request, finished]() {
    if (cancelRequested(*state->cells)) {
      state->settle(nullptr, std::make_exception_ptr(TranscribeCancelled()));
      finished->finish();
      return;
    }
    startWorker(state, request, finished);
  });
}

// Runs the engine call in a thread of its own and settles the job back on the
// main thread once the engine has returned.
void TranscribeJob::startWorker(std::shared_ptr<State> state, std::shared_ptr<TranscribeRequest> request,
                                std::shared_ptr<QPromise<void>> finished) {
  auto work = [state, request, finished]() {
    // The worker holds its own reference to the cells, so they stay valid while the engine writes
    // them even after the job object is gone.
    std::shared_ptr<EngineCells> cells = state->cells;
    auto outcome = std::make_shared<TranscribeResult>();
    std::exception_ptr error;
    try {
      *outcome = runTranscription(*request, &cells->progress, &cells->cancel);
    } catch (...) {
      error = std::current_exception();
    }
    // Frees the audio buffer on the worker thread rather than keeping it until the last owner of
    // the request lets go.
    request->samples = {};  // the copy is not needed past the engine call
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, outcome, error, finished]() {
          state->settle(outcome.get(), error);
          finished->finish();
        },
        Qt::QueuedConnection);
  };
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error &) {
    state->settle(nullptr, std::current_exception());
    finished->finish();
  }
}

QFuture<TranscribeResult> TranscribeJob::result() const { return _state->promise.future(); }

int TranscribeJob::progress() const {
  return std::atomic_ref<int32_t>(_state->cells->progress).load(std::memory_order_relaxed);
}

void TranscribeJob::cancel() {
  std::atomic_ref<int32_t>(_state->cells->cancel).store(1, std::memory_order_relaxed);
  // The engine flag is stored on every call, but the result is failed only on the first.
  if (_state->cancelSignalled) return;
  _state->cancelSignalled = true;
  _state->settle(nullptr, std::make_exception_ptr(TranscribeCancelled()));
}

}  // namespace vexila
