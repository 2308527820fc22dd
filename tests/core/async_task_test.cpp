#include "core/async_task.h"

#include "core/run_async.h"

#include <QCoreApplication>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace vexila;

namespace {

// The program's application, made on first use and kept to its end: the global thread pool the
// other tests of this program use goes down with an application.
QCoreApplication &application() {
  static int argc = 0;
  static auto *app = new QCoreApplication(argc, nullptr);
  return *app;
}

// Waits for `future` while serving the main thread's events, as a screen would.
template <typename T>
void serveUntilDone(const QFuture<T> &future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

AsyncTask addOnWorkers(int &total, QThread *&resumedOn) {
  const QFuture<int> first = runAsync([] { return 20; });
  total += co_await first;
  const QFuture<int> second = runAsync([] { return 22; });
  total += co_await second;
  resumedOn = QThread::currentThread();
}

AsyncTask failHalfway(int &reached) {
  reached = 1;
  const QFuture<void> failing = runAsync([] { throw std::runtime_error("boom"); });
  co_await failing;
  reached = 2;
}

TEST(AsyncTask, ResumesOnTheMainThreadWithResultsAndErrors) {
  QCoreApplication &app = application();

  int total = 0;
  QThread *resumedOn = nullptr;
  const AsyncTask sum = addOnWorkers(total, resumedOn);
  serveUntilDone(sum.future);
  EXPECT_EQ(total, 42);
  EXPECT_EQ(resumedOn, app.thread());

  int reached = 0;
  AsyncTask failing = failHalfway(reached);
  serveUntilDone(failing.future);
  EXPECT_EQ(reached, 1);
  EXPECT_THROW(failing.future.waitForFinished(), std::runtime_error);
}

// Counts its destructions: a local that tidies up when its coroutine ends.
struct Tidy {
  int &count;
  ~Tidy() { ++count; }
};

class Owner : public QObject {
 public:
  // Awaits `gate` in an inner coroutine of this object, then sets `resumed`.
  AsyncTask waitFor(QFuture<void> gate, bool &resumed, int &tidied) {
    const Tidy tidy{tidied};
    const AsyncTask inner = _wait(gate, tidied);
    co_await inner;
    resumed = true;
  }

 private:
  AsyncTask _wait(QFuture<void> gate, int &tidied) {
    const Tidy tidy{tidied};
    co_await gate;
  }
};

AsyncTask awaitTask(AsyncTask task, bool &abandoned) {
  try {
    co_await task;
  } catch (const WorkAbandoned &) {
    abandoned = true;
  }
}

TEST(AsyncTask, AMemberCoroutineDiesWithItsObject) {
  application();
  for (const bool deleteOwner : {false, true}) {
    QPromise<void> gate;
    gate.start();
    auto owner = std::make_unique<Owner>();
    bool resumed = false;
    int tidied = 0;
    const AsyncTask task = owner->waitFor(gate.future(), resumed, tidied);
    bool abandoned = false;
    const AsyncTask caller = awaitTask(task, abandoned);
    if (deleteOwner) owner.reset();
    gate.finish();
    serveUntilDone(caller.future);

    EXPECT_EQ(resumed, !deleteOwner) << deleteOwner;
    EXPECT_EQ(tidied, 2) << deleteOwner;  // each frame's locals were destroyed either way
    EXPECT_EQ(task.future.isCanceled(), deleteOwner);
    EXPECT_EQ(abandoned, deleteOwner);
  }
}

}  // namespace
