/*
 * Shares a file on a Linux desktop by putting it on the clipboard and asking the file manager over
 * D-Bus to select it, with opening its folder as the fallback.
 */
#include "core/file_sharing.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace vexila {

namespace {
void openFolderOf(const QString &file) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}
}  // namespace

void showInFileManager(const QString &file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return openFolderOf(file);
  QDBusMessage show = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // ShowItems takes a list of file URIs and a startup id, sent here as an empty string.
  show << QStringList{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()} << QString();
  // The watcher is parented to the application, so it outlives this call. An error, including no
  // answer within 5000 ms, opens the folder instead.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(show, 5000), qApp);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [file](QDBusPendingCallWatcher *call) {
    if (call->isError()) openFolderOf(file);
    call->deleteLater();
  });
}

void copyFileToClipboard(const QString &file) {
  const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
  auto *data = new QMimeData;
  data->setUrls({url});
  data->setText(url.toLocalFile());
  // The GNOME-style form is the action line followed by the URL, so file managers paste a copy of
  // the file.
  data->setData("x-special/gnome-copied-files", "copy\n" + url.toEncoded());
  QGuiApplication::clipboard()->setMimeData(data);
}

void shareFile(const QString &file) {
  copyFileToClipboard(file);
  showInFileManager(file);
}

}  // namespace vexila
