#pragma once

#include <QString>

namespace vexila {

// The desktop's share sheet for one file: it is shown selected in the file manager and put on
// the clipboard as a file, ready to be pasted into a chat or a mail.

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to show
// the file selected; opens its folder when no file manager answers. Returns at once.
void showInFileManager(const QString &file);
// Puts the file on the clipboard as a file (its URL, and the form file managers paste).
void copyFileToClipboard(const QString &file);
// Both of the above.
void shareFile(const QString &file);

}  // namespace vexila
