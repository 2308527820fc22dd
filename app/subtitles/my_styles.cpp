/*
 * Keeps the saved-style list in one JSON file with no copy held in memory: every call reads the
 * file through `load`, changes the list and writes the whole list back through `_save`.
 */
#include "subtitles/my_styles.h"

#include "core/atomic_file.h"
#include "core/json_file.h"

#include <QFile>
#include <QSet>

namespace vexila {

namespace {

// Any entry that is not an object, or that lacks a string name or a style object, throws. `load`
// then treats the whole file as empty instead of keeping the good entries.
QList<SavedStyle> stylesOf(const Json &json) {
  if (!json.is_array()) throw JsonTypeError("the saved styles are not a list");
  QList<SavedStyle> styles;
  for (const Json &entry : json) {
    requireObject(entry, "saved style");
    const auto style = entry.find("style");
    if (style == entry.end() || !style->is_object()) throw JsonTypeError("a saved style has no style object");
    styles.append({requireString(entry, "name"), SubtitleStyle::fromJson(*style)});
  }
  return styles;
}

}  // namespace

MyStyles::MyStyles(const QString &dataDir) : _path(dataDir + QStringLiteral("/my_styles.json")) {}

QList<SavedStyle> MyStyles::load() const {
  QFile file(_path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  try {
    return stylesOf(readJsonFile(file));
  } catch (const std::exception &) {
    return {};
  }
}

void MyStyles::add(const QString &name, const SubtitleStyle &style) const {
  QList<SavedStyle> styles = load();
  // Removing before appending keeps names unique and moves a replaced entry to the end.
  styles.removeIf([&](const SavedStyle &saved) { return saved.name == name; });
  styles.append({name, style});
  _save(styles);
}

void MyStyles::remove(const QString &name) const {
  QList<SavedStyle> styles = load();
  styles.removeIf([&](const SavedStyle &saved) { return saved.name == name; });
  _save(styles);
}

QString MyStyles::nextName() const {
  QSet<QString> taken;
  for (const SavedStyle &saved : load()) taken.insert(saved.name);
  // The loop ends because only finitely many names are taken. For example, with Mẫu 1 and Mẫu 3
  // saved it returns Mẫu 2.
  for (int n = 1;; ++n) {
    const QString name = QStringLiteral("Mẫu %1").arg(n);
    if (!taken.contains(name)) return name;
  }
}

void MyStyles::_save(const QList<SavedStyle> &styles) const {
  Json json = Json::array();
  for (const SavedStyle &saved : styles)
    json.push_back({{"name", toJson(saved.name)}, {"style", saved.style.toJson()}});
  writeFileAtomically(_path, QByteArray::fromStdString(json.dump()));
}

}  // namespace vexila
