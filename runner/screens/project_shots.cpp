// The project page in its states, on projects made in a data folder of their own from a short
// ffmpeg clip, with the stand-in media engine holding each job where the image needs it.

#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/export_options.h"
#include "core/project_jobs.h"
#include "core/project_store.h"
#include "core/ui/dialog.h"
#include "core/ui/navigator.h"
#include "core/ui/panel_row.h"
#include "core/ui/project_page.h"
#include "core/ui/retranscribe_dialog.h"
#include "core/ui/share_panel.h"
#include "gallery.h"
#include "scripted_engine.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <type_traits>

namespace vexila {

namespace {

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

template <typename T>
T awaited(QFuture<T> future) {
  while (!future.isFinished()) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if constexpr (!std::is_void_v<T>) return future.result();
}

bool ffmpeg(const QStringList &arguments) {
  QProcess process;
  process.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
  return process.waitForFinished(60'000) && process.exitCode() == 0;
}

// The logic objects of these shots, on a data folder of their own: their projects stay out of
// the home screen's grid.
AppServices &shotServices() {
  static QTemporaryDir folder;
  static AppServices services(folder.path(), settings());
  return services;
}

// A two-second colourful clip of 16:9 and its first picture, made once per data folder.
QString sampleClip(const AppServices &services) {
  const QString clip = QDir(services.dataDir()).filePath("gallery-clip.mp4");
  if (!QFileInfo::exists(clip)) {
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x360:d=2:r=25", "-pix_fmt", "yuv420p", "-c:v", "libx264", clip});
    ffmpeg({"-i", clip, "-frames:v", "1", "-q:v", "4", clip + ".jpg"});
  }
  return clip;
}

// A new project of the sample clip with its thumbnail; with cues unless `cues` is false.
ProjectPtr sampleProject(const AppServices &services, bool cues) {
  const QString clip = sampleClip(services);
  const ProjectPtr project = awaited(services.projects().create(clip, QStringLiteral("vi")));
  QFile::copy(clip + ".jpg", project->thumbPath());
  if (cues) {
    project->width = 1920;
    project->height = 1080;
    project->durationMs = 42'000;
    project->segments = {{0, 2400, "Xin chào các bạn, hôm nay mình nấu phở bò"},
                         {2400, 5200, "Đầu tiên là nước dùng, hầm xương trong sáu tiếng"},
                         {5200, 8100, "Thêm quế, hồi, thảo quả đã nướng thơm"},
                         {8100, 11000, "Bánh phở trụng qua nước sôi rồi cho ra bát"},
                         {11000, 14500, "Thịt bò thái mỏng, xếp lên trên bánh phở"},
                         {14500, 18000, "Chan nước dùng thật nóng, thêm hành và rau thơm"}};
    project->model = QStringLiteral("ggml-base-q5_1.bin");
    awaited(project->save());
  }
  return project;
}

// The page of `project` with the stand-in media engine answering as `script` says; the
// engine that answered before comes back once the page is gone.
ProjectPage *openPage(GalleryContext &c, const ProjectPtr &project, const EngineScript &script = {}) {
  auto *engine = new ScriptedEngine(script, nullptr);
  auto *page = new ProjectPage(shotServices(), project);
  engine->setParent(page);
  c.navigator.push(page);
  return page;
}

// A project whose last export is still on disk.
ProjectPtr exportedProject(const AppServices &services) {
  const ProjectPtr project = sampleProject(services, true);
  const QString exported = QDir(project->dir).filePath("subtitled.mp4");
  QFile::copy(sampleClip(services), exported);
  project->exportPath = exported;
  awaited(project->save());
  return project;
}

// Recognition started by opening the page, held at the audio extraction for longer than the
// two seconds an estimate needs.
void processing(GalleryContext &c, std::optional<int64_t> percent) {
  openPage(c, sampleProject(shotServices(), false), {.progress = percent});
  wait(2300);
}

// Until the job of `page` has ended: a loaded machine answers later than a fixed pause allows.
ProjectPage *idle(ProjectPage *page) {
  for (int waited = 0; page->jobs().running() && waited < 20'000; waited += 10) wait(10);
  return page;
}

// A project whose recognition, started by opening its page, was stopped at once.
ProjectPage *stoppedPage(GalleryContext &c) {
  ProjectPage *page = openPage(c, sampleProject(shotServices(), false));
  // The page starts recognition once it is shown, at the end of its entrance.
  for (int waited = 0; !page->jobs().running() && waited < 2000; waited += 10) wait(10);
  page->jobs().cancel();
  return idle(page);
}

}  // namespace

QList<GalleryShot> projectShots() {
  return {
      {"project-processing", [](GalleryContext &c) { processing(c, 47); }},
      {"project-processing-unknown", [](GalleryContext &c) { processing(c, std::nullopt); }},
      {"project-no-cues", [](GalleryContext &c) { stoppedPage(c); }},
      {"project-no-cues-error",
       [](GalleryContext &c) { idle(openPage(c, sampleProject(shotServices(), false), {.probeError = "no_audio"})); }},
      {"language-panel", [](GalleryContext &c) { stoppedPage(c)->changeLanguage(); }},
      {"language-panel-more",
       [](GalleryContext &c) {
         ProjectPage *page = stoppedPage(c);
         page->changeLanguage();
         wait(400);
         for (PanelRow *row : page->window()->findChildren<PanelRow *>())
           if (row->title() == QStringLiteral("Ngôn ngữ khác…")) row->click();
       }},
      {"project", [](GalleryContext &c) { openPage(c, sampleProject(shotServices(), true)); }},
      {"project-error-banner",
       [](GalleryContext &c) {
         ProjectPage *page = openPage(c, sampleProject(shotServices(), true), {.burnInError = "encoder_failed"});
         page->jobs().exportMp4(exportOptions(1920, 1080).last());
         wait(1500);
       }},
      {"export-panel", [](GalleryContext &c) { openPage(c, exportedProject(shotServices()))->startExport(); }},
      {"share-panel",
       [](GalleryContext &c) {
         const ProjectPtr project = exportedProject(shotServices());
         showSharePanel(openPage(c, project), *project->exportPath, QStringLiteral("Xuất xong trong 9 giây · 6.2 MB"));
       }},
      {"retranscribe-dialog",
       [](GalleryContext &c) {
         // As a person with the light model sees it (the gallery's data folder holds no model).
         ProjectPage *page = openPage(c, sampleProject(shotServices(), true));
         const auto model = shotServices().models().catalogue().find(QStringLiteral("ggml-base-q5_1.bin"));
         showDialog(page, retranscribeQuestion(QStringLiteral("en"), model ? model->label : QString()));
       }},
  };
}

}  // namespace vexila
