#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace vexila {

// In-process named method channels between the application and the native media engine.
//
// A call is a method name and an argument value; a reply is a value, an error
// {code, message, details} or "not implemented". Values are the standard codec's:
// null, bool, 64-bit int, double, string, list, string-keyed map (ordered_json keeps
// insertion order). Calls and replies are always delivered on the main thread through
// the Qt event loop, whichever thread produced the reply.

using ChannelValue = nlohmann::ordered_json;

// An error reply; on the application side it is thrown as the operation's failure.
class ChannelError : public std::runtime_error {
 public:
  ChannelError(std::string code, std::optional<std::string> message = std::nullopt, ChannelValue details = nullptr);

  const std::string &code() const { return _code; }
  const std::optional<std::string> &message() const { return _message; }
  const ChannelValue &details() const { return _details; }

 private:
  std::string _code;
  std::optional<std::string> _message;
  ChannelValue _details;
};

// The standard reply to a method that the receiving side does not handle.
class NotImplementedError : public std::runtime_error {
 public:
  explicit NotImplementedError(const std::string &method);
};

// The outcome of one call: a value, an error, or "not implemented".
class MethodReply {
 public:
  static MethodReply value(ChannelValue value);
  static MethodReply error(std::string code, std::optional<std::string> message = std::nullopt,
                           ChannelValue details = nullptr);
  static MethodReply notImplemented();

  bool isValue() const { return _kind == Kind::Value; }
  bool isError() const { return _kind == Kind::Error; }
  bool isNotImplemented() const { return _kind == Kind::NotImplemented; }
  const ChannelValue &value() const { return _value; }
  // The error of an error reply (code "" for other kinds).
  const ChannelError &error() const { return _error; }

 private:
  enum class Kind { Value, Error, NotImplemented };
  MethodReply(Kind kind, ChannelValue value, ChannelError error);
  Kind _kind;
  ChannelValue _value;
  ChannelError _error;
};

struct MethodCall {
  std::string method;
  ChannelValue arguments;  // null when the call has no arguments
};

// Delivers the reply of one call; may be called once, from any thread.
using ReplySink = std::function<void(MethodReply)>;
using MethodCallHandler = std::function<void(const MethodCall &, ReplySink)>;
using ReplyCallback = std::function<void(const MethodReply &)>;

// One end of a named channel. The application end and the native (platform) end of the
// same name talk to each other; each end installs a handler for the calls it receives.
class MethodChannel {
 public:
  enum class Side { App, Platform };

  explicit MethodChannel(std::string name, Side side = Side::App);

  const std::string &name() const { return _name; }

  // Installs (or, with an empty handler, removes) the handler for calls sent by the
  // other side. Without a handler, calls are answered "not implemented".
  void setMethodCallHandler(MethodCallHandler handler) const;
  // The handler installed now, empty when there is none: whoever stands in for it for a while
  // puts exactly this one back.
  MethodCallHandler methodCallHandler() const;

  // Sends a call to the other side; `onReply` runs later on the main thread, never
  // before this function returns.
  void invokeMethod(const std::string &method, ChannelValue arguments, ReplyCallback onReply) const;

 private:
  std::string _name;
  Side _side;
};

}  // namespace vexila
