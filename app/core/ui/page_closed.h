#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>

namespace vexila {

// Completes when `object` (a pushed page) is gone, for a coroutine to await.
inline QFuture<void> whenGone(QObject *object) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QObject::connect(object, &QObject::destroyed, [promise] { promise->finish(); });
  return promise->future();
}

}  // namespace vexila
