#include "speech/dictionary.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

Replacements entriesOf(const Json& json, const QString& path) {
  if (!json.is_object()) fail(QStringLiteral("%1 does not hold a JSON object").arg(path));
  Replacements entries;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) fail(QStringLiteral("%1: the entry for a word is not a text").arg(path));
    entries.append({QString::fromStdString(key), QString::fromStdString(value.get<std::string>())});
  }
  return entries;
}

void writeFlushed(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  }
  if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
    const QString reason = file.errorString();
    file.close();
    QFile::remove(path);
    fail(QStringLiteral("cannot write %1: %2").arg(path, reason));
  }
  file.close();
}

}  // namespace

Dictionary::Dictionary(const QString& dataDir) : _path(dataDir + QStringLiteral("/dictionary.json")) {}

Replacements Dictionary::load() const {
  QFile file(_path);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("cannot read %1: %2").arg(_path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // A damaged file must not stop recognition: it reads as empty and the next change rewrites it.
  const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (json.is_discarded()) return {};
  return entriesOf(json, _path);
}

void Dictionary::add(const QString& find, const QString& replacement) const {
  const QString key = find.trimmed().toLower();
  Replacements entries = load();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const auto& entry) { return entry.first == key; });
  if (it != entries.end()) {
    it->second = replacement.trimmed();
  } else {
    entries.append({key, replacement.trimmed()});
  }
  save(entries);
}

void Dictionary::remove(const QString& key) const {
  Replacements entries = load();
  entries.removeIf([&](const auto& entry) { return entry.first == key; });
  save(entries);
}

void Dictionary::save(const Replacements& entries) const {
  Json json = Json::object();
  for (const auto& [find, replacement] : entries) json[find.toStdString()] = replacement.toStdString();
  const QString temp = _path + QStringLiteral(".tmp");
  writeFlushed(temp, QByteArray::fromStdString(json.dump()));
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(_path).constData()) != 0) {
    QFile::remove(temp);
    fail(QStringLiteral("cannot replace %1").arg(_path));
  }
}
