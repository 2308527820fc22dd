#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>

namespace vexila {

// A process-wide value that start-up sets exactly once. Setting it again, or reading it
// before it is set, is a programming error that stops the process with the value's name.
template <typename T>
class SetOnce {
 public:
  explicit constexpr SetOnce(const char *name) : _name(name) {}

  void set(T value) {
    if (_value) qFatal("%s is set twice", _name);
    _value = std::move(value);
  }
  const T &get() const {
    if (!_value) qFatal("%s is read before it is set", _name);
    return *_value;
  }
  bool isSet() const { return _value.has_value(); }

 private:
  const char *_name;
  std::optional<T> _value;
};

}  // namespace vexila
