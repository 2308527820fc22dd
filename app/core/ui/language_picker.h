#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

#include <optional>

namespace vexila {

class PanelRow;

// The content of the language panel: "Ngôn ngữ trong video" over one row per language, the
// common group first; the further group stands behind a row "Ngôn ngữ khác…" that replaces
// itself by them, unless `current` is one of them. The row of `current` carries a check mark;
// a row closes the panel with its code.
class LanguageList : public QWidget {
  Q_OBJECT

 public:
  LanguageList(const QString &current, int maxHeight, QWidget *parent = nullptr);
  QList<PanelRow *> rows() const;

 private:
  PanelRow *_addRow(const QString &code, const QString &name);
  void _showFurther();

  QString _current;
  QWidget *_list;
  PanelRow *_more = nullptr;
};

// Opens the language panel over the window of `context`; the chosen code, or none when it
// was closed without a choice.
QFuture<std::optional<QString>> pickLanguage(QWidget *context, const QString &current);

}  // namespace vexila
