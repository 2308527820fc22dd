#include "media/ui/importer.h"

#include "core/import_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>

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

// The user's videos folder, or home when there is none (a missing folder would be offered
// as a file name).
QString startFolder() {
  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  return QDir(videos).exists() ? videos : QDir::homePath();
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

void Importer::handle(const MethodCall &call, ReplySink reply) {
  if (call.method == "takeShared" || call.method == "takeSharedText")
    reply(MethodReply::value(nullptr));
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

void registerImporter() {
  // Lives until the application quits, like the media engine's plug-in.
  auto *importer = new Importer;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [importer] { delete importer; });
}

}  // namespace vexila::media
