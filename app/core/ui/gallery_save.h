#pragma once

#include "core/video_library.h"

#include <QString>

class QWidget;

namespace vexila {

// "Lưu vào thư viện": copies the exported video into the album folder (`<XDG Videos>/Vexila/`
// unless another is given) off the main thread, then tells the outcome as a toast in the
// window of `context`: "Đã lưu vào album Vexila", the missing permission, or "Không lưu
// được: " and the reason.
void saveToGallery(QWidget *context, const QString &path, const QString &album = videoAlbumFolder());

// The toast for a failed save of `kind`.
QString saveFailureText(SaveFailure kind);

}  // namespace vexila
