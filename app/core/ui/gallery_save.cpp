/*
 * Copies a video into an album folder on a worker thread and reports the outcome as a toast over
 * the given widget. saveFailureText turns the kind of a thrown SaveError into the toast text; a
 * missing permission is caught before any work starts.
 */
#include "core/ui/gallery_save.h"

#include "core/run_async.h"
#include "core/ui/toast.h"

#include <QPointer>
#include <QWidget>

namespace vexila {

QString saveFailureText(SaveFailure kind) {
  const char *reason = "An unexpected error has occurred.";
  switch (kind) {
    case SaveFailure::accessDenied:
      reason = "Permission to access the gallery is denied.";
      break;
    case SaveFailure::noSpace:
      reason = "Not enough space for storage.";
      break;
    case SaveFailure::unsupportedFormat:
      reason = "Unsupported file formats.";
      break;
    case SaveFailure::unexpected:
      break;
  }
  return QStringLiteral("Không lưu được: ") + QString::fromLatin1(reason);
}

void saveToGallery(QWidget *context, const QString &path, const QString &album) {
  if (!canWriteVideoAlbum(album)) {
    showToast(context, QStringLiteral("Cần quyền truy cập thư viện ảnh để lưu video"));
    return;
  }
  // path and album are captured by value because the lambda runs on another thread after this call
  // returns; the continuations use context as their context object, so they run on its thread.
  runAsync([path, album] {
    return saveToVideoAlbum(path, album);
  }).then(context, [context](const QString &) {
      showToast(context, QStringLiteral("Đã lưu vào album Vexila"));
    }).onFailed(context, [context](const SaveError &error) { showToast(context, saveFailureText(error.kind())); });
}

}  // namespace vexila
