/*
 * Shows the filler words found in the cues as counted pills, offers to cut their sound from the
 * video, and removes them through the session. The sound ranges come from the project's words once
 * at construction, and `_total` sums the word counts. The button is enabled only while there is
 * something to remove. `_remove` passes the cue changes and any merged cuts in one `apply` call,
 * then closes the sheet.
 */
#include "subtitles/ui/fillers_sheet.h"

#include "core/ui/flow_layout.h"
#include "core/ui/panel.h"
#include "core/ui/pill.h"
#include "core/ui/soft_card.h"
#include "core/ui/switch_button.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "speech/fillers.h"
#include "subtitles/editor_session.h"
#include "subtitles/time_texts.h"
#include "subtitles/ui/sheet_parts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexila {

FillersSheet::FillersSheet(EditorSession &session, QWidget *parent)
    : QWidget(parent), _session(session), _ranges(fillerCuts(session.project().words)) {
  QVBoxLayout *column = sheetColumn(this, "Xóa từ đệm", 20);
  column->addWidget(sheetTitle("Xóa từ đệm"));
  column->addWidget(
      sheetLine("Các tiếng ngập ngừng như \"ờ\", \"ừm\", \"à\". Từ có nghĩa như \"kiểu\", \"thì\" "
                "được giữ nguyên."));

  const QList<std::pair<QString, int>> counts = countFillers(session.cues());
  if (counts.isEmpty()) {
    auto *card = new QLabel("Không tìm thấy từ đệm nào trong phụ đề.");
    card->setWordWrap(true);
    card->setMargin(16);
    card->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(appColors().soft.name()));
    column->addWidget(card);
  } else {
    auto *flow = new FlowLayout(nullptr, 8);
    for (const auto &[word, count] : counts) {
      flow->addWidget(new Pill(word + " × " + QString::number(count), &AppColors::soft));
      // `_total` sums every word's count; it labels the button and the toast.
      _total += count;
    }
    column->addLayout(flow);
  }

  // The switch exists only when there is sound to cut, and starts on.
  if (!_ranges.isEmpty()) {
    _cutSound = new SwitchButton("Cắt luôn tiếng trong video");
    _cutSound->setCheckable(true);
    _cutSound->setChecked(true);
    // Example: 3 ranges give "3 chỗ · " followed by `secondsText` of their summed length.
    const QString detail = QString::number(_ranges.size()) + " chỗ · " + secondsText(cutTotalMs(_ranges));
    _cutSound->setAccessibleDescription(detail);
    connect(_cutSound, &SwitchButton::toggled, this, &FillersSheet::_updateButton);
    column->addWidget(_cutSound);
    column->addWidget(sheetLine(detail));
  }

  _button = wideButton(_total > 0 ? QStringLiteral("Xóa %1 từ").arg(_total) : QStringLiteral("Xóa"));
  connect(_button, &QPushButton::clicked, this, &FillersSheet::_remove);
  column->addSpacing(4);
  column->addWidget(_button);
  column->addStretch();
  _updateButton();
  closeWithSession(this, session);
}

void FillersSheet::_updateButton() {
  const bool cutSound = _cutSound && _cutSound->isChecked();
  // With no filler words and the switch off (or no ranges), the button is disabled.
  _button->setEnabled(_total > 0 || (cutSound && !_ranges.isEmpty()));
}

void FillersSheet::_remove() {
  const bool cutSound = _cutSound && _cutSound->isChecked();
  std::optional<Cuts> cuts;
  // The filler ranges are added to the current cuts and normalised against the project duration;
  // with the switch off no cuts are passed.
  if (cutSound) cuts = normalizeCuts(_session.cuts() + _ranges, _session.project().durationMs);
  // Cue edits and cuts go to the session in a single `apply`.
  _session.apply(removeFillers(_session.cues()), cuts);
  showToast(this, QStringLiteral("Đã xóa %1 từ đệm").arg(_total));
  closeOverlay(this, {});
}

Panel *openFillersSheet(QWidget *context, EditorSession &session) {
  return showPanel(context, new FillersSheet(session));
}

}  // namespace vexila
