/*
 * Builds the dialog for a checked video's issues and turns the user's answer into a yes-or-no
 * future. The first issue alone decides whether the video is refused.
 */
#include "core/ui/input_check_dialog.h"

#include "core/ui/overlay_result.h"

#include <QStringList>

namespace vexila {

DialogSpec inputCheckDialogSpec(const QList<InputIssue> &issues) {
  // Only the first issue decides refusal. For [warning, blocking] the video is not refused and
  // both messages show. For [blocking, warning] only the blocking message shows.
  const bool refused = !issues.isEmpty() && issues.first().blocking;
  QStringList paragraphs;
  for (const InputIssue &issue : issues)
    if (issue.blocking || !refused) paragraphs << issue.message;
  if (paragraphs.size() >= 2)
    for (QString &paragraph : paragraphs) paragraph.prepend(QStringLiteral("• "));
  const QString text = paragraphs.join(QStringLiteral("\n\n"));
  if (refused) return {QStringLiteral("Không dùng được video này"), text, {{QStringLiteral("Đóng"), false, ""}}};
  return {QStringLiteral("Lưu ý về video"),
          text,
          {{QStringLiteral("Hủy"), false, "text"}, {QStringLiteral("Tiếp tục"), true, ""}}};
}

QFuture<bool> askAboutInput(QWidget *context, const QList<InputIssue> &issues) {
  // A dialog closed without a choice gives an invalid value, which counts as false, like a button
  // whose value is false.
  return overlayResult(showDialog(context, inputCheckDialogSpec(issues))).then([](const QVariant &value) {
    return value.isValid() && value.toBool();
  });
}

}  // namespace vexila
