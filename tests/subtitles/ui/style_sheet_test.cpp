/*
 * Runs the style sheet over a project on disk and a styles file in its data folder. The card strip
 * lists the presets, then the saved styles, then the save card. Choosing a card or moving a
 * control rewrites the project style at once, outside the undo history. The card equal to the
 * current style shows as selected. Saving goes through a dialog whose proposed name takes the
 * first free number, and deleting a saved style asks first.
 */
#include "subtitles/ui/style_sheet.h"

#include "core/ui/dialog.h"
#include "core/ui/panel.h"
#include "sheet_test.h"
#include "subtitles/ui/style_card.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>

namespace vexila {
namespace {

class StyleSheetTest : public SheetTest {
 protected:
  StyleSheet *openSheet() {
    Navigator *navigator = open();
    Panel *panel = openStyleSheet(navigator, *session, disk.data.path());
    settle();
    return qobject_cast<StyleSheet *>(panel->content());
  }
  // Lists the card texts left to right as placed, so the order checked is the order on screen.
  QStringList cardNames(StyleSheet *sheet) {
    QStringList names;
    QList<QAbstractButton *> cards;
    for (StyleCard *card : sheet->findChildren<StyleCard *>()) cards.append(card);
    for (SaveStyleCard *card : sheet->findChildren<SaveStyleCard *>()) cards.append(card);
    // Without this, cards just added would still sit at x = 0 and sort in the wrong place.
    cards.first()->parentWidget()->layout()->activate();  // cards just added are placed now
    std::sort(cards.begin(), cards.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    for (QAbstractButton *card : cards) names.append(card->text());
    return names;
  }
  StyleCard *card(StyleSheet *sheet, const QString &name) { return button<StyleCard>(sheet, name); }
  QSlider *slider(StyleSheet *sheet, const QString &name) {
    for (QSlider *s : sheet->findChildren<QSlider *>())
      if (s->accessibleName() == name) return s;
    return nullptr;
  }
  // Saves the current style through the save dialog under `name` (the proposal when empty);
  // gives the name the dialog proposed.
  QString saveAs(StyleSheet *sheet, const QString &name = {}) {
    // Clicks the save card, then settles so the dialog is open before its field is read.
    click(button(sheet, "Lưu mẫu"));
    settle();
    auto *dialog = window->findChild<Dialog *>();
    auto *field = dialog->findChild<QLineEdit *>();
    const QString proposal = field->text();
    EXPECT_TRUE(field->hasFocus());
    if (!name.isEmpty()) {
      field->selectAll();
      typeText(field, name);
    }
    QSignalSpy closed(dialog, &Overlay::closed);
    // Enter confirms the dialog; the wait lets it finish closing before the strip is checked.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(closed.wait(1000));
    return proposal;
  }

  // Writes straight to the styles file, so it must run before the sheet opens for the styles to
  // show.
  void writeSaved(const QList<SavedStyle> &styles) {
    for (const SavedStyle &saved : styles) MyStyles(disk.data.path()).add(saved.name, saved.style);
  }
};

TEST_F(StyleSheetTest, WithoutSavedStylesTheStripHoldsThePresetsAndTheSaveCard) {
  StyleSheet *sheet = openSheet();
  EXPECT_EQ(cardNames(sheet), (QStringList{"Tối giản", "Đậm", "Hộp nền", "Viền màu", "Nổi bật", "Lưu mẫu"}));
  EXPECT_TRUE(card(sheet, "Đậm")->isSelected());
  // With no saved style the proposal is "Mẫu 1".
  EXPECT_EQ(saveAs(sheet), "Mẫu 1");
  EXPECT_EQ(cardNames(sheet).mid(5), (QStringList{"Mẫu 1", "Lưu mẫu"}));
  // The saved style now equals the current one: its card is the selected one.
  EXPECT_TRUE(card(sheet, "Mẫu 1")->isSelected());
  EXPECT_FALSE(card(sheet, "Đậm")->isSelected());
}

TEST_F(StyleSheetTest, TheProposalFillsTheGapAndTheSameNameReplacesAndMovesToTheEnd) {
  // Saved names 1 and 3 leave 2 free, so the dialog proposes "Mẫu 2". Saving as "Mẫu 1" then
  // replaces that entry and puts it last.
  writeSaved({{"Mẫu 1", kStylePresets[0].style}, {"Mẫu 3", kStylePresets[2].style}});
  StyleSheet *sheet = openSheet();
  EXPECT_EQ(cardNames(sheet).mid(5), (QStringList{"Mẫu 1", "Mẫu 3", "Lưu mẫu"}));
  click(button(sheet, "Màu #FFE14D"));
  EXPECT_EQ(saveAs(sheet, "Mẫu 1"), "Mẫu 2");
  EXPECT_EQ(cardNames(sheet).mid(5), (QStringList{"Mẫu 3", "Mẫu 1", "Lưu mẫu"}));
  const QList<SavedStyle> saved = MyStyles(disk.data.path()).load();
  // The colour is stored as ARGB with full alpha.
  EXPECT_EQ(saved.last().style.color, 0xFFFFE14Du);
}

TEST_F(StyleSheetTest, APresetKeepsTheFontAndThePosition) {
  disk.project->style = kDefaultStyle.copyWith({.font = "Montserrat", .position = 0.3});
  StyleSheet *sheet = openSheet();
  EXPECT_FALSE(hasButton(sheet, "Màu #3B82F6"));  // no box: no "Nền" row
  // Choosing a preset changes the look but keeps the project's font and position.
  click(card(sheet, "Hộp nền"));
  const SubtitleStyle &style = session->project().style;
  EXPECT_EQ(style.preset, "boxed");
  EXPECT_EQ(style.font, "Montserrat");
  EXPECT_EQ(style.position, 0.3);
  EXPECT_EQ(style.box, BoxMode::block);
  EXPECT_TRUE(hasButton(sheet, "Màu #3B82F6"));
  EXPECT_TRUE(card(sheet, "Hộp nền")->isSelected());
}

TEST_F(StyleSheetTest, ASavedStyleEqualToTheCurrentOneIsTheSelectedCard) {
  const SubtitleStyle mine = kStylePresets[2].style.copyWith({.color = 0xFFFF8FB1, .font = "Lexend"});
  writeSaved({{"Hồng", mine}});
  StyleSheet *sheet = openSheet();
  EXPECT_TRUE(card(sheet, "Đậm")->isSelected());
  // Although "Hồng" is built from a preset, only the saved card is selected after choosing it.
  click(card(sheet, "Hồng"));
  EXPECT_TRUE(session->project().style == mine);
  EXPECT_TRUE(card(sheet, "Hồng")->isSelected());
  EXPECT_FALSE(card(sheet, "Hộp nền")->isSelected());
}

TEST_F(StyleSheetTest, TheSizeSliderIsRelativeToThePreset) {
  StyleSheet *sheet = openSheet();
  QSlider *size = slider(sheet, "Cỡ");
  EXPECT_EQ(size->value(), 100);
  size->setFocus();
  QTest::keyClick(size, Qt::Key_End);
  // The slider is a percentage of the preset's size, and End takes it to 150. Since 150% gives
  // 0.09, this preset's ratio is 0.06.
  EXPECT_EQ(size->value(), 150);
  EXPECT_NEAR(session->project().style.fontSizeRatio, 0.09, 1e-9);
  // Choosing another preset resets the size to that preset's own ratio and puts the slider back at
  // 100.
  click(card(sheet, "Tối giản"));
  EXPECT_NEAR(session->project().style.fontSizeRatio, 0.05, 1e-9);
  EXPECT_EQ(size->value(), 100);
}

TEST_F(StyleSheetTest, AutomaticIsOfferedOnlyOnceThePositionMoved) {
  StyleSheet *sheet = openSheet();
  QSlider *position = slider(sheet, "Vị trí");
  QAbstractButton *automatic = button(sheet, "Tự động");
  EXPECT_EQ(position->value(), 22);  // a portrait output: the automatic place is 0.22
  EXPECT_FALSE(automatic->isEnabled());
  position->setFocus();
  QTest::keyClick(position, Qt::Key_Right);
  // Each step of the slider moves the position by 0.01.
  EXPECT_EQ(session->project().style.position, 0.23);
  EXPECT_TRUE(automatic->isEnabled());
  click(automatic);
  // "Tự động" clears the position to none, and the slider shows the automatic 0.22 again.
  EXPECT_EQ(session->project().style.position, std::nullopt);
  EXPECT_FALSE(automatic->isEnabled());
  EXPECT_EQ(position->value(), 22);
}

TEST_F(StyleSheetTest, ChoicesAndSwitchesChangeTheStyleLive) {
  StyleSheet *sheet = openSheet();
  QSignalSpy changed(session.get(), &EditorSession::changed);
  click(button(sheet, "Lexend"));
  click(button(sheet, "Trượt lên"));
  click(button(sheet, "Karaoke"));
  click(button(sheet, "Màu #E5484D"));
  EXPECT_FALSE(hasButton(sheet, "Màu #3B82F6"));  // no bar yet: no bar colours
  click(button(sheet, "Dưới"));
  const SubtitleStyle &style = session->project().style;
  EXPECT_EQ(style.font, "Lexend");
  EXPECT_EQ(style.animation, CueAnimation::slide);
  EXPECT_TRUE(style.karaoke);
  EXPECT_EQ(style.karaokeColor, 0xFFE5484Du);
  EXPECT_EQ(style.bar, BarPos::bottom);
  EXPECT_TRUE(hasButton(sheet, "Màu #3B82F6"));
  // Five clicks give five change signals: each choice applies on its own.
  EXPECT_EQ(changed.size(), 5);
  EXPECT_FALSE(session->canUndo());  // the style stays out of the history
  // Waits for the background save so that the file read back holds the new font.
  session->lastSave().waitForFinished();
  EXPECT_EQ(disk.readBack()->style.font, "Lexend");
}

TEST_F(StyleSheetTest, DeletingASavedStyleAsksFirstAndKeepsTheProjectStyle) {
  const SubtitleStyle mine = kStylePresets[3].style.copyWith({.font = "Anton"});
  writeSaved({{"Vàng", mine}, {"Xanh", kStylePresets[4].style}});
  disk.project->style = mine;
  StyleSheet *sheet = openSheet();
  StyleCard *yellow = card(sheet, "Vàng");
  yellow->setFocus();
  // The Delete key on a focused card asks to delete that card's style.
  QTest::keyClick(yellow, Qt::Key_Delete);
  settle();
  auto *dialog = window->findChild<Dialog *>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(showsText(dialog, "Xóa mẫu \"Vàng\"?"));
  EXPECT_TRUE(showsText(dialog, "Dự án đang dùng kiểu này vẫn giữ nguyên."));
  QSignalSpy closed(dialog, &Overlay::closed);
  click(button(dialog, "Xóa"));
  ASSERT_TRUE(closed.wait(1000));
  EXPECT_EQ(cardNames(sheet).mid(5), (QStringList{"Xanh", "Lưu mẫu"}));
  // Removing the saved style leaves the project style as it was.
  EXPECT_TRUE(session->project().style == mine);
}

TEST_F(StyleSheetTest, ADamagedStylesFileShowsNoSavedStyles) {
  QFile file(disk.data.filePath("my_styles.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file is cut off in the middle of its JSON.
  file.write("[{\"name\":\"Mẫu 1\",\"style\":");
  file.close();
  StyleSheet *sheet = openSheet();
  // Five presets and the save card, with no saved styles.
  EXPECT_EQ(cardNames(sheet).size(), 6);
  EXPECT_EQ(saveAs(sheet), "Mẫu 1");
  // Saving rewrites the file with only the one new style.
  EXPECT_EQ(MyStyles(disk.data.path()).load().size(), 1);
}

}  // namespace
}  // namespace vexila
