/*
 * Builds the actions panel for one project card and carries out the action the user picks. The
 * constructor starts `_run`, which shows the panel over `_context`, waits for the value of the
 * chosen row, awaits the matching sub-task and then schedules the object's own deletion, so the
 * object lives until the action has finished. Each row closes the overlay with its value string
 * ("rename", "share", "srt", "duplicate" or "delete"), and `_run` branches on that same string.
 * Write failures become toasts. `changed` is emitted after a rename or a confirmed delete, whether
 * or not saving succeeded, and after a duplicate only when the copy succeeded.
 */
#include "core/ui/project_actions.h"

#include "core/app_services.h"
#include "core/atomic_file.h"
#include "core/file_sharing.h"
#include "core/project_subtitles.h"
#include "core/run_async.h"
#include "core/ui/dialog.h"
#include "core/ui/divider.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_result.h"
#include "core/ui/panel.h"
#include "core/ui/panel_row.h"
#include "core/ui/rename_dialog.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "core/write_failure.h"
#include "subtitles/time_texts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vexila {

namespace {

// The thumbnail is scaled to cover the whole 40×52 box, overflowing on one side, and then cropped
// from the top-left corner. For example, a 1920×1080 frame scales to about 92×52, and only its
// left 40 columns are kept.
QWidget *thumbnailBox(const ProjectCard &card) {
  auto *box = new QLabel;
  box->setFixedSize(40, 52);
  box->setAlignment(Qt::AlignCenter);
  if (!card.thumbnail.isNull()) {
    box->setPixmap(
        QPixmap::fromImage(card.thumbnail.scaled(40, 52, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation))
            .copy(0, 0, 40, 52));
  } else {
    // When there is no thumbnail, a camera glyph stands in for the picture.
    box->setText(iconGlyph("video-camera"));
    box->setFont(iconFont(22));
    box->setProperty("role", "bodySmall");
  }
  return box;
}

QWidget *panelHeader(const ProjectCard &card) {
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(14, 0, 14, 0);
  layout->setSpacing(14);
  layout->addWidget(thumbnailBox(card));
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto *title = new QLabel(card.title);
  setTextRole(title, TextRole::titleMedium);
  title->setMinimumWidth(40);
  // The title is elided to a fixed width of 320 px, so long titles cannot widen the panel.
  title->setText(title->fontMetrics().elidedText(card.title, Qt::ElideRight, 320));
  const qint64 duration = card.project->durationMs;
  // A duration of 0 shows "Chưa xử lý" instead of a video length.
  auto *length =
      new QLabel(duration == 0 ? QStringLiteral("Chưa xử lý") : QStringLiteral("Video ") + clockText(duration));
  setTextRole(length, TextRole::bodySmall);
  texts->addWidget(title);
  texts->addWidget(length);
  layout->addLayout(texts, 1);
  return row;
}

QWidget *actionsPanel(const ProjectCard &card) {
  auto *content = new QWidget;
  content->setAccessibleName(QStringLiteral("Thao tác"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(16, 20, 16, 16);
  column->setSpacing(4);
  column->addWidget(panelHeader(card));
  column->addSpacing(8);
  column->addWidget(makeDivider());
  column->addSpacing(4);
  struct Row {
    const char *icon;
    QString title;
    const char *value;
    // `shown` hides rows whose action cannot apply: share is offered only for an exported card,
    // and SRT export only for a transcribed project.
    bool shown;
  };
  const QList<Row> rows = {
      {"pencil-simple", QStringLiteral("Đổi tên"), "rename", true},
      {"share-network", QStringLiteral("Chia sẻ video đã xuất"), "share", card.exported},
      {"subtitles", QStringLiteral("Xuất phụ đề (.srt)"), "srt", card.project->transcribed()},
      {"copy", QStringLiteral("Nhân bản"), "duplicate", true},
      {"trash", QStringLiteral("Xóa dự án"), "delete", true},
  };
  for (const Row &row : rows) {
    if (!row.shown) continue;
    auto *button = new PanelRow(row.icon, row.title);
    // Only the delete row gets the danger tint.
    if (QLatin1String(row.value) == QLatin1String("delete")) button->setTint(appColors().danger);
    QObject::connect(button, &PanelRow::clicked, button,
                     [button, value = QString(row.value)] { closeOverlay(button, value); });
    column->addWidget(button);
  }
  column->addStretch();
  return content;
}

}  // namespace

QString deleteConfirmationText(const Project &project) {
  // A project with a `youtubeId` gets a warning about its saved link and subtitles. Any other
  // project gets a note about its original video.
  return project.youtubeId ? QStringLiteral("Xóa link và phụ đề đã lưu trong app?")
                           : QStringLiteral("Video gốc trong thư viện ảnh không bị ảnh hưởng.");
}

ProjectActions::ProjectActions(AppServices &services, const ProjectCard &card, QWidget *context)
    : QObject(context), _services(services), _card(card), _context(context) {
  // The object deletes itself at the end of `_run`.
  _run();
}

AsyncTask ProjectActions::_run() {
  const QFuture<QVariant> chosen = overlayResult(showPanel(_context, actionsPanel(_card)));
  // Any other value, an empty one included, matches no branch and goes straight to `deleteLater`.
  const QString value = (co_await chosen).toString();
  if (value == "rename") {
    co_await _rename().future;
  } else if (value == "share") {
    // This row is offered only when `_card.exported` is set.
    shareFile(*_card.project->exportPath);
  } else if (value == "srt") {
    co_await _exportSrt().future;
  } else if (value == "duplicate") {
    co_await _duplicate().future;
  } else if (value == "delete") {
    co_await _delete().future;
  }
  // Deletion comes after the awaited sub-task, so `_card` and `_context` stay usable while that
  // task runs.
  deleteLater();
}

AsyncTask ProjectActions::_rename() {
  Project &project = *_card.project;
  const QFuture<std::optional<QString>> asked =
      askForText(_context, QStringLiteral("Đổi tên dự án"), project.name.value_or(QString()), project.title(),
                 QStringLiteral("Lưu"));
  const std::optional<QString> text = co_await asked;
  // A cancelled dialog ends here: nothing changes and `changed` is not emitted.
  if (!text) co_return;
  const QString name = text->trimmed();
  // A blank entry clears the custom name instead of storing an empty string. The name is set in
  // memory before saving, so the project keeps it even if the save fails.
  project.name = name.isEmpty() ? std::nullopt : std::optional(name);
  try {
    const QFuture<void> saved = project.save();
    co_await saved;
  } catch (const std::exception &error) {
    showToast(_context, writeFailureText(error, QStringLiteral("tên dự án")));
  }
  emit changed();
}

AsyncTask ProjectActions::_duplicate() {
  try {
    const QFuture<ProjectPtr> copied = _services.projects().duplicate(*_card.project);
    co_await copied;
    // `changed` and the confirmation toast come only after the copy has finished. A thrown error
    // skips both.
    emit changed();
    showToast(_context, QStringLiteral("Đã tạo bản sao"));
  } catch (const std::exception &error) {
    showToast(_context, writeFailureText(error, QStringLiteral("bản sao dự án")));
  }
}

AsyncTask ProjectActions::_delete() {
  const QFuture<QVariant> answer = overlayResult(
      showDialog(_context, {QStringLiteral("Xóa dự án?"),
                            deleteConfirmationText(*_card.project),
                            {{QStringLiteral("Hủy"), false, "text"}, {QStringLiteral("Xóa"), true, "danger"}}}));
  const QVariant confirmed = co_await answer;
  // A dismissed dialog gives an invalid variant and "Hủy" gives false. Both end the task without
  // removing anything.
  if (!confirmed.isValid() || !confirmed.toBool()) co_return;
  try {
    const QFuture<void> removed = _services.projects().remove(*_card.project);
    co_await removed;
  } catch (const std::exception &) {
    // What could not be removed stays listed; the list shows it.
  }
  emit changed();
}

AsyncTask ProjectActions::_exportSrt() {
  // The file has a fixed name inside the project folder, so each export overwrites the previous
  // one.
  const QString file = QDir(_card.project->dir).filePath(QStringLiteral("subtitles.srt"));
  try {
    // The document is built and written through `runAsync`. The share sheet opens only after the
    // write completes, and an exception surfacing from the await becomes a toast instead.
    const QFuture<void> written = runAsync([project = _card.project, file] {
      writeFileAtomically(file, subtitleDocument(*project, SubtitleFormat::srt).toUtf8());
    });
    co_await written;
    shareFile(file);
  } catch (const std::exception &error) {
    showToast(_context, writeFailureText(error, QStringLiteral("file phụ đề")));
  }
}

}  // namespace vexila
