// The editor's images: a sample project made in the gallery's data folder (an ffmpeg-made
// clip and cues with a keyword, a hook title and a cut), shown by the editor screen.
#include "core/app_services.h"
#include "core/project_jobs.h"
#include "core/timestamp.h"
#include "core/ui/navigator.h"
#include "core/ui/page.h"
#include "gallery.h"
#include "subtitles/editor_session.h"
#include "subtitles/ui/cue_list_view.h"
#include "subtitles/ui/editor_screen.h"
#include "subtitles/ui/fullscreen_player.h"
#include "subtitles/ui/video_feed.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vexila {

namespace {

// A clip of `size` made once per gallery run.
QString sampleClip(const QString &dataDir, QSize size) {
  const QString path = QDir(dataDir).filePath(QStringLiteral("clip-%1x%2.mp4").arg(size.width()).arg(size.height()));
  if (!QFile::exists(path))
    QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(size.width()).arg(size.height()),
                                 "-t", "12", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
  return path;
}

Segment cue(qint64 start, qint64 end, const QString &text, const QStringList &keywords = {}) {
  Segment segment;
  segment.startMs = start;
  segment.endMs = end;
  segment.text = text;
  segment.keywords = keywords;
  return segment;
}

ProjectPtr sampleProject(const QString &dataDir, QSize size) {
  static int count = 0;
  const QString name = QStringLiteral("17145500%1").arg(++count, 5, 10, QLatin1Char('0'));
  const QString dir = QDir(dataDir).filePath("projects/" + name);
  QDir().mkpath(dir);
  QFile::copy(sampleClip(dataDir, size), dir + "/source.mp4");
  auto project = std::make_shared<Project>(name, dir, currentTimestamp(), "vi");
  project->name = QStringLiteral(u"Mẹo quay video điện thoại");
  project->width = size.width();
  project->height = size.height();
  project->durationMs = 12000;
  project->segments = {
      cue(300, 2100, QStringLiteral(u"Chào mọi người, hôm nay mình chia sẻ ba mẹo quay video"), {"mẹo"}),
      cue(2300, 4200, QStringLiteral(u"bằng điện thoại mà ai cũng làm được"), {"điện", "thoại"}),
      cue(4400, 6000, QStringLiteral(u"Mẹo đầu tiên là giữ máy thật chắc tay")),
      cue(6200, 7400, QStringLiteral(u"ừm thì")),
      cue(7600, 9800, QStringLiteral(u"Mẹo thứ hai: quay ở nơi có ánh sáng tự nhiên, tránh đèn chiếu thẳng vào mặt"),
          {"ánh", "sáng"}),
      cue(10000, 11800, QStringLiteral(u"Cuối cùng, nhớ lau ống kính trước khi quay nhé")),
  };
  project->hook = QStringLiteral(u"3 mẹo quay video đẹp");
  project->cuts = {{6200, 7400}};
  project->save().waitForFinished();
  return project;
}

// The project page's part for these images: it owns the session and the jobs and shows the
// editor.
class EditorHost : public Page {
 public:
  EditorHost(AppServices &services, ProjectPtr project)
      : Page(project->name.value_or(QString())),
        _session(project),
        _jobs(project, services.models(), services.dataDir()) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editor = new EditorScreen(_session, _jobs);
    layout->addWidget(editor);
  }
  // The editor and its views go before the session and jobs they read.
  ~EditorHost() override { delete editor; }
  EditorSession &session() { return _session; }
  EditorScreen *editor;

 private:
  EditorSession _session;
  ProjectJobs _jobs;
};

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The editor on a sample project, paused at `ms` once its video is ready.
EditorHost *openEditor(GalleryContext &c, QSize video, qint64 ms) {
  auto *host = new EditorHost(c.services, sampleProject(c.services.dataDir(), video));
  c.navigator.push(host);
  for (int i = 0; i < 500 && !host->editor->feed().ready(); ++i) wait(20);
  host->editor->seek(ms);
  wait(300);
  return host;
}

QAbstractButton *buttonNamed(QWidget *root, const QString &name) {
  for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
    if (button->accessibleName() == name) return button;
  return nullptr;
}

}  // namespace

QList<GalleryShot> editorShots() {
  return {
      {"editor", [](GalleryContext &c) { openEditor(c, QSize(640, 360), 8200); }},
      {"editor-narrow", [](GalleryContext &c) { openEditor(c, QSize(360, 640), 2600); }},
      {"editor-compact",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(360, 640), 2600);
         CueListView *list = host->editor->findChild<CueListView *>();
         list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
       }},
      {"editor-loading",
       [](GalleryContext &c) {
         auto *host = new EditorHost(c.services, sampleProject(c.services.dataDir(), QSize(640, 360)));
         // The video never gets ready in this image.
         host->editor->feed().blockSignals(true);
         c.navigator.push(host);
       }},
      {"frame-sheet",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(640, 360), 2600);
         buttonNamed(host, QStringLiteral(u"Khung hình"))->click();
       }},
      {"frame-sheet-reframed",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(640, 360), 2600);
         host->session().setFrame("9:16");
         host->session().setFill(FrameFill::blur);
         buttonNamed(host, QStringLiteral(u"Khung hình"))->click();
       }},
      {"fullscreen-player",
       [](GalleryContext &c) {
         EditorHost *host = openEditor(c, QSize(640, 360), 8200);
         buttonNamed(host, QStringLiteral(u"Toàn màn hình"))->click();
         // In the gallery the player covers the editor instead of the screen, to be in the image;
         // the editor still owns it, as it does a full-screen window.
         auto *player = host->editor->findChild<FullscreenPlayer *>();
         player->setWindowFlag(Qt::Window, false);
         player->setGeometry(host->editor->rect());
         player->show();
       }},
  };
}

}  // namespace vexila
