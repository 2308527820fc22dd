/*
 * Builds the create panel: a title, a language row that shows the current language setting and
 * opens the language picker, a divider, and one row per source that closes the enclosing overlay
 * with that source's value. The language row listens to AppSettings::languageChanged, so a
 * language picked here or anywhere else updates its subtitle without rebuilding the panel.
 */
#include "core/ui/create_panel.h"

#include "core/app_settings.h"
#include "core/ui/divider.h"
#include "core/ui/language_picker.h"
#include "core/ui/overlay.h"
#include "core/ui/panel_row.h"
#include "core/ui/theme.h"
#include "speech/languages.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vexila {

// The order of this list is the order of the rows in the panel.
QList<CreateSource> createSources() {
  return {
      {"image", QStringLiteral("Thư viện ảnh"), {}, "gallery"},
      {"folder-open", QStringLiteral("Tệp"), QStringLiteral("Drive, Tải xuống, USB…"), "files"},
      {"youtube-logo", QStringLiteral("Link YouTube"), QStringLiteral("Dán link video hoặc Shorts"), "youtube"},
  };
}

CreatePanel::CreatePanel(AppSettings &settings, const QList<CreateSource> &sources, QWidget *parent)
    : QWidget(parent), _settings(settings) {
  setAccessibleName(QStringLiteral("Tạo dự án"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(16, 20, 16, 16);
  column->setSpacing(4);
  auto *title = new QLabel(QStringLiteral("Tạo dự án"));
  setTextRole(title, TextRole::titleLarge);
  title->setContentsMargins(12, 0, 0, 8);
  column->addWidget(title);
  _language = new PanelRow("globe", QStringLiteral("Ngôn ngữ trong video"), languageName(settings.language()));
  connect(_language, &PanelRow::clicked, this, &CreatePanel::_pickLanguage);
  // Updating the subtitle from the settings signal, not inside _pickLanguage, keeps the row right
  // whenever the setting changes.
  connect(&settings, &AppSettings::languageChanged, this,
          [this](const QString &language) { _language->setSubtitle(languageName(language)); });
  column->addWidget(_language);
  column->addSpacing(4);
  column->addWidget(makeDivider());
  column->addSpacing(4);
  for (const CreateSource &source : sources) {
    auto *row = new PanelRow(source.icon, source.title, source.subtitle);
    // The value is captured by copy, so the lambda needs neither the loop variable nor the
    // caller's list after construction.
    connect(row, &PanelRow::clicked, this, [this, value = source.value] { closeOverlay(this, value); });
    column->addWidget(row);
    _sources << row;
  }
  column->addStretch();
}

void CreatePanel::_pickLanguage() {
  // The continuation is bound to this panel. A pick that returns no code leaves the setting
  // unchanged, and focus goes back to the language row in both cases.
  pickLanguage(this, _settings.language()).then(this, [this](const std::optional<QString> &code) {
    if (code) _settings.setLanguage(*code);
    _language->setFocus();
  });
}

}  // namespace vexila
