#pragma once

#include <QObject>

class QDBusMessage;

namespace vexila {

// The desktop's light/dark preference from the XDG desktop portal (setting "color-scheme" of
// "org.freedesktop.appearance"), followed live. Light until the portal answers and when no
// portal or session bus exists. The first answer is asked for without blocking start-up.
class DesktopAppearance : public QObject {
  Q_OBJECT

 public:
  explicit DesktopAppearance(QObject *parent = nullptr);

  bool prefersDark() const { return _prefersDark; }

 signals:
  void changed(bool prefersDark);

 private slots:
  void _settingChanged(const QDBusMessage &message);  // the portal's SettingChanged

 private:
  void _set(const QVariant &colorScheme);

  bool _prefersDark = false;
};

}  // namespace vexila
