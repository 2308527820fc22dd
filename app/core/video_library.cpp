/*
 * Copies a video file into an album folder under the user's Movies location without overwriting
 * anything. saveToVideoAlbum checks that the source is a file with a video MIME type, creates the
 * folder, copies to a hidden .part file, then renames that to the first free name, so the target
 * name appears only once the copy has finished. Filesystem errors become SaveError, with a
 * SaveFailure chosen from the errno value.
 */
#include "core/video_library.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <cerrno>
#include <filesystem>

namespace vexila {

namespace {

SaveFailure failureOf(const std::error_code &error) {
  // A full disk or quota maps to noSpace, permission and read-only errors to accessDenied, and
  // anything else to unexpected.
  if (error.value() == ENOSPC || error.value() == EDQUOT) return SaveFailure::noSpace;
  if (error.value() == EACCES || error.value() == EPERM || error.value() == EROFS) return SaveFailure::accessDenied;
  return SaveFailure::unexpected;
}

[[noreturn]] void fail(const std::error_code &error, const QString &what) {
  throw SaveError(failureOf(error), (what + ": ").toStdString() + error.message());
}

// The first free name in `folder`: "name.mp4", then "name (2).mp4"…
QString freeName(const QDir &folder, const QFileInfo &source) {
  const QString base = source.completeBaseName();
  const QString suffix = source.suffix().isEmpty() ? QString() : "." + source.suffix();
  QString name = source.fileName();
  // With clip.mp4 and clip (2).mp4 taken, the loop yields clip (3).mp4; a name without a suffix
  // gets none appended.
  for (int n = 2; folder.exists(name); ++n) name = QString("%1 (%2)%3").arg(base).arg(n).arg(suffix);
  return name;
}

}  // namespace

QString videoAlbumFolder(const QString &album) {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath(album);
}

bool canWriteVideoAlbum(const QString &folder) {
  QFileInfo place(QDir::cleanPath(QDir(folder).absolutePath()));
  while (!place.exists() && !place.isRoot()) place = QFileInfo(place.absolutePath());
  return place.isDir() && place.isWritable();
}

QString saveToVideoAlbum(const QString &file, const QString &folder) {
  const QFileInfo source(file);
  if (!source.isFile()) throw SaveError(SaveFailure::unexpected, "no such video: " + file.toStdString());
  if (!QMimeDatabase().mimeTypeForFile(source).name().startsWith("video/"))
    throw SaveError(SaveFailure::unsupportedFormat, "not a video: " + file.toStdString());
  std::error_code error;
  std::filesystem::create_directories(folder.toStdString(), error);
  if (error) fail(error, "cannot make " + folder);
  const QDir album(folder);
  const QString target = album.filePath(freeName(album, source));
  const std::filesystem::path temporary = album.filePath("." + source.fileName() + ".part").toStdString();
  // overwrite_existing replaces a .part file left by an earlier failed save.
  std::filesystem::copy_file(file.toStdString(), temporary, std::filesystem::copy_options::overwrite_existing, error);
  if (!error) std::filesystem::rename(temporary, target.toStdString(), error);
  if (error) {
    std::error_code ignored;
    // Errors from removal are ignored, so the copy or rename error is the one reported.
    std::filesystem::remove(temporary, ignored);
    fail(error, "cannot copy into " + folder);
  }
  return target;
}

}  // namespace vexila
