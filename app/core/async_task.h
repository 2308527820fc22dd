#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace vexila {

// Thrown by `co_await` on a future that ended cancelled without a result: the work behind it
// was given up, most often because the object that owned it was deleted.
class WorkAbandoned : public std::runtime_error {
 public:
  WorkAbandoned() : std::runtime_error("the awaited work was abandoned") {}
};

// The object a coroutine belongs to: a member coroutine of a QObject belongs to that object,
// any other coroutine to nobody.
class CoroutineOwner {
 public:
  CoroutineOwner() = default;
  explicit CoroutineOwner(const QObject &object) : _object(const_cast<QObject *>(&object)), _owned(true) {}

  // True once the owning object has been deleted. Asked on the main thread, where owners live.
  bool gone() const { return _owned && _object.isNull(); }

 private:
  QPointer<QObject> _object;
  bool _owned = false;
};

// Sequential asynchronous work written as a coroutine: `co_await` a QFuture suspends the
// work until the future is done and resumes it on the main thread, where it returns the
// future's result or rethrows its exception. A function returning AsyncTask runs at once up
// to its first suspension; its `future` completes when the body returns or throws.
//
//   AsyncTask load() { const auto info = co_await VideoEngineClient::probe(path); ... }
//
// A member coroutine of a QObject dies with its object: once the object is deleted, the
// coroutine is never resumed again. When what it awaits completes, its frame is destroyed
// instead, on the main thread: its locals' destructors run (a working file removed by a local
// is removed only after the worker that wrote it has finished) and its `future` ends cancelled,
// which in turn destroys a coroutine of the same object awaiting it.
struct AsyncTask {
  QFuture<void> future;

  struct promise_type;
};

template <typename T>
struct QFutureAwaiter {
  QFuture<T> future;
  CoroutineOwner owner;

  bool await_ready() const { return future.isFinished(); }
  void await_suspend(std::coroutine_handle<> handle) {
    // The application object as context brings the step to the main thread, where the owner
    // is asked. A continuation that takes the future runs when it succeeded or failed; one
    // that ended cancelled skips it and reaches onCanceled instead.
    const auto step = [handle, owner = owner] {
      if (owner.gone()) {
        handle.destroy();
      } else {
        handle.resume();
      }
    };
    QObject *const context = QCoreApplication::instance();
    future.then(context, [step](QFuture<T>) { step(); }).onCanceled(context, step);
  }
  T await_resume() {
    future.waitForFinished();  // rethrows the work's exception
    if constexpr (std::is_void_v<T>) {
      if (future.isCanceled()) throw WorkAbandoned();
    } else {
      if (future.resultCount() == 0) throw WorkAbandoned();
      return future.result();
    }
  }
};

struct AsyncTask::promise_type {
  std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
  CoroutineOwner owner;

  promise_type() = default;
  // A member coroutine receives its object first.
  template <typename Object, typename... Arguments>
  requires std::derived_from<std::remove_cvref_t<Object>, QObject>
  explicit promise_type(Object &object, Arguments &...) : owner(object) {}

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

  // Await only named futures and tasks (`auto saved = project.save(); co_await saved;`): this
  // compiler destroys some temporaries of a `co_await` expression twice, so the operand holds none.
  template <typename T>
  QFutureAwaiter<T> await_transform(const QFuture<T> &awaited) const {
    return QFutureAwaiter<T>{awaited, owner};
  }
  QFutureAwaiter<void> await_transform(const AsyncTask &task) const { return QFutureAwaiter<void>{task.future, owner}; }
};

}  // namespace vexila
