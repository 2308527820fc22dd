/*
 * Checks that CueListModel follows an EditorSession with fine-grained signals. Edits change,
 * insert or remove only their own rows. A selection stays on the same cue, an optional hook title
 * row sits at row 0, and only reload resets the model. Spies on the model's signals record each
 * change, and QAbstractItemModelTester checks every signal for consistency. The formatting helpers
 * for the list header and times are checked at the end.
 */
#include "subtitles/cue_list_model.h"

#include "editor_project.h"
#include "speech/cue_edits.h"
#include "subtitles/time_texts.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

using Role = CueListModel::Role;

class CueListModelTest : public testing::Test {
 protected:
  CueListModelTest() {
    // An invalid spy would record nothing and silently pass the emptiness checks below.
    for (QSignalSpy *spy : {&inserted, &removed, &reset, &layout}) EXPECT_TRUE(spy->isValid());
  }
  // Waits for the session's last save before the members, the on-disk project among them, are
  // destroyed.
  ~CueListModelTest() override { session.lastSave().waitForFinished(); }

  QVariant at(int row, int role) const { return model.data(model.index(row), role); }
  // Rows named by dataChanged since the last clear, as (first, last) pairs.
  QList<std::pair<int, int>> changedRows() const {
    QList<std::pair<int, int>> out;
    // Each dataChanged call carries its top-left and bottom-right indexes, as arguments 0 and 1.
    for (const QList<QVariant> &call : changed)
      out.append({call.at(0).toModelIndex().row(), call.at(1).toModelIndex().row()});
    return out;
  }
  void clearSpies() {
    for (QSignalSpy *spy : {&changed, &inserted, &removed, &reset, &layout}) spy->clear();
  }

  EditorProject disk;
  EditorSession session{disk.project};
  CueListModel model{&session};
  // Fatal mode stops the test at the first signal that breaks the model contract.
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
  QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
  QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
  QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
  QSignalSpy layout{&model, &QAbstractItemModel::layoutChanged};
};

TEST_F(CueListModelTest, EditsChangeOnlyTheirRows) {
  QItemSelectionModel selection(&model);
  selection.select(model.index(3), QItemSelectionModel::Select);

  struct Case {
    const char *name;
    std::function<Segments(const Segments &)> edit;
    QList<std::pair<int, int>> changedRows;
    int inserted, removed;
    int selectedRow;  // where the selection made on the fourth cue is afterwards
  };
  // The cases run in sequence on the same session, so each edit acts on the previous result. The
  // split inserts a row and moves the selection from 3 to 4, the merge takes it back to 3, and
  // deleting row 0 moves it to 2. The text checked shows that the selection still sits on the same
  // cue.
  const Case cases[] = {
      {"text", [](const Segments &c) { return setText(c, 1, "ba bốn năm"); }, {{1, 1}}, 0, 0, 3},
      {"keyword", [](const Segments &c) { return toggleKeyword(c, 2, "năm"); }, {{2, 2}}, 0, 0, 3},
      {"split", [](const Segments &c) { return splitAt(c, 0, 3); }, {{0, 0}}, 1, 0, 4},
      {"merge", [](const Segments &c) { return mergeWithNext(c, 0); }, {{0, 0}}, 0, 1, 3},
      {"delete", [](const Segments &c) { return removeAt(c, 0); }, {}, 0, 1, 2},
  };
  for (const Case &c : cases) {
    clearSpies();
    ASSERT_TRUE(session.apply(c.edit(session.cues()))) << c.name;
    EXPECT_EQ(changedRows(), c.changedRows) << c.name;
    EXPECT_EQ(inserted.size(), c.inserted) << c.name;
    EXPECT_EQ(removed.size(), c.removed) << c.name;
    EXPECT_TRUE(reset.isEmpty() && layout.isEmpty()) << c.name;
    EXPECT_EQ(model.rowCount(), session.cues().size()) << c.name;
    ASSERT_EQ(selection.selectedRows().size(), 1) << c.name;
    EXPECT_EQ(selection.selectedRows().first().row(), c.selectedRow) << c.name;
    EXPECT_EQ(at(c.selectedRow, Qt::DisplayRole).toString(), QString::fromUtf8("bảy tám")) << c.name;
  }
  // Undo brings the deleted row back as one inserted row.
  clearSpies();
  // Undoing the delete restores the cue at row 0.
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted.first().at(1).toInt(), 0);
  EXPECT_TRUE(reset.isEmpty());
}

TEST_F(CueListModelTest, HookTitleRowComesFirst) {
  EXPECT_FALSE(model.hasHookRow());
  // The hook row is inserted at row 0, which moves every cue row down by one: cue 3 is row 4, and
  // row 0 maps to no cue (-1).
  session.setHook(QString::fromUtf8("3 mẹo"), 5000);
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted.first().at(1).toInt(), 0);
  EXPECT_EQ(model.rowCount(), session.cues().size() + 1);
  EXPECT_EQ(at(0, Role::KindRole).toInt(), int(CueListModel::Kind::Hook));
  EXPECT_EQ(at(0, Role::SpanRole).toString(), QString::fromUtf8("0:00 → 0:05.0"));
  EXPECT_EQ(at(0, Qt::DisplayRole).toString(), QString::fromUtf8("3 mẹo"));
  EXPECT_EQ(model.cueOfRow(0), -1);
  EXPECT_EQ(model.cueOfRow(1), 0);
  EXPECT_EQ(model.rowOfCue(3), 4);

  // A cue edit under a hook row names the cue's own row.
  clearSpies();
  session.apply(setText(session.cues(), 0, "một"));
  EXPECT_EQ(changedRows(), (QList<std::pair<int, int>>{{1, 1}}));

  clearSpies();
  session.setHook(QString::fromUtf8("Mẹo"), 3000);
  EXPECT_EQ(changedRows(), (QList<std::pair<int, int>>{{0, 0}}));
  // Empty text removes the hook row; the earlier text-only change just updated row 0.
  session.setHook("", 3000);
  EXPECT_EQ(removed.size(), 1);
  EXPECT_FALSE(model.hasHookRow());
  EXPECT_EQ(model.rowCount(), session.cues().size());
}

TEST_F(CueListModelTest, TileRoles) {
  Segments cues = session.cues();
  cues[0].keywords = {"hai"};
  cues[0].translation = "one two";
  cues[2].text = QString::fromUtf8("你好");
  cues[3].text = QString("rất dài ").repeated(40).trimmed();
  // The cut 1900–3100 marks the second cue as inside cuts. The 40 repetitions make the fourth cue
  // long.
  session.apply(cues, Cuts{{1900, 3100}});

  EXPECT_EQ(at(0, Role::SpanRole).toString(), QString::fromUtf8("0:00.0 → 0:01.0"));
  EXPECT_EQ(at(0, Role::WordsRole).toStringList(), QStringList({QString::fromUtf8("một"), "hai"}));
  // The mask has one entry per display word, true where the word is a keyword.
  EXPECT_EQ(at(0, Role::KeywordMaskRole).value<QList<bool>>(), QList<bool>({false, true}));
  EXPECT_EQ(at(0, Role::TranslationRole).toString(), "one two");
  EXPECT_EQ(at(1, Role::TranslationRole).toString(), "");
  EXPECT_FALSE(at(0, Role::InsideCutsRole).toBool());
  EXPECT_TRUE(at(1, Role::InsideCutsRole).toBool());
  EXPECT_FALSE(at(0, Role::LongRole).toBool());
  EXPECT_TRUE(at(3, Role::LongRole).toBool());

  // The pinyin line shows once the style asks for it, and follows the corrections.
  EXPECT_EQ(at(2, Role::PinyinRole).toString(), "");
  clearSpies();
  // Turning pinyin on changes rows without a reset. The pinyin text comes from the project, so
  // only the Chinese cue gets any.
  session.setStyle(session.project().style.copyWith({.pinyin = true}));
  EXPECT_FALSE(changed.isEmpty());
  EXPECT_EQ(at(2, Role::PinyinRole).toString(), session.project().pinyinOf(QString::fromUtf8("你好")));
  EXPECT_EQ(at(0, Role::PinyinRole).toString(), "");
  // A corrected pinyin line replaces the generated one for the same text.
  session.setPinyinLine(QString::fromUtf8("你好"), "ni hao");
  EXPECT_EQ(at(2, Role::PinyinRole).toString(), "ni hao");

  // Removing the cuts brings the cue back to full opacity.
  session.apply(session.cues(), Cuts{});
  EXPECT_FALSE(at(1, Role::InsideCutsRole).toBool());
}

TEST_F(CueListModelTest, CurrentCueChangesTwoRows) {
  model.setCurrentCue(1);
  EXPECT_TRUE(at(1, Role::CurrentRole).toBool());
  clearSpies();
  model.setCurrentCue(2);
  // Moving the current cue emits two single-row changes, the old row and the new one. Clearing it
  // emits only the old row.
  EXPECT_EQ(changedRows(), (QList<std::pair<int, int>>{{1, 1}, {2, 2}}));
  EXPECT_FALSE(at(1, Role::CurrentRole).toBool());
  EXPECT_TRUE(at(2, Role::CurrentRole).toBool());
  clearSpies();
  model.setCurrentCue(-1);
  EXPECT_EQ(changedRows(), (QList<std::pair<int, int>>{{2, 2}}));
}

TEST_F(CueListModelTest, ReloadResetsTheRows) {
  disk.project->segments = {cueOf(0, 500, "mới")};
  // Reloading from disk replaces the cues wholesale, so the model resets instead of emitting row
  // changes.
  session.reload();
  EXPECT_EQ(reset.size(), 1);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(at(0, Qt::DisplayRole).toString(), QString::fromUtf8("mới"));
}

TEST(CueListTexts, HeaderAndTimes) {
  EXPECT_EQ(cueCountLabel(12), QString::fromUtf8("12 câu"));
  EXPECT_FALSE(cutsBanner({}));
  // Cuts of 1000 ms and 500 ms total 1500 ms, written with a decimal comma.
  EXPECT_EQ(cutsBanner({{1000, 2000}, {5000, 5500}}), QString::fromUtf8("Đã cắt 2 đoạn · ngắn đi 1,5 giây"));
  struct Case {
    qint64 ms;
    const char *clock, *tenths, *seconds;
  };
  const Case cases[] = {
      {75000, "1:15", "1:15.0", "75,0 giây"},     {9000, "0:09", "0:09.0", "9,0 giây"},
      {4250, "0:04", "0:04.2", "4,3 giây"},       {0, "0:00", "0:00.0", "0,0 giây"},
      {754321, "12:34", "12:34.3", "754,3 giây"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(clockText(c.ms), QString::fromUtf8(c.clock)) << c.ms;
    EXPECT_EQ(tenthsText(c.ms), QString::fromUtf8(c.tenths)) << c.ms;
    EXPECT_EQ(secondsText(c.ms), QString::fromUtf8(c.seconds)) << c.ms;
  }
  EXPECT_EQ(spanText(4200, 6900), QString::fromUtf8("0:04.2 → 0:06.9"));
}

}  // namespace
