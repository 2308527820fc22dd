/*
 * Follows the desktop's dark-mode preference over the session bus. The constructor subscribes to
 * the portal's SettingChanged signal and sends one non-blocking Read, and both paths feed _set,
 * which emits changed only when the dark or light answer differs from the last one.
 */
#include "core/desktop_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vexila {

namespace {
const char *const kService = "org.freedesktop.portal.Desktop";
const char *const kPath = "/org/freedesktop/portal/desktop";
const char *const kInterface = "org.freedesktop.portal.Settings";
const char *const kGroup = "org.freedesktop.appearance";
const char *const kKey = "color-scheme";
constexpr int kPreferDark = 1;  // the portal's values: 0 no preference, 1 dark, 2 light

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrapped(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  return value;
}
}  // namespace

DesktopAppearance::DesktopAppearance(QObject *parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Subscribing first means a change signalled from here on reaches _settingChanged even while the
  // Read reply is still pending.
  bus.connect(kService, kPath, kInterface, "SettingChanged", this, SLOT(_settingChanged(QDBusMessage)));
  QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
  read << QString(kGroup) << QString(kKey);
  // The Read times out after 3000 ms; an error or a timeout is ignored, so the preference stays at
  // its last value, light at start.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 3000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
    const QDBusPendingReply<QVariant> reply = *call;
    if (!reply.isError()) _set(reply.value());
    call->deleteLater();
  });
}

void DesktopAppearance::_settingChanged(const QDBusMessage &message) {
  const QList<QVariant> arguments = message.arguments();  // group, key, value
  if (arguments.size() == 3 && arguments[0].toString() == kGroup && arguments[1].toString() == kKey) _set(arguments[2]);
}

void DesktopAppearance::_set(const QVariant &colorScheme) {
  // Only 1 counts as dark. For example 2 (light), 0, or a value that does not convert to a number
  // (which gives 0) all yield false.
  const bool dark = unwrapped(colorScheme).toUInt() == kPreferDark;
  if (dark == _prefersDark) return;
  _prefersDark = dark;
  emit changed(dark);
}

}  // namespace vexila
