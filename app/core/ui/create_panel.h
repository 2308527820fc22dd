#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace vexila {

class AppSettings;
class PanelRow;

// A way to start a project, offered as one row of the create panel; the panel closes with
// `value` when it is chosen.
struct CreateSource {
  QString icon;
  QString title;
  QString subtitle;
  QString value;
};

// The sources the create panel offers, in order: "Thư viện ảnh" ("gallery"), "Tệp" ("files")
// and "Link YouTube" ("youtube").
QList<CreateSource> createSources();

// The create panel's content: the row "Ngôn ngữ trong video" showing the language for new
// projects (it follows the setting, and opens the language panel; a choice is stored and the
// panel stays open), a divider and one row per source.
class CreatePanel : public QWidget {
  Q_OBJECT

 public:
  CreatePanel(AppSettings &settings, const QList<CreateSource> &sources, QWidget *parent = nullptr);
  PanelRow *languageRow() const { return _language; }
  QList<PanelRow *> sourceRows() const { return _sources; }

 private:
  void _pickLanguage();

  AppSettings &_settings;
  PanelRow *_language;
  QList<PanelRow *> _sources;
};

}  // namespace vexila
