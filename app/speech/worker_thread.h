#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

namespace vexila {

// Runs one task on a thread of its own and hands its results back to the thread this
// object lives on (the main thread). Destroying the object asks the task to stop and
// waits for it, so a task never outlives the object it posts to; results posted after
// that are dropped.
class WorkerThread : public QObject {
 public:
  explicit WorkerThread(QObject *parent = nullptr);
  ~WorkerThread() override;

  // Starts `task` on the worker thread; call once. The task should return soon after
  // stopRequested() turns true.
  void start(std::function<void()> task);
  bool stopRequested() const { return _stop.load(std::memory_order_relaxed); }

  // Runs `fn` on this object's thread, later, unless this object is destroyed first.
  // Callable from any thread.
  void post(std::function<void()> fn);

 private:
  std::thread _thread;
  std::atomic<bool> _stop{false};
};

// Runs `work(worker)` on a new worker thread owned by `owner`, then `done(result)` on the
// main thread unless `owner` was destroyed first (which also asks `work` to stop and waits).
template <typename Work, typename Done>
void runInBackground(QObject *owner, Work work, Done done) {
  auto *worker = new WorkerThread(owner);
  worker->start([worker, work = std::move(work), done = std::move(done)] {
    auto result = work(*worker);
    worker->post([worker, done, result = std::move(result)] {
      worker->deleteLater();
      done(result);
    });
  });
}

}  // namespace vexila
