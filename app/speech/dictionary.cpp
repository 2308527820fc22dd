/*
 * Keeps the correction dictionary in one JSON file. load reads and checks it into an ordered
 * replacement list. add and remove each reload the file, change the list and rewrite the whole
 * file, so every edit sees what the previous one saved.
 */
#include "speech/dictionary.h"

#include "core/atomic_file.h"
#include "core/json_file.h"
#include "core/json_read.h"

#include <QFile>

#include <stdexcept>

namespace vexila {

namespace {

Replacements entriesOf(const Json &json, const QString &path) {
  // A wrong shape throws JsonTypeError, which load lets through; only text that is not JSON reads
  // as empty.
  if (!json.is_object()) throw JsonTypeError(path.toStdString() + " does not hold a JSON object");
  Replacements entries;
  for (const auto &[key, value] : json.items()) {
    if (!value.is_string()) throw JsonTypeError(path.toStdString() + ": an entry is not a string");
    entries.append({QString::fromStdString(key), QString::fromStdString(value.get<std::string>())});
  }
  return entries;
}

}  // namespace

Dictionary::Dictionary(const QString &dataDir) : _path(dataDir + QStringLiteral("/dictionary.json")) {}

Replacements Dictionary::load() const {
  QFile file(_path);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(_path, file.errorString()).toStdString());
  }
  // A damaged file must not stop recognition: it reads as empty and the next change rewrites it.
  try {
    return entriesOf(readJsonFile(file), _path);
  } catch (const JsonFormatError &) {
    return {};
  }
}

void Dictionary::add(const QString &find, const QString &replacement) const {
  // Only the key is lower-cased and trimmed, and an existing entry is found by exact match on that
  // form. So "Hanoi" and "hanoi " share one entry.
  const QString key = find.trimmed().toLower();
  Replacements entries = load();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const auto &entry) { return entry.first == key; });
  if (it != entries.end()) {
    it->second = replacement.trimmed();
  } else {
    entries.append({key, replacement.trimmed()});
  }
  save(entries);
}

void Dictionary::remove(const QString &key) const {
  Replacements entries = load();
  // The key is compared as given, without trimming or lower-casing, so it must be passed in its
  // stored form.
  entries.removeIf([&](const auto &entry) { return entry.first == key; });
  save(entries);
}

void Dictionary::save(const Replacements &entries) const {
  Json json = Json::object();
  // Assigning a repeated find text overwrites the earlier one, so a duplicate in the list keeps
  // only its last replacement.
  for (const auto &[find, replacement] : entries) json[find.toStdString()] = replacement.toStdString();
  writeFileAtomically(_path, QByteArray::fromStdString(json.dump()));
}

}  // namespace vexila
