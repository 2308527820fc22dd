/*
 * Computes and shows a proposal for cutting silences, then applies it. `proposeSilenceCuts` only
 * reads the session: it finds silences in the finest timing available, merges them with the
 * existing cuts and measures the gain. The sheet recomputes the proposal in `_redraw` on every
 * slider or switch change and stores it in `_proposal`. `_cut` then applies that stored proposal,
 * so what is applied matches what the summary last showed.
 */
#include "subtitles/ui/silences_sheet.h"

#include "core/ui/panel.h"
#include "core/ui/pill.h"
#include "core/ui/switch_button.h"
#include "core/ui/theme.h"
#include "subtitles/editor_session.h"
#include "subtitles/time_texts.h"
#include "subtitles/ui/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace vexila {

SilenceProposal proposeSilenceCuts(const EditorSession &session, qint64 thresholdMs, bool edges) {
  const Project &project = session.project();
  // Word timings are used when present; with no words, the cue segments are used instead.
  const Segments &timing = project.words.isEmpty() ? project.segments : project.words;
  SilenceProposal proposal;
  proposal.silences = findSilences(timing, project.durationMs, edges, thresholdMs);
  proposal.cuts = normalizeCuts(session.cuts() + proposal.silences, project.durationMs);
  // The gain is measured after `normalizeCuts`, as the growth in total cut time; for example, 4 s
  // cut before and 6.5 s after gives 2.5 s.
  proposal.gainMs = cutTotalMs(proposal.cuts) - cutTotalMs(session.cuts());
  return proposal;
}

SilencesSheet::SilencesSheet(EditorSession &session, std::function<void()> playFromStart, QWidget *parent)
    : QWidget(parent), _session(session), _playFromStart(std::move(playFromStart)) {
  QVBoxLayout *column = sheetColumn(this, "Cắt khoảng lặng", 20);
  column->addWidget(sheetTitle("Cắt khoảng lặng"));
  column->addWidget(
      sheetLine("Bỏ các đoạn không ai nói để video gọn, nhịp nhanh hơn. Video gốc không bị đổi, "
                "hoàn tác được."));
  auto *thresholdRow = new QHBoxLayout;
  thresholdRow->addWidget(new QLabel("Cắt khi im lặng từ"));
  thresholdRow->addStretch();
  _threshold = new Pill({});
  thresholdRow->addWidget(_threshold);
  column->addLayout(thresholdRow);
  _slider = new QSlider(Qt::Horizontal);
  // Slider values count 100 ms steps, from 3 to 20 and starting at 6, which means 300 ms to 2 s,
  // starting at 600 ms.
  _slider->setRange(kMinMs / kStepMs, kMaxMs / kStepMs);  // 17 steps of 100 ms
  _slider->setPageStep(1);
  _slider->setValue(kStartMs / kStepMs);
  _slider->setAccessibleName("Cắt khi im lặng từ");
  connect(_slider, &QSlider::valueChanged, this, &SilencesSheet::_redraw);
  column->addWidget(_slider);
  _edges = new SwitchButton("Cắt cả đầu và cuối video");
  _edges->setCheckable(true);
  _edges->setChecked(true);
  connect(_edges, &SwitchButton::toggled, this, &SilencesSheet::_redraw);
  column->addWidget(_edges);
  _summary = new QLabel;
  _summary->setWordWrap(true);
  _summary->setMargin(16);
  _summary->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(appColors().soft.name()));
  column->addWidget(_summary);
  _button = wideButton("Cắt và xem thử");
  connect(_button, &QPushButton::clicked, this, &SilencesSheet::_cut);
  column->addWidget(_button);
  column->addStretch();
  // Fills the pill, the summary and the button state before the sheet is first shown.
  _redraw();
  closeWithSession(this, session);
}

void SilencesSheet::_redraw() {
  // For example, a slider value of 8 gives an 800 ms threshold.
  const qint64 threshold = qint64(_slider->value()) * kStepMs;
  _threshold->setText(secondsText(threshold));
  _proposal = proposeSilenceCuts(_session, threshold, _edges->isChecked());
  if (_proposal.silences.isEmpty()) {
    _summary->setText("Không có khoảng lặng nào dài hơn " + secondsText(threshold) + ".");
  } else {
    const qint64 duration = _session.project().durationMs;
    // The second line compares the output length before and after, each being the project length
    // minus its total cuts; for example, 60 s with 4 s cut now and 6.5 s proposed reads 56 → 53.5
    // in tenths form.
    _summary->setText(QString::number(_proposal.silences.size()) + " khoảng lặng · ngắn đi " +
                      secondsText(_proposal.gainMs) + "\n" + tenthsText(duration - cutTotalMs(_session.cuts())) +
                      " → " + tenthsText(duration - cutTotalMs(_proposal.cuts)));
  }
  // The button is disabled when the proposal removes no new time, even if silences were found.
  _button->setEnabled(_proposal.gainMs > 0);
}

void SilencesSheet::_cut() {
  // The cues are passed unchanged, so only the cuts change. The panel closes before playback
  // starts, and the playback callback may be empty.
  _session.apply(_session.cues(), _proposal.cuts);
  closeOverlay(this, {});
  if (_playFromStart) _playFromStart();
}

Panel *openSilencesSheet(QWidget *context, EditorSession &session, std::function<void()> playFromStart) {
  return showPanel(context, new SilencesSheet(session, std::move(playFromStart)));
}

}  // namespace vexila
