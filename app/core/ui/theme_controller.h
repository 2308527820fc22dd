#pragma once

#include "core/app_settings.h"

#include <QObject>
#include <QPointer>

namespace vexila {

class DesktopAppearance;

// Keeps the application's theme in step with the settings' theme mode ("Theo hệ thống"
// follows the desktop's preference). A change fades the old look into the new one over
// 200 ms in `window`, drawn as a picture over it so that it costs one picture per frame.
class ThemeController : public QObject {
  Q_OBJECT

 public:
  ThemeController(AppSettings &settings, DesktopAppearance &desktop, QObject *parent = nullptr);

  static constexpr int kChangeMs = 200;
  bool isDark() const { return _dark; }
  // The window whose contents fade on a change; none gives an instant change.
  void setWindow(QWidget *window) { _window = window; }

 signals:
  void themeChanged(bool dark);

 private:
  void _update();
  bool _wantsDark() const;

  AppSettings &_settings;
  DesktopAppearance &_desktop;
  QPointer<QWidget> _window;
  bool _dark = false;
};

}  // namespace vexila
