/*
 * Builds the hook title sheet: a line field with a live counter, duration chips, and remove and
 * done buttons. Each edit of the text and each duration click goes straight through _save to the
 * session's setHook, so there is no separate confirm step. "Bỏ tiêu đề" clears the field, saves
 * the empty text and closes; "Xong" only closes.
 */
#include "subtitles/ui/hook_sheet.h"

#include "core/ui/panel.h"
#include "core/ui/theme.h"
#include "subtitles/editor_session.h"
#include "subtitles/ui/sheet_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vexila {

namespace {
// The duration choices in milliseconds, also used as the chips' button ids; labels show seconds,
// so 2000 reads "2 giây".
constexpr int kDurationsMs[] = {2000, 3000, 5000};
}

HookSheet::HookSheet(EditorSession &session, QWidget *parent) : QWidget(parent), _session(session) {
  QVBoxLayout *column = sheetColumn(this, "Tiêu đề mở đầu", 20);
  column->addWidget(sheetTitle("Tiêu đề mở đầu"));
  column->addWidget(sheetLine("Một câu \"móc\" người xem, hiện to ở đầu video."));

  // A project without a hook starts with an empty field.
  const QString hook = session.project().hook.value_or(QString());
  _field = new QLineEdit(hook);
  _field->setPlaceholderText("VD: 3 mẹo làm phụ đề trong 1 phút");
  _field->setAccessibleName("Tiêu đề mở đầu");
  _field->setMaxLength(kMaxLength);
  _counter = new QLabel;
  setTextRole(_counter, TextRole::bodySmall);
  _counter->setAlignment(Qt::AlignRight);
  // textEdited fires only for the user's typing, so the save runs then; textChanged also fires on
  // _field->clear() in _remove, so the counter stays right there too.
  connect(_field, &QLineEdit::textEdited, this, &HookSheet::_save);
  const auto count = [this] { _counter->setText(QStringLiteral("%1/%2").arg(_field->text().size()).arg(kMaxLength)); };
  connect(_field, &QLineEdit::textChanged, this, count);
  count();
  column->addWidget(_field);
  column->addWidget(_counter);

  auto *durations = new QHBoxLayout;
  durations->setSpacing(8);
  durations->addWidget(new QLabel("Hiện trong"));
  _durations = new QButtonGroup(this);
  for (int ms : kDurationsMs) {
    // A chip starts checked only when it equals the project's hookMs; any other value leaves all
    // three unchecked.
    QPushButton *chip = choiceChip(QStringLiteral("%1 giây").arg(ms / 1000), ms == session.project().hookMs);
    chip->setAccessibleName(chip->text());
    _durations->addButton(chip, ms);
    durations->addWidget(chip);
  }
  durations->addStretch();
  connect(_durations, &QButtonGroup::idClicked, this, &HookSheet::_save);
  column->addLayout(durations);

  auto *actions = new QHBoxLayout;
  _removeButton = new QPushButton("Bỏ tiêu đề");
  setButtonVariant(_removeButton, "text");
  _removeButton->setStyleSheet(QStringLiteral("color: %1").arg(appColors().danger.name()));
  connect(_removeButton, &QPushButton::clicked, this, &HookSheet::_remove);
  auto *done = new QPushButton("Xong");
  connect(done, &QPushButton::clicked, this, [this] { closeOverlay(this, {}); });
  actions->addWidget(_removeButton);
  actions->addStretch();
  actions->addWidget(done);
  column->addLayout(actions);
  column->addStretch();

  // Shown only when a non-blank hook exists; a blank field leaves nothing to remove.
  _removeButton->setVisible(!hook.trimmed().isEmpty());
  if (hook.trimmed().isEmpty()) setFocusProxy(_field);  // nothing to read yet: ready for typing
  closeWithSession(this, session);
}

void HookSheet::_save() {
  // checkedId is -1 while no chip is checked, and then the project's current hookMs is kept.
  const int chosen = _durations->checkedId();
  _session.setHook(_field->text(), chosen > 0 ? chosen : _session.project().hookMs);
  // Follows what the session stored rather than the field's text.
  _removeButton->setVisible(_session.project().hook.has_value());
}

void HookSheet::_remove() {
  // Clearing does not emit textEdited, so the empty text is saved explicitly before closing.
  _field->clear();
  _save();
  closeOverlay(this, {});
}

Panel *openHookSheet(QWidget *context, EditorSession &session) { return showPanel(context, new HookSheet(session)); }

}  // namespace vexila
