/*
 * Checks the cue list view against 80 generated cues in a 480×500 list. The behaviours covered are
 * following the playing cue, pausing that following after a user scroll, sending clicks to either
 * the seek or the edit signal, and measuring tile heights again after changes. SetUp builds the
 * project, then the session, model and view, because each one takes the one before it. TearDown
 * drops the window and then waits for the session's last save before the temporary folder goes
 * away.
 */
#include "subtitles/ui/cue_list_view.h"

#include "../../core/ui/ui_test.h"
#include "core/timestamp.h"
#include "speech/cue_edits.h"
#include "subtitles/cue_list_model.h"
#include "subtitles/editor_session.h"
#include "subtitles/ui/cue_tile_delegate.h"

#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class CueListViewTest : public UiTest {
 protected:
  void SetUp() override {
    const QString dir = data.filePath("projects/1714550000123");
    QDir().mkpath(dir);
    project = std::make_shared<Project>("1714550000123", dir, currentTimestamp(), "vi");
    project->width = 1920;
    project->height = 1080;
    // Eighty cues, each 800 ms long and starting one second apart, make the list far taller than
    // 500 px, so it can scroll.
    for (int i = 0; i < 80; ++i) {
      Segment cue;
      cue.startMs = i * 1000;
      cue.endMs = i * 1000 + 800;
      cue.text = QStringLiteral(u"câu số %1").arg(i);
      project->segments.append(cue);
    }
    session = std::make_unique<EditorSession>(project);
    model = std::make_unique<CueListModel>(session.get());
    openWindow(QSize(500, 600));
    list = new CueListView(model.get(), window.get());
    list->setGeometry(0, 0, 480, 500);
    list->show();
    // Lets layout and the first paint happen before any test measures tiles.
    QTest::qWait(50);
  }
  void TearDown() override {
    window.reset();
    session->lastSave().waitForFinished();
  }
  // Where the tile of `cue` starts, as a share of the list's height.
  double placeOf(int cue) const {
    const QRect tile = list->visualRect(model->index(cue));
    return double(tile.top()) / (list->viewport()->height() - tile.height());
  }

  QTemporaryDir data;
  ProjectPtr project;
  std::unique_ptr<EditorSession> session;
  std::unique_ptr<CueListModel> model;
  CueListView *list = nullptr;
};

TEST_F(CueListViewTest, FollowingPutsThePlayingCueAtAThirdOfTheList) {
  list->follow(40);
  // Waits before measuring, so a scroll that takes time has finished.
  QTest::qWait(400);
  EXPECT_NEAR(placeOf(40), 0.3, 0.02);
}

TEST_F(CueListViewTest, AUserScrollStopsTheFollowingForThreeSeconds) {
  QSignalSpy scrolled(list, &CueListView::userScrolled);
  // A page step on the scroll bar stands for the user's scroll; the signal carries the new offset.
  list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const int offset = list->verticalScrollBar()->value();
  EXPECT_GT(offset, 0);
  ASSERT_TRUE(scrolled.wait(1000));
  EXPECT_EQ(scrolled.last().at(0).toInt(), offset);
  // Within the pause, following leaves the user's offset alone.
  list->follow(60);
  QTest::qWait(400);
  EXPECT_EQ(list->verticalScrollBar()->value(), offset);
  // The program's own scrolling is not the user's.
  QTest::qWait(int(CueListView::kFollowPauseMs));
  list->follow(60);
  QTest::qWait(400);
  EXPECT_NEAR(placeOf(60), 0.3, 0.02);
  // Only the user's page step counted as a user scroll; the later follow did not add another.
  EXPECT_EQ(scrolled.size(), 1);
}

TEST_F(CueListViewTest, ClicksSeekOrAskForTheEditSheet) {
  QSignalSpy seeks(list, &CueListView::cueClicked);
  QSignalSpy edits(list, &CueListView::editRequested);
  const QRect second = list->visualRect(model->index(1));
  // A plain left click on tile 1 seeks and does not ask for the editor.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center() - QPoint(100, 0));
  ASSERT_EQ(seeks.size(), 1);
  EXPECT_EQ(seeks[0][0].toInt(), 1);
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second.center());
  // Both the right click and a click on the tile's edit button ask for the edit sheet, and neither
  // of them seeks.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CueTileDelegate::editButtonRect(second).center());
  ASSERT_EQ(edits.size(), 2);
  EXPECT_EQ(edits[1][0].toInt(), 1);
  EXPECT_EQ(seeks.size(), 1);
}

TEST_F(CueListViewTest, TileHeightsFollowEditsRemovalsAndTheWidth) {
  // Measures by cue number through rowOfCue, so a height keeps following its cue after rows shift.
  auto height = [&](int cue) { return list->visualRect(model->index(model->rowOfCue(cue))).height(); };
  const int one = height(5);
  const QString longText =
      QStringLiteral(u"một câu rất dài nói về phụ đề tiếng Việt cho đến khi phải xuống dòng nhiều lần");
  session->apply(setText(session->cues(), 5, longText));
  QTest::qWait(50);
  const int wrapped = height(5);
  EXPECT_GT(wrapped, one);
  // After cue 2 is removed, the wrapped cue moves to index 4 and the new cue 5 (the old cue 6) has
  // one line.
  session->apply(removeAt(session->cues(), 2));
  QTest::qWait(50);
  EXPECT_EQ(height(4), wrapped);
  EXPECT_EQ(height(5), one);
  list->setGeometry(0, 0, 300, 500);
  QTest::qWait(50);
  // A narrower list wraps the long text onto more lines, so its tile grows again.
  EXPECT_GT(height(4), wrapped);
}

}  // namespace
