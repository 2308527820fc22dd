/*
 * Test helpers for the gallery's editor images: clipProject builds a project folder whose
 * source.mp4 is copied from a test clip that ffmpeg makes once per size. EditorHost shows an
 * EditorScreen over a session and jobs it owns. openEditor saves the project, pushes the host and
 * runs the event loop until the video feed is ready, then seeks and waits again.
 */
#include "editor_host.h"

#include "core/app_services.h"
#include "core/timestamp.h"
#include "core/ui/navigator.h"
#include "gallery.h"
#include "subtitles/ui/editor_screen.h"
#include "subtitles/ui/video_feed.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

namespace vexila {

namespace {

// Used for both the clip's length (-t 12) and the project's durationMs.
constexpr qint64 kClipMs = 12000;

// A clip of `size` made once per gallery run.
QString sampleClip(const QString &dataDir, QSize size) {
  const QString path = QDir(dataDir).filePath(QStringLiteral("clip-%1x%2.mp4").arg(size.width()).arg(size.height()));
  // A clip of this size made earlier is reused; QProcess::execute blocks until ffmpeg exits.
  if (!QFile::exists(path))
    QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(size.width()).arg(size.height()),
                                 "-t", QString::number(kClipMs / 1000), "-c:v", "libx264", "-preset", "ultrafast",
                                 "-pix_fmt", "yuv420p", path});
  return path;
}

}  // namespace

ProjectPtr clipProject(const QString &dataDir, QSize size, const QString &language) {
  static int count = 0;
  // The counter pads to five digits, so the first call gives "1714550000001".
  const QString name = QStringLiteral("17145500%1").arg(++count, 5, 10, QLatin1Char('0'));
  const QString dir = QDir(dataDir).filePath("projects/" + name);
  QDir().mkpath(dir);
  QFile::copy(sampleClip(dataDir, size), dir + "/source.mp4");
  auto project = std::make_shared<Project>(name, dir, currentTimestamp(), language);
  project->width = size.width();
  project->height = size.height();
  project->durationMs = kClipMs;
  return project;
}

EditorHost::EditorHost(AppServices &services, ProjectPtr project)
    : Page(project->name.value_or(QString())),
      _session(project),
      _jobs(project, services.models(), services.dataDir()) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Deleted explicitly in the destructor, before the session and jobs it reads.
  editor = new EditorScreen(_session, _jobs);
  layout->addWidget(editor);
}

EditorHost::~EditorHost() { delete editor; }

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

EditorHost *openEditor(GalleryContext &c, ProjectPtr project, qint64 ms) {
  // Waits for the save so the editor opens the stored project.
  project->save().waitForFinished();
  auto *host = new EditorHost(c.services, std::move(project));
  c.navigator.push(host);
  // Waits up to 500 × 20 ms = 10 s for the feed, then seeks anyway.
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

}  // namespace vexila
