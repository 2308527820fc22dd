/*
 * Drives the cue edit sheet the way a user would and then checks the session's cues, project and
 * undo history. Each test opens the sheet on one cue, types into fields found by their
 * placeholder, and presses buttons and menu actions. The fixture keeps the panel that openSheet
 * made, so that closeWithDone can wait on its closed signal. Tests that open a second sheet assign
 * panel themselves for the same reason.
 */
#include "subtitles/ui/cue_edit_sheet.h"

#include "core/ui/circle_button.h"
#include "core/ui/panel.h"
#include "core/ui/text_area.h"
#include "sheet_test.h"
#include "speech/pinyin.h"

#include <QMenu>
#include <QSignalSpy>

namespace vexila {
namespace {

class CueEditSheetTest : public SheetTest {
 protected:
  // Opens the navigator and shows the sheet for cue `index`, then lets pending events run before
  // returning the sheet. The default CuePlayer leaves both callbacks empty, so tests that press
  // the time or listen buttons pass their own.
  CueEditSheet *openSheet(int index, CuePlayer player = {}) {
    Navigator *navigator = open();
    panel = openCueEditSheet(navigator, *session, index, std::move(player));
    settle();
    return qobject_cast<CueEditSheet *>(panel->content());
  }
  // Looks a field up by its placeholder text. A missing field records a non-fatal failure and
  // returns null, so the test goes on and fails at the caller.
  static TextArea *field(CueEditSheet *sheet, const QString &hint) {
    for (TextArea *area : sheet->findChildren<TextArea *>())
      if (area->placeholderText() == hint) return area;
    ADD_FAILURE() << "no field " << hint.toStdString();
    return nullptr;
  }
  // Replaces the field's text by typing, as a person does.
  static void type(TextArea *area, const QString &text) {
    // Focus comes first so the key clicks reach this field. Select-all plus Delete clears the old
    // text, so the typed text replaces it rather than being appended.
    area->setFocus();
    area->selectAll();
    QTest::keyClick(area, Qt::Key_Delete);
    typeText(area, text);
  }
  // Searches the first QMenu found among the sheet's children. Returns null when no action has
  // that text.
  QAction *menuAction(CueEditSheet *sheet, const QString &text) {
    for (QAction *action : sheet->findChild<QMenu *>()->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  void closeWithDone(CueEditSheet *sheet) {
    // The spy is made before the click, so a close signal sent during the click is still counted.
    // A failed ASSERT here returns only from this helper.
    QSignalSpy closed(panel, &Overlay::closed);
    click(button(sheet, "Xong"));
    ASSERT_TRUE(closed.wait(1000));
  }

  // Set by openSheet and reassigned by tests that open a second sheet, so spies always watch the
  // newest panel.
  Panel *panel = nullptr;
};

TEST_F(CueEditSheetTest, AnEditedTextIsOneUndoEntryAndUndoBringsItBack) {
  CueEditSheet *sheet = openSheet(1);
  type(field(sheet, "Nội dung phụ đề"), "ba bốn năm");
  EXPECT_EQ(session->cues()[1].text, "ba bốn");  // nothing is written while typing
  closeWithDone(sheet);
  EXPECT_EQ(session->cues()[1].text, "ba bốn năm");
  // The whole typed edit is one entry, not one entry per key.
  EXPECT_EQ(session->undoDepth(), 1);
  session->undo();
  EXPECT_EQ(session->cues()[1].text, "ba bốn");
}

TEST_F(CueEditSheetTest, TappingAWordAfterTypingSavesTheTextThenTogglesTheKeyword) {
  CueEditSheet *sheet = openSheet(0);
  type(field(sheet, "Nội dung phụ đề"), "một hai ba");
  // The chip press first commits the pending text and then toggles the keyword, which gives two
  // undo entries.
  click(button(sheet, "ba"));
  EXPECT_EQ(session->cues()[0].text, "một hai ba");
  EXPECT_EQ(session->cues()[0].keywords, QStringList{"ba"});
  EXPECT_EQ(session->undoDepth(), 2);
  EXPECT_TRUE(button(sheet, "ba")->isChecked());
  // The sheet's undo takes back the keyword, then the text.
  click(button(sheet, "Hoàn tác"));
  EXPECT_TRUE(session->cues()[0].keywords.isEmpty());
  click(button(sheet, "Hoàn tác"));
  EXPECT_EQ(field(sheet, "Nội dung phụ đề")->text(), "một hai");
  // After both undos the history is empty, and the sheet's undo button shows that it has nothing
  // left.
  EXPECT_FALSE(qobject_cast<CircleButton *>(button(sheet, "Hoàn tác"))->isActive());
}

TEST_F(CueEditSheetTest, SplitChipsFollowTheUnitsOfTheTypedText) {
  CueEditSheet *sheet = openSheet(0);
  click(button(sheet, "Tách"));
  TextArea *text = field(sheet, "Nội dung phụ đề");
  type(text, "một hai ba");
  // Three units are too few to split, so the sheet shows this message instead of chips.
  EXPECT_TRUE(showsText(sheet, "Câu quá ngắn để tách"));
  type(text, "một hai ba bốn");
  EXPECT_FALSE(showsText(sheet, "Câu quá ngắn để tách"));
  EXPECT_FALSE(hasButton(sheet, "một"));  // the first unit cannot start a new cue
  for (const char *unit : {"hai", "ba", "bốn"}) EXPECT_TRUE(hasButton(sheet, unit)) << unit;

  // Splitting before "ba" turns the fixture's four cues into five: the first part stays at index 0
  // and "ba bốn" becomes cue 1. The sheet stays on cue 0 and shows only the first part.
  click(button(sheet, "ba"));
  ASSERT_EQ(session->cues().size(), 5);
  EXPECT_EQ(session->cues()[0].text, "một hai");
  EXPECT_EQ(session->cues()[1].text, "ba bốn");
  EXPECT_EQ(sheet->index(), 0);
  EXPECT_EQ(text->text(), "một hai");
  EXPECT_EQ(session->undoDepth(), 2);  // the typed text, then the split
}

TEST_F(CueEditSheetTest, MergeIsOfferedExceptOnTheLastCue) {
  {
    CueEditSheet *sheet = openSheet(3);
    // Cue 3 is the last cue, so there is nothing after it to merge.
    EXPECT_FALSE(menuAction(sheet, "Gộp câu sau")->isVisible());
    EXPECT_TRUE(menuAction(sheet, "Xóa câu")->isVisible());
    closeWithDone(sheet);
  }
  CueEditSheet *sheet = qobject_cast<CueEditSheet *>(
      (panel = openCueEditSheet(window->findChild<Navigator *>(), *session, 2, {}))->content());
  settle();
  menuAction(sheet, "Gộp câu sau")->trigger();
  ASSERT_EQ(session->cues().size(), 3);
  // Cues 2 and 3 are joined with a space, leaving three cues; cue 2 is now the last, so the merge
  // action hides again.
  EXPECT_EQ(session->cues()[2].text, "năm sáu bảy tám");
  EXPECT_EQ(field(sheet, "Nội dung phụ đề")->text(), "năm sáu bảy tám");
  EXPECT_FALSE(menuAction(sheet, "Gộp câu sau")->isVisible());
}

TEST_F(CueEditSheetTest, DeleteSavesTheTypedTextFirstThenClosesAndCommitsNothingMore) {
  CueEditSheet *sheet = openSheet(1);
  type(field(sheet, "Nội dung phụ đề"), "đã sửa");
  QSignalSpy closed(panel, &Overlay::closed);
  menuAction(sheet, "Xóa câu")->trigger();
  ASSERT_TRUE(closed.wait(1000));
  // Deleting cue 1 moves the fixture's "năm sáu" down to index 1. The two undo entries are the
  // saved text and then the deletion.
  EXPECT_EQ(session->cues().size(), 3);
  EXPECT_EQ(session->cues()[1].text, "năm sáu");
  EXPECT_EQ(session->undoDepth(), 2);
  session->undo();
  // Undoing the deletion brings back the edited text, not the cue's first text.
  EXPECT_EQ(session->cues()[1].text, "đã sửa");
}

TEST_F(CueEditSheetTest, AnEmptiedTextDropsTheWholeCommit) {
  // Giving cue 0 a translation makes the translation field appear, so that both fields can be
  // changed.
  disk.project->segments[0].translation = "one two";
  CueEditSheet *sheet = openSheet(0);
  type(field(sheet, "Nội dung phụ đề"), "   ");
  type(field(sheet, "Dòng dịch"), "changed");
  closeWithDone(sheet);
  // Text of only spaces drops the translation change as well, so nothing is written and nothing
  // enters the history.
  EXPECT_EQ(session->cues()[0].text, "một hai");
  EXPECT_EQ(session->cues()[0].translation, "one two");
  EXPECT_FALSE(session->canUndo());
}

TEST_F(CueEditSheetTest, TheTranslationFieldShowsOnlyWhenSomeCueIsTranslated) {
  {
    CueEditSheet *sheet = openSheet(0);
    EXPECT_FALSE(field(sheet, "Dòng dịch")->isVisibleTo(sheet));
    closeWithDone(sheet);
  }
  session.reset();
  // A translation on cue 3 alone is enough to show the field while cue 0 is being edited.
  disk.project->segments[3].translation = "seven eight";
  CueEditSheet *sheet = openSheet(0);
  TextArea *translation = field(sheet, "Dòng dịch");
  EXPECT_TRUE(translation->isVisibleTo(sheet));
  EXPECT_TRUE(translation->font().italic());
  type(translation, "one two ");
  closeWithDone(sheet);
  // The trailing space typed into the translation is trimmed when it is committed.
  EXPECT_EQ(session->cues()[0].translation, "one two");
}

TEST_F(CueEditSheetTest, ThePinyinLineKeepsACorrectionUnlessItEqualsTheAutomaticOne) {
  disk.project->segments[0].text = "你好";
  disk.project->style = disk.project->style.copyWith({.pinyin = true});
  CueEditSheet *sheet = openSheet(0);
  TextArea *pinyin = field(sheet, "Pinyin");
  ASSERT_TRUE(pinyin->isVisibleTo(sheet));
  // With pinyin on in the style, the line starts as toPinyin of the cue text.
  EXPECT_EQ(pinyin->text(), toPinyin("你好"));
  type(pinyin, "nǐ hǎo ya");
  closeWithDone(sheet);
  // The correction is stored in the project's pinyinFixes under the cue's text.
  EXPECT_EQ(session->project().pinyinFixes.value("你好"), "nǐ hǎo ya");
  EXPECT_FALSE(session->canUndo());  // corrections stay out of the history

  sheet = qobject_cast<CueEditSheet *>(
      (panel = openCueEditSheet(window->findChild<Navigator *>(), *session, 0, {}))->content());
  settle();
  EXPECT_EQ(field(sheet, "Pinyin")->text(), "nǐ hǎo ya");
  // The automatic button puts the line back to toPinyin's output; because it then equals the
  // automatic one, the stored fix is removed.
  click(button(sheet, "Pinyin tự động"));
  closeWithDone(sheet);
  EXPECT_FALSE(session->project().pinyinFixes.contains("你好"));
}

TEST_F(CueEditSheetTest, ChangingTheTextLeavesTheCorrectionUnderTheOldText) {
  disk.project->segments[0].text = "你好";
  disk.project->pinyinFixes.insert("你好", "nǐ hǎo ya");
  disk.project->style = disk.project->style.copyWith({.pinyin = true});
  CueEditSheet *sheet = openSheet(0);
  type(field(sheet, "Nội dung phụ đề"), "你们好");
  closeWithDone(sheet);
  EXPECT_EQ(session->cues()[0].text, "你们好");
  // Fixes are keyed by text, so the entry for the old text stays and the new text gets no entry.
  EXPECT_EQ(session->project().pinyinFixes.value("你好"), "nǐ hǎo ya");
  EXPECT_FALSE(session->project().pinyinFixes.contains("你们好"));
}

TEST_F(CueEditSheetTest, TimeButtonsMoveOneBoundAndTakeThePlayingPosition) {
  qint64 position = 5600;
  // The lambda captures `position` by reference, so the test can move the playing position between
  // presses.
  CueEditSheet *sheet = openSheet(2, {.positionMs = [&] { return position; }, .playSpan = {}});
  click(button(sheet, "Thời gian"));
  click(button(sheet, "Bắt đầu sớm hơn 0,1 giây"));
  // Cue 2 runs from 4000 to 5000: starting 100 ms earlier gives 3900, and the end does not move.
  EXPECT_EQ(session->cues()[2].startMs, 3900);
  EXPECT_EQ(session->cues()[2].endMs, 5000);
  click(button(sheet, "Kết thúc: lấy giờ đang phát"));
  EXPECT_EQ(session->cues()[2].startMs, 3900);
  EXPECT_EQ(session->cues()[2].endMs, 5600);
  EXPECT_TRUE(showsText(sheet, "0:05.6"));
  // setTimes keeps the cue before the next one.
  position = 9000;
  click(button(sheet, "Kết thúc: lấy giờ đang phát"));
  // The end asked for is 9000, but it is held at 6000 by the next cue. Each of the three presses
  // is its own undo entry.
  EXPECT_EQ(session->cues()[2].endMs, 6000);
  EXPECT_EQ(session->undoDepth(), 3);
}

TEST_F(CueEditSheetTest, ListenPlaysTheCueFromItsStartForItsLength) {
  // Starts at -1 so that a callback that is never called fails the check.
  std::pair<qint64, qint64> played{-1, -1};
  CueEditSheet *sheet = openSheet(1, {.positionMs = {}, .playSpan = [&](qint64 start, qint64 length) {
                                        played = {start, length};
                                      }});
  click(button(sheet, "Nghe câu này"));
  // Cue 1 runs from 2000 to 3000, so it plays from 2000 for 3000 − 2000 = 1000 ms.
  EXPECT_EQ(played, std::make_pair(qint64(2000), qint64(1000)));
}

}  // namespace
}  // namespace vexila
