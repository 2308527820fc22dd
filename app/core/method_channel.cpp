#include "core/method_channel.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace vexila {

namespace {

std::string describe(const std::string &code, const std::optional<std::string> &message) {
  return message ? code + ": " + *message : code;
}

// Handlers of every channel end in the process, keyed by channel name and receiving side.
class HandlerRegistry {
 public:
  static HandlerRegistry &instance() {
    static HandlerRegistry registry;
    return registry;
  }

  void set(const std::string &name, MethodChannel::Side side, MethodCallHandler handler) {
    std::lock_guard lock(_mutex);
    if (handler)
      _handlers[{name, side}] = std::make_shared<MethodCallHandler>(std::move(handler));
    else
      _handlers.erase({name, side});
  }

  std::shared_ptr<MethodCallHandler> find(const std::string &name, MethodChannel::Side side) {
    std::lock_guard lock(_mutex);
    auto it = _handlers.find({name, side});
    return it == _handlers.end() ? nullptr : it->second;
  }

 private:
  std::mutex _mutex;
  std::map<std::pair<std::string, MethodChannel::Side>, std::shared_ptr<MethodCallHandler>> _handlers;
};

void postToMainThread(std::function<void()> work) {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app) throw std::logic_error("method channels need a QCoreApplication");
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// A reply sink that hands the first reply to `onReply` on the main thread and drops any later one.
ReplySink replyOnMainThread(ReplyCallback onReply) {
  auto replied = std::make_shared<std::atomic_bool>(false);
  return [replied, onReply = std::move(onReply)](MethodReply reply) {
    if (replied->exchange(true)) return;
    // A job that ends after the program's event loop is gone (the window closed while a
    // thumbnail was being made) has nobody left to answer: its reply is dropped.
    if (!QCoreApplication::instance()) return;
    postToMainThread([onReply, reply = std::move(reply)] { onReply(reply); });
  };
}

MethodChannel::Side otherSide(MethodChannel::Side side) {
  return side == MethodChannel::Side::App ? MethodChannel::Side::Platform : MethodChannel::Side::App;
}

}  // namespace

ChannelError::ChannelError(std::string code, std::optional<std::string> message, ChannelValue details)
    : std::runtime_error(describe(code, message)),
      _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)) {}

NotImplementedError::NotImplementedError(const std::string &method)
    : std::runtime_error("not implemented: " + method) {}

MethodReply::MethodReply(Kind kind, ChannelValue value, ChannelError error)
    : _kind(kind), _value(std::move(value)), _error(std::move(error)) {}

MethodReply MethodReply::value(ChannelValue value) {
  return MethodReply(Kind::Value, std::move(value), ChannelError(""));
}

MethodReply MethodReply::error(std::string code, std::optional<std::string> message, ChannelValue details) {
  return MethodReply(Kind::Error, nullptr, ChannelError(std::move(code), std::move(message), std::move(details)));
}

MethodReply MethodReply::notImplemented() { return MethodReply(Kind::NotImplemented, nullptr, ChannelError("")); }

MethodChannel::MethodChannel(std::string name, Side side) : _name(std::move(name)), _side(side) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  HandlerRegistry::instance().set(_name, _side, std::move(handler));
}

MethodCallHandler MethodChannel::methodCallHandler() const {
  const auto handler = HandlerRegistry::instance().find(_name, _side);
  return handler ? *handler : MethodCallHandler();
}

void MethodChannel::invokeMethod(const std::string &method, ChannelValue arguments, ReplyCallback onReply) const {
  MethodCall call{method, std::move(arguments)};
  postToMainThread([name = _name, receiver = otherSide(_side), call = std::move(call),
                    sink = replyOnMainThread(std::move(onReply))] {
    auto handler = HandlerRegistry::instance().find(name, receiver);
    if (!handler) {
      sink(MethodReply::notImplemented());
      return;
    }
    // A handler fault is answered like any failure instead of unwinding through the event loop.
    try {
      (*handler)(call, sink);
    } catch (const std::exception &e) {
      sink(MethodReply::error("internal_error", e.what()));
    }
  });
}

}  // namespace vexila
