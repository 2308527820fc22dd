/*
 * Tests EditorSession, which holds a project's cues and cuts behind an apply/undo/redo history. It
 * emits `changed` with flags for what moved, rebuilds the timeline, clears the export path on the
 * changes tested here and saves in the background. Each test gets a freshly saved project, a
 * session over the same Project pointer and a spy on `changed`. Before reading the file back
 * through the store, a test waits on lastSave().
 */
#include "subtitles/editor_session.h"

#include "editor_project.h"
#include "speech/cue_edits.h"
#include "speech/pinyin.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <functional>
#include <gtest/gtest.h>

using namespace vexila;

namespace {

using Change = EditorSession::Change;

class EditorSessionTest : public testing::Test {
 protected:
  // The flags of every `changed` so far.
  QList<EditorSession::Changes> changes() const {
    QList<EditorSession::Changes> out;
    // Each spy entry is the argument list of one emission. Its first item is the Changes flag set
    // wrapped in a QVariant.
    for (const QList<QVariant> &call : spy) out.append(call.at(0).value<EditorSession::Changes>());
    return out;
  }
  // Only the latest save is waited on. The tests expect that once it finishes, the file holds the
  // session's newest state.
  void waitForSave() { session.lastSave().waitForFinished(); }

  // Members are built in declaration order: the project is saved before the session takes it, and
  // the spy exists before any change is made.
  EditorProject disk;
  EditorSession session{disk.project};
  QSignalSpy spy{&session, &EditorSession::changed};
};

TEST_F(EditorSessionTest, AnEqualCueListChangesNothingAndSavesNothing) {
  QFile::remove(disk.project->filePath());
  Segments same = session.cues();
  same[1].keywords = {"ba", "bốn"};
  ASSERT_TRUE(session.apply(same));
  waitForSave();
  // The file is removed again after the first real save, so any further save would make it
  // reappear.
  QFile::remove(disk.project->filePath());
  spy.clear();

  // The same cues with the keyword set in another order, and again with the same cuts.
  Segments reordered = session.cues();
  reordered[1].keywords = {"bốn", "ba"};
  // Keywords are compared as a set, so the reordered list equals the current one and apply returns
  // false.
  EXPECT_FALSE(session.apply(reordered));
  EXPECT_FALSE(session.apply(session.cues(), session.cuts()));
  // The text with trailing spaces counts as equal to "một hai", so this is no change either.
  EXPECT_FALSE(session.apply(setText(session.cues(), 0, "một hai   ")));
  waitForSave();
  // Only the first, real change went into the history.
  EXPECT_EQ(session.undoDepth(), 1);
  EXPECT_TRUE(spy.isEmpty());
  EXPECT_FALSE(QFile::exists(disk.project->filePath()));
}

TEST_F(EditorSessionTest, AChangeIsSavedClearsTheExportAndRebuildsTheTimeline) {
  // The last cue ends at 7000, so no cue shows at 8500.
  EXPECT_EQ(session.timeline().stateAt(8500).cue, -1);
  ASSERT_TRUE(session.apply(setTimes(session.cues(), 3, 6000, 9000, 10000)));
  EXPECT_EQ(changes(), QList<EditorSession::Changes>{Change::Cues});
  // Once the fourth cue runs 6000–9000, 8500 falls inside it, which shows the timeline was
  // rebuilt.
  EXPECT_EQ(session.timeline().stateAt(8500).cue, 3);
  EXPECT_FALSE(session.project().exportPath);
  waitForSave();
  const ProjectPtr read = disk.readBack();
  EXPECT_EQ(read->segments, session.cues());
  EXPECT_FALSE(read->exportPath);
}

TEST_F(EditorSessionTest, UndoKeepsTheLatestFiftySnapshots) {
  // Sixty changes against a limit of fifty means the ten oldest snapshots are dropped.
  for (int i = 1; i <= 60; ++i) ASSERT_TRUE(session.apply(setText(session.cues(), 0, QString("v%1").arg(i))));
  EXPECT_EQ(session.undoDepth(), EditorSession::kUndoLimit);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(session.undo()) << i;
  EXPECT_FALSE(session.canUndo());
  EXPECT_FALSE(session.undo());
  // Undone to the state before the eleventh change.
  EXPECT_EQ(session.cues()[0].text, "v10");
  // Undo also saves, so the file ends with the undone text, not "v60".
  waitForSave();
  EXPECT_EQ(disk.readBack()->segments[0].text, "v10");
}

TEST_F(EditorSessionTest, UndoAfterRemovingTheCutsBringsThemBack) {
  const Cuts cuts = {{1000, 2000}, {5000, 6000}};
  ASSERT_TRUE(session.apply(session.cues(), cuts));
  ASSERT_TRUE(session.apply(session.cues(), Cuts{}));  // "Bỏ cắt"
  EXPECT_TRUE(session.cuts().isEmpty());
  // The undo restores the snapshot with its cuts and reports only CutList, because the cues are
  // the same in both snapshots.
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.cuts(), cuts);
  EXPECT_EQ(changes().last(), EditorSession::Changes(Change::CutList));
  waitForSave();
  EXPECT_EQ(disk.readBack()->cuts, cuts);
}

TEST_F(EditorSessionTest, RedoBringsBackWhatUndoTookUntilANewChange) {
  const Segments start = session.cues();
  const Cuts cuts = {{1000, 2000}};
  ASSERT_TRUE(session.apply(setText(session.cues(), 0, "một")));
  const Segments first = session.cues();
  ASSERT_TRUE(session.apply(session.cues(), cuts));
  // Nothing has been undone yet, so there is nothing to redo.
  EXPECT_FALSE(session.canRedo());
  EXPECT_FALSE(session.redo());

  ASSERT_TRUE(session.undo());
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.cues(), start);
  // Redo replays the steps in order, the text edit first and then the cuts, each with only its own
  // flag.
  ASSERT_TRUE(session.redo());
  EXPECT_EQ(session.cues(), first);
  EXPECT_EQ(changes().last(), EditorSession::Changes(Change::Cues));
  ASSERT_TRUE(session.redo());
  EXPECT_EQ(session.cuts(), cuts);
  EXPECT_EQ(changes().last(), EditorSession::Changes(Change::CutList));
  EXPECT_FALSE(session.canRedo());
  waitForSave();
  EXPECT_EQ(disk.readBack()->cuts, cuts);
  // What was redone can be undone again.
  ASSERT_TRUE(session.undo());
  EXPECT_TRUE(session.cuts().isEmpty());

  // A new change, an equal list aside, ends the redo; so does a reload.
  EXPECT_FALSE(session.apply(session.cues()));
  // The equal list is no change, so the redo stack survives it.
  EXPECT_TRUE(session.canRedo());
  ASSERT_TRUE(session.apply(setText(session.cues(), 1, "hai")));
  EXPECT_FALSE(session.canRedo());
  ASSERT_TRUE(session.undo());
  // Reload drops the history, including the undone "hai" edit that redo could have brought back.
  session.reload();
  EXPECT_FALSE(session.canRedo());

  // Undo and redo each keep at most the limit of snapshots.
  for (int i = 1; i <= 60; ++i) ASSERT_TRUE(session.apply(setText(session.cues(), 0, QString("v%1").arg(i))));
  // The loop undoes until undo refuses; fifty of the sixty steps remain, so it stops at "v10".
  while (session.undo()) {
  }
  EXPECT_EQ(session.cues()[0].text, "v10");
  int redone = 0;
  while (session.redo()) ++redone;
  // The redo stack also keeps at most kUndoLimit snapshots, here all fifty, which leads back to
  // "v60".
  EXPECT_EQ(redone, EditorSession::kUndoLimit);
  EXPECT_EQ(session.cues()[0].text, "v60");
}

TEST_F(EditorSessionTest, OverlappingSavesLeaveTheLatestStateWhole) {
  // Nothing waits between changes: hundreds of saves overlap.
  for (int i = 0; i < 300; ++i) {
    // The result is ignored. Each text carries i, so every call is a real change.
    session.apply(setText(session.cues(), i % 4, QString("câu số %1").arg(i)));
    if (i % 7 == 0) session.setHook(QString("Tiêu đề %1").arg(i), 2000 + i);
    if (i % 11 == 0) session.setStyle(session.project().style.copyWith({.karaoke = i % 2 == 0}));
  }
  waitForSave();
  // After the last save, the file matches the in-memory encoding byte for byte, so no earlier save
  // landed on top of it.
  EXPECT_EQ(disk.fileBytes(), session.project().encode());
  // The ".tmp" file that a save writes before replacing the project file must not be left behind.
  EXPECT_FALSE(QFile::exists(disk.project->filePath() + ".tmp"));
  const ProjectPtr read = disk.readBack();
  EXPECT_EQ(read->segments, session.cues());
  EXPECT_EQ(read->hook, session.project().hook);
}

TEST_F(EditorSessionTest, SettersNotifySaveAndStayOutOfTheHistory) {
  const QString han = QString::fromUtf8("你好");
  ASSERT_TRUE(session.apply(setText(session.cues(), 1, han)));
  struct Case {
    const char *name;
    std::function<void()> change;
    Change flag;
    std::function<bool(const Project &)> holds;
  };
  // Each case is a setter, its expected flag, and a check that must hold both in memory and after
  // reading back. The hook is trimmed from "  Mẹo hay  " to "Mẹo hay". 16:9 changes the shape of
  // the 1080×1920 video. Fill shares the Frame flag with frame.
  const Case cases[] = {
      {"style", [&] { session.setStyle(session.project().style.copyWith({.pinyin = true})); }, Change::Style,
       [](const Project &p) { return p.style.pinyin; }},
      {"hook", [&] { session.setHook("  Mẹo hay  ", 5000); }, Change::Hook,
       [](const Project &p) { return p.hook == QString::fromUtf8("Mẹo hay") && p.hookMs == 5000; }},
      {"frame", [&] { session.setFrame("16:9"); }, Change::Frame, [](const Project &p) { return p.reframed(); }},
      {"fill", [&] { session.setFill(FrameFill::crop); }, Change::Frame,
       [](const Project &p) { return p.fill == FrameFill::crop; }},
      {"pinyin", [&] { session.setPinyinLine(han, "ni hao"); }, Change::PinyinFixes,
       [&](const Project &p) { return p.pinyinOf(han) == "ni hao"; }},
  };
  for (const Case &c : cases) {
    // The export path is set through the shared pointer so that every setter has one to clear.
    disk.project->exportPath = "/somewhere/subtitled.mp4";
    spy.clear();
    c.change();
    EXPECT_EQ(changes(), QList<EditorSession::Changes>{c.flag}) << c.name;
    EXPECT_FALSE(session.project().exportPath) << c.name;
    EXPECT_TRUE(c.holds(session.project())) << c.name;
    // Setters push no snapshot, so the depth stays at the one left by the cue edit.
    EXPECT_EQ(session.undoDepth(), 1) << c.name;
    waitForSave();
    EXPECT_TRUE(c.holds(*disk.readBack())) << c.name;
    // The same value again is no change.
    spy.clear();
    // Calling the same setter with the same value again must emit nothing.
    c.change();
    EXPECT_TRUE(spy.isEmpty()) << c.name;
  }
  // A frame the table does not know is no frame.
  spy.clear();
  // "2:3" is not in the frame table, so the frame stays "16:9" and nothing is emitted.
  session.setFrame("2:3");
  EXPECT_TRUE(spy.isEmpty());
  EXPECT_EQ(session.project().frame, "16:9");
  // Undo takes back the cue edit only.
  ASSERT_TRUE(session.undo());
  for (const Case &c : cases) {
    if (c.flag != Change::PinyinFixes) {
      EXPECT_TRUE(c.holds(session.project())) << c.name;
    }
  }
}

TEST_F(EditorSessionTest, HookTitleShowsForItsDurationAndGoesWhenEmptied) {
  session.setHook(QString::fromUtf8("3 mẹo"), 5000);
  // 4999 is inside a 5000 ms hook, and 5000 is just past its end.
  EXPECT_GE(session.timeline().stateAt(4999).hook, 0);
  EXPECT_EQ(session.timeline().stateAt(5000).hook, -1);
  // A title of only spaces trims to empty and removes the hook altogether.
  session.setHook("   ", 5000);
  EXPECT_FALSE(session.project().hook);
  EXPECT_EQ(session.timeline().stateAt(0).hook, -1);
}

TEST_F(EditorSessionTest, PinyinLineEqualToTheAutomaticOneRemovesTheCorrection) {
  const QString han = QString::fromUtf8("你好");
  // The padding is trimmed before the correction is stored.
  session.setPinyinLine(han, "  ni hao ");
  EXPECT_EQ(session.project().pinyinFixes.value(han), "ni hao");
  // A line equal to toPinyin's own result is no correction, so the entry is removed.
  session.setPinyinLine(han, toPinyin(han));
  EXPECT_TRUE(session.project().pinyinFixes.isEmpty());
  session.setPinyinLine(han, "ni hao");
  // An empty line also removes the correction.
  session.setPinyinLine(han, "");
  EXPECT_TRUE(session.project().pinyinFixes.isEmpty());
}

TEST_F(EditorSessionTest, StepsBetweenCues) {
  // Cues start at 0, 2000, 4000, 6000.
  struct Case {
    int shown;
    qint64 position;
    int step;
    qint64 target;
  };
  // shown is the cue on screen, or -1 for none. From a shown cue, a back step goes to the previous
  // cue's start, so cue 1 at 2500 gives 0. From a gap, a back step goes to the cue just before, so
  // 5500 gives 4000. Steps past either end stay on the first or last cue.
  const Case cases[] = {
      {-1, 5500, +1, 6000}, {-1, 5500, -1, 4000},  // between the third and fourth cue
      {1, 2500, +1, 4000},  {1, 2500, -1, 0},      // on the second cue
      {-1, 9000, +1, 6000}, {-1, 9000, -1, 6000},  // after the last cue
      {0, 500, -1, 0},      {-1, -1, +1, 0},       // at the start
  };
  for (const Case &c : cases)
    EXPECT_EQ(session.stepTarget(c.shown, c.position, c.step), c.target)
        << c.shown << " " << c.position << " " << c.step;
  // With no cues left there is no target at all.
  session.apply({});
  EXPECT_FALSE(session.stepTarget(-1, 0, +1));
}

TEST_F(EditorSessionTest, AFailedSaveIsReportedAndTheNextChangeSavesEverything) {
  QSignalSpy failures(&session, &EditorSession::saveFailed);
  // A folder in the way of the temporary file makes the write fail, even for root.
  const QString blocker = disk.project->filePath() + ".tmp";
  ASSERT_TRUE(QDir().mkdir(blocker));
  ASSERT_TRUE(session.apply(setText(session.cues(), 0, "đã sửa")));
  // The report comes at once when the write failed before the session asked for it.
  if (failures.isEmpty()) {
    ASSERT_TRUE(failures.wait(5000));
  }
  // There is exactly one report, and it carries a non-empty message.
  EXPECT_EQ(failures.size(), 1);
  EXPECT_FALSE(failures.first().at(0).toString().isEmpty());
  EXPECT_EQ(session.cues()[0].text, QString::fromUtf8("đã sửa"));
  // The edit is in memory, but the failed write left the original text on disk.
  EXPECT_EQ(disk.readBack()->segments[0].text, QString::fromUtf8("một hai"));

  ASSERT_TRUE(QDir().rmdir(blocker));
  // The next change writes the whole project, so the edit that failed to save reaches disk along
  // with the hook.
  session.setHook("Tiêu đề", 3000);
  waitForSave();
  const ProjectPtr read = disk.readBack();
  EXPECT_EQ(read->segments[0].text, QString::fromUtf8("đã sửa"));
  EXPECT_EQ(read->hook, QString::fromUtf8("Tiêu đề"));
}

TEST_F(EditorSessionTest, ReloadAfterOutsideChangesClearsTheHistory) {
  ASSERT_TRUE(session.apply(removeAt(session.cues(), 0)));
  // The shared project is changed without going through the session.
  disk.project->segments = {cueOf(100, 900, "mới")};
  // Reload takes the project as it now is, empties the history and rebuilds the timeline, so 500
  // falls in the new 100–900 cue.
  session.reload();
  EXPECT_EQ(changes().last(), EditorSession::Changes(Change::Reload));
  EXPECT_FALSE(session.canUndo());
  EXPECT_EQ(session.timeline().stateAt(500).cue, 0);
}

}  // namespace

TEST(EditorSessionTools, LanguageConditionsOfTheToolsSheet) {
  EditorProject disk;
  Project &project = *disk.project;
  EditorSession session(disk.project);
  struct Case {
    const char *language;
    std::optional<QString> detected;
    const char *spoken;
    bool chinese;
  };
  const Case cases[] = {
      {"vi", std::nullopt, "vi", false}, {"auto", "zh", "zh", true},        {"auto", std::nullopt, "auto", false},
      {"yue", "en", "yue", true},        {"en", std::nullopt, "en", false},
  };
  // The spoken language is the detected one only when the setting is "auto" and a language was
  // detected. Otherwise it is the setting itself, so "yue" stays "yue" despite a detected "en".
  // Both "zh" and "yue" count as Chinese.
  for (const Case &c : cases) {
    project.language = c.language;
    project.detectedLanguage = c.detected;
    EXPECT_EQ(session.spokenLanguage(), c.spoken) << c.language;
    EXPECT_EQ(session.isChinese(), c.chinese) << c.language;
  }
  // Han characters in a cue make any project Chinese.
  EXPECT_FALSE(session.hasTranslation());
  Segments cues = session.cues();
  // An empty translation does not count as having one.
  cues[0].translation = "";
  session.apply(cues);
  EXPECT_FALSE(session.hasTranslation());
  cues[2].translation = "five six";
  // The language is still "en" from the last case, so only the Han text can make the project
  // Chinese here.
  cues[3].text = QString::fromUtf8("你好");
  session.apply(cues);
  EXPECT_TRUE(session.hasTranslation());
  EXPECT_TRUE(session.isChinese());
  // This waits for the pending save before the temporary folder is deleted.
  session.lastSave().waitForFinished();
}
