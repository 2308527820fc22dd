#include "core/app_settings.h"

#include "core/atomic_file.h"
#include "core/json_file.h"
#include "core/json_read.h"
#include "core/set_once.h"

#include <QDir>
#include <QFile>

namespace vexila {

namespace {

SetOnce<std::unique_ptr<AppSettings>> processSettings("settings");

ThemeMode themeModeNamed(const Json *value) {
  if (value && value->is_string()) {
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
      if (themeModeName(mode).toStdString() == value->get_ref<const std::string &>()) return mode;
  }
  return ThemeMode::system;
}

}  // namespace

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return "light";
    case ThemeMode::dark:
      return "dark";
    case ThemeMode::system:
      break;
  }
  return "system";
}

AppSettings::AppSettings(const QString &dataDir) : _file(QDir(dataDir).filePath("settings.json")) {
  try {
    _read();
  } catch (const std::exception &) {
    // A damaged file keeps what was read before the damage; the rest stays at the defaults.
  }
}

// Reads key by key in the file's order and stops at the first damaged value. A file without
// "onboarded" was written before the first-run guide existed, so it counts as onboarded.
void AppSettings::_read() {
  QFile file(_file);
  if (!file.open(QIODevice::ReadOnly)) return;
  const Json json = readJsonFile(file);
  requireObject(json, "settings");
  const auto theme = json.find("theme");
  _themeMode = themeModeNamed(theme == json.end() ? nullptr : &*theme);
  _model = optionalString(json, "model");
  _language = optionalString(json, "language").value_or("vi");
  _onboarded = optionalBool(json, "onboarded").value_or(true);
}

void AppSettings::_save() const {
  Json json = Json::object();
  json["theme"] = themeModeName(_themeMode).toStdString();
  json["model"] = toJson(_model);
  json["language"] = _language.toStdString();
  json["onboarded"] = _onboarded;
  writeFileAtomically(_file, QByteArray::fromStdString(json.dump()));
}

void AppSettings::setThemeMode(ThemeMode mode) {
  if (mode != _themeMode) {
    _themeMode = mode;
    emit themeModeChanged(mode);
  }
  _save();
}

void AppSettings::setModel(const std::optional<QString> &model) {
  if (model != _model) {
    _model = model;
    emit modelChanged(model);
  }
  _save();
}

void AppSettings::setLanguage(const QString &language) {
  if (language != _language) {
    _language = language;
    emit languageChanged(language);
  }
  _save();
}

void AppSettings::setOnboarded() {
  _onboarded = true;
  _save();
}

AppSettings &settings() { return *processSettings.get(); }

void setSettings(std::unique_ptr<AppSettings> settings) { processSettings.set(std::move(settings)); }

}  // namespace vexila
