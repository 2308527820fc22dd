/*
 * Runs YoutubeWatchPage over YtDlpStandIn, the real media engine and a fixture model. It covers
 * subtitle generation, cancelling it and leaving mid-way, cue editing and a failure message. SetUp
 * points TMPDIR at a private folder, so leftovers() can see the youtube_audio_* files a generation
 * writes. It also gives YtDlpStandIn spoken audio and a 6 s video, and opens the project through
 * the services. openPage pushes the watch page over a plain page, so popping it has somewhere to
 * return. Generation runs asynchronously, so tests poll with waitFor.
 */
#include "youtube/ui/youtube_watch_page.h"

#include "../../core/ui/ui_test.h"
#include "../yt_dlp_stand_in.h"
#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/project_store.h"
#include "core/ui/overlay.h"
#include "pipeline_fixture.h"
#include "speech/model_store.h"
#include "youtube/ui/youtube_cue_list.h"
#include "youtube/ui/youtube_player.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace vexila;

namespace {

// Runs a command-line tool to completion with no time limit; a nonzero exit code fails the test
// with the tool's stderr.
void runTool(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(-1);
  ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << process.readAllStandardError().toStdString();
}

// Spoken Vietnamese as AAC in MP4, as YouTube serves an audio-only stream; made once per build.
QString speechAudio() {
  const QString dir = QStringLiteral(VEXILA_BINARY_DIR "/test-media/youtube");
  const QString audio = dir + "/speech.m4a";
  // Once built, the file is reused by every later run in the same build folder.
  if (QFile::exists(audio)) return audio;
  QDir().mkpath(dir);
  // The work files carry the process id, and speech.m4a appears only through the final rename. A
  // concurrent test process building the same file therefore writes to its own names.
  const QString tag = QString::number(QCoreApplication::applicationPid());
  const QString wav = dir + "/speech-" + tag + ".wav";
  runTool("espeak-ng", {"-v", "vi", "-w", wav, "Xin chào các bạn, hôm nay trời rất đẹp. Chúng ta cùng đi chơi nhé."});
  const QString partial = dir + "/speech-" + tag + ".m4a";
  runTool("ffmpeg", {"-y", "-v", "error", "-i", wav, "-c:a", "aac", "-b:a", "48k", partial});
  QFile::remove(wav);
  QFile::rename(partial, audio);
  return audio;
}

template <typename Condition>
bool waitFor(Condition condition, int ms = 60000) {
  for (int waited = 0; !condition() && waited < ms; waited += 20) QTest::qWait(20);
  return condition();
}

// Only visible buttons match, so a button hidden after a state change is not found; null if none
// matches.
QPushButton *button(QWidget *root, const QString &text) {
  for (QPushButton *candidate : root->findChildren<QPushButton *>())
    if (candidate->text() == text && candidate->isVisible()) return candidate;
  return nullptr;
}

bool showsText(QWidget *root, const QString &text) {
  for (QLabel *label : root->findChildren<QLabel *>())
    if (label->isVisible() && label->text() == text) return true;
  return false;
}

// The watch page over the stand-in yt-dlp, the real media engine and the random-weight model.
class YoutubeWatchPageTest : public UiTest {
 protected:
  void SetUp() override {
    useRealMediaEngine();
    // Set before any page exists, so the temporary audio of a generation lands in _tmp where
    // leftovers() looks.
    qputenv("TMPDIR", QFile::encodeName(_tmp.path()));
    QFile::copy(QStringLiteral(VEXILA_FIXTURES_DIR "/models/tiny-random-q5_1.bin"),
                _data.filePath("ggml-base-q5_1.bin"));
    _standIn.setAudio(speechAudio());
    // A 6.0 s video with one audio format; the durationMs of 6000 checked after generation comes
    // from this.
    _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 48, -1)}));
    // result() blocks until the project exists, since every test's openPage needs it.
    _project = _services.projects().openYoutube("dQw4w9WgXcQ", "vi").result();
  }
  void TearDown() override {
    window.reset();
    // Processes events for 50 ms after the window is destroyed, before TMPDIR is cleared.
    QTest::qWait(50);
    qunsetenv("TMPDIR");
  }

  YoutubeWatchPage *openPage() {
    Navigator *navigator = openWindow(QSize(800, 900));
    navigator->push(new Page("Dự án"));
    // The callback passed last always returns a future that is already finished with true.
    auto *page = new YoutubeWatchPage(_project, _services, [] { return QtFuture::makeReadyFuture(true); });
    navigator->push(page);
    settle();
    return page;
  }

  QStringList leftovers() const { return QDir(_tmp.path()).entryList({"youtube_audio_*"}, QDir::AllEntries); }

  QTemporaryDir _tmp;
  QTemporaryDir _dataRoot;
  QDir _data{_dataRoot.path()};
  // _settings and _services are built from _dataRoot.path(), and _standIn from _work.path(), so
  // each must stay declared after the folder it uses.
  AppSettings _settings{_dataRoot.path()};
  AppServices _services{_dataRoot.path(), _settings, pipeline_fixture::testCatalogue()};
  QTemporaryDir _work;
  YtDlpStandIn _standIn{_work.path()};
  ProjectPtr _project;
};

TEST_F(YoutubeWatchPageTest, GeneratesTheCuesThenEditsOneAndKeepsBothInTheProject) {
  YoutubeWatchPage *page = openPage();
  // YouTube offers no stream this player can open: the line says so, generation still works.
  ASSERT_TRUE(waitFor([&] { return page->player()->error().has_value(); }));
  EXPECT_TRUE(showsText(page, youtubePlaybackErrorText(1)));

  QTest::mouseClick(button(page, "Tạo phụ đề bằng AI"), Qt::LeftButton);
  EXPECT_TRUE(page->generating());
  // While generating, generate() returns a finished future instead of starting again.
  EXPECT_TRUE(page->generate().isFinished());  // a second press does nothing
  EXPECT_TRUE(button(page, "Hủy tạo phụ đề"));
  // The language box is locked for the length of the generation.
  EXPECT_FALSE(page->findChild<QComboBox *>()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return !page->generating(); }));
  ASSERT_FALSE(page->error()) << page->error()->toStdString();

  ASSERT_FALSE(_project->segments.isEmpty());
  EXPECT_EQ(_project->name, "Bài hát thử");
  EXPECT_EQ(_project->durationMs, 6000);
  EXPECT_TRUE(button(page, "Tạo lại phụ đề"));
  // No youtube_audio_* file may be left in TMPDIR once generation ends.
  EXPECT_TRUE(leftovers().isEmpty());
  auto *list = page->findChild<YoutubeCueList *>();
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->model()->rowCount(), _project->segments.size());

  // A right click edits; the trimmed text is kept, in the list and in the project file.
  const QRect row = list->visualRect(list->model()->index(0, 0));
  // A context-menu event at row 0's centre, sent to the viewport, opens the edit overlay.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, row.center(), list->viewport()->mapToGlobal(row.center()));
  QCoreApplication::sendEvent(list->viewport(), &menu);
  settle();
  auto *field = openOverlay(page)->findChild<QPlainTextEdit *>();
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->toPlainText(), _project->segments[0].text);
  // Surrounding spaces are trimmed on save, so the expected text has none.
  field->setPlainText("  Câu đã sửa  ");
  QTest::mouseClick(button(openOverlay(page), "Lưu"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return _project->segments[0].text == "Câu đã sửa"; }, 2000));
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Câu đã sửa");
  settle();

  // Spaces only change nothing.
  QCoreApplication::sendEvent(list->viewport(), &menu);
  settle();
  openOverlay(page)->findChild<QPlainTextEdit *>()->setPlainText("   ");
  QTest::mouseClick(button(openOverlay(page), "Lưu"), Qt::LeftButton);
  settle();
  EXPECT_EQ(_project->segments[0].text, "Câu đã sửa");

  // The project file is written asynchronously, so the store's list is polled for the edit.
  ASSERT_TRUE(waitFor(
      [&] {
        const QList<ProjectPtr> saved = _services.projects().list();
        return saved.size() == 1 && saved[0]->segments.value(0).text == "Câu đã sửa";
      },
      2000));
}

TEST_F(YoutubeWatchPageTest, LeavingDuringGenerationLeavesNoTemporaryAudio) {
  // Slows YtDlpStandIn's output so generation is still running when the page is popped.
  _standIn.setPace(512, 0.2);
  YoutubeWatchPage *page = openPage();
  Navigator *navigator = navigatorOf(page);
  page->generate();
  ASSERT_TRUE(waitFor([&] { return !leftovers().isEmpty(); }));
  EXPECT_TRUE(navigator->pop());
  // Only the first page remains; within 5 s the temporary audio is gone, and no cues were saved.
  ASSERT_TRUE(waitFor([&] { return navigator->pages().size() == 1 && leftovers().isEmpty(); }, 5000));
  EXPECT_TRUE(_services.projects().list().value(0)->segments.isEmpty());
}

TEST_F(YoutubeWatchPageTest, CancelEndsTheGenerationWithoutAnError) {
  _standIn.setPace(512, 0.2);
  YoutubeWatchPage *page = openPage();
  const QFuture<void> generation = page->generate();
  ASSERT_TRUE(waitFor([&] { return !leftovers().isEmpty(); }));
  QTest::mouseClick(button(page, "Hủy tạo phụ đề"), Qt::LeftButton);
  // The cancel may complete before this check, so the cleanup line is expected only while still
  // generating.
  if (page->generating()) {
    EXPECT_TRUE(showsText(page, "Đang hủy và dọn âm thanh tạm…"));
  }
  ASSERT_TRUE(waitFor([&] { return generation.isFinished(); }));
  EXPECT_FALSE(page->error());
  EXPECT_TRUE(leftovers().isEmpty());
  EXPECT_TRUE(button(page, "Tạo phụ đề bằng AI"));
}

TEST_F(YoutubeWatchPageTest, AFailureShowsItsSentenceAndTheLanguageIsSaved) {
  // A 3600 s video is past the 30-minute limit, so generation ends with the duration sentence.
  _standIn.setInfo(YtDlpStandIn::info(3600, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 48, -1)}));
  YoutubeWatchPage *page = openPage();
  auto *language = page->findChild<QComboBox *>();
  const int english = language->findData("en");
  language->setCurrentIndex(english);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the page's
  // handling of a user's choice.
  emit language->activated(english);
  EXPECT_EQ(_project->language, "en");
  page->generate();
  ASSERT_TRUE(waitFor([&] { return !page->generating(); }));
  EXPECT_EQ(page->error(), QString("Tạo phụ đề hỗ trợ video dài từ 1 giây đến 30 phút."));
  EXPECT_TRUE(showsText(page, "Tạo phụ đề hỗ trợ video dài từ 1 giây đến 30 phút."));
  ASSERT_TRUE(waitFor([&] { return _services.projects().list().value(0)->language == "en"; }, 2000));
}

}  // namespace
