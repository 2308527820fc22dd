#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vexila {

enum class ThemeMode { system, light, dark };

// The user's four choices kept in "settings.json" in the data folder. Reading never fails;
// each setter notifies the watchers of a changed value and then rewrites the whole file,
// throwing std::system_error when that fails (the value in memory has changed already).
class AppSettings : public QObject {
  Q_OBJECT

 public:
  explicit AppSettings(const QString &dataDir);

  QString filePath() const { return _file; }
  ThemeMode themeMode() const { return _themeMode; }
  std::optional<QString> model() const { return _model; }  // file name of the chosen speech model
  QString language() const { return _language; }           // for new projects: a language code or "auto"
  bool onboarded() const { return _onboarded; }            // the first-run guide is done or not needed

  void setThemeMode(ThemeMode mode);
  void setModel(const std::optional<QString> &model);
  void setLanguage(const QString &language);
  void setOnboarded();

 signals:
  void themeModeChanged(ThemeMode mode);
  void modelChanged(const std::optional<QString> &model);
  void languageChanged(const QString &language);

 private:
  void _read();
  void _save() const;

  QString _file;
  ThemeMode _themeMode = ThemeMode::system;
  std::optional<QString> _model;
  QString _language = "vi";
  bool _onboarded = false;
};

QString themeModeName(ThemeMode mode);

// The settings of this process, set once by start-up ("settings").
AppSettings &settings();
void setSettings(std::unique_ptr<AppSettings> settings);

}  // namespace vexila
