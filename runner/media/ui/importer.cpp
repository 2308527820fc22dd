#include "media/ui/importer.h"

#include "core/import_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace vexila::media {
namespace {

// One filter holding the file patterns of every video type the system knows.
QString videoNameFilter() {
  QStringList patterns;
  for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
    if (!type.name().startsWith("video/")) continue;
    for (const QString &pattern : type.globPatterns())
      if (!patterns.contains(pattern)) patterns << pattern;
  }
  return QStringLiteral("Video (%1)").arg(patterns.join(' '));
}

// The user's downloads folder, or home when there is none (a missing folder would be offered
// as a file name). The video library's panel of the application starts in the Videos folder.
QString startFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return QDir(downloads).exists() ? downloads : QDir::homePath();
}

bool isWebLink(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

// `kept` as the answer to a take, or null when it is empty; it is empty afterwards.
MethodReply takenOnce(QString &kept) {
  const QString value = std::exchange(kept, QString());
  return MethodReply::value(value.isEmpty() ? ChannelValue(nullptr) : ChannelValue(value.toStdString()));
}

// What a drop shares: the local file of a drop of one file, else a text holding its web links
// or its plain text (a link dragged from a browser comes as both).
struct Dropped {
  QString file;
  QString text;
};

Dropped droppedItem(const QMimeData &data) {
  const QList<QUrl> urls = data.urls();
  if (urls.size() == 1 && urls.first().isLocalFile()) return {urls.first().toLocalFile(), {}};
  QStringList links;
  for (const QUrl &url : urls)
    if (isWebLink(url)) links << url.toString();
  if (!links.isEmpty()) return {{}, links.join('\n')};
  // Files (several, or not local) also come with their names as text: that is no link.
  if (urls.isEmpty() && data.hasText() && !data.text().trimmed().isEmpty()) return {{}, data.text()};
  return {};
}

MethodChannel importChannel() { return MethodChannel(ImportChannel::channelName, MethodChannel::Side::Platform); }

}  // namespace

Importer::Importer() {
  importChannel().setMethodCallHandler(
      [this](const MethodCall &call, ReplySink reply) { handle(call, std::move(reply)); });
}

Importer::~Importer() {
  importChannel().setMethodCallHandler(nullptr);
  if (_dialog) _dialog->deleteLater();
}

void Importer::setStartArgument(const QString &argument) {
  const QUrl url(argument);
  if (isWebLink(url))
    _startSharedText = argument;
  else
    _startShared = QFileInfo(url.isLocalFile() ? url.toLocalFile() : argument).absoluteFilePath();
}

void Importer::handle(const MethodCall &call, ReplySink reply) {
  if (call.method == "takeShared")
    reply(takenOnce(_startShared));
  else if (call.method == "takeSharedText")
    reply(takenOnce(_startSharedText));
  else if (call.method == "pickFile")
    pickFile(std::move(reply));
  else
    reply(MethodReply::notImplemented());
}

void Importer::pickFile(ReplySink reply) {
  if (_pickResult) {
    reply(MethodReply::value(nullptr));
    return;
  }
  _pickResult = std::move(reply);
  auto *dialog = new QFileDialog(nullptr, QStringLiteral("Chọn video để tạo phụ đề"), startFolder());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilter(videoNameFilter());
  // The dialog's signals reach this importer only while it exists.
  connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
    const QStringList files = dialog->selectedFiles();
    finishPick(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
  });
  _dialog = dialog;
  dialog->show();
}

void Importer::finishPick(const QString &path) {
  ReplySink reply = std::move(_pickResult);
  _pickResult = nullptr;
  if (reply) reply(MethodReply::value(path.isEmpty() ? ChannelValue(nullptr) : ChannelValue(path.toStdString())));
}

void Importer::share(const QString &path) {
  importChannel().invokeMethod("shared", path.toStdString(), [](const MethodReply &) {});
}

void Importer::shareText(const QString &text) {
  importChannel().invokeMethod("sharedText", text.toStdString(), [](const MethodReply &) {});
}

void Importer::watchDrops(QWidget *window) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

bool Importer::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::DragEnter && event->type() != QEvent::Drop) return QObject::eventFilter(watched, event);
  auto *drop = static_cast<QDropEvent *>(event);
  const Dropped item = droppedItem(*drop->mimeData());
  if (item.file.isEmpty() && item.text.isEmpty()) return false;
  drop->acceptProposedAction();
  if (event->type() != QEvent::Drop) return true;
  if (!item.file.isEmpty())
    share(item.file);
  else
    shareText(item.text);
  return true;
}

Importer *registerImporter() {
  // Lives until the application quits, like the media engine's plug-in.
  auto *importer = new Importer;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [importer] { delete importer; });
  return importer;
}

}  // namespace vexila::media
