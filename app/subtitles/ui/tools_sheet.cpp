/*
 * Builds the tools sheet: two rows of tiles, then a language card whose rows depend on the spoken
 * language, on whether a translation exists and on whether the session is Chinese. Tiles and
 * chevron rows close the sheet with a string key, and `openTools` waits for the panel's `closed`
 * signal and hands that key to the matching sheet or editor callback. Switch rows instead write
 * `bilingual` or `pinyin` straight into the project's style through the session and leave the
 * sheet open.
 */
#include "subtitles/ui/tools_sheet.h"

#include "core/ui/divider.h"
#include "core/ui/panel.h"
#include "core/ui/theme.h"
#include "subtitles/editor_session.h"
#include "subtitles/ui/fillers_sheet.h"
#include "subtitles/ui/hook_sheet.h"
#include "subtitles/ui/replace_sheet.h"
#include "subtitles/ui/sheet_parts.h"
#include "subtitles/ui/silences_sheet.h"
#include "subtitles/ui/tool_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace vexila {

namespace {

QLabel *sectionHeading(const QString &text) {
  auto *heading = new QLabel(text);
  setTextRole(heading, TextRole::sectionHeading);
  return heading;
}

}  // namespace

ToolsSheet::ToolsSheet(EditorSession &session, QWidget *parent) : QWidget(parent), _session(session) {
  QVBoxLayout *column = sheetColumn(this, "Công cụ", 20);
  column->addWidget(sheetTitle("Công cụ"));

  // Each entry is icon, title, grey line and key; the tiles of one heading share one horizontal
  // row.
  const auto tiles = [&](const QString &heading, std::initializer_list<std::array<QString, 4>> entries) {
    column->addSpacing(4);
    column->addWidget(sectionHeading(heading));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    for (const auto &[icon, title, line, key] : entries) {
      auto *tile = new ToolTile(icon, title, line);
      connect(tile, &ToolTile::clicked, this, [this, key] { _closeWith(key); });
      row->addWidget(tile);
    }
    column->addLayout(row);
  };
  tiles("DỌN VIDEO", {{"scissors", "Cắt khoảng lặng", "Bỏ đoạn im giữa các câu", "silence"},
                      {"eraser", "Xóa từ đệm", "ờ, ừm, à…", "filler"}});
  tiles("NỘI DUNG", {{"text-t", "Tiêu đề mở đầu", "Câu móc vài giây đầu", "hook"},
                     {"magnifying-glass", "Tìm & thay thế", "Sửa một từ ở mọi câu", "replace"}});

  column->addSpacing(4);
  column->addWidget(sectionHeading("NGÔN NGỮ"));
  auto *card = new QWidget;
  card->setObjectName("tools-language-card");
  card->setStyleSheet(
      QStringLiteral("#tools-language-card { background: %1; border-radius: 20px; }").arg(appColors().soft.name()));
  auto *rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  const bool vietnamese = session.spokenLanguage() == QLatin1String("vi");
  const bool translated = session.hasTranslation();
  // A divider goes before every row but the first, so dividers only ever separate rows.
  const auto addRow = [&](ToolRow *row) {
    if (rows->count() > 0) rows->addWidget(makeDivider());
    rows->addWidget(row);
    return row;
  };
  const auto chevron = [&](const QString &icon, const QString &title, const QString &line, const QString &key) {
    ToolRow *row = addRow(new ToolRow(icon, title, line, ToolRow::chevron));
    connect(row, &ToolRow::clicked, this, [this, key] { _closeWith(key); });
  };
  // The translate chevron appears only for Vietnamese speech not yet translated. Once a
  // translation exists, the "Dòng dịch" switch takes its place, and for Vietnamese a retranslate
  // chevron with the same "translate" key follows below.
  if (vietnamese && !translated)
    chevron("translate", QStringLiteral("Phụ đề ") + "tiếng Anh", "Song ngữ · dịch từ giọng nói, trên máy",
            "translate");
  if (translated) {
    ToolRow *row = addRow(new ToolRow("subtitles", "Dòng dịch", "Hiện bản dịch dưới phụ đề", ToolRow::toggle));
    row->setChecked(session.project().style.bilingual);
    connect(row, &ToolRow::toggled, this,
            [this](bool on) { _session.setStyle(_session.project().style.copyWith({.bilingual = on})); });
  }
  if (session.isChinese()) {
    ToolRow *row = addRow(new ToolRow("text-aa", "Pinyin", "Phiên âm dưới chữ Hán", ToolRow::toggle));
    row->setChecked(session.project().style.pinyin);
    connect(row, &ToolRow::toggled, this,
            [this](bool on) { _session.setStyle(_session.project().style.copyWith({.pinyin = on})); });
  }
  if (translated && vietnamese)
    chevron("arrows-clockwise", QStringLiteral("Dịch lại sang ") + "tiếng Anh", {}, "translate");
  // "Nhận diện lại" is the one language row shown in every case.
  chevron("microphone", "Nhận diện lại", "Đổi ngôn ngữ hoặc model", "redo");
  column->addWidget(card);
  column->addStretch();
  closeWithSession(this, session);
}

void ToolsSheet::_closeWith(const QString &key) { closeOverlay(this, key); }

Panel *openTools(QWidget *context, EditorSession &session, EditorTools tools) {
  // The sheet may take at most 0.8 of the available height.
  Panel *panel = showPanel(context, new ToolsSheet(session), {.mostHeight = 0.8});
  // The next sheet opens over the same window once this one has gone.
  QObject::connect(panel, &Overlay::closed, &session,
                   [context = QPointer(context), &session, tools = std::move(tools)](const QVariant &value) {
                     // A close without one of the keys below runs nothing.
                     const QString key = value.toString();
                     if (!context) return;
                     if (key == "silence") openSilencesSheet(context, session, tools.playFromStart);
                     if (key == "filler") openFillersSheet(context, session);
                     if (key == "replace") openReplaceSheet(context, session, tools.dataDir);
                     // "hook" uses the editor's callback when one is given and otherwise opens the
                     // hook sheet directly.
                     if (key == "hook") tools.editHook ? tools.editHook() : void(openHookSheet(context, session));
                     // "redo" and "translate" run only when their callbacks are set.
                     if (key == "redo" && tools.retranscribe) tools.retranscribe();
                     if (key == "translate" && tools.translate) tools.translate();
                   });
  return panel;
}

}  // namespace vexila
