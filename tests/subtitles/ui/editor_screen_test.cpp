/*
 * Runs the whole editor screen against a real 12-second clip made once with ffmpeg. It checks the
 * play controls, stepping between cues with the keys, cuts, the cue list, full screen, and a
 * damaged source video. SetUp copies the clip into a new project folder with five cues and one
 * cut, then saves the project. newEditor returns while the video is still opening, for tests about
 * what happens before or without it. openEditor puts the editor in the navigator's window and
 * waits up to ten seconds for the feed.
 */
#include "subtitles/ui/editor_screen.h"

#include "../../core/ui/ui_test.h"
#include "core/project_jobs.h"
#include "core/timestamp.h"
#include "core/ui/overlay.h"
#include "speech/cue_edits.h"
#include "speech/model_store.h"
#include "subtitles/cue_list_model.h"
#include "subtitles/subtitle_style.h"
#include "subtitles/ui/cue_list_view.h"
#include "subtitles/ui/editor_controls.h"
#include "subtitles/ui/frame_sheet.h"
#include "subtitles/ui/fullscreen_player.h"
#include "subtitles/ui/player_view.h"
#include "subtitles/ui/scrubber.h"
#include "subtitles/ui/video_feed.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// A 12-second 320×180 clip made once for the whole program.
QString clip() {
  // The static folder lasts until the program ends, so later tests reuse the same file.
  // QProcess::execute blocks until ffmpeg exits. At 10 frames a second, frames are 100 ms apart.
  static QTemporaryDir folder;
  const QString path = folder.filePath("clip.mp4");
  if (!QFile::exists(path))
    QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=10", "-t",
                                 "12", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
  return path;
}

// Matches either the accessible name or the text, so buttons that carry only an accessible name
// are found too.
QAbstractButton *buttonNamed(QWidget *root, const QString &name) {
  for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
    if (button->accessibleName() == name || button->text() == name) return button;
  return nullptr;
}

class EditorScreenTest : public UiTest {
 protected:
  void SetUp() override {
    const QString dir = data.filePath("projects/1714550000123");
    QDir().mkpath(dir);
    // A failed copy stops the test here, before any editor is built on a missing source.
    ASSERT_TRUE(QFile::copy(clip(), dir + "/source.mp4"));
    project = std::make_shared<Project>("1714550000123", dir, currentTimestamp(), "vi");
    project->width = 320;
    project->height = 180;
    project->durationMs = 12000;
    project->segments = {Segment{500, 1500, "một hai"}, Segment{2000, 3000, "ba bốn"}, Segment{4000, 5000, "năm sáu"},
                         Segment{6000, 7000, "bảy tám"}, Segment{9000, 10000, "chín mười"}};
    // The cut lies between cue 3 (6000–7000) and cue 4 (9000–10000).
    project->cuts = {{7200, 8800}};
    project->save().waitForFinished();
  }

  // The editor alone in a window, its video still opening.
  EditorScreen *newEditor() {
    // The session, model store and jobs are made in this order because each one takes the one
    // before it.
    session = std::make_unique<EditorSession>(project);
    models = std::make_unique<ModelStore>(data.path(), [] { return std::nullopt; });
    jobs = std::make_unique<ProjectJobs>(project, *models, data.path());
    openWindow(QSize(1280, 820));
    auto *editor = new EditorScreen(*session, *jobs, window.get());
    editor->resize(1280, 820);
    editor->show();
    return editor;
  }

  // The editor in a window of `size`, once its video is ready.
  EditorScreen *openEditor(QSize size = QSize(1280, 820)) {
    session = std::make_unique<EditorSession>(project);
    models = std::make_unique<ModelStore>(data.path(), [] { return std::nullopt; });
    jobs = std::make_unique<ProjectJobs>(project, *models, data.path());
    Navigator *navigator = openWindow(size);
    auto *editor = new EditorScreen(*session, *jobs, navigator);
    // The navigator is hidden and the editor goes straight into the window's layout.
    navigator->setVisible(false);
    window->layout()->addWidget(editor);
    editor->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->feed().ready(); }, 10000));
    editor->setFocus();
    return editor;
  }

  void TearDown() override {
    window.reset();
    // Guarded because a test can fail in SetUp before any session exists.
    if (session) session->lastSave().waitForFinished();
  }

  QTemporaryDir data;
  ProjectPtr project;
  std::unique_ptr<EditorSession> session;
  std::unique_ptr<ModelStore> models;
  std::unique_ptr<ProjectJobs> jobs;
};

TEST_F(EditorScreenTest, ControlsWaitForTheVideoAndThenPlayIt) {
  EditorScreen *editor = newEditor();
  QAbstractButton *play = buttonNamed(editor, QStringLiteral(u"Phát"));
  ASSERT_TRUE(play);
  // Play and frame stay disabled until the feed is ready.
  EXPECT_FALSE(play->isEnabled());
  EXPECT_FALSE(buttonNamed(editor, QStringLiteral(u"Khung hình"))->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->feed().ready(); }, 10000));
  EXPECT_TRUE(play->isEnabled());
  // Undo is disabled because nothing has been edited yet.
  EXPECT_FALSE(buttonNamed(editor, QStringLiteral(u"Hoàn tác"))->isEnabled());

  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->clock().playing(); }, 5000));
  // While playing, the play button's accessible name switches to the pause label.
  EXPECT_EQ(play->accessibleName(), QStringLiteral(u"Dừng"));
  // A position past 600 shows that playback really moved on from 0.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->clock().position() > 600; }, 5000));
  QTest::keyClick(editor, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->clock().playing(); }, 5000));
}

TEST_F(EditorScreenTest, UpAndDownStepBetweenCues) {
  EditorScreen *editor = openEditor();
  struct Case {
    qint64 from;
    Qt::Key key;
    qint64 to;
  } cases[] = {
      {3500, Qt::Key_Down, 4000},                              // between cue 2 and 3 (from zero): the next one
      {3500, Qt::Key_Up, 2000},                                // the one before
      {4500, Qt::Key_Down, 6000},                              // on a cue: the one after it
      {4500, Qt::Key_Up, 2000},   {9500, Qt::Key_Down, 9000},  // the last stays the last
  };
  for (const Case &c : cases) {
    editor->seek(c.from);
    QTest::keyClick(editor, c.key);
    EXPECT_EQ(editor->clock().position(), c.to) << c.from << " " << c.key;
  }
}

TEST_F(EditorScreenTest, PlayingThroughACutJumpsToItsEnd) {
  EditorScreen *editor = openEditor();
  QList<qint64> positions;
  // Records the clock on every tick, so the test can see every position that was shown.
  QObject::connect(editor, &EditorScreen::ticked, editor, [&] { positions.append(editor->clock().position()); });
  editor->seek(6800);
  editor->togglePlay();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->clock().position() >= 9000; }, 6000));
  editor->pause();
  // The cut (7200 to 8800) is left on the first display frame inside it.
  for (const qint64 position : positions) EXPECT_FALSE(position >= 7300 && position < 8800) << position;
  // At least one tick must fall on the first frame after the cut, between 8800 and 8900.
  EXPECT_TRUE(std::any_of(positions.cbegin(), positions.cend(), [](qint64 p) { return p >= 8800 && p < 8900; }));
}

TEST_F(EditorScreenTest, PausedOnAnAnimatedCueShowsItSettled) {
  project->style = project->style.copyWith({.animation = CueAnimation::pop});
  EditorScreen *editor = openEditor();
  // 4100 is inside cue 2 (4000–5000); while paused, its animation shows as finished, with progress
  // 1.
  editor->seek(4100);
  EXPECT_EQ(editor->shownState().cue, 2);
  EXPECT_EQ(editor->shownState().progress, 1);
}

TEST_F(EditorScreenTest, ATileClickSeeksAndTheCurrentTileFollows) {
  EditorScreen *editor = openEditor();
  auto *list = editor->findChild<CueListView *>();
  ASSERT_TRUE(list);
  const QModelIndex third = list->model()->index(2, 0);
  // Clicking row 2 seeks to its start at 4000 and makes it the current tile.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center() - QPoint(40, 0));
  EXPECT_EQ(editor->clock().position(), 4000);
  EXPECT_TRUE(third.data(CueListModel::CurrentRole).toBool());
}

TEST_F(EditorScreenTest, UncutThenUndoBringsTheCutsBack) {
  EditorScreen *editor = openEditor();
  QAbstractButton *uncut = buttonNamed(editor, QStringLiteral(u"Bỏ cắt"));
  ASSERT_TRUE(uncut && uncut->isVisible());
  uncut->click();
  EXPECT_TRUE(session->cuts().isEmpty());
  EXPECT_FALSE(uncut->isVisible());
  QAbstractButton *undo = buttonNamed(editor, QStringLiteral(u"Hoàn tác"));
  EXPECT_TRUE(undo->isEnabled());
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(session->cuts(), Cuts({{7200, 8800}}));
  EXPECT_TRUE(uncut->isVisible());
  // After the undo the history is empty again, so the undo button turns off.
  EXPECT_FALSE(undo->isEnabled());
  // Both redo keys.
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(session->cuts().isEmpty());
  EXPECT_FALSE(uncut->isVisible());
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(session->cuts().isEmpty());
}

TEST_F(EditorScreenTest, NewCuesOfAFinishedJobAreShown) {
  EditorScreen *editor = openEditor();
  project->segments = {Segment{100, 900, "mới"}};
  // Replacing the project's segments and reloading the session is what the list and the seek pick
  // up.
  session->reload();  // as the project page does when a job left new cues
  auto *list = editor->findChild<CueListView *>();
  EXPECT_EQ(list->model()->rowCount(), 1);
  editor->seek(500);
  // 500 lies inside the new cue's 100–900, so it is shown.
  EXPECT_EQ(editor->shownState().cue, 0);
}

TEST_F(EditorScreenTest, FullScreenIsAWindowOfItsOwnThatEscLeaves) {
  EditorScreen *editor = openEditor();
  buttonNamed(editor, QStringLiteral(u"Toàn màn hình"))->click();
  // A QPointer becomes null when the player is deleted, which shows that Esc destroys the player
  // and does not just hide it.
  QPointer<FullscreenPlayer> player = editor->findChild<FullscreenPlayer *>();
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->isWindow());
  EXPECT_TRUE(player->isFullScreen());
  // A double click plays, and another pauses.
  QTest::mouseDClick(player, Qt::LeftButton, {}, player->rect().center() + QPoint(100, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->clock().playing(); }, 5000));
  QTest::mouseDClick(player, Qt::LeftButton, {}, player->rect().center() + QPoint(100, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->clock().playing(); }, 5000));
  QTest::keyClick(player, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.isNull(); }, 2000));
}

TEST_F(EditorScreenTest, FullScreenControlsFadeOnlyWhilePlaying) {
  EditorScreen *editor = openEditor();
  buttonNamed(editor, QStringLiteral(u"Toàn màn hình"))->click();
  FullscreenPlayer *player = editor->findChild<FullscreenPlayer *>();
  ASSERT_TRUE(player);
  // While paused, the controls outlast the hide delay by 300 ms.
  QTest::qWait(FullscreenPlayer::kHideAfterMs + 300);
  EXPECT_TRUE(player->controlsShown());  // paused: they stay
  editor->togglePlay();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->clock().playing(); }, 5000));
  QTest::qWait(FullscreenPlayer::kHideAfterMs / 2);
  EXPECT_TRUE(player->controlsShown());
  // While playing, they are still there at half the delay and gone within one more full delay.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !player->controlsShown(); }, FullscreenPlayer::kHideAfterMs));
  // A click brings them back.
  QTest::mouseClick(player, Qt::LeftButton, {}, player->rect().center() + QPoint(100, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->controlsShown(); }, 1000));
  editor->pause();
}

TEST_F(EditorScreenTest, ADamagedVideoIsSaidSoAndTheRestStillWorks) {
  // Only the start of the file is left, as after an interrupted copy.
  QFile source(QDir(project->dir).filePath("source.mp4"));
  ASSERT_TRUE(source.open(QIODevice::ReadWrite));
  // Cutting the file to its first 3000 bytes leaves a source that cannot be played.
  ASSERT_TRUE(source.resize(3000));
  source.close();
  // newEditor is used because this feed never becomes ready.
  EditorScreen *editor = newEditor();
  auto *player = editor->findChild<PlayerView *>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player->failure().isEmpty(); }, 10000));
  EXPECT_EQ(player->failure(), QStringLiteral(u"Không phát được video của dự án. Tệp có thể đã bị hỏng hoặc bị xoá."));
  EXPECT_FALSE(player->loading());
  EXPECT_FALSE(buttonNamed(editor, QStringLiteral(u"Phát"))->isEnabled());
  EXPECT_FALSE(buttonNamed(editor, QStringLiteral(u"Toàn màn hình"))->isEnabled());
  // Play and full screen need the video, but the style button does not.
  EXPECT_TRUE(buttonNamed(editor, QStringLiteral(u"Kiểu chữ"))->isEnabled());

  // The list, the edits and the sheets go on.
  auto *list = editor->findChild<CueListView *>();
  const QModelIndex third = list->model()->index(2, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center() - QPoint(40, 0));
  EXPECT_TRUE(third.data(CueListModel::CurrentRole).toBool());
  buttonNamed(editor, QStringLiteral(u"Bỏ cắt"))->click();
  EXPECT_TRUE(session->cuts().isEmpty());
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(session->cuts(), Cuts({{7200, 8800}}));
  buttonNamed(editor, QStringLiteral(u"Khung hình"))->click();
  // The frame sheet is looked for from the editor's top-level window.
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor->window()->findChild<FrameSheet *>() != nullptr; }, 2000));
}

}  // namespace
