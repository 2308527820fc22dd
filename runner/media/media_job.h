#pragma once

#include "core/method_channel.h"

#include <QThreadPool>

#include <functional>
#include <memory>

namespace vexila::media {

// Delivers a job's outcome (the reply value or an error reply); called exactly once, from any thread.
using JobCompletion = std::function<void(MethodReply)>;

// A long, exclusive job of the video engine (audio extraction, burn-in). The engine keeps
// the running job in its one job slot: it refuses a second job with "busy", reads
// `progress` and forwards `cancel` on the main thread, and clears the slot on the main
// thread just before the job's reply is delivered.
class MediaJob : public std::enable_shared_from_this<MediaJob> {
 public:
  virtual ~MediaJob() = default;

  // Starts the work; called once on the main thread. `workers` is the engine's pool for
  // user-initiated work. `done` may be called before `start` returns.
  virtual void start(QThreadPool &workers, JobCompletion done) = 0;
  // Percent done, 0 to 100; called on the main thread.
  virtual int progress() const = 0;
  // Asks the job to stop; it then ends through its own completion (code "cancelled").
  virtual void cancel() = 0;
};

}  // namespace vexila::media
