/*
 * Drives ProjectPage end to end with the real media engine and the pipeline fixture's clips:
 * recognition started by opening, export, sharing, saving to the videos album, stopping jobs,
 * language changes and failure panels. A one-time suite setup points the XDG data and
 * configuration homes, and the Videos folder, into one temporary directory, writes the model data
 * there, registers the engine and starts the program up. Each test then gets fresh AppServices
 * over that same folder. Tests act through the keyboard and mouse, poll the job state with
 * waitForJobEnd, and put back the settings language they change.
 */
#include "core/ui/project_page.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/data_dir.h"
#include "core/json_file.h"
#include "core/project_jobs.h"
#include "core/project_store.h"
#include "core/startup.h"
#include "core/ui/circle_button.h"
#include "core/ui/error_banner.h"
#include "core/ui/gallery_save.h"
#include "core/ui/language_picker.h"
#include "core/ui/no_cues_view.h"
#include "core/ui/overlay.h"
#include "core/ui/page_header.h"
#include "core/ui/panel_row.h"
#include "core/ui/pill.h"
#include "core/ui/processing_view.h"
#include "core/ui/step_indicator.h"
#include "core/ui/toast.h"
#include "pipeline_fixture.h"
#include "ui_test.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace vexila;
using pipeline_fixture::await;

namespace {

constexpr int kJobMs = 180'000;  // the longest a job of these short clips may take

// The home of this test program: data and configuration, with the Videos folder inside.
QTemporaryDir &home() {
  // A function-local static makes this one folder for the whole test program. QTemporaryDir
  // removes it when it is destroyed at exit.
  static QTemporaryDir folder;
  return folder;
}

QString videosFolder() { return home().filePath("Videos"); }

// Makes `folder` refuse writes, also for root (as an immutable folder); false when this system
// allows neither.
bool refuseWrites(const QString &folder) {
  // Root ignores mode bits, so only non-root users are stopped by owner read and execute without
  // write. For root the immutable attribute is tried instead, and its ioctl calls can fail, which
  // returns false.
  if (geteuid() != 0) return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  const int fd = open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The comma expression sets the bit only after FS_IOC_GETFLAGS succeeded, and it yields true so
  // the chain goes on to FS_IOC_SETFLAGS.
  const bool made = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_IMMUTABLE_FL, true) &&
                    ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return made;
}

// Undoes both refuseWrites paths whichever one was used, so the album's files can be counted and
// the temporary folder removed. A failing open or ioctl is ignored.
void allowWrites(const QString &folder) {
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const int fd = open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

class ProjectPageTest : public UiTest {
 protected:
  static void SetUpTestSuite() {
    UiTest::SetUpTestSuite();
    // The static lambda runs its body once, even if SetUpTestSuite runs again. The environment
    // variables must be set before startUp, so that data, configuration and the user-dirs file are
    // looked up inside home().
    static const bool ready = [] {
      qputenv("XDG_DATA_HOME", home().path().toUtf8());
      qputenv("XDG_CONFIG_HOME", home().path().toUtf8());
      QFile dirs(home().filePath("user-dirs.dirs"));
      dirs.open(QIODevice::WriteOnly);
      // user-dirs.dirs in the configuration home names the Videos folder, so album saves land
      // under videosFolder().
      dirs.write("XDG_VIDEOS_DIR=\"" + videosFolder().toUtf8() + "\"\n");
      dirs.close();
      pipeline_fixture::dataFolderWithModel(home().path());
      useRealMediaEngine();
      startUp();
      return true;
    }();
    (void)ready;
  }

  void SetUp() override {
    // Fresh services per test over the shared data folder and settings. A value a test writes into
    // settings outlives that test.
    services = std::make_unique<AppServices>(dataDir(), settings(), pipeline_fixture::testCatalogue());
  }

  // await blocks until the store has created the project from the speech clip, in Vietnamese.
  ProjectPtr newProject() {
    return await(services->projects().create(pipeline_fixture::speechVideo(), QStringLiteral("vi")));
  }

  // Opens the page without running the event loop: a job the opening starts has not gone past its
  // first step when this returns, however fast the machine (these clips are recognised in well
  // under a second), so a test can still see it run and stop it.
  ProjectPage *open(const ProjectPtr &project) {
    // openWindow replaces `window`, which destroys any earlier page along with it. This is why a
    // second open needs the project held elsewhere first.
    navigator = openWindow(QSize(1100, 800));
    page = new ProjectPage(*services, project);
    navigator->push(page);
    return page;
  }

  bool exists(const QString &name) const { return QFileInfo::exists(QDir(page->project()->dir).filePath(name)); }
  QString toast() const {
    const Toaster *toaster = window->findChild<Toaster *>();
    return toaster ? toaster->message() : QString();
  }
  // Polls until the page's jobs report nothing running. It returns false if kJobMs passes first.
  bool waitForJobEnd() {
    return QTest::qWaitFor([this] { return !page->jobs().running(); }, kJobMs);
  }
  // Presses a control as a person does with the keyboard.
  static void press(QWidget *control) {
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Space);
  }

  // The language panel open over the page, or none.
  LanguageList *languagePanel() const {
    Overlay *overlay = openOverlay(page);
    return overlay ? overlay->findChild<LanguageList *>() : nullptr;
  }
  // When no row has this title, a non-fatal failure is recorded and null is returned.
  static PanelRow *row(LanguageList *languages, const QString &title) {
    for (PanelRow *row : languages->rows())
      if (row->title() == title) return row;
    ADD_FAILURE() << "no row " << title.toStdString();
    return nullptr;
  }
  // "Công cụ" of the editor, then its "Nhận diện lại": the language panel that opens.
  LanguageList *recognitionAgain() {
    // The last button with this text wins. Null comes back if the editor shows no "Công cụ" button
    // or no sheet opens after pressing it.
    QAbstractButton *tools = nullptr;
    for (QAbstractButton *button : page->body()->findChildren<QAbstractButton *>())
      if (button->text() == QStringLiteral("Công cụ")) tools = button;
    if (!tools) return nullptr;
    press(tools);
    settle();
    Overlay *sheet = openOverlay(page);
    if (!sheet) return nullptr;
    for (QAbstractButton *button : sheet->findChildren<QAbstractButton *>())
      if (button->accessibleName() == QStringLiteral("Nhận diện lại")) press(button);
    settle();
    settle();
    return languagePanel();
  }
  // Reads the language stored in project.json on disk, or an empty string when the key is missing,
  // rather than the project object in memory.
  static QString savedLanguage(const Project &project) {
    QFile file(QDir(project.dir).filePath("project.json"));
    file.open(QIODevice::ReadOnly);
    return QString::fromStdString(readJsonFile(file).value("language", std::string()));
  }

  std::unique_ptr<AppServices> services;
  Navigator *navigator = nullptr;
  ProjectPage *page = nullptr;
};

TEST_F(ProjectPageTest, NewProjectIsRecognisedExportedSharedAndSavedIntoTheVideosAlbum) {
  open(newProject());
  // Creating the project stores no cues, so opening the page starts recognition at once.
  ASSERT_TRUE(page->jobs().running());  // started by opening the page
  ASSERT_TRUE(page->processingView());
  EXPECT_EQ(page->processingView()->stepper()->steps(),
            QStringList({"Đọc video", "Tách âm thanh", "Nhận diện giọng nói"}));
  ASSERT_TRUE(waitForJobEnd());
  ASSERT_FALSE(page->jobs().error()) << page->jobs().error()->toStdString();
  ASSERT_TRUE(page->project()->transcribed());
  ASSERT_TRUE(page->session());
  EXPECT_EQ(page->header()->title(), QStringLiteral("Video 0:06"));
  EXPECT_TRUE(page->exportButton()->isVisible());

  // Ctrl+E is the export shortcut. Export is only possible once the job has ended.
  QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_E));
  settle();
  Overlay *panel = openOverlay(page);
  ASSERT_TRUE(panel);
  const QList<PanelRow *> rows = panel->findChildren<PanelRow *>();
  ASSERT_EQ(rows.size(), 2);  // 320×240 has only its full size, and the subtitle file
  EXPECT_EQ(rows.first()->title(), QStringLiteral("Video Gốc (240p)"));
  press(rows.first());
  // The export job starts from the row press without blocking, so the test waits for it to begin
  // before waiting for it to end.
  ASSERT_TRUE(QTest::qWaitFor([this] { return page->jobs().running(); }, 5000));
  ASSERT_TRUE(waitForJobEnd());
  ASSERT_FALSE(page->jobs().error()) << page->jobs().error()->toStdString();
  // A finished export must leave behind neither the "cues" working file nor the temporary
  // subtitled video.
  EXPECT_FALSE(exists("cues"));
  EXPECT_FALSE(exists("subtitled.tmp.mp4"));

  settle();
  Overlay *share = openOverlay(page);
  ASSERT_TRUE(share);
  EXPECT_EQ(share->accessibleName(), QStringLiteral("Video đã sẵn sàng"));
  Pill *stats = share->findChild<Pill *>();
  ASSERT_TRUE(stats);
  EXPECT_TRUE(stats->text().startsWith("Xuất xong trong ")) << stats->text().toStdString();
  CircleButton *save = nullptr;
  for (CircleButton *button : share->findChildren<CircleButton *>())
    if (button->accessibleName() == "Lưu vào thư viện") save = button;
  ASSERT_TRUE(save);
  press(save);
  const QString saved = QDir(videosFolder()).filePath("Vexila/subtitled.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return toast() == "Đã lưu vào album Vexila"; }, 20'000)) << toast().toStdString();
  // The album copy must match the project's export in size.
  EXPECT_EQ(QFileInfo(saved).size(), QFileInfo(*page->project()->exportPath).size());
}

TEST_F(ProjectPageTest, WhileAJobRunsNeitherExportNorLeavingIsPossibleAndAStopLeavesNoError) {
  open(newProject());
  ASSERT_TRUE(page->jobs().running());
  EXPECT_FALSE(page->canLeave());
  EXPECT_FALSE(page->exportButton()->isVisible());
  EXPECT_FALSE(page->header()->backButton()->isActive());

  // A panel or a page change would be under way at once; the short clip leaves no time to wait.
  QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_E));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(openOverlay(page));
  EXPECT_FALSE(navigator->pop());
  EXPECT_EQ(navigator->current(), page);

  ASSERT_TRUE(page->processingView());
  press(page->processingView()->cancelButton());
  ASSERT_TRUE(waitForJobEnd());
  EXPECT_FALSE(page->jobs().error());
  // Stopping recognition removes the extracted audio and shows the no-cues panel in its "stopped"
  // wording, with no error.
  EXPECT_FALSE(exists("audio.f32"));
  auto *empty = qobject_cast<NoCuesView *>(page->body());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->heading(), QStringLiteral("Chưa có phụ đề"));
  EXPECT_EQ(empty->text(),
            QStringLiteral("Bạn đã dừng nhận diện. Video vẫn nằm trong dự án, tạo phụ đề lúc nào cũng được."));
  EXPECT_EQ(empty->startButton()->text(), QStringLiteral("Tạo phụ đề"));
  EXPECT_TRUE(page->canLeave());
}

TEST_F(ProjectPageTest, StoppedExportKeepsTheEarlierExportLeavesNoWorkingFilesAndOpensNothing) {
  const ProjectPtr project = newProject();
  project->width = 320;
  project->height = 240;
  project->durationMs = 6000;
  // Setting cues, size and an earlier export by hand makes the page open on the editor with no
  // job. The export panel then lists three rows.
  project->segments = {{0, 2500, "Xin chào các bạn"}, {2500, 5000, "hôm nay trời rất đẹp"}};
  const QString earlier = QDir(project->dir).filePath("subtitled.mp4");
  QFile::copy(pipeline_fixture::speechVideo(), earlier);
  project->exportPath = earlier;
  await(project->save());
  open(project);
  ASSERT_FALSE(page->jobs().running());

  QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_E));
  settle();
  ASSERT_TRUE(openOverlay(page));
  const QList<PanelRow *> rows = openOverlay(page)->findChildren<PanelRow *>();
  ASSERT_EQ(rows.size(), 3);  // the last export, the full size, the subtitle file
  // Row 1 is the full-size export, which differs from the earlier export at row 0.
  press(rows.at(1));
  ASSERT_TRUE(QTest::qWaitFor([this] { return page->processingView() != nullptr; }, 5000));
  press(page->processingView()->cancelButton());
  ASSERT_TRUE(waitForJobEnd());
  settle();

  EXPECT_FALSE(page->jobs().error());
  EXPECT_EQ(project->exportPath, earlier);
  // The earlier file still has the size of the clip it was copied from, so the stopped export did
  // not overwrite it.
  EXPECT_EQ(QFileInfo(earlier).size(), QFileInfo(pipeline_fixture::speechVideo()).size());
  EXPECT_FALSE(exists("cues"));
  EXPECT_FALSE(exists("subtitled.tmp.mp4"));
  EXPECT_FALSE(openOverlay(page));
  EXPECT_EQ(toast(), QStringLiteral("Đã dừng"));
}

TEST_F(ProjectPageTest, SavingTwiceKeepsBothCopiesAndAnAlbumThatRefusesWritesAsksForPermission) {
  open(newProject());
  page->jobs().cancel();
  ASSERT_TRUE(waitForJobEnd());
  const QString video = pipeline_fixture::speechVideo();
  const QDir album(QDir(videosFolder()).filePath("Twice"));
  // The first save names the copy after the source. The second finds that name taken and adds "
  // (2)".
  saveToGallery(page, video, album.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return album.exists("speech.mp4"); }, 10'000));
  saveToGallery(page, video, album.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return album.exists("speech (2).mp4"); }, 10'000));
  // Hidden files are counted too, so a partly written copy left behind would also show up.
  EXPECT_EQ(album.entryList(QDir::Files | QDir::Hidden).size(), 2);  // no half-written copy left
  EXPECT_EQ(toast(), QStringLiteral("Đã lưu vào album Vexila"));

  // Skipped when neither owner permissions nor the immutable flag can make the album refuse
  // writes.
  if (!refuseWrites(album.path())) GTEST_SKIP() << "this system lets the test make no folder read-only";
  const ProjectPtr project = page->project();  // the page goes with its window
  open(project);
  saveToGallery(page, video, album.path());
  // The toast is read without waiting, so the refusal is reported before saveToGallery returns.
  EXPECT_EQ(toast(), QStringLiteral("Cần quyền truy cập thư viện ảnh để lưu video"));
  // Writes are restored before counting, so the temporary folder can still be cleaned up. The
  // count proves the refused save left nothing.
  allowWrites(album.path());
  EXPECT_EQ(album.entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ProjectPageTest, VideoWithoutSpeechEndsInTheFailurePanelWhoseRetryRunsAgain) {
  // The silent clip holds no speech, so recognition ends in the failure form of the no-cues panel
  // instead of the editor.
  open(await(services->projects().create(pipeline_fixture::silentVideo(), QStringLiteral("vi"))));
  ASSERT_TRUE(waitForJobEnd());
  auto *empty = qobject_cast<NoCuesView *>(page->body());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->heading(), QStringLiteral("Chưa tạo được phụ đề"));
  EXPECT_EQ(empty->text(), QStringLiteral("Không nghe thấy lời nói nào trong video. Nếu video có người nói bằng ngôn "
                                          "ngữ khác Tiếng Việt, hãy đổi ngôn ngữ khi tạo dự án."));
  EXPECT_EQ(empty->startButton()->text(), QStringLiteral("Thử lại"));
  EXPECT_FALSE(page->exportButton()->isVisible());

  press(empty->startButton());
  // Retry starts the job at once; the check runs with no wait.
  EXPECT_TRUE(page->jobs().running());
  EXPECT_TRUE(page->processingView());
  page->jobs().cancel();
  ASSERT_TRUE(waitForJobEnd());
}

TEST_F(ProjectPageTest, ChangingTheLanguageOfTheNoCuesPanelRecognisesInIt) {
  const ProjectPtr project = newProject();
  open(project);
  page->jobs().cancel();
  ASSERT_TRUE(waitForJobEnd());
  auto *empty = qobject_cast<NoCuesView *>(page->body());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->languageButton()->text(), QStringLiteral("Ngôn ngữ: Tiếng Việt · Đổi"));

  // Closing the panel without a choice changes nothing.
  press(empty->languageButton());
  settle();
  LanguageList *languages = languagePanel();
  ASSERT_TRUE(languages);
  EXPECT_TRUE(row(languages, "Tiếng Việt")->isMarked());
  EXPECT_EQ(row(languages, "Tự nhận diện")->subtitle(), QStringLiteral("Chậm hơn một chút, dùng khi không chắc"));
  // Escape closes the panel without a choice. The language, the job state and the project stay as
  // they were.
  QTest::keyClick(openOverlay(page), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(openOverlay(page));
  EXPECT_FALSE(page->jobs().running());
  EXPECT_EQ(project->language, QStringLiteral("vi"));

  empty = qobject_cast<NoCuesView *>(page->body());
  ASSERT_TRUE(empty);
  press(empty->languageButton());
  settle();
  languages = languagePanel();
  ASSERT_TRUE(languages);
  // A choice both changes the project's language and starts recognition in it. It also writes the
  // language to project.json and to the shared settings.
  QTest::mouseClick(row(languages, "Tiếng Anh"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return page->jobs().running(); }, 5000));
  EXPECT_EQ(project->language, QStringLiteral("en"));
  EXPECT_EQ(services->settings().language(), QStringLiteral("en"));
  EXPECT_EQ(page->jobs().subtitle(), QStringLiteral("Tiếng Anh"));
  EXPECT_EQ(savedLanguage(*project), QStringLiteral("en"));
  page->jobs().cancel();
  ASSERT_TRUE(waitForJobEnd());
  empty = qobject_cast<NoCuesView *>(page->body());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->languageButton()->text(), QStringLiteral("Ngôn ngữ: Tiếng Anh · Đổi"));
  // The settings live in the shared configuration home, so the language is set back for later
  // tests.
  services->settings().setLanguage(QStringLiteral("vi"));
}

TEST_F(ProjectPageTest, RecognitionAgainAsksForTheLanguageThenAsksAndItsFailureShowsOverTheKeptCues) {
  // The silent clip makes a repeated recognition fail. The hand-set cues let the page open on the
  // editor that holds them.
  const ProjectPtr project = await(services->projects().create(pipeline_fixture::silentVideo(), QStringLiteral("vi")));
  const Segments cues = {{0, 2500, "Xin chào các bạn"}, {2500, 5000, "hôm nay trời rất đẹp"}};
  project->segments = cues;
  await(project->save());
  open(project);
  ASSERT_FALSE(page->jobs().running());
  EXPECT_FALSE(page->errorBanner()->isVisible());

  // "Nhận diện lại" in the editor's tools opens the language panel at the project's language;
  // closing it asks nothing further.
  LanguageList *languages = recognitionAgain();
  ASSERT_TRUE(languages);
  EXPECT_TRUE(row(languages, "Tiếng Việt")->isMarked());
  QTest::keyClick(openOverlay(page), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(openOverlay(page));

  // A language, then the question names it; closing the question counts as no.
  languages = recognitionAgain();
  ASSERT_TRUE(languages);
  press(row(languages, "Tiếng Anh"));
  settle();
  QStringList texts;
  ASSERT_TRUE(openOverlay(page));
  for (const QLabel *label : openOverlay(page)->findChildren<QLabel *>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Nhận diện lại?"));
  EXPECT_TRUE(
      texts.contains("Phụ đề hiện tại (kể cả chỗ đã sửa) sẽ được thay bằng kết quả mới (Tiếng Anh, model Nhẹ)."))
      << texts.join(" | ").toStdString();
  QTest::keyClick(openOverlay(page), Qt::Key_Escape);
  settle();
  // Escape on the question counts as no: the job is not started, and neither the project nor the
  // settings take the chosen language.
  EXPECT_FALSE(page->jobs().running());
  EXPECT_EQ(project->language, QStringLiteral("vi"));
  EXPECT_EQ(services->settings().language(), QStringLiteral("vi"));

  languages = recognitionAgain();
  ASSERT_TRUE(languages);
  press(row(languages, "Tiếng Anh"));
  settle();
  QTest::keyClick(openOverlay(page), Qt::Key_Return);  // "Nhận diện lại"
  EXPECT_TRUE(QTest::qWaitFor([this] { return page->jobs().running(); }, 5000));
  ASSERT_TRUE(waitForJobEnd());
  settle();
  // A failed repeat keeps the earlier cues and only shows its error in the banner above them.
  EXPECT_EQ(project->segments, cues);
  ASSERT_TRUE(page->errorBanner());
  EXPECT_TRUE(page->errorBanner()->isVisible());
  EXPECT_EQ(page->errorBanner()->message(),
            QStringLiteral("Không nghe thấy lời nói nào trong video. Nếu video có người nói bằng ngôn ngữ khác Tiếng "
                           "Anh, hãy đổi ngôn ngữ khi tạo dự án."));
  press(page->errorBanner()->closeButton());
  // Closing the banner clears the jobs' error as well as hiding it.
  EXPECT_FALSE(page->jobs().error());
  EXPECT_FALSE(page->errorBanner()->isVisible());
  services->settings().setLanguage(QStringLiteral("vi"));
}

TEST(GallerySave, EachFailureKindHasItsSentence) {
  // Each failure kind maps to the "Không lưu được: " prefix followed by its own English sentence.
  EXPECT_EQ(saveFailureText(SaveFailure::accessDenied),
            QStringLiteral("Không lưu được: Permission to access the gallery is denied."));
  EXPECT_EQ(saveFailureText(SaveFailure::noSpace), QStringLiteral("Không lưu được: Not enough space for storage."));
  EXPECT_EQ(saveFailureText(SaveFailure::unsupportedFormat),
            QStringLiteral("Không lưu được: Unsupported file formats."));
  EXPECT_EQ(saveFailureText(SaveFailure::unexpected),
            QStringLiteral("Không lưu được: An unexpected error has occurred."));
}

}  // namespace
