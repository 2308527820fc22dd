/*
 * Opens a window-modal file dialog for one existing video file and turns its outcome into a
 * future. It starts in the user's Movies location when that exists, else in the home folder, and
 * filters by every MIME type the database lists under video/. The dialog deletes itself on close;
 * the promise lives in a shared pointer captured by the finished handler, so it outlives this
 * function, and the future receives a single result: the path, or nullopt.
 */
#include "core/ui/video_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QPromise>
#include <QStandardPaths>

#include <memory>

namespace vexila {

namespace {

// Collects every known type whose name starts with video/, so the filter follows the system's MIME
// database.
QStringList videoMimeTypes() {
  QStringList types;
  for (const QMimeType &type : QMimeDatabase().allMimeTypes())
    if (type.name().startsWith(QStringLiteral("video/"))) types << type.name();
  return types;
}

}  // namespace

QFuture<std::optional<QString>> pickVideoFromLibrary(QWidget *context) {
  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  auto *dialog = new QFileDialog(context ? context->window() : nullptr, QStringLiteral("Thư viện ảnh"),
                                 QDir(videos).exists() ? videos : QDir::homePath());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setMimeTypeFilters(videoMimeTypes());
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
    const QStringList files = dialog->selectedFiles();
    // Both a rejected dialog and an accepted one with no selection give nullopt.
    promise->addResult(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first()) : std::nullopt);
    promise->finish();
  });
  dialog->open();
  return promise->future();
}

}  // namespace vexila
