#pragma once

#include "core/input_check.h"
#include "core/ui/dialog.h"

#include <QFuture>

namespace vexila {

// The dialog about a checked video's issues: when the first is blocking, "Không dùng được
// video này" with only the blocking issues and "Đóng"; else "Lưu ý về video" with every issue,
// "Hủy" and "Tiếp tục". One paragraph per issue, each starting with "• " when there are two or more.
DialogSpec inputCheckDialogSpec(const QList<InputIssue> &issues);

// Shows that dialog; true only when the user chose "Tiếp tục".
QFuture<bool> askAboutInput(QWidget *context, const QList<InputIssue> &issues);

}  // namespace vexila
