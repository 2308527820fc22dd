/*
 * Builds a scrolling page that shows the program's shared widgets and themed Qt controls side by
 * side in enabled, disabled and selected states. The constructor stacks headed sections into one
 * column: rows of buttons, circle buttons and pills; a card of input controls laid out in a
 * two-column grid (enabled on the left, disabled on the right for most rows); and a media row
 * pairing a list card with a video thumbnail. The helpers create widgets without a parent, and
 * each widget is reparented when its layout is set on the page or card.
 */
#include "widgets_showcase.h"

#include "core/ui/circle_button.h"
#include "core/ui/divider.h"
#include "core/ui/icons.h"
#include "core/ui/page_header.h"
#include "core/ui/pill.h"
#include "core/ui/scrolling_column.h"
#include "core/ui/search_field.h"
#include "core/ui/soft_card.h"
#include "core/ui/switch_button.h"
#include "core/ui/theme.h"
#include "core/ui/video_thumb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>

namespace vexila {

namespace {

QLabel *heading(const QString &text) {
  auto *label = new QLabel(text);
  setTextRole(label, TextRole::sectionHeading);
  return label;
}

// An empty variant skips setButtonVariant and keeps the default look. `checked` makes the button
// both checkable and checked, so of the chips only "Tiếng Việt" shows as selected.
QPushButton *button(const QString &text, const char *variant, bool enabled, bool checked = false) {
  auto *b = new QPushButton(text);
  if (*variant) setButtonVariant(b, variant);
  b->setCheckable(checked);
  b->setChecked(checked);
  b->setEnabled(enabled);
  return b;
}

// A row of widgets, left-aligned.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets) {
  auto *line = new QHBoxLayout;
  line->setSpacing(12);
  for (QWidget *w : widgets) line->addWidget(w);
  line->addStretch();
  return line;
}

QWidget *controlsCard() {
  // The margins are left, top, right, bottom: 22 at the sides and 20 above and below.
  auto *card = new SoftCard(QMargins(22, 20, 22, 20));
  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(14);
  auto *field = new SearchField("Tìm thư viện, phông chữ…");
  auto *filled = new QLineEdit("Phụ đề tiếng Việt");
  // These controls have no label text of their own, so they get accessible names set here.
  filled->setAccessibleName("Tên dự án");
  auto *disabledField = new QLineEdit("Không sửa được");
  disabledField->setEnabled(false);
  auto *combo = new QComboBox;
  combo->addItems({"Tiếng Việt", "English", "Tự động"});
  auto *disabledCombo = new QComboBox;
  disabledCombo->addItem("Tự động");
  disabledCombo->setEnabled(false);
  grid->addWidget(field, 0, 0);
  grid->addWidget(filled, 0, 1);
  grid->addWidget(combo, 1, 0);
  grid->addWidget(disabledField, 1, 1);
  auto *on = new SwitchButton("Giữ màn hình sáng");
  on->setChecked(true);
  auto *off = new SwitchButton("Dịch sang tiếng Anh");
  auto *check = new QCheckBox("Xoá từ đệm");
  check->setChecked(true);
  auto *uncheck = new QCheckBox("Cắt khoảng lặng");
  auto *radio = new QRadioButton("1080p");
  radio->setChecked(true);
  auto *disabledCheck = new QCheckBox("Không chọn được");
  disabledCheck->setEnabled(false);
  disabledCheck->setChecked(true);
  grid->addWidget(on, 2, 0);
  grid->addWidget(off, 2, 1);
  grid->addLayout(row({check, uncheck}), 3, 0);
  grid->addLayout(row({radio, disabledCheck}), 3, 1);
  auto *slider = new QSlider(Qt::Horizontal);
  slider->setAccessibleName("Cỡ chữ");
  slider->setValue(60);
  auto *disabledSlider = new QSlider(Qt::Horizontal);
  disabledSlider->setValue(30);
  disabledSlider->setEnabled(false);
  grid->addWidget(slider, 4, 0);
  grid->addWidget(disabledSlider, 4, 1);
  auto *progress = new QProgressBar;
  progress->setValue(42);
  progress->setTextVisible(false);
  auto *disabledProgress = new QProgressBar;
  disabledProgress->setValue(70);
  disabledProgress->setTextVisible(false);
  disabledProgress->setEnabled(false);
  grid->addWidget(progress, 5, 0);
  grid->addWidget(disabledProgress, 5, 1);
  auto *tabs = new QTabBar;
  tabs->addTab("Phụ đề");
  tabs->addTab("Kiểu chữ");
  tabs->addTab("Khung hình");
  tabs->setTabEnabled(2, false);
  // The tab bar spans both grid columns and is kept left-aligned; its third tab is disabled to
  // show that state.
  grid->addWidget(tabs, 6, 0, 1, 2, Qt::AlignLeft);
  // The cast assumes that SoftCard's layout is a QVBoxLayout.
  static_cast<QVBoxLayout *>(card->layout())->addLayout(grid);
  return card;
}

QWidget *listCard() {
  auto *card = new SoftCard(QMargins(22, 10, 22, 10));
  const std::pair<const char *, const char *> rows[] = {{"translate", "Ngôn ngữ nhận diện"},
                                                        {"download-simple", "Mô hình nhận diện"}};
  for (const auto &[icon, title] : rows) {
    // A divider goes between rows but not above the first, found by comparing the icon pointer
    // with the first row's.
    if (icon != rows[0].first) card->layout()->addWidget(makeDivider());
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 10, 0, 10);
    auto *glyph = new QLabel(iconGlyph(icon));
    glyph->setFont(iconFont(22));
    // A two-line rich-text label: the title, then "Tiếng Việt" smaller and in the theme's muted
    // colour.
    auto *text = new QLabel(QString("%1<br><span style=\"font-size:14px; font-weight:400; color:%2\">Tiếng Việt</span>")
                                .arg(title, appColors().muted.name()));
    text->setFont(textFont(TextRole::titleMedium));
    layout->addWidget(glyph);
    layout->addSpacing(8);
    // Stretch 1 gives the text all the width left after the icon.
    layout->addWidget(text, 1);
    card->layout()->addWidget(line);
  }
  return card;
}

}  // namespace

WidgetsShowcase::WidgetsShowcase(QWidget *parent) : Page("Thành phần giao diện", parent) {
  QVBoxLayout *column = addScrollingColumn(this, 920);
  column->addWidget(new PageHeader("Thành phần giao diện"));
  column->addWidget(heading("NÚT"));
  column->addLayout(row({button("Tạo phụ đề", "", true), button("Xuất video", "outlined", true),
                         button("Để sau", "text", true), button("Xoá", "danger", true)}));
  column->addLayout(row({button("Tạo phụ đề", "", false), button("Xuất video", "outlined", false),
                         button("Để sau", "text", false), button("Tiếng Việt", "chip", true, true),
                         button("English", "chip", true), button("Tự động", "chip", false)}));
  // Shown with setActive(false) so the inactive state appears next to the active circle buttons.
  auto *inactive = new CircleButton("share-network", false, 48, "Chia sẻ");
  inactive->setActive(false);
  auto *pillOnSoft = new Pill("1080p", &AppColors::soft);
  column->addLayout(
      row({new CircleButton("play", true, 56, "Phát"), new CircleButton("gear", false, 48, "Cài đặt"), inactive,
           new Pill("Mới"), pillOnSoft, new Pill("Lỗi", &AppColors::danger, &AppColors::onInk)}));
  column->addWidget(heading("Ô NHẬP VÀ LỰA CHỌN"));
  column->addWidget(controlsCard());
  column->addWidget(heading("DANH SÁCH VÀ ẢNH"));
  auto *media = new QHBoxLayout;
  media->setSpacing(16);
  // List card and thumbnail share the row 3 : 2, both top-aligned.
  media->addWidget(listCard(), 3, Qt::AlignTop);
  // A 16:9 thumbnail with a white play glyph set as its child.
  auto *thumb = new VideoThumb({}, 16.0 / 9.0, 220, true);
  auto *badge = new QLabel(iconGlyph("play"));
  badge->setFont(iconFont(40));
  badge->setStyleSheet("color: white;");
  thumb->setChild(badge);
  media->addWidget(thumb, 2, Qt::AlignTop);
  column->addLayout(media);
}

}  // namespace vexila
