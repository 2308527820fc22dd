#pragma once

#include "speech/engine_binding.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace vexila {

// What every caller but the developer bench passes as the longest segment.
inline constexpr int kLongestSegmentChars = 42;
// The engine's thread count: the machine's processors, limited to 1..4.
int transcribeThreadCount();

// The error a cancelled recognition ends with.
class TranscribeCancelled : public std::runtime_error {
 public:
  TranscribeCancelled() : std::runtime_error("cancelled") {}
};

// One recognition run in a worker thread of its own. Runs start strictly one
// after another in the order the jobs were made, across the whole process. The
// progress cell and the cancel flag are plain 32-bit integers shared with the
// engine; they live until the engine has returned, even past a cancel.
// Construct, cancel and read progress on the application's main thread, which
// must run a Qt event loop.
class TranscribeJob {
 public:
  TranscribeJob(int maxSegmentChars, const QString &modelPath, std::vector<float> samples, int threads,
                const QString &vadModelPath = QString(), const QString &language = QStringLiteral("vi"),
                bool translate = false);

  // Completes with the result, or fails with the engine's error, or fails with
  // TranscribeCancelled as soon as cancel() is called.
  QFuture<TranscribeResult> result() const;
  // Percent done, 0..100, as last written by the engine.
  int progress() const;
  void cancel();

 private:
  struct State;
  std::shared_ptr<State> _state;

  static void startWorker(std::shared_ptr<State> state, std::shared_ptr<TranscribeRequest> request,
                          std::shared_ptr<QPromise<void>> finished);

  // Completes when the most recently made job has finished.
  static QFuture<void> _idle;
};

}  // namespace vexila
