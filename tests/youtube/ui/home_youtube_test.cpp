/*
 * Drives the home page through each way a YouTube link reaches it: a Ctrl+V paste, text shared
 * through the importer, the link dialog in the create panel, the program's start argument and a
 * project card. Each test opens a HomePage over AppServices built on a temporary data folder. It
 * then polls the Navigator until a YoutubeWatchPage is current. Thumbnails come from a
 * LocalHttpServer whose URL is handed to the project model, so replies can be chosen per path and
 * requests counted. A watch page must be closed with backHome before the next link is sent,
 * because the home page refuses a new link while one is open.
 */
#include "../../core/ui/ui_test.h"
#include "../yt_dlp_stand_in.h"
#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/method_channel.h"
#include "core/project_list_model.h"
#include "core/project_store.h"
#include "core/ui/home_page.h"
#include "core/ui/overlay.h"
#include "core/ui/panel_row.h"
#include "core/ui/project_grid_view.h"
#include "core/ui/toast.h"
#include "local_http_server.h"
#include "media/ui/importer.h"
#include "youtube/ui/youtube_player.h"
#include "youtube/ui/youtube_watch_page.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace vexila;

namespace {

// Encodes a 480x360 dark-red frame as JPEG bytes; the card size check and the player's red-pixel
// check below both depend on these values.
std::string jpeg() {
  QImage image(480, 360, QImage::Format_RGB32);
  image.fill(Qt::darkRed);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return buffer.data().toStdString();
}

// The home screen's ways into a YouTube project, against the stand-in yt-dlp, with the
// application's importer answering the import channel.
class HomeYoutubeTest : public UiTest {
 protected:
  // Runs once for the whole suite, so the real media engine is in place before any test opens a
  // page.
  static void SetUpTestSuite() {
    UiTest::SetUpTestSuite();
    useRealMediaEngine();
  }

  // The importer is made before any HomePage, so it is there to answer the import channel. The
  // settings are marked onboarded before AppServices is constructed with them.
  void SetUp() override {
    importer = std::make_unique<media::Importer>();
    appSettings = std::make_unique<AppSettings>(data.path());
    appSettings->setOnboarded();
    services = std::make_unique<AppServices>(data.path(), *appSettings);
  }
  // The window goes first, then the importer, while services and the temporary folders still
  // exist. The other members are destroyed after this in reverse declaration order.
  void TearDown() override {
    window.reset();
    importer.reset();
  }

  // Pushes a fresh HomePage into a 1280x820 window with thumbnails pointed at the local server. It
  // waits up to 10 s for the project list to load, so row counts are final when a test reads them.
  HomePage *openHome() {
    Navigator *navigator = openWindow({1280, 820});
    auto *home = new HomePage(*services);
    home->projects()->setYoutubeThumbnailServer(QString::fromStdString(pictures.url("")));
    navigator->push(home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->projects()->isLoaded(); }, 10000));
    return home;
  }

  // Null unless the current page is a YoutubeWatchPage, which lets tests poll it until a link has
  // opened.
  static YoutubeWatchPage *watchPage(HomePage *home) {
    return qobject_cast<YoutubeWatchPage *>(navigatorOf(home)->current());
  }

  // True once the Toaster on screen shows `message` within 3 s; toasts queued behind it don't
  // count.
  bool toastShows(const QString &message) const {
    return QTest::qWaitFor(
        [&] { return window->findChild<Toaster *>() && window->findChild<Toaster *>()->message() == message; }, 3000);
  }

  // Pops the current page, waits out the navigator's transition plus a 200 ms margin, and checks
  // that home is current again.
  void backHome(HomePage *home) {
    ASSERT_TRUE(navigatorOf(home)->pop());
    // The page is gone once its exit has been drawn.
    QTest::qWait(Navigator::kTransitionMs + 200);
    ASSERT_EQ(navigatorOf(home)->current(), home);
  }

  std::unique_ptr<media::Importer> importer;
  QTemporaryDir data;
  QTemporaryDir work;
  // Built from work.path(), so it must stay declared after `work`.
  YtDlpStandIn standIn{work.path()};
  LocalHttpServer pictures;
  std::unique_ptr<AppSettings> appSettings;
  // AppServices holds the settings it is given, so appSettings is declared first and is destroyed
  // after services.
  std::unique_ptr<AppServices> services;
};

TEST_F(HomeYoutubeTest, APastedLinkOpensItsWatchPageOneAtATime) {
  HomePage *home = openHome();
  // The link sits inside words and carries a si parameter; only the 11-character id is expected to
  // be taken.
  QGuiApplication::clipboard()->setText("Xem nhé https://youtu.be/dQw4w9WgXcQ?si=x");
  // The key click is sent only once the window is active.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchPage(home) != nullptr; }, 5000));
  const ProjectPtr project = watchPage(home)->project();
  EXPECT_EQ(project->youtubeId, QString("dQw4w9WgXcQ"));
  EXPECT_EQ(project->title(), "Video YouTube");

  // A second link while the page is open, here shared by the desktop (a drop), is refused.
  importer->shareText("https://youtu.be/aaaaaaaaaaa");
  EXPECT_TRUE(toastShows("Hãy đóng video YouTube hiện tại rồi mở link mới."));
  EXPECT_EQ(watchPage(home)->project(), project);

  // Closed, the page lets the next link in; the same video finds its project again.
  backHome(home);
  // The same id opens its existing project again rather than a second one, which the single-entry
  // store list confirms.
  home->receiveYoutube("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchPage(home) != nullptr; }, 5000));
  EXPECT_EQ(watchPage(home)->project()->id, project->id);
  EXPECT_EQ(services->projects().list().size(), 1);
}

TEST_F(HomeYoutubeTest, TextWithoutAVideoLinkIsRefused) {
  HomePage *home = openHome();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // A playlist, a video link with a trailing slash (an empty last segment) and plain words: none
  // gives a video id.
  const QStringList texts = {"https://www.youtube.com/playlist?list=PL123", "https://youtu.be/dQw4w9WgXcQ/",
                             "chỉ là chữ"};
  for (const QString &text : texts) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
  }
  // One refusal on screen, the others waiting their turn.
  EXPECT_TRUE(toastShows("Hãy chia sẻ link video YouTube hoặc Shorts hợp lệ."));
  // Three pastes give one toast shown and two waiting behind it.
  EXPECT_EQ(window->findChild<Toaster *>()->waiting(), 2);
  EXPECT_EQ(navigatorOf(home)->current(), home);
  EXPECT_TRUE(services->projects().list().isEmpty());

  // A focused field takes the paste for itself.
  QGuiApplication::clipboard()->setText("https://youtu.be/dQw4w9WgXcQ");
  // With the search field focused, Ctrl+V fills the field. The 200 ms wait gives any page change
  // time to show before the check.
  home->searchField()->show();
  home->searchField()->setFocus();
  QTest::keyClick(home->searchField(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(home->searchField()->text(), "https://youtu.be/dQw4w9WgXcQ");
  QTest::qWait(200);
  EXPECT_EQ(navigatorOf(home)->current(), home);
}

TEST_F(HomeYoutubeTest, TheCreatePanelsLinkRowOpensTheDialog) {
  HomePage *home = openHome();
  home->create();
  settle();
  PanelRow *row = nullptr;
  for (PanelRow *candidate : openOverlay(home)->findChildren<PanelRow *>())
    if (candidate->title() == "Link YouTube") row = candidate;
  ASSERT_TRUE(row);
  EXPECT_EQ(row->subtitle(), "Dán link video hoặc Shorts");
  // Cleared so the dialog opens with an empty field and the typed link is its only text.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(row, Qt::LeftButton);
  // The create overlay gives way to the link dialog; wait for an overlay that holds a QLineEdit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return openOverlay(home) && openOverlay(home)->findChild<QLineEdit *>(); }, 3000));
  settle();
  QLineEdit *field = openOverlay(home)->findChild<QLineEdit *>();
  QTest::keyClicks(field, "https://www.youtube.com/shorts/abcdefghijk");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchPage(home) != nullptr; }, 5000));
  EXPECT_EQ(watchPage(home)->project()->youtubeId, QString("abcdefghijk"));
}

TEST_F(HomeYoutubeTest, ALinkTheProgramWasStartedWithOpensItsPage) {
  // Set before the home page exists. The m.youtube.com host and the &t=10 parameter still give the
  // bare id.
  importer->setStartArgument("https://m.youtube.com/watch?v=dQw4w9WgXcQ&t=10");
  HomePage *home = openHome();
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchPage(home) != nullptr; }, 5000));
  EXPECT_EQ(watchPage(home)->project()->youtubeId, QString("dQw4w9WgXcQ"));
}

TEST_F(HomeYoutubeTest, AYoutubeCardShowsTheVideosPictureOpensItsPageAndSaysWhatDeleteRemoves) {
  // The first id is served the picture; the second answers 404, so its card keeps the placeholder.
  pictures.serveFile("/vi/dQw4w9WgXcQ/hqdefault.jpg", jpeg(), false);
  pictures.route("/vi/aaaaaaaaaaa/hqdefault.jpg", [](const HttpRequest &) { return HttpReply{.status = 404}; });
  // Both projects are made through the store before the home page opens, so the grid loads them as
  // saved cards.
  QFuture<ProjectPtr> other = services->projects().openYoutube("aaaaaaaaaaa", "vi");
  ASSERT_TRUE(QTest::qWaitFor([&] { return other.isFinished(); }, 5000));
  QTest::qWait(20);  // the newer project comes first
  QFuture<ProjectPtr> made = services->projects().openYoutube("dQw4w9WgXcQ", "vi");
  ASSERT_TRUE(QTest::qWaitFor([&] { return made.isFinished(); }, 5000));
  HomePage *home = openHome();
  // Newest first: dQw4w9WgXcQ was opened last, so it is row 0.
  ASSERT_EQ(home->projects()->rowCount(), 2);
  ASSERT_EQ(home->projects()->project(0)->youtubeId, QString("dQw4w9WgXcQ"));
  // The picture is fetched once and kept in the project; a video without one keeps the placeholder.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home->projects()->card(0).thumbnail.isNull(); }, 20000));
  EXPECT_EQ(home->projects()->card(0).thumbnail.size(), QSize(480, 360));
  EXPECT_TRUE(QFile::exists(made.result()->thumbPath()));
  // One request to the 404 path shows the failed fetch was tried. The count must still be 1 after
  // reload(), so a failed picture is not fetched again on load.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.requestCount("/vi/aaaaaaaaaaa/hqdefault.jpg") == 1; }, 20000));
  EXPECT_TRUE(home->projects()->card(1).thumbnail.isNull());
  home->reload();
  QTest::qWait(300);
  EXPECT_EQ(pictures.requestCount("/vi/aaaaaaaaaaa/hqdefault.jpg"), 1);

  // Enter on the card opens the watch page; its delete asks with the YouTube text.
  home->grid()->setFocus();
  // Enter acts on the current index, so row 0 is made current first.
  home->grid()->setCurrentIndex(home->grid()->model()->index(0, 0));
  QTest::keyClick(home->grid(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchPage(home) != nullptr; }, 5000));
  EXPECT_EQ(watchPage(home)->project()->youtubeId, QString("dQw4w9WgXcQ"));
  // Until the video plays, the player shows that picture (dark red), not a black box.
  YoutubePlayer *player = watchPage(home)->player();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Samples the pixel at an eighth of the width and half the height. Red above 100 with
        // green below 40 matches jpeg()'s dark red and rules out black.
        const QColor shown = player->grab().toImage().pixelColor(player->width() / 8, player->height() / 2);
        return shown.red() > 100 && shown.green() < 40;
      },
      5000));
  backHome(home);

  // Opens row 0's action panel; the delete row opens a confirmation whose label texts are
  // collected.
  home->showActions(0);
  settle();
  for (PanelRow *row : openOverlay(home)->findChildren<PanelRow *>())
    if (row->title() == "Xóa dự án") row->click();
  settle();
  QStringList texts;
  for (QLabel *label : openOverlay(home)->findChildren<QLabel *>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Xóa dự án?"));
  EXPECT_TRUE(texts.contains("Xóa link và phụ đề đã lưu trong app?"));
  for (QPushButton *button : openOverlay(home)->findChildren<QPushButton *>())
    if (button->text() == "Xóa") button->click();
  // Deleting drops the card and the project's folder; made.result() still holds the folder path.
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->projects()->rowCount() == 1; }, 10000));
  EXPECT_FALSE(QFile::exists(made.result()->dir));
}

}  // namespace
