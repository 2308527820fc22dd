#include <QGuiApplication>
#include <QProcess>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Starts a session bus of this test run only and makes it the one Qt connects to, so the
// stand-in portal and file manager never meet the real desktop's. Returns false when no
// dbus-daemon can be started.
bool startPrivateSessionBus(QProcess &daemon) {
  daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
  if (!daemon.waitForStarted(10000) || !daemon.waitForReadyRead(10000)) return false;
  const QByteArray address = daemon.readLine().trimmed();
  if (address.isEmpty()) return false;
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QProcess daemon;
  if (!testing::GTEST_FLAG(list_tests) && !startPrivateSessionBus(daemon)) {
    std::fprintf(stderr, "dbus-daemon did not start: %s\n", qPrintable(daemon.errorString()));
    return 1;
  }
  QGuiApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  daemon.terminate();
  daemon.waitForFinished(5000);
  return result;
}
