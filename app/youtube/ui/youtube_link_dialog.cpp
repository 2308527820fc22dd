/*
 * Builds the YouTube link dialog around one line edit. The field is pre-filled from the clipboard
 * when that text yields a video id, and `open` is called with the field's text only when the
 * dialog closes with a true value.
 */
#include "youtube/ui/youtube_link_dialog.h"

#include "core/ui/dialog.h"
#include "youtube/youtube_video_id.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

namespace vexila {

Dialog *showYoutubeLinkDialog(QWidget *context, std::function<void(const QString &text)> open) {
  auto *field = new QLineEdit;
  field->setPlaceholderText(QStringLiteral("https://youtu.be/…"));
  field->setAccessibleName(QStringLiteral("Link video YouTube"));
  field->setClearButtonEnabled(true);
  // A bare link stays as it was copied; of a shared text with words around it, the video's link.
  const QString clipboard = QGuiApplication::clipboard()->text().trimmed();
  // Clipboard text with whitespace is taken for a shared message, so a short link rebuilt from the
  // id goes in the field; a bare link is kept verbatim.
  if (const std::optional<QString> id = youtubeVideoId(clipboard))
    field->setText(clipboard.contains(QRegularExpression("\\s")) ? "https://youtu.be/" + *id : clipboard);
  Dialog *dialog =
      showDialog(context, {QStringLiteral("Link YouTube"),
                           QStringLiteral("Dán link video hoặc Shorts để tạo phụ đề. Video phát trực tiếp từ YouTube."),
                           {{QStringLiteral("Hủy"), {}, "text"}, {QStringLiteral("Mở"), true, ""}},
                           field});
  field->setFocus();
  // The field is held through a QPointer and checked before it is read. The connection's context
  // is `context`, so the handler does not run once that widget is gone.
  QObject::connect(dialog, &Overlay::closed, context,
                   [text = QPointer(field), open = std::move(open)](const QVariant &value) {
                     if (value.toBool() && text) open(text->text());
                   });
  return dialog;
}

}  // namespace vexila
