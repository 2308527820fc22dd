#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

namespace vexila {

// A dialog with `title`, one text field holding `initial` (focused at once, `hint` shown when
// it is empty), "Hủy" and `action`. The field's text when the action or Enter is pressed;
// none when cancelled.
QFuture<std::optional<QString>> askForText(QWidget *context, const QString &title, const QString &initial,
                                           const QString &hint, const QString &action);

}  // namespace vexila
