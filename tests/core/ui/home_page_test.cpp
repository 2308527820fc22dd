/*
 * Tests the home page with the real media engine, using projects made through the services from
 * one ffmpeg-made clip and saved to disk. The tests cover how the grid's columns and card widths
 * follow the width, and when search appears and how it matches. They also cover what cards and the
 * actions panel show for each project state, renaming, duplicating and confirmed deletion, the
 * input check dialogs, importing a video or refusing a non-video, skipping the guide when a model
 * is present, and the create panel's language choice. Each test gets a fresh data folder, settings
 * marked as onboarded, and services whose first catalogue model counts as present once placeModel
 * has run.
 */
#include "core/ui/home_page.h"

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/atomic_file.h"
#include "core/project_list_model.h"
#include "core/ui/create_panel.h"
#include "core/ui/dialog.h"
#include "core/ui/home_empty_state.h"
#include "core/ui/input_check_dialog.h"
#include "core/ui/overlay.h"
#include "core/ui/panel_row.h"
#include "core/ui/project_card_delegate.h"
#include "core/ui/project_grid_view.h"
#include "core/ui/project_page.h"
#include "core/ui/toast.h"
#include "media/ui/importer.h"
#include "speech/model_catalogue.h"
#include "ui_test.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

namespace vexila {
namespace {

// A 2-second H.264/AAC clip made by ffmpeg once per test run.
QString clip() {
  // The static folder lives for the whole test run, so the clip is encoded once and every later
  // call reuses the same file.
  static QTemporaryDir folder;
  const QString path = folder.filePath("clip.mp4");
  if (!QFile::exists(path)) {
    // This blocks until ffmpeg exits and needs it on PATH. A failure marks the test as failed, but
    // the path is still returned.
    const int status = QProcess::execute(
        "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=15:duration=2", "-f",
                   "lavfi", "-i", "sine=frequency=300:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                   "aac", "-shortest", path});
    EXPECT_EQ(status, 0);
  }
  return path;
}

// Each cue spans 0–1000 ms. An omitted translation is absent, which differs from an empty QString
// given explicitly.
Segment cue(const QString &text, std::optional<QString> translation = {}) {
  Segment segment;
  segment.startMs = 0;
  segment.endMs = 1000;
  segment.text = text;
  segment.translation = std::move(translation);
  return segment;
}

template <typename T>
T waitFor(QFuture<T> future) {
  // If the future has not finished after 20 s, the wait fails, and result() then blocks until it
  // does finish. Void futures skip the result.
  EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
  if constexpr (!std::is_void_v<T>) return future.result();
}

class HomePageTest : public UiTest {
 protected:
  static void SetUpTestSuite() {
    UiTest::SetUpTestSuite();
    // Done once for the suite, so every test imports and probes with the real engine.
    useRealMediaEngine();
  }

  void SetUp() override {
    importer = std::make_unique<media::Importer>();
    ASSERT_TRUE(data.isValid());
    appSettings = std::make_unique<AppSettings>(data.path());
    // Marked as onboarded so the home page opens without the guide; the guide test builds its own
    // settings that are not onboarded.
    appSettings->setOnboarded();
    makeServices(data.path());
  }

  // The logic objects on `folder`, with a catalogue whose first model is the five bytes that
  // `placeModel` writes, so that it counts as present.
  void makeServices(const QString &folder) {
    ModelCatalogue catalogue = modelCatalogue();
    // Only this copy of the catalogue is changed, not the shared one.
    catalogue.models.first().sizeBytes = 5;
    services = std::make_unique<AppServices>(folder, *appSettings, catalogue);
  }

  void TearDown() override {
    window.reset();
    // The window goes first so that no page still uses the importer when the importer is
    // destroyed.
    importer.reset();
  }

  // A project of the clip, changed by `edit` and saved.
  ProjectPtr makeProject(const std::function<void(Project &)> &edit = {}) {
    // Creation is asynchronous, and the project is saved again after the edit so the file on disk
    // includes it.
    ProjectPtr project = waitFor(services->projects().create(clip(), "vi"));
    if (edit) edit(*project);
    writeFileAtomically(project->filePath(), project->encode());
    return project;
  }

  // A model file under a catalogue name, so that imports may start.
  void placeModel() {
    const ModelInfo &model = services->models().catalogue().models.first();
    QFile file(services->models().path(model));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("model");
  }

  HomePage *openHome(QSize size = {1280, 820}) {
    Navigator *navigator = openWindow(size);
    auto *home = new HomePage(*services);
    navigator->push(home);
    // Projects load asynchronously. The page is returned after up to 10 s even if loading has not
    // finished, and only the expectation fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->projects()->isLoaded(); }, 10000));
    return home;
  }

  std::unique_ptr<media::Importer> importer;
  QTemporaryDir data;
  std::unique_ptr<AppSettings> appSettings;
  std::unique_ptr<AppServices> services;
};

TEST_F(HomePageTest, GridColumnsFollowTheWidth) {
  struct Case {
    int width;
    int columns;
  };
  // For example, 1000 px gives 4 columns of (1000 − 3 × 14) / 4 = 239.5 px. The widths 439 and 660
  // sit next to the limits where the column count changes, at 2 and 3.
  for (const Case &c : {Case{1000, 4}, Case{300, 2}, Case{2000, 8}, Case{439, 2}, Case{660, 3}}) {
    EXPECT_EQ(ProjectGridView::columnsFor(c.width), c.columns) << c.width;
    EXPECT_DOUBLE_EQ(ProjectGridView::cardWidthFor(c.width), (c.width - (c.columns - 1) * 14.0) / c.columns) << c.width;
  }
}

TEST_F(HomePageTest, TheSearchFieldShowsFromFiveProjects) {
  // With four projects the search field stays hidden. A fifth one, picked up by reload, makes it
  // appear.
  for (int i = 0; i < 4; ++i) makeProject();
  HomePage *home = openHome();
  EXPECT_FALSE(home->searchField()->isVisible());
  EXPECT_TRUE(home->createButton()->isVisible());
  makeProject();
  home->reload();
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->projects()->rowCount() == 5; }));
  EXPECT_TRUE(home->searchField()->isVisible());
}

// In a narrow window the grid scrolls: its cards line up with the search field above and keep
// clear of the scroll bar, so that their shadows show whole beside it.
TEST_F(HomePageTest, TheScrollBarStaysClearOfTheCards) {
  // Eight projects in an 800 px window need a scroll bar and 3 columns.
  for (int i = 0; i < 8; ++i) makeProject();
  HomePage *home = openHome({800, 900});
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->projects()->rowCount() == 8; }));
  ProjectGridView *grid = home->grid();
  const QScrollBar *bar = grid->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(grid->columns(), 3);
  constexpr int shadow = 12;  // where the cards' shadow still shows
  for (int row = 0; row < grid->model()->rowCount(); ++row) {
    // visualRect is in viewport coordinates, so it is moved by the viewport's offset to compare
    // with the scroll bar's position in the grid.
    const QRect card = grid->visualRect(grid->model()->index(row, 0)).translated(grid->viewport()->pos());
    EXPECT_LE(card.right() + shadow, bar->mapTo(grid, QPoint()).x()) << row;
    // Only the first card of each row has to share its left edge with the search field.
    if (row % grid->columns() == 0) {
      EXPECT_EQ(grid->mapTo(home, card.topLeft()).x(), home->searchField()->mapTo(home, QPoint()).x()) << row;
    }
  }
}

TEST_F(HomePageTest, AQueryFindsCueTextsWhateverTheirCase) {
  makeProject([](Project &p) {
    p.name = "Nấu ăn";
    p.segments = {cue("Hôm nay Pha Cafe Trứng nhé")};
  });
  makeProject([](Project &p) { p.name = "Du lịch Sapa"; });
  for (int i = 0; i < 3; ++i) makeProject();
  HomePage *home = openHome();
  // The name "Nấu ăn" does not contain the query, so this match can only come from the lower-cased
  // cue text.
  QTest::keyClicks(home->searchField(), "pha cafe");
  ASSERT_EQ(home->grid()->model()->rowCount(), 1);
  EXPECT_EQ(home->grid()->model()->index(0, 0).data().toString(), "Nấu ăn");
  home->searchField()->clear();
  // Padding and upper case are ignored, and this matches the name "Du lịch Sapa".
  QTest::keyClicks(home->searchField(), "  SAPA ");
  EXPECT_EQ(home->grid()->model()->rowCount(), 1);
  // keyClicks appends, so the query becomes "  SAPA xyz", which matches nothing and shows the
  // no-match label.
  QTest::keyClicks(home->searchField(), "xyz");
  EXPECT_EQ(home->grid()->model()->rowCount(), 0);
  EXPECT_TRUE(home->noMatchLabel()->isVisible());
}

TEST_F(HomePageTest, CardsTellTheProjectsState) {
  const ProjectPtr fresh = makeProject();
  const ProjectPtr exportGone = makeProject([](Project &p) {
    p.segments = {cue("Một câu")};
    p.exportPath = QDir(p.dir).filePath("subtitled.mp4");  // never written: removed outside
  });
  const ProjectPtr emptyTranslations = makeProject([](Project &p) {
    // One translation is an empty string and the other is absent. Neither counts as a translation,
    // so the card is not bilingual although the style is.
    p.segments = {cue("Xin chào", QString()), cue("Tạm biệt")};
    p.style.bilingual = true;
    // 75000 ms shows on the card as 1:15.
    p.durationMs = 75000;
  });
  const ProjectPtr bilingual = makeProject([](Project &p) {
    p.segments = {cue("Xin chào", "Hello")};
    p.style.bilingual = true;
  });
  // The export file is really copied and the project is saved again, so this card counts as
  // exported.
  QFile::copy(clip(), QDir(bilingual->dir).filePath("subtitled.mp4"));
  bilingual->exportPath = QDir(bilingual->dir).filePath("subtitled.mp4");
  writeFileAtomically(bilingual->filePath(), bilingual->encode());

  // Cards are read straight from the projects, without the page.
  const ProjectCard freshCard = readProjectCard(fresh);
  EXPECT_FALSE(freshCard.project->transcribed());
  EXPECT_FALSE(freshCard.facts.contains("câu"));
  EXPECT_TRUE(freshCard.clock.isEmpty());
  const ProjectCard goneCard = readProjectCard(exportGone);
  EXPECT_FALSE(goneCard.exported);
  EXPECT_TRUE(goneCard.facts.startsWith("1 câu · "));
  const ProjectCard emptyCard = readProjectCard(emptyTranslations);
  EXPECT_FALSE(emptyCard.bilingual);
  EXPECT_EQ(emptyCard.clock, "1:15");
  const ProjectCard bilingualCard = readProjectCard(bilingual);
  EXPECT_TRUE(bilingualCard.bilingual);
  EXPECT_TRUE(bilingualCard.exported);

  // The actions panel offers sharing only for the export that exists, SRT only with cues.
  HomePage *home = openHome();
  // The row is found by project id, not by creation order, and Escape closes the panel before the
  // next call opens another.
  const auto rowTitles = [&](const ProjectPtr &project) {
    for (int row = 0; row < home->projects()->rowCount(); ++row)
      if (home->projects()->project(row)->id == project->id) home->showActions(row);
    settle();
    QStringList titles;
    for (PanelRow *row : openOverlay(home)->findChildren<PanelRow *>()) titles << row->title();
    QTest::keyClick(openOverlay(home), Qt::Key_Escape);
    settle();
    return titles;
  };
  // Sharing appears only for the export whose file exists, and the SRT row only for projects with
  // cues.
  EXPECT_EQ(rowTitles(exportGone), QStringList({"Đổi tên", "Xuất phụ đề (.srt)", "Nhân bản", "Xóa dự án"}));
  EXPECT_EQ(rowTitles(fresh), QStringList({"Đổi tên", "Nhân bản", "Xóa dự án"}));
  EXPECT_EQ(rowTitles(bilingual),
            QStringList({"Đổi tên", "Chia sẻ video đã xuất", "Xuất phụ đề (.srt)", "Nhân bản", "Xóa dự án"}));
}

TEST_F(HomePageTest, RenamingToSpacesClearsTheName) {
  const ProjectPtr project = makeProject([](Project &p) {
    p.name = "Tên cũ";
    p.segments = {cue("Câu đầu tiên")};
  });
  HomePage *home = openHome();
  // The only project is row 0, and its first action is renaming.
  home->showActions(0);
  settle();
  auto rows = openOverlay(home)->findChildren<PanelRow *>();
  rows.first()->click();
  settle();
  settle();
  auto *field = openOverlay(home)->findChild<QLineEdit *>();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "Tên cũ");
  EXPECT_TRUE(field->hasFocus());
  field->selectAll();
  // The spaces replace the selected name. The name is then stored as absent, and the card falls
  // back to the first cue text.
  QTest::keyClicks(field, "   ");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return home->projects()->rowCount() == 1 && home->projects()->card(0).title == "Câu đầu tiên"; }));
  const QList<ProjectPtr> listed = services->projects().list();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_FALSE(listed.first()->name.has_value());
}

TEST_F(HomePageTest, DeletingAsksFirstAndDuplicatingAddsACard) {
  makeProject([](Project &p) { p.name = "Gốc"; });
  HomePage *home = openHome();
  const auto choose = [&](const QString &title) {
    home->showActions(0);
    settle();
    for (PanelRow *row : openOverlay(home)->findChildren<PanelRow *>())
      if (row->title() == title) row->click();
    settle();
  };
  choose("Nhân bản");
  // Duplicating is asynchronous, so the test waits for a second card and then checks the toast.
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->projects()->rowCount() == 2; }, 10000));
  EXPECT_EQ(window->findChild<Toaster *>()->message(), "Đã tạo bản sao");
  choose("Xóa dự án");
  settle();
  Overlay *confirm = openOverlay(home);
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->findChild<QLabel *>() != nullptr);
  QStringList texts;
  for (QLabel *label : confirm->findChildren<QLabel *>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Xóa dự án?"));
  EXPECT_TRUE(texts.contains("Video gốc trong thư viện ảnh không bị ảnh hưởng."));
  QTest::keyClick(confirm, Qt::Key_Escape);  // dismissed: nothing deleted
  settle();
  EXPECT_EQ(services->projects().list().size(), 2);
  choose("Xóa dự án");
  settle();
  // Only pressing the confirm button labelled "Xóa" deletes; the project count then falls back to
  // one.
  for (QPushButton *button : openOverlay(home)->findChildren<QPushButton *>())
    if (button->text() == "Xóa") button->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->projects()->rowCount() == 1; }, 10000));
  EXPECT_EQ(services->projects().list().size(), 1);
}

TEST_F(HomePageTest, InputCheckDialogsShowOnlyWhatApplies) {
  // The issues flagged true are the refusals. The blocking dialog lists only those, as bullets
  // separated by blank lines, and offers a single close action.
  const QList<InputIssue> refused = {{"A.", true}, {"B.", true}, {"C.", false}};
  const DialogSpec blocking = inputCheckDialogSpec(refused);
  EXPECT_EQ(blocking.title, "Không dùng được video này");
  EXPECT_EQ(blocking.text, "• A.\n\n• B.");
  ASSERT_EQ(blocking.actions.size(), 1);
  EXPECT_EQ(blocking.actions.first().label, "Đóng");
  // A warning alone is shown as plain text, with a choice between cancelling and going on.
  const DialogSpec warning = inputCheckDialogSpec({{"C.", false}});
  EXPECT_EQ(warning.title, "Lưu ý về video");
  EXPECT_EQ(warning.text, "C.");
  ASSERT_EQ(warning.actions.size(), 2);
  EXPECT_EQ(warning.actions.at(0).label, "Hủy");
  EXPECT_EQ(warning.actions.at(1).label, "Tiếp tục");
}

TEST_F(HomePageTest, AnImportedVideoBecomesACardAndStaysInPlace) {
  placeModel();
  HomePage *home = openHome();
  EXPECT_TRUE(home->emptyState()->isVisible());
  const QString picked = clip();
  // The picked file is hashed first, to show that importing leaves the original unchanged.
  const QByteArray before = QCryptographicHash::hash(
      [&] {
        QFile file(picked);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
      }(),
      QCryptographicHash::Sha256);
  home->createFrom(picked);
  Navigator *navigator = navigatorOf(home);
  // Creating a project moves on to the project page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ProjectPage *>(navigator->current()) != nullptr; }, 20000));
  // Recognition with a model file that is no model fails at once; then the page may be left.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !navigator->isAnimating() && navigator->pop(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->projects()->rowCount() == 1; }, 20000));
  settle();
  EXPECT_TRUE(home->grid()->isVisible());
  const ProjectPtr project = home->projects()->project(0);
  // The source is copied into the project folder, and the thumbnail follows asynchronously.
  EXPECT_TRUE(QFile::exists(QDir(project->dir).filePath("source.mp4")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(project->thumbPath()); }, 10000));
  QFile file(picked);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
}

TEST_F(HomePageTest, AFileThatIsNoVideoIsRefusedWithoutAProject) {
  placeModel();
  HomePage *home = openHome();
  // A .mp4 name with text inside must be refused with one close button, and no project may remain.
  const QString text = data.filePath("notes.mp4");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("không phải video");
  file.close();
  home->createFrom(text);
  ASSERT_TRUE(QTest::qWaitFor([&] { return openOverlay(home) != nullptr; }, 10000));
  settle();
  QStringList texts;
  for (QLabel *label : openOverlay(home)->findChildren<QLabel *>()) texts << label->text();
  EXPECT_EQ(texts.value(0), "Không dùng được video này");
  QList<QPushButton *> buttons = openOverlay(home)->findChildren<QPushButton *>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.first()->text(), "Đóng");
  buttons.first()->click();
  settle();
  EXPECT_TRUE(services->projects().list().isEmpty());
}

TEST_F(HomePageTest, TheGuideIsSkippedWhenAModelIsPresent) {
  // A new folder with settings that are not onboarded, but with a model present.
  QTemporaryDir fresh;
  appSettings = std::make_unique<AppSettings>(fresh.path());
  makeServices(fresh.path());
  placeModel();
  ASSERT_FALSE(appSettings->onboarded());
  HomePage *home = openHome();
  // Opening the home page marks the settings as onboarded and leaves the home page as the current
  // page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return appSettings->onboarded(); }, 5000));
  EXPECT_EQ(navigatorOf(home)->current(), home);
}

TEST_F(HomePageTest, TheCreatePanelFollowsTheLanguageSetting) {
  HomePage *home = openHome();
  // A language the settings do not yet hold is picked through "Ngôn ngữ khác…". Choosing it stores
  // the language and updates the row, and the create panel stays open under the language list.
  home->create();
  settle();
  auto *panel = openOverlay(home)->findChild<CreatePanel *>();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->languageRow()->subtitle(), "Tiếng Việt");
  QStringList sources;
  for (PanelRow *row : panel->sourceRows()) sources << row->title();
  EXPECT_EQ(sources, QStringList({"Thư viện ảnh", "Tệp", "Link YouTube"}));
  panel->languageRow()->click();
  settle();
  Overlay *languages = openOverlay(home);
  ASSERT_NE(languages, nullptr);
  PanelRow *more = nullptr;
  for (PanelRow *row : languages->findChildren<PanelRow *>())
    if (row->title() == "Ngôn ngữ khác…") more = row;
  ASSERT_TRUE(more);
  more->click();
  // Expanding the list adds its rows to the same overlay, so events are processed before the new
  // rows are searched.
  QApplication::processEvents();
  PanelRow *french = nullptr;
  for (PanelRow *row : languages->findChildren<PanelRow *>())
    if (row->title() == "Tiếng Pháp") french = row;
  ASSERT_TRUE(french);
  french->click();
  settle();
  EXPECT_EQ(appSettings->language(), "fr");
  EXPECT_EQ(panel->languageRow()->subtitle(), "Tiếng Pháp");
  EXPECT_EQ(openOverlay(home)->findChild<CreatePanel *>(), panel);  // the create panel stays open
}

}  // namespace
}  // namespace vexila
