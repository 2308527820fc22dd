/*
 * Checks DesktopAppearance and the file-sharing helpers against desktop services offered on a
 * private session bus. Each test exports a small QObject under a well-known service name through a
 * second bus connection, runs the code under test, then waits on the event loop for the D-Bus
 * traffic to land. Appearance must follow the portal's color-scheme setting. Sharing must ask the
 * file manager to show the file and fill the clipboard, or else fall back to opening the folder.
 */
#include "core/desktop_appearance.h"
#include "core/file_sharing.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace vexila {

namespace {

// The desktop portal's settings, as desktops answer them: "Read" wraps the value twice.
class StandInPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  // The value Read answers; the tests treat 1 as dark.
  uint colorScheme = 0;

 public slots:
  // Any other group or key gets an empty variant.
  QDBusVariant Read(const QString &group, const QString &key) {
    if (group != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QVariant());
    return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
  }

 signals:
  // Exported as a D-Bus signal through offer; the test emits it by hand.
  void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

class StandInFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  // The URIs from every ShowItems call, in order.
  QStringList shown;

 public slots:
  void ShowItems(const QStringList &uris, const QString &startupId) {
    Q_UNUSED(startupId);
    shown << uris;
  }
};

// Receives what the program asks the desktop to open.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // The slot name must match the "open" passed to setUrlHandler.
  void open(const QUrl &url) { urls << url; }
};

// A second connection to the test's private session bus that owns a service's name, as the
// desktop's own process would.
class DesktopServiceTest : public ::testing::Test {
 protected:
  // Dropping the name and object lets the next test start with no such service, which the
  // no-portal and fallback tests depend on.
  void TearDown() override {
    if (!_service.isEmpty()) _bus.unregisterService(_service);
    _bus.unregisterObject(_path);
  }

  void offer(const QString &service, const QString &path, QObject *object) {
    _service = service;
    _path = path;
    ASSERT_TRUE(_bus.isConnected());
    // The object is registered before the name so it exists the moment the service appears.
    ASSERT_TRUE(_bus.registerObject(path, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(_bus.registerService(service)) << _bus.lastError().message().toStdString();
  }

  // A named connection separate from the application's default session connection, so the service
  // is owned by a different bus client than the code under test.
  QDBusConnection _bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in desktop");
  QString _service;
  QString _path;
};

TEST_F(DesktopServiceTest, AppearanceReadsThePortalAndFollowsItsChanges) {
  StandInPortal portal;
  portal.colorScheme = 1;  // dark
  offer("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", &portal);

  DesktopAppearance appearance;
  QSignalSpy changes(&appearance, &DesktopAppearance::changed);
  EXPECT_FALSE(appearance.prefersDark()) << "light until the portal answers";
  // The first read answers asynchronously, so the value turns dark only after the portal replies.
  ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.prefersDark(); }, 5000));

  // The portal's signal carries the value wrapped once; 2 is "light", 0 "no preference".
  for (const auto &[scheme, dark] : {std::pair{2u, false}, std::pair{1u, true}, std::pair{0u, false}}) {
    emit portal.SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(scheme));
    EXPECT_TRUE(QTest::qWaitFor([&] { return appearance.prefersDark() == dark; }, 5000)) << scheme;
  }
  // Other settings of the portal change nothing.
  emit portal.SettingChanged("org.freedesktop.interface", "color-scheme", QDBusVariant(1u));
  emit portal.SettingChanged("org.freedesktop.appearance", "accent-color", QDBusVariant(1u));
  QTest::qWait(200);
  EXPECT_FALSE(appearance.prefersDark());
  // Four flips: light to dark on the first read, then light, dark and light for schemes 2, 1 and
  // 0; the two ignored signals add none.
  EXPECT_EQ(changes.count(), 4);
}

TEST_F(DesktopServiceTest, AppearanceStaysLightWithoutAPortal) {
  DesktopAppearance appearance;
  QSignalSpy changes(&appearance, &DesktopAppearance::changed);
  // Gives any stray reply or signal time to arrive.
  QTest::qWait(500);
  EXPECT_FALSE(appearance.prefersDark());
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(DesktopServiceTest, SharingShowsTheFileSelectedAndPutsItOnTheClipboard) {
  StandInFileManager fileManager;
  offer("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", &fileManager);
  QTemporaryDir folder;
  const QString file = QDir(folder.path()).filePath("Phụ đề cuối.mp4");

  // The file need not exist; its non-ASCII name checks that URL encoding matches on every path.
  shareFile(file);

  const QUrl url = QUrl::fromLocalFile(file);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown.isEmpty(); }, 5000));
  EXPECT_EQ(fileManager.shown, QStringList{url.toString()});
  const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(clipboard, nullptr);
  EXPECT_EQ(clipboard->urls(), QList<QUrl>{url});
  EXPECT_EQ(clipboard->text(), file);
  // The x-special clipboard format holds "copy", a newline, then the encoded URL.
  EXPECT_EQ(clipboard->data("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
}

TEST_F(DesktopServiceTest, SharingOpensTheFolderWhenNoFileManagerAnswers) {
  OpenedUrls opened;
  // File URLs opened through QDesktopServices go to opened instead of to a real program.
  QDesktopServices::setUrlHandler("file", &opened, "open");
  QTemporaryDir folder;
  const QString file = QDir(folder.path()).filePath("video.mp4");

  // No file manager is registered, so the folder containing the file is opened instead.
  showInFileManager(file);

  EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, 10000));
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
}

}  // namespace

}  // namespace vexila

#include "desktop_services_test.moc"
