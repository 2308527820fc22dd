/*
 * Drives the hook-title sheet in a real window over an editing session. It checks that each
 * keystroke writes the trimmed title into the project at once. It checks that the "3 giây"/"5
 * giây" chips set how long the title shows on the timeline. It checks that the remove button
 * clears the title and closes the sheet.
 */
#include "subtitles/ui/hook_sheet.h"

#include "core/ui/panel.h"
#include "sheet_test.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace vexila {
namespace {

class HookSheetTest : public SheetTest {
 protected:
  // Opens the window first, because open() builds the session that openHookSheet needs; the settle
  // lets the sheet lay out and take focus before its content is read.
  HookSheet *openSheet() {
    Navigator *navigator = open();
    panel = openHookSheet(navigator, *session);
    settle();
    return qobject_cast<HookSheet *>(panel->content());
  }
  Panel *panel = nullptr;
};

TEST_F(HookSheetTest, TypingSavesAtOnceAndClearingRemovesTheTitle) {
  HookSheet *sheet = openSheet();
  auto *field = sheet->findChild<QLineEdit *>();
  EXPECT_TRUE(field->hasFocus());  // no title yet: the field is ready for typing
  EXPECT_FALSE(hasButton(sheet, "Bỏ tiêu đề"));
  typeText(field, " 3 mẹo ");
  EXPECT_EQ(session->project().hook, "3 mẹo");
  EXPECT_TRUE(hasButton(sheet, "Bỏ tiêu đề"));
  // The counter counts the field as typed: " 3 mẹo " is 7 characters, while the title saved in the
  // project is trimmed.
  EXPECT_TRUE(showsText(sheet, "7/60"));
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(session->project().hook, std::nullopt);
  EXPECT_LT(session->timeline().stateAt(500, true).hook, 0);
  EXPECT_FALSE(hasButton(sheet, "Bỏ tiêu đề"));
  // Clearing the title is not an undoable step.
  EXPECT_FALSE(session->canUndo());
}

TEST_F(HookSheetTest, TheFieldHoldsSixtyCharacters) {
  HookSheet *sheet = openSheet();
  auto *field = sheet->findChild<QLineEdit *>();
  typeText(field, QString(70, QChar('a')));
  EXPECT_EQ(session->project().hook->size(), HookSheet::kMaxLength);
  EXPECT_TRUE(showsText(sheet, "60/60"));
}

TEST_F(HookSheetTest, TheFiveSecondChipShowsTheTitleUntilFiveSeconds) {
  disk.project->hook = "Mở đầu";
  HookSheet *sheet = openSheet();
  EXPECT_TRUE(qobject_cast<QPushButton *>(button(sheet, "3 giây"))->isChecked());
  click(button(sheet, "5 giây"));
  EXPECT_EQ(session->project().hookMs, 5000);
  EXPECT_GE(session->timeline().stateAt(4900, true).hook, 0);
  // At 5000 ms the title is already gone: the span it shows in ends before hookMs.
  EXPECT_LT(session->timeline().stateAt(5000, true).hook, 0);
}

TEST_F(HookSheetTest, RemoveTakesTheTitleAwayAndCloses) {
  disk.project->hook = "Mở đầu";
  HookSheet *sheet = openSheet();
  QSignalSpy closed(panel, &Overlay::closed);
  click(button(sheet, "Bỏ tiêu đề"));
  EXPECT_EQ(session->project().hook, std::nullopt);
  EXPECT_TRUE(closed.wait(1000));
  // The save runs in the background; waiting for it lets the read-back see the removal.
  session->lastSave().waitForFinished();
  EXPECT_EQ(disk.readBack()->hook, std::nullopt);
}

}  // namespace
}  // namespace vexila
