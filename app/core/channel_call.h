#pragma once

#include "core/method_channel.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <type_traits>

namespace vexila {

// Sends one call on `channel` and returns a future completed on the main thread with
// `convert(reply value)`, or failed with ChannelError, NotImplementedError or whatever
// `convert` throws (JsonTypeError for a reply of the wrong shape).
template <typename T, typename Convert>
QFuture<T> callChannel(const MethodChannel &channel, const char *method, ChannelValue arguments, Convert convert) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> future = promise->future();
  channel.invokeMethod(method, std::move(arguments), [promise, method, convert](const MethodReply &reply) {
    try {
      if (reply.isError()) throw reply.error();
      if (reply.isNotImplemented()) throw NotImplementedError(method);
      if constexpr (std::is_void_v<T>)
        convert(reply.value());
      else
        promise->addResult(convert(reply.value()));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

}  // namespace vexila
