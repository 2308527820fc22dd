#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace vexila {

// Ordered JSON: objects keep the order in which keys were written, as our files require.
using Json = nlohmann::ordered_json;

// A JSON value is missing or has the wrong type for what the reader expects.
class JsonTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A JSON string does not hold the text form the reader expects (e.g. a date-time).
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Readers of one key of a JSON object. `require*` throw JsonTypeError when the key is
// missing, null or of another type; `optional*` give nullopt for a missing or null key and
// throw JsonTypeError for another type.
const Json &requireObject(const Json &value, const char *what);
QString requireString(const Json &object, const char *key);
qint64 requireInt(const Json &object, const char *key);
double requireDouble(const Json &object, const char *key);
bool requireBool(const Json &object, const char *key);
std::optional<QString> optionalString(const Json &object, const char *key);
std::optional<qint64> optionalInt(const Json &object, const char *key);
std::optional<double> optionalDouble(const Json &object, const char *key);
std::optional<bool> optionalBool(const Json &object, const char *key);

// An integer JSON value (not a number with a fraction part such as 600.0).
qint64 intValue(const Json &value, const char *what);
QString stringValue(const Json &value, const char *what);

inline Json toJson(const QString &text) { return text.toStdString(); }
inline Json toJson(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(nullptr); }

}  // namespace vexila
