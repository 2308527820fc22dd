/*
 * Edits one cue, which `_index` points at in the session's cue list. Two refresh paths exist.
 * `_reloadFields` copies the cue into the text fields, with `_filling` set so the change handlers
 * ignore it. `_redraw` updates the span, the button states and row visibility, then rebuilds the
 * tab panel from the text as typed. Every action that reshapes the list (keyword, split, merge,
 * delete) first calls `commitText`, so typed text reaches the cues it works on. Because the list
 * can change under the sheet, each step checks `_valid` first.
 */
#include "subtitles/ui/cue_edit_sheet.h"

#include "core/ui/circle_button.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/panel.h"
#include "core/ui/pill.h"
#include "core/ui/text_area.h"
#include "core/ui/theme.h"
#include "speech/cue_edits.h"
#include "speech/pinyin.h"
#include "subtitles/editor_session.h"
#include "subtitles/time_texts.h"
#include "subtitles/ui/sheet_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>

namespace vexila {

namespace {

// This is the fixed height of the scrolling band that holds the current tab's content.
constexpr int kTabPanelHeight = 96;
// This is the step of the minus and plus time buttons: 100 ms, the 0,1 second named in their
// tooltips.
constexpr qint64 kStepMs = 100;

QPushButton *textButton(const QString &text) {
  auto *button = new QPushButton(text);
  setButtonVariant(button, "text");
  return button;
}

}  // namespace

CueEditSheet::CueEditSheet(EditorSession &session, int index, CuePlayer player, QWidget *parent)
    : QWidget(parent), _session(session), _player(std::move(player)), _index(index) {
  _column = sheetColumn(this, "Sửa câu", 16);

  auto *header = new QHBoxLayout;
  header->setSpacing(8);
  _span = new Pill({}, &AppColors::soft, &AppColors::body);
  header->addWidget(_span);
  header->addStretch();
  _undoButton = new CircleButton("arrow-counter-clockwise", false, 40, "Hoàn tác");
  connect(_undoButton, &CircleButton::clicked, this, &CueEditSheet::_undo);
  auto *listen = new CircleButton("speaker-high", false, 40, "Nghe câu này");
  connect(listen, &CircleButton::clicked, this, &CueEditSheet::_listen);
  auto *more = new CircleButton("dots-three-vertical", false, 40, "Gộp hoặc xóa câu");
  _menu = new QMenu(this);
  // The merge action is kept so `_redraw` can hide it while the cue is the last one.
  _mergeAction = _menu->addAction("Gộp câu sau", this, &CueEditSheet::_merge);
  _menu->addAction(iconImage("trash", 18, appColors().danger), "Xóa câu", this, &CueEditSheet::_delete);
  connect(more, &CircleButton::clicked, this,
          [this, more] { _menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
  for (QWidget *button :
       {static_cast<QWidget *>(_undoButton), static_cast<QWidget *>(listen), static_cast<QWidget *>(more)})
    header->addWidget(button);
  _column->addLayout(header);

  _text = new TextArea("Nội dung phụ đề", 1, 3);
  connect(_text, &TextArea::textChanged, this, &CueEditSheet::_textEdited);
  _column->addWidget(_text);

  _pinyinRow = new QWidget;
  auto *pinyinLine = new QHBoxLayout(_pinyinRow);
  pinyinLine->setContentsMargins(0, 0, 0, 0);
  _pinyin = new TextArea("Pinyin", 1, 2);
  // Only typed changes mark the pinyin as hand-edited. Reloads and the automatic fill set
  // `_filling` first.
  connect(_pinyin, &TextArea::textChanged, this, [this] {
    if (!_filling) _pinyinEdited = true;
  });
  auto *automatic = textButton("Pinyin tự động");
  connect(automatic, &QPushButton::clicked, this, [this] {
    const QScopedValueRollback filling(_filling, true);
    _pinyin->setText(toPinyin(_text->text().trimmed()));
    // Marking the automatic fill as edited makes `commitText` store it. It also stops later text
    // edits from replacing the pinyin.
    _pinyinEdited = true;
  });
  pinyinLine->addWidget(_pinyin, 1);
  pinyinLine->addWidget(automatic, 0, Qt::AlignVCenter);
  _column->addWidget(_pinyinRow);

  _translation = new TextArea("Dòng dịch", 1, 2);
  QFont italic = _translation->font();
  italic.setItalic(true);
  _translation->setFont(italic);
  _column->addWidget(_translation);

  auto *chips = new QHBoxLayout;
  chips->setSpacing(8);
  _tabs = new QButtonGroup(this);
  // The chip ids are the Tab values, so `idClicked` hands a Tab straight to `_tab`.
  for (const auto &[tab, label] : {std::pair{words, "Tô từ"}, {split, "Tách"}, {times, "Thời gian"}}) {
    QPushButton *chip = choiceChip(label, tab == _tab);
    _tabs->addButton(chip, tab);
    chips->addWidget(chip);
  }
  chips->addStretch();
  connect(_tabs, &QButtonGroup::idClicked, this, [this](int tab) {
    _tab = tab;
    _fillTab();
  });
  _column->addLayout(chips);

  // This is only a placeholder. The first `_fillTab` swaps it for the real band.
  _tabPanel = new QWidget;  // replaced by every _fillTab
  _column->addWidget(_tabPanel);

  auto *done = wideButton("Xong");
  // The fields are written back by the `closed` connection made in `openCueEditSheet`, not here.
  connect(done, &QPushButton::clicked, this, [this] { closeOverlay(this, {}); });
  _column->addWidget(done);
  _column->addStretch();

  closeWithSession(this, session);
  // Reloading must come first, because `_redraw` reads `_text` for the pinyin row and the word
  // chips.
  _reloadFields();
  _redraw();
}

// After an undo, a deletion or another change of the list, `_index` can point past the end.
bool CueEditSheet::_valid() const { return _index >= 0 && _index < _session.cues().size(); }

void CueEditSheet::_reloadFields() {
  if (!_valid()) return;
  const Segment &cue = _session.cues()[_index];
  const QScopedValueRollback filling(_filling, true);
  _text->setText(cue.text);
  _translation->setText(cue.translation.value_or(QString()));
  // A stored fix for this exact cue text wins over the generated pinyin.
  _pinyin->setText(_session.project().pinyinFixes.value(cue.text, toPinyin(cue.text)));
  // Reset after filling, since loaded pinyin is not a user edit.
  _pinyinEdited = false;
}

void CueEditSheet::_redraw() {
  if (!_valid()) return;
  const Segment &cue = _session.cues()[_index];
  // These remember the times on screen. The step buttons move from them, and `_retime` keeps the
  // edge that was not changed.
  _drawnStart = cue.startMs;
  _drawnEnd = cue.endMs;
  _span->setText(spanText(cue.startMs, cue.endMs));
  _undoButton->setActive(_session.canUndo());
  _mergeAction->setVisible(_index + 1 < _session.cues().size());
  // Visibility uses the field's current text, so typing a Han character shows the row at once.
  _pinyinRow->setVisible(_session.project().style.pinyin && hasHan(_text->text()));
  _translation->setVisible(_session.hasTranslation());
  _fillTab();
}

// While the pinyin has not been hand-edited, it follows the typed text. The redraw then rebuilds
// the word chips and the row visibility without committing anything.
void CueEditSheet::_textEdited() {
  if (_filling) return;
  if (!_pinyinEdited) {
    const QScopedValueRollback filling(_filling, true);
    _pinyin->setText(toPinyin(_text->text().trimmed()));
  }
  _redraw();
}

void CueEditSheet::_fillTab() {
  // Keeps the keyboard on the same pill or button when the panel is remade under it.
  int focused = -1;
  // The focused button's position in the old panel is noted so the same position can get focus in
  // the new one.
  QList<QAbstractButton *> old = _tabPanel->findChildren<QAbstractButton *>();
  for (int i = 0; i < old.size(); ++i)
    if (old[i]->hasFocus()) focused = i;

  auto *inner = new QWidget;
  auto *panel = new QVBoxLayout(inner);
  panel->setContentsMargins(0, 4, 0, 4);
  panel->setSpacing(8);
  if (_tab == words) _fillWords(panel);
  if (_tab == split) _fillSplit(panel);
  if (_tab == times) _fillTimes(panel);
  panel->addStretch();
  QScrollArea *scroll = sheetBand(inner, kTabPanelHeight, true);

  // `replaceWidget` keeps the band's place in the column. The old panel is hidden and deleted
  // later, because this often runs inside the clicked signal of one of its own buttons.
  _column->replaceWidget(_tabPanel, scroll);
  _tabPanel->hide();
  _tabPanel->deleteLater();
  _tabPanel = scroll;
  scroll->show();
  const QList<QAbstractButton *> now = inner->findChildren<QAbstractButton *>();
  // The index is clamped to the new button count. For example, focus on button 5 of an old panel,
  // with 3 buttons in the new one, moves to button 2.
  if (focused >= 0 && !now.isEmpty()) now[std::min<int>(focused, int(now.size()) - 1)]->setFocus();
}

void CueEditSheet::_fillWords(QVBoxLayout *panel) {
  // Keywords are compared in normalised form, hence `normWord` on each displayed word.
  const QStringList keywords = _session.cues()[_index].keywords;
  auto *flow = new FlowLayout(nullptr, 8);
  // Chips come from the field's text, not the saved cue text. `_toggleKeyword` commits that text
  // before toggling.
  for (const QString &word : displayWords(_text->text())) {
    QPushButton *pill = choiceChip(word, keywords.contains(normWord(word)));
    connect(pill, &QPushButton::clicked, this, [this, word] { _toggleKeyword(word); });
    flow->addWidget(pill);
  }
  panel->addLayout(flow);
}

void CueEditSheet::_fillSplit(QVBoxLayout *panel) {
  const QList<Unit> units = splitUnits(_text->text());
  // With fewer than 4 units, no split is offered.
  if (units.size() < 4) {
    panel->addWidget(sheetLine("Câu quá ngắn để tách"));
    return;
  }
  auto *hint = new QHBoxLayout;
  auto *icon = new QLabel;
  icon->setPixmap(iconImage("scissors", 16, appColors().muted).pixmap(16, 16));
  hint->addWidget(icon);
  hint->addWidget(sheetLine("Chạm vào chữ sẽ bắt đầu câu mới"), 1);
  panel->addLayout(hint);
  auto *flow = new FlowLayout(nullptr, 8);
  // Unit 0 is shown as a plain pill. Only units 1 onward are split points.
  flow->addWidget(new Pill(units[0].label, &AppColors::soft, &AppColors::muted));
  for (int u = 1; u < units.size(); ++u) {
    QPushButton *chip = choiceChip(units[u].label, false);
    chip->setCheckable(false);
    // The unit index refers to the field's text, which `_splitAt` commits before splitting.
    connect(chip, &QPushButton::clicked, this, [this, u] { _splitAt(u); });
    flow->addWidget(chip);
  }
  panel->addLayout(flow);
}

void CueEditSheet::_fillTimes(QVBoxLayout *panel) {
  panel->addWidget(_timeRow("Bắt đầu", _drawnStart, true));
  panel->addWidget(_timeRow("Kết thúc", _drawnEnd, false));
}

QWidget *CueEditSheet::_timeRow(const QString &label, qint64 ms, bool start) {
  auto *row = new QWidget;
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto *name = new QLabel(label);
  name->setMinimumWidth(70);
  line->addWidget(name);
  // Only one edge is passed. The other stays empty, and `_retime` fills it from `_drawnStart` or
  // `_drawnEnd`.
  const auto retimeTo = [this, start](qint64 to) {
    if (start)
      _retime(to, std::nullopt);
    else
      _retime(std::nullopt, to);
  };
  auto *minus = new CircleButton("minus", false, 32, label + " sớm hơn 0,1 giây");
  // `ms` is fixed when the row is built. Each retime redraws and rebuilds the row, so repeated
  // clicks keep stepping: start 1500 becomes 1400, the row is rebuilt with 1400, and the next
  // click gives 1300.
  connect(minus, &CircleButton::clicked, this, [retimeTo, ms] { retimeTo(ms - kStepMs); });
  auto *time = new QLabel(tenthsText(ms));
  QFont bold = time->font();
  bold.setBold(true);
  time->setFont(bold);
  time->setAccessibleName(label + " " + tenthsText(ms));
  auto *plus = new CircleButton("plus", false, 32, label + " muộn hơn 0,1 giây");
  connect(plus, &CircleButton::clicked, this, [retimeTo, ms] { retimeTo(ms + kStepMs); });
  auto *now = textButton("Lấy giờ đang phát");
  now->setAccessibleName(label + ": lấy giờ đang phát");
  connect(now, &QPushButton::clicked, this, [this, retimeTo] {
    // Without a position callback the button does nothing.
    if (_player.positionMs) retimeTo(_player.positionMs());
  });
  line->addWidget(minus);
  line->addWidget(time);
  line->addWidget(plus);
  line->addStretch();
  line->addWidget(now);
  return row;
}

void CueEditSheet::_retime(std::optional<qint64> startMs, std::optional<qint64> endMs) {
  if (!_valid()) return;
  _session.apply(setTimes(_session.cues(), _index, startMs.value_or(_drawnStart), endMs.value_or(_drawnEnd),
                          _session.project().durationMs));
  _redraw();
}

void CueEditSheet::commitText() {
  if (!_valid()) return;
  const QString text = _text->text().trimmed();
  if (text != _session.cues()[_index].text) {
    if (text.isEmpty()) return;
    _session.apply(setText(_session.cues(), _index, _text->text()));
  }
  if (_pinyinEdited) {
    // This runs after the text was applied, so the pinyin is stored under the cue's new text.
    _session.setPinyinLine(_session.cues()[_index].text, _pinyin->text().trimmed());
    _pinyinEdited = false;
  }
  // The cue is read again here, because the apply above may have replaced it.
  const Segment &cue = _session.cues()[_index];
  const QString translation = _translation->text().trimmed();
  if (translation != cue.translation.value_or(QString())) {
    Segments cues = _session.cues();
    // An emptied translation clears the field instead of storing an empty string.
    cues[_index] =
        translation.isEmpty() ? cue.copyWith({.clearTranslation = true}) : cue.copyWith({.translation = translation});
    _session.apply(cues);
  }
}

void CueEditSheet::_toggleKeyword(const QString &word) {
  // Committing first puts any pending typed text into the list the toggle works on.
  commitText();
  if (!_valid()) return;
  _session.apply(toggleKeyword(_session.cues(), _index, word));
  _redraw();
}

void CueEditSheet::_splitAt(int unit) {
  commitText();
  if (!_valid()) return;
  _session.apply(splitAtUnit(_session.cues(), _index, unit, _session.project().words));
  // A split or a merge changes the cue's text, so the fields are reloaded. A keyword toggle does
  // not, so it skips this.
  _reloadFields();
  _redraw();
}

void CueEditSheet::_merge() {
  commitText();
  if (!_valid() || _index + 1 >= _session.cues().size()) return;
  _session.apply(mergeWithNext(_session.cues(), _index));
  _reloadFields();
  _redraw();
}

void CueEditSheet::_delete() {
  commitText();
  if (!_valid()) return;
  _session.apply(removeAt(_session.cues(), _index));
  // Setting `_index` to the cue count makes `_valid` false. The commit run by the closing panel
  // then writes nothing into a neighbouring cue.
  _index = int(_session.cues().size());
  closeOverlay(this, {});
}

void CueEditSheet::_undo() {
  _session.undo();
  if (_session.cues().isEmpty()) {
    // With no cues left, `_valid` stays false, so the closing commit is skipped.
    _index = 0;
    closeOverlay(this, {});
    return;
  }
  // An undo can shrink the list. For example, index 4 of 5 cues becomes index 2 when 3 cues
  // remain.
  _index = std::clamp(_index, 0, int(_session.cues().size()) - 1);
  _reloadFields();
  _redraw();
}

void CueEditSheet::_listen() {
  if (!_valid() || !_player.playSpan) return;
  const Segment &cue = _session.cues()[_index];
  // The player gets a start and a length, so the end is turned into end minus start.
  _player.playSpan(cue.startMs, cue.endMs - cue.startMs);
}

Panel *openCueEditSheet(QWidget *context, EditorSession &session, int index, CuePlayer player) {
  auto *sheet = new CueEditSheet(session, index, std::move(player));
  Panel *panel = showPanel(context, sheet, {.scrollControlled = true});
  // The session is the connection's context, so the commit is dropped if the session is gone
  // first.
  QObject::connect(panel, &Overlay::closed, &session, [sheet] { sheet->commitText(); });
  return panel;
}

}  // namespace vexila
