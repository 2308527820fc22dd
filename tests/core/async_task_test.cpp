#include "core/async_task.h"

#include "core/run_async.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>
#include <stdexcept>

using namespace vexila;

namespace {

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
  int argc = 0;
  QCoreApplication app(argc, nullptr);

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

}  // namespace
