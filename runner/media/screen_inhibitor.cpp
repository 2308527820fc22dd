/*
 * Asks the desktop's screen-saver service on the session D-Bus to hold off blanking and gets back
 * a cookie, which `release` hands back to end the hold.
 */
#include "media/screen_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace vexila::media {
namespace {

constexpr int callTimeoutMs = 2000;  // the main thread waits this long at most for the bus

QDBusMessage screenSaverCall(const QString &method, const QVariantList &arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                     "org.freedesktop.ScreenSaver", method);
  call.setArguments(arguments);
  return call;
}

}  // namespace

std::optional<uint32_t> ScreenInhibitor::inhibit(const QString &reason) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  // Blocks for up to the timeout; no bus, an error reply or an empty reply gives no cookie.
  const QDBusMessage reply =
      bus.call(screenSaverCall("Inhibit", {QStringLiteral("Vexila"), reason}), QDBus::Block, callTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().first().toUInt();
}

void ScreenInhibitor::release(uint32_t cookie) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Does not wait for a reply, so any failure to release goes unreported.
  if (bus.isConnected()) bus.call(screenSaverCall("UnInhibit", {cookie}), QDBus::NoBlock);
}

}  // namespace vexila::media
