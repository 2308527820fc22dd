/*
 * Wraps the method channel named by ImportChannel::channelName. The three static queries each send
 * a call with a null argument and expect null or a string, and setListener routes calls from the
 * native side to the Listener's functions.
 */
#include "core/import_channel.h"

#include "core/channel_call.h"
#include "core/json_read.h"

namespace vexila {

namespace {

MethodChannel importChannel() { return MethodChannel(ImportChannel::channelName); }

QFuture<std::optional<QString>> callForOptionalString(const char *method) {
  return callChannel<std::optional<QString>>(importChannel(), method, nullptr,
                                             [method](const ChannelValue &value) -> std::optional<QString> {
                                               // A null reply means no value; anything else goes
                                               // through stringValue, and whatever that throws
                                               // fails the future through callChannel.
                                               if (value.is_null()) return std::nullopt;
                                               return stringValue(value, method);
                                             });
}

void dispatchToListener(const ImportChannel::Listener &listener, const MethodCall &call) {
  const ChannelValue &argument = call.arguments;
  if (call.method == "sharedFailed") {
    if (listener.sharedFailed) listener.sharedFailed();
    return;
  }
  // sharedFailed carries no argument; the other two need a string, so a call with any other
  // argument, or with an unknown method, is dropped.
  if (!argument.is_string()) return;
  const QString text = QString::fromStdString(argument.get<std::string>());
  if (call.method == "shared" && listener.shared) listener.shared(text);
  if (call.method == "sharedText" && listener.sharedText) listener.sharedText(text);
}

}  // namespace

QFuture<std::optional<QString>> ImportChannel::takeSharedText() { return callForOptionalString("takeSharedText"); }

QFuture<std::optional<QString>> ImportChannel::takeShared() { return callForOptionalString("takeShared"); }

QFuture<std::optional<QString>> ImportChannel::pickFile() { return callForOptionalString("pickFile"); }

void ImportChannel::setListener(Listener listener) {
  importChannel().setMethodCallHandler([listener = std::move(listener)](const MethodCall &call, ReplySink reply) {
    // The null reply goes out before dispatching, so the native side is answered even when the
    // matching listener function is empty or throws.
    reply(MethodReply::value(nullptr));
    dispatchToListener(listener, call);
  });
}

void ImportChannel::clearListener() { importChannel().setMethodCallHandler(nullptr); }

}  // namespace vexila
