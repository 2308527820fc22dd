/*
 * Shows a one-field text dialog and turns its result into an optional string.
 */
#include "core/ui/rename_dialog.h"

#include "core/ui/dialog.h"
#include "core/ui/overlay_result.h"

#include <QLineEdit>

namespace vexila {

QFuture<std::optional<QString>> askForText(QWidget *context, const QString &title, const QString &initial,
                                           const QString &hint, const QString &action) {
  auto *field = new QLineEdit(initial);
  field->setPlaceholderText(hint);
  field->setAccessibleName(title);
  field->selectAll();
  // The "Hủy" button closes with false and the action button with true.
  Dialog *dialog =
      showDialog(context, {title, {}, {{QStringLiteral("Hủy"), false, "text"}, {action, true, ""}}, field});
  // The dialog hands its content over when it closes; the text is read before that.
  auto text = std::make_shared<QString>(initial);
  // The shared copy outlives the field, which goes away with the dialog.
  QObject::connect(field, &QLineEdit::textChanged, field, [text](const QString &now) { *text = now; });
  return overlayResult(dialog).then([text](const QVariant &value) -> std::optional<QString> {
    // An invalid result or the cancel button gives none; otherwise the last text typed, or
    // `initial` if the field was never edited.
    if (!value.isValid() || !value.toBool()) return std::nullopt;
    return *text;
  });
}

}  // namespace vexila
