/*
 * Builds and opens the export panel and turns the picked row into an ExportChoice. Each row closes
 * the overlay with an integer: option rows use their index into the list exportOptions returns for
 * the project's output frame, and the extra rows use negative sentinels. The closed handler maps
 * that integer back and reports none when the panel closes without a value.
 */
#include "core/ui/export_panel.h"

#include "core/input_check.h"
#include "core/project.h"
#include "core/ui/overlay.h"
#include "core/ui/panel.h"
#include "core/ui/panel_row.h"
#include "core/ui/theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vexila {

namespace {

// The value a row closes the panel with: an option's index, or one of these.
constexpr int kLast = -1;
// The sentinels are negative so they can never collide with an option index, which starts at 0.
constexpr int kSrt = -2;

void addRow(QVBoxLayout *column, int value, const QString &icon, const QString &title, const QString &subtitle,
            const QString &pill = {}) {
  auto *row = new PanelRow(icon, title, subtitle);
  row->setPill(pill);
  QObject::connect(row, &PanelRow::clicked, row, [row, value] { closeOverlay(row, value); });
  column->addWidget(row);
}

}  // namespace

// This needs both a recorded export path and an existing regular file at that path.
bool hasExport(const Project &project) { return project.exportPath && QFileInfo(*project.exportPath).isFile(); }

void pickExport(QWidget *context, const Project &project, std::function<void(std::optional<ExportChoice>)> chosen) {
  const QSize frame = project.outFrame();
  const QList<ExportOption> options = exportOptions(frame.width(), frame.height());

  auto *content = new QWidget;
  content->setAccessibleName(QStringLiteral("Xuất"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(20, 22, 20, 22);
  column->setSpacing(4);
  auto *title = new QLabel(QStringLiteral("Xuất"));
  setTextRole(title, TextRole::titleLarge);
  title->setContentsMargins(12, 0, 0, 8);
  column->addWidget(title);
  // The ready row and the "Xuất lại" heading appear only while the last export is still on disk.
  if (hasExport(project)) {
    addRow(column, kLast, "check-circle", "Video đã xuất", "Lưu vào thư viện hoặc chia sẻ", "Sẵn sàng");
    auto *again = new QLabel(QStringLiteral("Xuất lại"));
    setTextRole(again, TextRole::sectionHeading);
    again->setContentsMargins(12, 12, 0, 4);
    column->addWidget(again);
  }
  for (int i = 0; i < options.size(); ++i) {
    const ExportOption &option = options.at(i);
    addRow(column, i, "file-video", "Video " + option.label,
           QString::number(option.width) + u'×' + QString::number(option.height),
           u'~' + formatBytes(option.estimateBytes(project.outputMs())));
  }
  addRow(column, kSrt, "subtitles", "File phụ đề (.srt)", "Để tải lên YouTube hoặc dùng trong phần mềm dựng khác");
  column->addStretch();

  Panel *panel = showPanel(context, content);
  // The options are captured by value so an index still resolves after this function returns.
  // Tying the connection to context drops it if context is destroyed first.
  QObject::connect(panel, &Overlay::closed, context, [options, chosen = std::move(chosen)](const QVariant &value) {
    // No value means the panel was dismissed without a choice.
    if (!value.isValid()) return chosen(std::nullopt);
    const int index = value.toInt();
    if (index == kLast) return chosen(ExportChoice{ExportChoice::Kind::last, {}});
    if (index == kSrt) return chosen(ExportChoice{ExportChoice::Kind::srt, {}});
    // Any other index selects its option; QList::value yields a default option for an out-of-range
    // index.
    chosen(ExportChoice{ExportChoice::Kind::video, options.value(index)});
  });
}

}  // namespace vexila
