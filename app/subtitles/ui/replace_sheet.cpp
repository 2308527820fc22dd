/*
 * Builds the find-and-replace sheet over the session's cues and carries out its replacement. Each
 * edit of either field reruns `_count`, which recounts the matches, sets the label, and decides
 * whether the button is enabled. `_replace` checks that same enabled state before acting. The
 * rewritten cues go to the session in a single `apply` call. The dictionary write comes after it
 * and is separate, so its failure leaves the cues changed and only shows a toast.
 */
#include "subtitles/ui/replace_sheet.h"

#include "core/ui/panel.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "speech/cue_edits.h"
#include "speech/dictionary.h"
#include "subtitles/editor_session.h"
#include "subtitles/ui/sheet_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vexila {

ReplaceSheet::ReplaceSheet(EditorSession &session, const QString &dataDir, QWidget *parent)
    : QWidget(parent), _session(session), _dataDir(dataDir) {
  QVBoxLayout *column = sheetColumn(this, "Tìm & thay thế", 20);
  column->addWidget(sheetTitle("Tìm & thay thế"));
  _find = new QLineEdit;
  _find->setPlaceholderText("Chữ bị sai, VD: phụ để");
  _find->setAccessibleName("Tìm");
  // The count of places follows the find field on its line.
  _matchCount = new QLabel;
  setTextRole(_matchCount, TextRole::bodySmall);
  auto *findLine = new QHBoxLayout;
  findLine->addWidget(_find, 1);
  findLine->addWidget(_matchCount);
  column->addLayout(findLine);
  _replacement = new QLineEdit;
  _replacement->setPlaceholderText("Sửa thành, VD: phụ đề");
  _replacement->setAccessibleName("Thay bằng");
  column->addWidget(_replacement);
  _remember = new QCheckBox("Nhớ để tự sửa ở video sau");
  _remember->setChecked(true);
  column->addWidget(_remember);
  _button = wideButton("Thay tất cả");
  connect(_button, &QPushButton::clicked, this, &ReplaceSheet::_replace);
  column->addWidget(_button);
  column->addStretch();

  // Both fields feed `_count`: the find text sets the count, and the replacement text decides
  // whether the button may be enabled.
  connect(_find, &QLineEdit::textChanged, this, &ReplaceSheet::_count);
  connect(_replacement, &QLineEdit::textChanged, this, &ReplaceSheet::_count);
  // Return in the find field moves the focus to the replacement; Return there clicks the button.
  connect(_find, &QLineEdit::returnPressed, _replacement, qOverload<>(&QWidget::setFocus));
  connect(_replacement, &QLineEdit::returnPressed, _button, &QPushButton::click);
  setFocusProxy(_find);
  // Runs once so the label and button start in step with the empty fields: no count text, the
  // plain label, and the button disabled.
  _count();
  closeWithSession(this, session);
}

void ReplaceSheet::_count() {
  // A blank or whitespace-only find text counts as no search, so the count is zero and the label
  // is emptied. A non-blank text is counted as typed, so surrounding spaces are part of what must
  // match.
  const bool searching = !_find->text().trimmed().isEmpty();
  _matches = searching ? countMatches(_session.cues(), _find->text()) : 0;
  _matchCount->setText(searching ? QStringLiteral("%1 chỗ").arg(_matches) : QString());
  _button->setText(_matches > 0 ? QStringLiteral("Thay tất cả (%1)").arg(_matches) : QStringLiteral("Thay tất cả"));
  // The button is enabled only with at least one match and a non-blank replacement; for example, 3
  // matches with a replacement of "  " leave it disabled.
  _button->setEnabled(_matches > 0 && !_replacement->text().trimmed().isEmpty());
}

void ReplaceSheet::_replace() {
  // Rechecks the condition `_count` set, so nothing is replaced without a match and a non-blank
  // replacement.
  if (!_button->isEnabled()) return;
  // `replaced` is the number of places changed, and the final toast reports it.
  const auto [cues, replaced] = replaceWords(_session.cues(), _find->text(), _replacement->text().trimmed());
  _session.apply(cues);
  if (_remember->isChecked()) {
    // Runs after `apply`, so a thrown exception loses only the remembered pair; the cue change
    // stays, and the toast says so.
    try {
      Dictionary(_dataDir).add(_find->text(), _replacement->text());
    } catch (const std::exception &) {
      showToast(this, "Không ghi nhớ được cặp từ này. Các câu vẫn đã được sửa.");
    }
  }
  showToast(this, QStringLiteral("Đã sửa %1 chỗ").arg(replaced));
  // Closes the panel without a value once the change has been applied.
  closeOverlay(this, {});
}

Panel *openReplaceSheet(QWidget *context, EditorSession &session, const QString &dataDir) {
  return showPanel(context, new ReplaceSheet(session, dataDir), {.scrollControlled = true});
}

}  // namespace vexila
