#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

namespace vexila {

// Runs `work` on the global thread pool. The future carries its result, or the very
// exception it threw (QtConcurrent::run would wrap foreign exceptions in QUnhandledException),
// so callers catch the same error types as in synchronous code.
template <typename Work>
auto runAsync(Work work) -> QFuture<std::invoke_result_t<Work>> {
  using Result = std::invoke_result_t<Work>;
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<Result>) {
        work();
      } else {
        promise->addResult(work());
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

}  // namespace vexila
