/*
 * Drives the tools sheet and the sheets it leads to: fillers, silences, and find and replace. The
 * project is set up on disk before open() builds the session over it. Which rows show depends on
 * the project's language, its detected language and its translations. Chevron rows close the sheet
 * with an action name and call the matching EditorTools callback, while the switch row changes the
 * style in place. Edits made by the follow-up sheets are each one undo step and are reported in a
 * toast.
 */
#include "subtitles/ui/tools_sheet.h"

#include "core/ui/panel.h"
#include "core/ui/pill.h"
#include "core/ui/toast.h"
#include "sheet_test.h"
#include "speech/dictionary.h"
#include "subtitles/ui/fillers_sheet.h"
#include "subtitles/ui/replace_sheet.h"
#include "subtitles/ui/silences_sheet.h"
#include "subtitles/ui/tool_buttons.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>

namespace vexila {
namespace {

class ToolsSheetTest : public SheetTest {
 protected:
  // Sets the data folder whatever the caller passed, so each case names only the callbacks it
  // counts.
  Panel *openToolsSheet(EditorTools tools = {}) {
    Navigator *navigator = open();
    tools.dataDir = disk.data.path();
    Panel *panel = openTools(navigator, *session, std::move(tools));
    settle();
    return panel;
  }
  QStringList rowTitles(Panel *panel) {
    QStringList titles;
    for (ToolRow *row : panel->content()->findChildren<ToolRow *>()) titles.append(row->text());
    return titles;
  }
  // The sheet of type T the tools opened next.
  template <typename T>
  T *nextSheet() {
    settle();  // the tools sheet leaves
    settle();  // the next one enters
    T *sheet = window->findChild<T *>();
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  // The message of the window's toaster, i.e. the last toast shown.
  QString toast() { return window->findChild<Toaster *>()->message(); }
};

TEST_F(ToolsSheetTest, TheLanguageRowsFollowTheProject) {
  struct Case {
    const char *what;
    QString language;
    std::optional<QString> detected;
    bool translated;
    QStringList rows;
  };
  const Case cases[] = {
      {"Vietnamese", "vi", {}, false, {"Phụ đề tiếng Anh", "Nhận diện lại"}},
      {"Vietnamese, translated", "vi", {}, true, {"Dòng dịch", "Dịch lại sang tiếng Anh", "Nhận diện lại"}},
      {"English", "en", {}, false, {"Nhận diện lại"}},
      {"English, translated", "en", {}, true, {"Dòng dịch", "Nhận diện lại"}},
      {"detected Chinese", "auto", "zh", false, {"Pinyin", "Nhận diện lại"}},
      {"automatic, nothing detected", "auto", {}, false, {"Nhận diện lại"}},
  };
  for (const Case &c : cases) {
    // Set before each opening, because open() builds a new session from the project on disk.
    disk.project->language = c.language;
    disk.project->detectedLanguage = c.detected;
    // A translation on the first cue is enough for the project to count as translated.
    disk.project->segments[0].translation = c.translated ? std::optional<QString>("one two") : std::nullopt;
    Panel *panel = openToolsSheet();
    EXPECT_EQ(rowTitles(panel), c.rows) << c.what;
    // Closed and settled so that the next case opens on a clean window.
    panel->close();
    settle();
  }
}

TEST_F(ToolsSheetTest, TheTranslationSwitchChangesTheStyleAndKeepsTheSheetOpen) {
  disk.project->segments[0].translation = "one two";
  Panel *panel = openToolsSheet();
  QSignalSpy changed(session.get(), &EditorSession::changed);
  QSignalSpy closed(panel, &Overlay::closed);
  auto *row = button<ToolRow>(panel->content(), "Dòng dịch");
  EXPECT_FALSE(row->isChecked());
  click(row);
  EXPECT_TRUE(session->project().style.bilingual);
  ASSERT_EQ(changed.size(), 1);
  // The one change is a Style change, and it stays out of the undo history.
  EXPECT_TRUE(changed[0][0].value<EditorSession::Changes>().testFlag(EditorSession::Change::Style));
  EXPECT_FALSE(session->canUndo());
  settle();
  // The switch row leaves the sheet open, unlike the chevron rows.
  EXPECT_EQ(closed.size(), 0);
  EXPECT_TRUE(row->isChecked());
}

TEST_F(ToolsSheetTest, ChevronRowsHandTheirActionToTheEditor) {
  int translations = 0, recognitions = 0;
  Panel *panel = openToolsSheet({.dataDir = {},
                                 .playFromStart = {},
                                 .editHook = {},
                                 .retranscribe = [&] { ++recognitions; },
                                 .translate = [&] { ++translations; }});
  QSignalSpy closed(panel, &Overlay::closed);
  click(button(panel->content(), "Phụ đề tiếng Anh"));
  ASSERT_TRUE(closed.wait(1000));
  // The panel closes with the row's action name as its result, and only the translate callback
  // runs.
  EXPECT_EQ(closed[0][0].toString(), "translate");
  EXPECT_EQ(translations, 1);
  EXPECT_EQ(recognitions, 0);
}

TEST_F(ToolsSheetTest, RemovingFillersWithTheSwitchOffChangesOnlyTextsAndUndoes) {
  disk.project->segments[0].text = "ờ một hai";
  disk.project->segments[1].text = "ba ừm bốn";
  // An "ờ" word at 0–200 ms goes first, and the old first word is moved to start at 200 so the
  // words do not overlap.
  disk.project->words.prepend(cueOf(0, 200, "ờ"));
  disk.project->words[1].startMs = 200;
  Panel *panel = openToolsSheet();
  click(button(panel->content(), "Xóa từ đệm"));
  auto *sheet = nextSheet<FillersSheet>();
  QStringList pills;
  for (Pill *pill : sheet->findChildren<Pill *>()) pills.append(pill->text());
  // Each pill names a filler and how many times it occurs in the subtitle texts.
  EXPECT_EQ(pills, (QStringList{"ờ × 1", "ừm × 1"}));
  auto *cutSound = button(sheet, "Cắt luôn tiếng trong video");
  EXPECT_TRUE(cutSound->isChecked());
  // Turning the switch off leaves the video whole, so only the texts change.
  click(cutSound);
  click(button(sheet, "Xóa 2 từ"));
  EXPECT_EQ(session->cues()[0].text, "một hai");
  EXPECT_EQ(session->cues()[1].text, "ba bốn");
  EXPECT_TRUE(session->cuts().isEmpty());
  // With no cut, the first cue still starts at 0.
  EXPECT_EQ(session->cues()[0].startMs, 0);
  EXPECT_EQ(toast(), "Đã xóa 2 từ đệm");
  EXPECT_EQ(session->undoDepth(), 1);
  session->undo();
  EXPECT_EQ(session->cues()[0].text, "ờ một hai");
  EXPECT_EQ(session->cues()[1].text, "ba ừm bốn");
}

TEST_F(ToolsSheetTest, FillersOnlyInTheWordsNeedTheSwitch) {
  // "ừm" is only in the word list, not in any cue text.
  disk.project->words.prepend(cueOf(0, 200, "ừm"));
  disk.project->words[1].startMs = 200;
  Navigator *navigator = open();
  openFillersSheet(navigator, *session);
  auto *sheet = nextSheet<FillersSheet>();
  EXPECT_TRUE(showsText(sheet, "Không tìm thấy từ đệm nào trong phụ đề."));
  QAbstractButton *remove = button(sheet, "Xóa");
  // The button is enabled while the switch is on, when the filler's sound can be cut, and disabled
  // with the switch off, when nothing would change.
  EXPECT_TRUE(remove->isEnabled());
  click(button(sheet, "Cắt luôn tiếng trong video"));
  EXPECT_FALSE(remove->isEnabled());
  click(button(sheet, "Cắt luôn tiếng trong video"));
  click(remove);
  // The filler's span becomes the only cut, and no word of the texts is counted.
  EXPECT_EQ(session->cuts(), (Cuts{{0, 200}}));
  EXPECT_EQ(toast(), "Đã xóa 0 từ đệm");
}

TEST_F(ToolsSheetTest, ALowerSilenceThresholdProposesMoreCuts) {
  bool played = false;
  Panel *panel = openToolsSheet({.dataDir = {}, .playFromStart = [&] { played = true; }});
  click(button(panel->content(), "Cắt khoảng lặng"));
  auto *sheet = nextSheet<SilencesSheet>();
  QSlider *threshold = sheet->findChild<QSlider *>();
  // The slider counts tenths of a second: 6 is 0.6 s, and 20 reads as "2,0 giây".
  EXPECT_EQ(threshold->value() * 100, 600);
  threshold->setValue(20);
  EXPECT_EQ(sheet->findChild<Pill *>()->text(), "2,0 giây");
  const qsizetype atTwoSeconds = sheet->proposal().silences.size();
  threshold->setValue(3);
  const qsizetype atThreeTenths = sheet->proposal().silences.size();
  EXPECT_GT(atThreeTenths, atTwoSeconds);
  EXPECT_GT(atTwoSeconds, 0);  // the three quiet seconds at the end

  // Applying the proposal cuts exactly its cuts and starts playback through playFromStart; one
  // undo takes it back.
  const Cuts proposed = sheet->proposal().cuts;
  click(button(sheet, "Cắt và xem thử"));
  EXPECT_EQ(session->cuts(), proposed);
  EXPECT_TRUE(played);
  session->undo();
  EXPECT_TRUE(session->cuts().isEmpty());
}

TEST_F(ToolsSheetTest, SilencesAlreadyCutLeaveTheButtonOff) {
  // Two back-to-back cues cover 0–10000 ms with no words, so no silence is longer than the 0.6 s
  // default.
  disk.project->segments = {cueOf(0, 5000, "một hai"), cueOf(5000, 10000, "ba bốn")};
  disk.project->words.clear();
  Navigator *navigator = open();
  openSilencesSheet(navigator, *session, {});
  auto *sheet = nextSheet<SilencesSheet>();
  EXPECT_TRUE(showsText(sheet, "Không có khoảng lặng nào dài hơn 0,6 giây."));
  EXPECT_FALSE(button(sheet, "Cắt và xem thử")->isEnabled());
}

TEST_F(ToolsSheetTest, ReplacingInThreeCuesIsOneUndoAndIsRemembered) {
  disk.project->segments[0].text = "phụ để một";
  disk.project->segments[1].text = "hai phụ để";
  // The third cue starts with a capital. It still matches, and the replacement keeps the capital,
  // as the result shows.
  disk.project->segments[2].text = "Phụ để ba";
  Panel *panel = openToolsSheet();
  click(button(panel->content(), "Tìm & thay thế"));
  auto *sheet = nextSheet<ReplaceSheet>();
  auto *find = button<QLineEdit>(sheet, "Tìm");
  EXPECT_TRUE(find->hasFocus());
  QAbstractButton *replace = button(sheet, "Thay tất cả");
  typeText(find, "phụ để");
  EXPECT_TRUE(showsText(sheet, "3 chỗ"));
  EXPECT_EQ(replace->text(), "Thay tất cả (3)");
  EXPECT_FALSE(replace->isEnabled());  // nothing to replace with yet
  // The spaces around the replacement are trimmed before it is used and remembered.
  typeText(button<QLineEdit>(sheet, "Thay bằng"), " phụ đề ");
  click(replace);
  EXPECT_EQ(session->cues()[0].text, "phụ đề một");
  EXPECT_EQ(session->cues()[1].text, "hai phụ đề");
  EXPECT_EQ(session->cues()[2].text, "Phụ đề ba");
  EXPECT_EQ(toast(), "Đã sửa 3 chỗ");
  // The pair is stored in the dictionary in the data folder.
  EXPECT_EQ(Dictionary(disk.data.path()).load(), (Replacements{{"phụ để", "phụ đề"}}));
  // A single undo restores all three cues.
  session->undo();
  EXPECT_EQ(session->cues()[0].text, "phụ để một");
  EXPECT_EQ(session->cues()[1].text, "hai phụ để");
  EXPECT_EQ(session->cues()[2].text, "Phụ để ba");
}

}  // namespace
}  // namespace vexila
