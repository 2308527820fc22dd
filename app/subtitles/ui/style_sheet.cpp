/*
 * Builds the sheet that edits a project's subtitle style: a strip of preset and saved style cards,
 * then rows of font chips, colour swatches, sliders, choice chips and a karaoke switch, each
 * writing one field of the held style `_s`. Every control routes its change through `_set`, which
 * replaces `_s`, runs `_refresh` to bring every card and control back in line with it, and then
 * hands the style to the callback. Saved styles are read through `_myStyles`, shown as cards
 * between the presets and the save card, and rebuilt after each add or removal.
 */
#include "subtitles/ui/style_sheet.h"

#include "core/ui/dialog.h"
#include "core/ui/flow_layout.h"
#include "core/ui/panel.h"
#include "core/ui/switch_button.h"
#include "core/ui/theme.h"
#include "core/ui/toast.h"
#include "subtitles/editor_session.h"
#include "subtitles/subtitle_fonts.h"
#include "subtitles/ui/color_swatches.h"
#include "subtitles/ui/sheet_parts.h"
#include "subtitles/ui/style_card.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace vexila {

// Each list feeds one `ColorSwatches` row; its order is the order of the swatches on screen.
const QList<Argb> StyleSheet::kTextColors{0xFFFFFFFF, 0xFFFFE14D, 0xFFDDF59A, 0xFF7CC8FF, 0xFFFF8FB1, 0xFF18181F};
const QList<Argb> StyleSheet::kBoxColors{0xB3000000, 0xFFFFFFFF, 0xFFDDF59A, 0xFF3B82F6, 0xFFFF8FB1, 0xFFFFE14D};
const QList<Argb> StyleSheet::kKaraokeColors{0xFFFFE14D, 0xFFDDF59A, 0xFFE5484D, 0xFFFF8FB1};
const QList<Argb> StyleSheet::kBarColors{0xFFDDF59A, 0xFFFFFFFF, 0xFFFFE14D, 0xFFFF8FB1, 0xFF3B82F6, 0xFFE5484D};

namespace {

constexpr int kLabelWidth = 84;
constexpr int kRowHeight = 48;
constexpr int kStripHeight = 104;
// Chip ids are the indices of these lists, and both the chip handlers and `_refresh` cast them
// straight to and from `CueAnimation` and `BarPos`, so the labels must stay in the order of those
// enums.
const QStringList kAnimationLabels{"Không", "Nảy", "Mờ dần", "Trượt lên"};
const QStringList kBarLabels{"Không", "Trên", "Dưới"};

// Sliders move in hundredths.
int hundredths(double value) { return qRound(value * 100); }

}  // namespace

// Controls are built top to bottom in display order; none of them shows the style until the
// `_refresh` that `_reloadSaved` runs at the very end.
StyleSheet::StyleSheet(const SubtitleStyle &style, bool portrait, const QString &dataDir,
                       std::function<void(const SubtitleStyle &)> onChanged, QWidget *parent)
    : QWidget(parent), _s(style), _portrait(portrait), _myStyles(dataDir), _onChanged(std::move(onChanged)) {
  QVBoxLayout *column = sheetColumn(this, "Kiểu chữ", 20);
  column->setSpacing(4);
  auto *header = new QHBoxLayout;
  header->addWidget(sheetTitle("Kiểu chữ"));
  header->addStretch();
  auto *done = new QPushButton("Xong");
  setButtonVariant(done, "text");
  // The empty value closes the overlay with nothing to apply: every change has already gone to
  // `_onChanged` as it was made.
  connect(done, &QPushButton::clicked, this, [this] { closeOverlay(this, {}); });
  header->addWidget(done);
  column->addLayout(header);

  auto *strip = new QWidget;
  _strip = new QHBoxLayout(strip);
  _strip->setContentsMargins(0, 4, 0, 0);
  _strip->setSpacing(6);
  // Cards are appended in the order of `kStylePresets`, and `_refresh` relies on card i of
  // `_presetCards` matching preset i.
  for (const StylePreset &preset : kStylePresets) {
    auto *card = new StyleCard(preset.label, preset.style, false);
    // A preset keeps the font and the position the user chose.
    connect(card, &StyleCard::clicked, this, [this, style = preset.style] {
      // `clearPosition` is true exactly when the current style has no position, so an automatic
      // placement stays automatic rather than taking the preset's; otherwise the current position
      // is passed on.
      _set(style.copyWith({.clearPosition = !_s.position, .font = _s.font, .position = _s.position}));
    });
    _presetCards.append(card);
    _strip->addWidget(card);
  }
  // The save card goes after the presets; `_reloadSaved` inserts the saved cards at index
  // `_presetCards.size()`, between the last preset and this card.
  _saveCard = new SaveStyleCard;
  connect(_saveCard, &SaveStyleCard::clicked, this, &StyleSheet::_saveMine);
  _strip->addWidget(_saveCard);
  _strip->addStretch();
  // `_stripBand` is kept so that `showEvent` can scroll the chosen card into view.
  column->addWidget(_stripBand = sheetBand(strip, kStripHeight));

  QWidget *fonts = _row("Phông", _fontChips());
  fonts->setFixedHeight(kRowHeight);  // a band of one line of chips, scrolled sideways
  column->addWidget(fonts);
  _textColors = new ColorSwatches(kTextColors);
  connect(_textColors, &ColorSwatches::picked, this, [this](Argb c) { _set(_s.copyWith({.color = c})); });
  column->addWidget(_row("Chữ", _textColors));
  _boxColors = new ColorSwatches(kBoxColors);
  connect(_boxColors, &ColorSwatches::picked, this, [this](Argb c) { _set(_s.copyWith({.boxColor = c})); });
  column->addWidget(_boxRow = _row("Nền", _boxColors));

  _size = new QSlider(Qt::Horizontal);
  _size->setRange(hundredths(kMinScale), hundredths(kMaxScale));
  _size->setAccessibleName("Cỡ");
  connect(_size, &QSlider::valueChanged, this,
          [this](int value) { _set(_s.copyWith({.fontSizeRatio = _s.presetFontSize() * value / 100.0})); });
  column->addWidget(_row("Cỡ", _size));

  // `_choiceChips` sets `_animations` through its reference parameter before this row is added.
  column->addWidget(_row("Hiệu ứng", _choiceChips(kAnimationLabels, _animations, [this](int i) {
                           _set(_s.copyWith({.animation = CueAnimation(i)}));
                         })));

  auto *karaoke = new QWidget;
  auto *karaokeLine = new QHBoxLayout(karaoke);
  karaokeLine->setContentsMargins(0, 0, 0, 0);
  _karaoke = new SwitchButton({});
  _karaoke->setAccessibleName("Karaoke");
  _karaoke->setCheckable(true);
  // `clicked` carries the switch's new checked state, which goes straight into `karaoke`;
  // `_refresh` then shows or hides the karaoke colours.
  connect(_karaoke, &SwitchButton::clicked, this, [this](bool on) { _set(_s.copyWith({.karaoke = on})); });
  _karaokeColors = new ColorSwatches(kKaraokeColors);
  connect(_karaokeColors, &ColorSwatches::picked, this, [this](Argb c) { _set(_s.copyWith({.karaokeColor = c})); });
  _karaoke->setFixedSize(_karaoke->sizeHint());
  karaokeLine->addWidget(_karaoke);
  karaokeLine->addSpacing(8);
  karaokeLine->addWidget(_karaokeColors, 1);
  karaokeLine->addStretch();  // holds the switch on the left while the colours are hidden
  column->addWidget(_row("Karaoke", karaoke));

  column->addWidget(
      _row("Tiến độ", _choiceChips(kBarLabels, _bars, [this](int i) { _set(_s.copyWith({.bar = BarPos(i)})); })));
  _barColors = new ColorSwatches(kBarColors);
  connect(_barColors, &ColorSwatches::picked, this, [this](Argb c) { _set(_s.copyWith({.barColor = c})); });
  column->addWidget(_barColorRow = _row("Màu thanh", _barColors));

  auto *position = new QWidget;
  auto *positionLine = new QHBoxLayout(position);
  positionLine->setContentsMargins(0, 0, 0, 0);
  _position = new QSlider(Qt::Horizontal);
  _position->setRange(hundredths(kMinPosition), hundredths(kMaxPosition));
  _position->setAccessibleName("Vị trí");
  connect(_position, &QSlider::valueChanged, this,
          [this](int value) { _set(_s.copyWith({.position = value / 100.0})); });
  _automatic = new QPushButton("Tự động");
  setButtonVariant(_automatic, "text");
  // Clearing the position returns the block to automatic placement; `_refresh` then disables this
  // button and parks the slider at the automatic value.
  connect(_automatic, &QPushButton::clicked, this, [this] { _set(_s.copyWith({.clearPosition = true})); });
  positionLine->addWidget(_position, 1);
  positionLine->addWidget(_automatic);
  column->addWidget(_row("Vị trí", position));
  column->addStretch();

  // This must come after every control above exists, because the `_refresh` it runs dereferences
  // all of them.
  _reloadSaved();
}

// The scroll is queued on the event loop instead of run inline, so that it happens after the show
// event has been handled.
void StyleSheet::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The chosen card may lie past the edge of the strip: bring it into view.
  QTimer::singleShot(0, this, [this] {
    // Saved cards are searched before presets; 24 is the horizontal margin kept beside the card.
    for (StyleCard *card : _savedCards + _presetCards)
      if (card->isSelected()) return _stripBand->ensureWidgetVisible(card, 24, 0);
  });
}

// The fixed-width bold label lines up the left edge of every control across the rows; `setBuddy`
// ties the label to its control.
QWidget *StyleSheet::_row(const QString &label, QWidget *control) {
  auto *row = new QWidget;
  row->setMinimumHeight(kRowHeight);
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto *name = new QLabel(label);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  name->setFixedWidth(kLabelWidth);
  name->setBuddy(control);
  line->addWidget(name);
  line->addWidget(control, 1);
  return row;
}

// A chip's id is its index in `kSubtitleFonts`; the click handler and `_refresh` both go through
// that index.
QWidget *StyleSheet::_fontChips() {
  auto *chips = new QWidget;
  auto *line = new QHBoxLayout(chips);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  _fonts = new QButtonGroup(this);
  for (int i = 0; i < kSubtitleFonts.size(); ++i) {
    const SubtitleFont &font = kSubtitleFonts[i];
    QPushButton *chip = choiceChip(font.label, false);
    // Each name is set in its own font, so the chip shows how it looks.
    QFont face = subtitleFont(font.family, 500);
    face.setPixelSize(15);
    chip->setFont(face);
    _fonts->addButton(chip, i);
    line->addWidget(chip);
  }
  line->addStretch();
  connect(_fonts, &QButtonGroup::idClicked, this,
          [this](int i) { _set(_s.copyWith({.font = kSubtitleFonts[i].family})); });
  return sheetBand(chips, kRowHeight);
}

// `group` is an out-parameter: the caller's member (such as `_bars`) is set here, so the member
// itself must be passed. Button ids are label indices, and `chosen` receives the id that was
// clicked.
QWidget *StyleSheet::_choiceChips(const QStringList &labels, QButtonGroup *&group,
                                  const std::function<void(int)> &chosen) {
  auto *chips = new QWidget;
  auto *line = new FlowLayout(chips, 6);  // wraps on a narrow sheet
  group = new QButtonGroup(this);
  for (int i = 0; i < labels.size(); ++i) {
    QPushButton *chip = choiceChip(labels[i], false);
    group->addButton(chip, i);
    line->addWidget(chip);
  }
  connect(group, &QButtonGroup::idClicked, this, chosen);
  return chips;
}

// The order matters: `_s` is updated first and the controls are refreshed, and only then is the
// callback run.
void StyleSheet::_set(const SubtitleStyle &style) {
  _s = style;
  _refresh();
  if (_onChanged) _onChanged(_s);
}

// Every saved card is replaced: the old ones are deleted and new ones are built from what `load`
// returns, inserted one after another from the index after the last preset, so they keep their
// load order.
void StyleSheet::_reloadSaved() {
  _saved = _myStyles.load();
  qDeleteAll(_savedCards);
  _savedCards.clear();
  int at = int(_presetCards.size());
  for (const SavedStyle &saved : _saved) {
    auto *card = new StyleCard(saved.name, saved.style, true);
    // A saved style comes back exactly as it was saved, its font and position included.
    connect(card, &StyleCard::clicked, this, [this, style = saved.style] { _set(style); });
    // Removal is by name, which is captured at the time the card is built.
    connect(card, &StyleCard::removeAsked, this, [this, name = saved.name] { _deleteMine(name); });
    _strip->insertWidget(at++, card);
    card->show();  // at once, not when the layout gets round to it
    _savedCards.append(card);
  }
  _refresh();
}

// A saved card is selected when its whole style equals `_s`; presets are matched by `key` instead,
// and only when no saved card matched, so a saved match takes precedence over its preset.
void StyleSheet::_refresh() {
  bool savedSelected = false;
  for (StyleCard *card : _savedCards) {
    card->setSelected(card->style() == _s);
    savedSelected = savedSelected || card->isSelected();
  }
  for (int i = 0; i < _presetCards.size(); ++i) {
    // Preset previews are redrawn in the current font, as clicking a preset keeps that font;
    // `setStyle` redraws only when the style differs.
    _presetCards[i]->setStyle(kStylePresets[i].style.copyWith({.font = _s.font}));
    _presetCards[i]->setSelected(!savedSelected && kStylePresets[i].key == _s.preset);
  }

  // Fonts are matched by family name.
  for (int i = 0; i < kSubtitleFonts.size(); ++i) _fonts->button(i)->setChecked(kSubtitleFonts[i].family == _s.font);
  _textColors->setCurrent(_s.color);
  _boxColors->setCurrent(_s.boxColor);
  // The box colour row only shows while a box mode other than `none` is set, just as the bar
  // colour row below only shows while a bar is placed.
  _boxRow->setVisible(_s.box != BoxMode::none);
  _karaoke->setChecked(_s.karaoke);
  _karaokeColors->setVisible(_s.karaoke);
  _karaokeColors->setCurrent(_s.karaokeColor);
  // The enum values index the button groups, which relies on the label order of `kAnimationLabels`
  // and `kBarLabels`.
  _animations->button(int(_s.animation))->setChecked(true);
  _bars->button(int(_s.bar))->setChecked(true);
  _barColors->setCurrent(_s.barColor);
  _barColorRow->setVisible(_s.bar != BarPos::none);
  {
    const QSignalBlocker quiet(_size);
    // The slider shows `fontSizeRatio` over the preset's size, clamped to the slider range: a
    // ratio 1.8 times the preset's is shown at 150. The blocker keeps that clamped value from
    // being written back through `_set`.
    _size->setValue(hundredths(std::clamp(_s.fontSizeRatio / _s.presetFontSize(), kMinScale, kMaxScale)));
  }
  {
    const QSignalBlocker quiet(_position);
    // With no position set, the slider shows the automatic placement (0.22 for portrait output,
    // 0.08 otherwise) without storing it.
    const double automatic = _portrait ? 0.22 : 0.08;
    _position->setValue(hundredths(std::clamp(_s.position.value_or(automatic), kMinPosition, kMaxPosition)));
  }
  // "Tự động" is enabled only while there is an explicit position to clear.
  _automatic->setEnabled(_s.position.has_value());
}

// The name field starts with `nextName()`, selected so that typing replaces it. Only the action
// whose value is true, together with a non-empty trimmed name, saves. The style saved is `_s` at
// the moment the dialog closes. A failed save shows a toast and leaves the cards as they were; a
// successful one reloads them, and the new card comes up selected because its style equals `_s`.
void StyleSheet::_saveMine() {
  auto *field = new QLineEdit(_myStyles.nextName());
  field->setPlaceholderText("Tên mẫu");
  field->setAccessibleName("Tên mẫu");
  field->selectAll();
  Dialog *dialog = showDialog(
      this,
      {.title = "Lưu mẫu của tôi", .text = {}, .actions = {{"Hủy", false, "text"}, {"Lưu", true, ""}}, .body = field});
  connect(dialog, &Overlay::closed, this, [this, field](const QVariant &value) {
    const QString name = field->text().trimmed();
    if (!value.toBool() || name.isEmpty()) return;
    try {
      _myStyles.add(name, _s);
    } catch (const std::exception &) {
      showToast(this, "Không lưu được mẫu. Hãy kiểm tra chỗ trống trên máy rồi thử lại.");
      return;
    }
    _reloadSaved();
  });
}

// On confirmation the style is removed by name and the cards are reloaded; `_s` itself is
// unchanged, so selection falls to a preset with a matching key, or to no card.
void StyleSheet::_deleteMine(const QString &name) {
  Dialog *dialog = showDialog(this, {.title = QStringLiteral("Xóa mẫu \"%1\"?").arg(name),
                                     .text = "Dự án đang dùng kiểu này vẫn giữ nguyên.",
                                     .actions = {{"Hủy", false, "text"}, {"Xóa", true, "danger"}},
                                     .body = nullptr});
  connect(dialog, &Overlay::closed, this, [this, name](const QVariant &value) {
    if (!value.toBool()) return;
    try {
      _myStyles.remove(name);
    } catch (const std::exception &) {
      showToast(this, "Không xóa được mẫu. Hãy thử lại.");
      return;
    }
    _reloadSaved();
  });
}

// Output that is taller than wide counts as portrait, so a square frame takes the landscape
// automatic position. The callback holds the session by reference.
Panel *openStyleSheet(QWidget *context, EditorSession &session, const QString &dataDir) {
  const QSize frame = session.project().outFrame();
  auto *sheet = new StyleSheet(session.project().style, frame.height() > frame.width(), dataDir,
                               [&session](const SubtitleStyle &style) { session.setStyle(style); });
  closeWithSession(sheet, session);
  return showPanel(context, sheet, {.scrollControlled = true});
}

}  // namespace vexila
