#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <coroutine>
#include <exception>
#include <memory>

namespace vexila {

// Sequential asynchronous work written as a coroutine: `co_await` a QFuture suspends the
// work until the future is done and resumes it on the main thread, where it returns the
// future's result or rethrows its exception. A function returning AsyncTask runs at once up
// to its first suspension; its `future` completes when the body returns or throws.
//
//   AsyncTask load() { const auto info = co_await VideoEngineClient::probe(path); ... }
struct AsyncTask {
  QFuture<void> future;

  struct promise_type {
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();

    AsyncTask get_return_object() {
      promise->start();
      return AsyncTask{promise->future()};
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() { promise->finish(); }
    void unhandled_exception() {
      promise->setException(std::current_exception());
      promise->finish();
    }
  };
};

template <typename T>
struct QFutureAwaiter {
  QFuture<T> future;

  bool await_ready() const { return future.isFinished(); }
  void await_suspend(std::coroutine_handle<> handle) {
    // A continuation that takes the future runs whether it succeeded or failed; the
    // application object as context brings the resumption to the main thread.
    future.then(QCoreApplication::instance(), [handle](QFuture<T>) { handle.resume(); });
  }
  T await_resume() {
    if constexpr (std::is_void_v<T>) {
      future.waitForFinished();  // rethrows the work's exception
    } else {
      return future.result();
    }
  }
};

// Await only named futures and tasks (`auto saved = project.save(); co_await saved;`): this
// compiler destroys some temporaries of a `co_await` expression twice, so the operand holds none.
template <typename T>
QFutureAwaiter<T> operator co_await(const QFuture<T> &future) {
  return QFutureAwaiter<T>{future};
}

inline QFutureAwaiter<void> operator co_await(const AsyncTask &task) { return QFutureAwaiter<void>{task.future}; }

}  // namespace vexila
