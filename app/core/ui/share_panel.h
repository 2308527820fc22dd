#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace vexila {

// "Video đã sẵn sàng": the finished export with its figures as a pill, and two large round
// actions, "Lưu vào thư viện" (into the Videos album) and "Chia sẻ" (the desktop's share
// route: the file shown in the file manager and put on the clipboard). An action closes the
// panel first and then runs with `context` as its owner.
void showSharePanel(QWidget *context, const QString &path, const std::optional<QString> &stats);

// Offers `path` to other applications and says so in a toast.
void shareExportedFile(QWidget *context, const QString &path);

}  // namespace vexila
