/*
 * Reads typed fields out of channel reply values and turns a missing key or a value of the wrong
 * type into a ValueTypeError that names the key. Every keyed read goes through field, which hands
 * back a shared default value for absent keys, so the optional readers treat missing and null
 * alike. Integer checks go through isInt, which accepts an unsigned value only when it fits
 * int64_t.
 */
#include "core/reply_fields.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void fail(const std::string &what, const std::string &wanted) {
  throw ValueTypeError(what + ": expected " + wanted);
}

// An absent key yields a static default-constructed value rather than failing, so callers always
// get a reference and decide for themselves whether absence is an error.
const ChannelValue &field(const ChannelValue &map, const std::string &key) {
  static const ChannelValue missing;
  auto it = map.find(key);
  return it == map.end() ? missing : *it;
}

// An unsigned value counts as an int only when it fits int64_t; for example 2^63 is rejected, so
// get<int64_t> in the callers cannot wrap it to a negative number.
bool isInt(const ChannelValue &value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return true;
  return value.is_number_unsigned() &&
         value.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max());
}

}  // namespace

void requireMap(const ChannelValue &value, const std::string &what) {
  if (!value.is_object()) fail(what, "a map");
}

int64_t requireIntValue(const ChannelValue &value, const std::string &what) {
  if (!isInt(value)) fail(what, "an int");
  return value.get<int64_t>();
}

int64_t requireInt(const ChannelValue &map, const std::string &key) {
  return requireIntValue(field(map, key), key);
}

int64_t requireNumberTruncated(const ChannelValue &map, const std::string &key) {
  const ChannelValue &value = field(map, key);
  if (isInt(value)) return value.get<int64_t>();
  if (!value.is_number_float()) fail(key, "a number");
  const double number = value.get<double>();
  // The bound 9.2e18 sits just under int64_t's maximum of about 9.22e18, so the cast below cannot
  // overflow; for example -2.7 gives -2 and 1.0E9 gives 1000000000.
  if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) fail(key, "a finite number");
  return int64_t(std::trunc(number));
}

std::string requireString(const ChannelValue &map, const std::string &key) {
  const ChannelValue &value = field(map, key);
  if (!value.is_string()) fail(key, "a string");
  return value.get<std::string>();
}

bool requireBool(const ChannelValue &map, const std::string &key) {
  const ChannelValue &value = field(map, key);
  if (!value.is_boolean()) fail(key, "a bool");
  return value.get<bool>();
}

std::optional<int64_t> optionalInt(const ChannelValue &map, const std::string &key) {
  const ChannelValue &value = field(map, key);
  // A null or absent value gives nothing, while any present non-int value still throws through
  // requireIntValue.
  if (value.is_null()) return std::nullopt;
  return requireIntValue(value, key);
}

std::optional<bool> optionalBool(const ChannelValue &map, const std::string &key) {
  const ChannelValue &value = field(map, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_boolean()) fail(key, "a bool");
  return value.get<bool>();
}
