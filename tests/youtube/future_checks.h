#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QString>

#include <exception>
#include <gtest/gtest.h>
#include <type_traits>

// Runs the event loop until `future` is done; its result, or its exception thrown.
template <typename T>
T awaitFuture(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if constexpr (std::is_void_v<T>) {
    future.waitForFinished();
  } else {
    return future.result();
  }
}

// The message of the exception `future` fails with, which must be of type E.
template <typename E, typename T>
QString failureOf(QFuture<T> future) {
  try {
    awaitFuture(future);
  } catch (const E &e) {
    return QString::fromUtf8(e.what());
  } catch (const std::exception &e) {
    ADD_FAILURE() << "failed otherwise: " << e.what();
    return {};
  }
  ADD_FAILURE() << "did not fail";
  return {};
}
