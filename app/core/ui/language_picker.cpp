/*
 * Builds the language panel's content and opens it as an overlay whose result is the chosen
 * language code. LanguageList lays out the common languages, then either the further ones at once
 * or a "Ngôn ngữ khác…" row that adds them when clicked. Every row closes the overlay with its own
 * code, and pickLanguage maps that result to an optional string.
 */
#include "core/ui/language_picker.h"

#include "core/ui/overlay_result.h"
#include "core/ui/panel.h"
#include "core/ui/panel_row.h"
#include "core/ui/theme.h"
#include "speech/languages.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vexila {

namespace {

bool isFurther(const QString &code) {
  const QList<Language> &further = furtherLanguages();
  return std::any_of(further.begin(), further.end(), [&](const Language &language) { return language.code == code; });
}

}  // namespace

LanguageList::LanguageList(const QString &current, int maxHeight, QWidget *parent)
    : QWidget(parent), _current(current), _list(new QWidget) {
  setAccessibleName(QStringLiteral("Ngôn ngữ trong video"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(8);
  auto *title = new QLabel(QStringLiteral("Ngôn ngữ trong video"));
  setTextRole(title, TextRole::titleLarge);
  title->setContentsMargins(8, 0, 0, 0);
  column->addWidget(title);
  auto *rows = new QVBoxLayout(_list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // These rows are added while `_more` is still null, so `_addRow` appends each one at the end of
  // the list.
  for (const Language &language : commonLanguages()) _addRow(language.code, language.name);
  // A further-group `current` must be visible to carry its check mark, so that group is shown at
  // once and no "more" row is made. `_showFurther` then returns before it touches `_more`.
  if (isFurther(current)) {
    _showFurther();
  } else {
    _more = new PanelRow({}, QStringLiteral("Ngôn ngữ khác…"));
    connect(_more, &PanelRow::clicked, this, &LanguageList::_showFurther);
    rows->addWidget(_more);
  }
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  // The rows lie on the panel's own surface.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(_list);
  // The panel is no taller than 70 % of the window; the list scrolls within that.
  const int titleRoom = title->sizeHint().height() + 60;
  scroll->setMaximumHeight(std::max(160, maxHeight - titleRoom));
  // The minimum is the list's own height capped at that same limit. A short list is shown whole,
  // and a long one takes the full room and scrolls.
  scroll->setMinimumHeight(std::min(_list->sizeHint().height(), std::max(160, maxHeight - titleRoom)));
  column->addWidget(scroll);
  // A side panel is taller than the list: the room left over goes below it.
  column->addStretch();
}

// Leaves out the "more" row and any hidden row, so only language rows are returned.
QList<PanelRow *> LanguageList::rows() const {
  QList<PanelRow *> rows;
  for (auto *row : _list->findChildren<PanelRow *>())
    if (row != _more && !row->isHidden()) rows << row;
  return rows;
}

PanelRow *LanguageList::_addRow(const QString &code, const QString &name) {
  // Detection costs a little time: the row says when it is worth it.
  auto *row =
      new PanelRow({}, name, code == "auto" ? QStringLiteral("Chậm hơn một chút, dùng khi không chắc") : QString());
  row->setChecked(code == _current);
  connect(row, &PanelRow::clicked, this, [this, code] { closeOverlay(this, code); });
  auto *rows = static_cast<QVBoxLayout *>(_list->layout());
  // Rows go in before the "more" row while it exists, so the further languages land above it until
  // it is removed.
  rows->insertWidget(_more ? rows->indexOf(_more) : rows->count(), row);
  return row;
}

void LanguageList::_showFurther() {
  PanelRow *first = nullptr;
  for (const Language &language : furtherLanguages()) {
    PanelRow *row = _addRow(language.code, language.name);
    if (!first) first = row;
  }
  if (!_more) return;
  // Called from the row's own click: it goes once the click is over.
  _more->hide();
  _more->deleteLater();
  // Once `_more` is null, later rows append at the end and `rows` no longer has it to skip. Focus
  // moves from the vanishing row to the first new language.
  _more = nullptr;
  first->setFocus();
}

QFuture<std::optional<QString>> pickLanguage(QWidget *context, const QString &current) {
  // The list may use 70 % of the window: an 800-pixel window gives 560.
  const int maxHeight = static_cast<int>(context->window()->height() * 0.7);
  Panel *panel = showPanel(context, new LanguageList(current, maxHeight), {});
  return overlayResult(panel).then([](const QVariant &value) -> std::optional<QString> {
    // Closing the panel without a choice gives an invalid value, which becomes no language.
    if (!value.isValid()) return std::nullopt;
    return value.toString();
  });
}

}  // namespace vexila
