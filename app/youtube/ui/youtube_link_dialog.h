#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vexila {

class Dialog;

// The dialog of the create panel's "Link YouTube" row: one field for a link (filled in from
// the clipboard when that holds a YouTube video link) and the buttons "Hủy" and "Mở";
// "Mở" or Enter hands the field's text to `open`.
Dialog *showYoutubeLinkDialog(QWidget *context, std::function<void(const QString &text)> open);

}  // namespace vexila
