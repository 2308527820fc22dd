#include "core/json_read.h"

#include <limits>

namespace vexila {

namespace {

// For example, typeError("width", "an integer") throws "width: expected an integer"; being
// [[noreturn]] lets callers write a bare `if` with nothing after it.
[[noreturn]] void typeError(const char *what, const char *expected) {
  throw JsonTypeError(std::string(what) + ": expected " + expected);
}

// The value under `key`, or nullptr when the key is absent or null.
const Json *present(const Json &object, const char *key) {
  // A non-object parent is reported under the key being looked up, e.g. "hook: expected an
  // enclosing object".
  if (!object.is_object()) typeError(key, "an enclosing object");
  const auto it = object.find(key);
  // Null counts as absent, so an empty optional that toJson wrote as null reads back as nullopt.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json &required(const Json &object, const char *key) {
  const Json *value = present(object, key);
  if (!value) typeError(key, "a value");
  return *value;
}

// The value under `key` as `read` takes it, or nullopt when the key is absent or null.
template <typename T>
std::optional<T> optionalValue(const Json &object, const char *key, T (*read)(const Json &, const char *)) {
  const Json *value = present(object, key);
  if (!value) return std::nullopt;
  return read(*value, key);
}

// is_number also holds for integer JSON numbers, so 600 reads as 600.0.
double doubleValue(const Json &value, const char *what) {
  if (!value.is_number()) typeError(what, "a number");
  return value.get<double>();
}

bool boolValue(const Json &value, const char *what) {
  if (!value.is_boolean()) typeError(what, "a boolean");
  return value.get<bool>();
}

}  // namespace

const Json &requireObject(const Json &value, const char *what) {
  if (!value.is_object()) typeError(what, "an object");
  return value;
}

qint64 intValue(const Json &value, const char *what) {
  // Non-negative integers arrive as unsigned, so anything above qint64's maximum, such as 2^63, is
  // refused here instead of wrapping to a negative value.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max())) typeError(what, "a 64-bit integer");
    return qint64(unsignedValue);
  }
  // A number with a fraction part, including 600.0, fails here.
  if (!value.is_number_integer()) typeError(what, "an integer");
  return value.get<qint64>();
}

QString stringValue(const Json &value, const char *what) {
  if (!value.is_string()) typeError(what, "a string");
  return QString::fromStdString(value.get_ref<const std::string &>());
}

// The key doubles as the name in error messages.
QString requireString(const Json &object, const char *key) { return stringValue(required(object, key), key); }
qint64 requireInt(const Json &object, const char *key) { return intValue(required(object, key), key); }
double requireDouble(const Json &object, const char *key) { return doubleValue(required(object, key), key); }
bool requireBool(const Json &object, const char *key) { return boolValue(required(object, key), key); }

std::optional<QString> optionalString(const Json &object, const char *key) {
  return optionalValue(object, key, stringValue);
}
std::optional<qint64> optionalInt(const Json &object, const char *key) { return optionalValue(object, key, intValue); }
std::optional<double> optionalDouble(const Json &object, const char *key) {
  return optionalValue(object, key, doubleValue);
}
std::optional<bool> optionalBool(const Json &object, const char *key) { return optionalValue(object, key, boolValue); }

}  // namespace vexila
